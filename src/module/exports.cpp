// The library's three exports. They are the only symbols it exports (see
// exports.map); failures leave them as platform::Exception (see exports.h).
#include "module/exports.h"
#include "module/load/load.h"
#include "module/module.h"

#define ORVEX_EXPORT extern "C" __attribute__((visibility("default"))) ORVEX_EXPORT_CC

ORVEX_EXPORT void DBSync(void *, void *HandleBanco, void *)
{
    module::dbSync(HandleBanco);
}

ORVEX_EXPORT void Ex_F_RProdutoEstoque(void *, unsigned char Modal)
{
    module::exFRProdutoEstoque(Modal != 0);
}

ORVEX_EXPORT void LibExit(void)
{
    module::libExit();
}

// The load sequence lives in a library linked after every layer, so that it
// runs once all of their static data is initialised.
static const bool g_loaderLinked = module::loaderLinked();
