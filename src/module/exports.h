#pragma once
// The three entry points of libRProdutoEstoque.so, for hosts that load it with
// dlopen and find them with dlsym. Every argument is register-sized; the
// ignored positions take any value. On i386 the functions use the register
// convention (the first three arguments in EAX, EDX, ECX).
//
// Order of calls: load the library; DBSync before anything that touches the
// database (again whenever the host wrote new session rows); Ex_F_RProdutoEstoque
// any number of times; LibExit (a second call does nothing); unload.
//
// Errors: an export that fails throws a C++ exception of type
// platform::Exception (platform/exceptions.h, from the shared platform library
// the module and its host both use; database failures are its subclass
// platform::EDatabaseError). Hosts catch it around each call, or
// std::exception, whose what() gives the same text in UTF-8. After a failed
// load or after LibExit, DBSync and Ex_F_RProdutoEstoque throw one naming the
// reason.

#if defined(__i386__)
#define ORVEX_EXPORT_CC __attribute__((regparm(3)))
#else
#define ORVEX_EXPORT_CC
#endif

extern "C" {

// Adopts the host's open database handle (a db::EngineHandle, i.e. db::Connection *)
// and the session parameter rows the host wrote through it.
typedef void(ORVEX_EXPORT_CC *DBSyncProc)(void *ignored1, void *HandleBanco, void *ignored3);
// Opens the product stock report, modally (Modal non-zero) or not.
typedef void(ORVEX_EXPORT_CC *Ex_F_RProdutoEstoqueProc)(void *ignored1, unsigned char Modal);
// Releases the shared objects before the host unloads the library.
typedef void(ORVEX_EXPORT_CC *LibExitProc)(void);

}
