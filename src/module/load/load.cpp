#include "module/load/load.h"
#include "module/module.h"
#include <cstdio>
#include <exception>

namespace module {

bool loaderLinked()
{
    return true;
}

namespace {

// A failure leaves the library loaded; its exports then report it.
__attribute__((constructor)) void libraryLoad()
{
    try {
        load();
        return;
    } catch (const std::exception &e) {
        setLoadFailure(QString::fromUtf8(e.what()));
    } catch (...) {
        setLoadFailure(QStringLiteral("erro desconhecido"));
    }
    std::fprintf(stderr, "libRProdutoEstoque: %s\n", unavailableReason().toUtf8().constData());
}

__attribute__((destructor)) void libraryUnload()
{
    try {
        unload();
    } catch (...) {
    }
}

} // namespace
} // namespace module
