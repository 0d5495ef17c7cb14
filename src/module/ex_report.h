#pragma once
// The work behind Ex_F_RProdutoEstoque: the product stock report window.
#include "reports/stock/rprodutoestoque.h"
#include <QPointer>

namespace module {

// The window of the last call; empty until the first. Earlier modeless
// windows are not touched and live on, owned by the application object.
extern QPointer<stock::TF_RProdutoEstoque> F_RProdutoEstoque;

// Makes a new report window owned by the application object, reads the
// server's clock and then the local one (both modes; a failure to read the
// server's clock is raised, leaving the window neither shown nor destroyed).
// Modal: shows the clock warning instead of the window when the clocks
// disagree, else shows it modally; the window is destroyed before returning.
// Modeless: shows the window and returns at once; closing it hides it.
void openReportWindow(bool modal);

} // namespace module
