// The long-lived dialogs of the module: made hidden at load, in this order,
// and destroyed by LibExit in the same order. A new shared dialog joins the
// list here.
#include "errors/erro.h"
#include "lookup/dialogs.h"
#include "module/module.h"
#include "platform/application.h"

namespace module {

namespace {

errors::TF_Erro *F_Erro = nullptr;

void createErrorDialog(QWidget *)
{
    if (F_Erro)
        return;
    F_Erro = platform::Application::instance().createForm<errors::TF_Erro>();
    F_Erro->hide();
}

void destroyErrorDialog()
{
    errors::TF_Erro *dialog = F_Erro;
    F_Erro = nullptr;
    delete dialog;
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
        {"F_Erro", createErrorDialog, destroyErrorDialog},
    };
    return list;
}

bool installErrorHandler()
{
    if (!F_Erro)
        return false;
    errors::TF_Erro *dialog = F_Erro;
    // Tied to the dialog: once it is destroyed the default display applies.
    platform::Application::instance().setOnException(
        [dialog](QObject *sender, const platform::Exception &e) { dialog->Translate(sender, e); }, dialog);
    return true;
}

} // namespace module
