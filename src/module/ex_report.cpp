/*
 * Opens a new product stock report window and records it in F_RProdutoEstoque. Both clocks are
 * read in either mode, but only the modal path compares them.
 */
#include "module/ex_report.h"
#include "data/utilities.h"
#include "module/module.h"
#include "platform/application.h"
#include "platform/format.h"
#include "platform/messagebox.h"
#include <memory>

namespace module {

QPointer<stock::TF_RProdutoEstoque> F_RProdutoEstoque;

void openReportWindow(bool modal)
{
    auto *form = platform::Application::instance().createForm<stock::TF_RProdutoEstoque>();
    F_RProdutoEstoque = form;
    const platform::TDateTime server = data::DataHoraServidor();
    const platform::TDateTime local = platform::Now();
    if (!modal) {
        form->show();
        return;
    }
    // Owns the form from here, so the warning return and the end of ShowModal both delete it.
    const std::unique_ptr<stock::TF_RProdutoEstoque> destroyAfter(form);
    if (!clocksAgree(server, local)) {
        platform::messageDlg(QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
                             platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
    form->ShowModal();
}

} // namespace module
