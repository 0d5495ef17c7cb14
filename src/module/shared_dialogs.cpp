// The long-lived dialogs of the module: made hidden at load, in this order,
// and destroyed by LibExit in the same order. A new shared dialog joins the
// list here.
#include "errors/erro.h"
#include "errors/errordialog.h"
#include "lookup/dialogs.h"
#include "module/module.h"
#include "platform/application.h"

namespace module {

namespace {

void createErrorDialog(QWidget *)
{
    errors::createErrorDialog()->hide();
}

void createLookupDialogs(QWidget *owner)
{
    lookup::createDialogs(owner);
    // Never let a closing dialog end the host's event loop.
    for (QWidget *w : std::initializer_list<QWidget *>{lookup::F_PesquisaGlobal, lookup::F_PesquisaGlobal2,
                                                       lookup::F_PesquisaGlobal5, lookup::F_PesquisaGlobal5Report})
        if (w)
            w->setAttribute(Qt::WA_QuitOnClose, false);
}

} // namespace

const std::vector<SharedDialogs> &sharedDialogs()
{
    static const std::vector<SharedDialogs> list = {
        {"F_PesquisaGlobal, F_PesquisaGlobal2, F_PesquisaGlobal5, F_PesquisaGlobal5Report", createLookupDialogs,
         lookup::destroyDialogs},
        {"F_Erro", createErrorDialog, errors::destroyErrorDialog},
    };
    return list;
}

bool installErrorHandler()
{
    if (!errors::errorDialog())
        return false;
    // Bound to the dialog: once it is destroyed the default display applies.
    errors::installExceptionHandler();
    return true;
}

} // namespace module
