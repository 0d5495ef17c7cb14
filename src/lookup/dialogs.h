#pragma once
// The module's lookup dialogs, single instances created hidden at load and
// destroyed by LibExit. The module frame calls createDialogs with its
// application object's owner window before the error dialog, and
// destroyDialogs first thing in LibExit.
#include "lookup/operatorlookup.h"
#include "lookup/reportlookup.h"
#include "lookup/wordsearchlookup.h"

namespace lookup {

extern TF_PesquisaGlobal *F_PesquisaGlobal;
extern TF_PesquisaGlobal2 *F_PesquisaGlobal2;
extern TF_PesquisaGlobal5 *F_PesquisaGlobal5;
extern TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report;

// Creates the four dialogs, hidden, in the order F_PesquisaGlobal,
// F_PesquisaGlobal2, F_PesquisaGlobal5, F_PesquisaGlobal5Report. With an owner
// widget they are top-level windows owned by it (freed with it); without, they
// are freed only by destroyDialogs. A dialog that already exists is kept.
void createDialogs(QWidget *owner = nullptr);
// Destroys them in the same order; each reference is cleared before its object
// is destroyed and an empty one is skipped, so a second call does nothing.
void destroyDialogs();

} // namespace lookup
