// A host whose application object is a QCoreApplication (no windows): loads
// the module named by argv[1] with dlopen, calls each export and prints one
// line per call, "NAME: ok" or "NAME: <what it threw>", then whether its own
// application object survived. Run by the module's load-failure tests.
#include "module/exports.h"
#include <QCoreApplication>
#include <cstdio>
#include <dlfcn.h>
#include <exception>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvex_coreapp_host LIBRARY\n");
        return 2;
    }
    void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto dbSync = reinterpret_cast<DBSyncProc>(dlsym(lib, "DBSync"));
    auto exReport = reinterpret_cast<Ex_F_RProdutoEstoqueProc>(dlsym(lib, "Ex_F_RProdutoEstoque"));
    auto libExit = reinterpret_cast<LibExitProc>(dlsym(lib, "LibExit"));
    if (!dbSync || !exReport || !libExit)
        return 2;

    const auto call = [](const char *name, auto fn) {
        try {
            fn();
            std::printf("%s: ok\n", name);
        } catch (const std::exception &e) {
            std::printf("%s: %s\n", name, e.what());
        }
        std::fflush(stdout);
    };
    // No database behind it: a failed load must refuse before touching it.
    int notAHandle = 0;
    call("DBSync", [&] { dbSync(nullptr, &notAHandle, nullptr); });
    call("Ex_F_RProdutoEstoque", [&] { exReport(nullptr, 1); });
    call("Ex_F_RProdutoEstoque", [&] { exReport(nullptr, 0); });
    call("LibExit", [&] { libExit(); });
    call("LibExit", [&] { libExit(); });
    call("DBSync", [&] { dbSync(nullptr, &notAHandle, nullptr); });
    std::printf("application: %s\n", QCoreApplication::instance() == &app ? "kept" : "replaced");
    dlclose(lib);
    std::printf("unloaded\n");
    return 0;
}
