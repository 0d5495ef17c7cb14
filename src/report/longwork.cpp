#include "report/longwork.h"

#include <QApplication>
#include <QProgressDialog>
#include <algorithm>
#include <climits>

namespace report {

LongWork::LongWork(QWidget *parent)
    : m_dialog(std::make_unique<QProgressDialog>(QString(), QApplication::translate("report::Viewer", "Cancelar"), 0, 0,
                                                 parent))
{
    m_dialog->setObjectName(QStringLiteral("ProgressDialog"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(INT_MAX); // shown by step(), after the delay
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->hide();
    m_clock.start();
}

LongWork::~LongWork() = default;

bool LongWork::step(int done, int total, const QString &label)
{
    if (m_clock.elapsed() >= kDelayMs && !m_dialog->isVisible())
        m_dialog->show();
    if (m_dialog->isVisible()) {
        m_dialog->setMaximum(total);
        m_dialog->setValue(total > 0 ? std::min(done, total) : 0);
        m_dialog->setLabelText(label);
    }
    QApplication::processEvents();
    return !m_dialog->wasCanceled();
}

} // namespace report
