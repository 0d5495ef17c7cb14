#include "errors/errordialog.h"
#include "errors/erro.h"
#include <QPointer>

namespace errors {

namespace {
QPointer<TF_Erro> F_Erro;
} // namespace

TF_Erro *createErrorDialog()
{
    if (!F_Erro)
        F_Erro = platform::Application::instance().createForm<TF_Erro>();
    return F_Erro.data();
}

TF_Erro *errorDialog()
{
    return F_Erro.data();
}

void destroyErrorDialog()
{
    TF_Erro *dlg = F_Erro.data();
    F_Erro.clear();
    if (!dlg)
        return;
    if (dlg->isShowingError()) {
        // Still inside its own modal loop: end it and free it once the loop has returned.
        dlg->done(platform::mrOk);
        dlg->deleteLater();
        return;
    }
    delete dlg;
}

platform::Application::ExceptionHandler exceptionHandler()
{
    return [](QObject *sender, const platform::Exception &e) {
        if (TF_Erro *dlg = F_Erro.data())
            dlg->Translate(sender, e);
        else if (!dynamic_cast<const platform::EAbort *>(&e))
            platform::Application::instance().showException(e.message());
    };
}

void installExceptionHandler()
{
    if (TF_Erro *dlg = F_Erro.data())
        platform::Application::instance().setOnException(exceptionHandler(), dlg);
}

} // namespace errors
