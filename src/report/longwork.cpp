#include "report/longwork.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace report {

namespace {

QString cancelText()
{
    return QApplication::translate("report::Viewer", "Cancelar");
}

bool isUserInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

namespace {

// The window the box stands in: the work's own, or, when that is hidden (the
// hidden print form of the export dialog), the window the user is in.
QWidget *hostWindow(QWidget *parent)
{
    QWidget *w = parent ? parent->window() : nullptr;
    if (w && !w->isVisible()) {
        w = QApplication::activeModalWidget();
        if (!w)
            w = QApplication::activeWindow();
    }
    return w && w->isVisible() ? w : nullptr;
}

} // namespace

LongWork::LongWork(QWidget *parent, const QString &title) : m_window(hostWindow(parent))
{
    const QString heading = !title.isEmpty() ? title : m_window ? m_window->windowTitle() : QString();
    if (!m_window) {
        m_ownDialog = std::make_unique<QProgressDialog>(QString(), cancelText(), 0, 0);
        m_dialog = m_ownDialog.get();
        // Without a title of its own the box would carry the program's name.
        m_dialog->setWindowTitle(heading);
        m_dialog->setWindowModality(Qt::ApplicationModal);
    } else {
        m_box = new QFrame(m_window);
        m_box->setObjectName(QStringLiteral("ProgressBox"));
        m_box->setFrameStyle(QFrame::Panel | QFrame::Raised);
        m_box->setLineWidth(2);
        m_box->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(m_box);
        column->setContentsMargins(10, 8, 10, 4);
        m_title = new QLabel(heading, m_box);
        m_title->setObjectName(QStringLiteral("ProgressTitle"));
        QFont bold = m_title->font();
        bold.setBold(true);
        m_title->setFont(bold);
        m_title->setTextFormat(Qt::PlainText);
        column->addWidget(m_title);
        m_dialog = new QProgressDialog(QString(), cancelText(), 0, 0, m_box);
        m_dialog->setWindowFlags(Qt::Widget); // a part of the panel, not a window
        m_dialog->setWindowTitle(heading);
        column->addWidget(m_dialog);
        m_box->hide();
    }
    m_dialog->setObjectName(QStringLiteral("ProgressDialog"));
    m_dialog->setMinimumDuration(INT_MAX); // shown by step(), after the delay
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->hide();
    m_clock.start();
}

LongWork::~LongWork()
{
    qApp->removeEventFilter(this);
    delete m_box.data();
}

void LongWork::place()
{
    m_box->adjustSize();
    m_box->resize(std::max(m_box->width(), 320), m_box->height());
    QRect r(QPoint(), m_box->size());
    r.moveCenter(m_window->rect().center());
    m_box->move(r.topLeft());
}

bool LongWork::step(int done, int total, const QString &label)
{
    if (m_clock.elapsed() >= kDelayMs && m_dialog) {
        // Filled in before it shows: its first picture has the text.
        m_dialog->setMaximum(total);
        m_dialog->setValue(total > 0 ? std::min(done, total) : 0);
        m_dialog->setLabelText(label);
        if (m_box && !m_box->isVisible()) {
            m_dialog->show();
            place();
            m_box->show();
            m_box->raise();
            qApp->installEventFilter(this);
            if (QWidget *cancel = m_dialog->findChild<QAbstractButton *>())
                cancel->setFocus(Qt::OtherFocusReason);
        } else if (!m_box && !m_dialog->isVisible()) {
            m_dialog->show();
        }
    }
    QApplication::processEvents();
    return !m_dialog || !m_dialog->wasCanceled();
}

bool LongWork::eventFilter(QObject *watched, QEvent *event)
{
    // While the box shows, the rest of its window takes no input.
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || !m_box || !m_window || w->window() != m_window)
        return false;
    if (event->type() == QEvent::Close && w == m_window) {
        m_dialog->cancel();
        event->ignore();
        return true;
    }
    if (!isUserInput(event->type()))
        return false;
    const bool escape = (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    if (escape && event->type() == QEvent::KeyPress)
        m_dialog->cancel();
    if (!escape && m_box->isAncestorOf(w))
        return false;
    if (event->type() == QEvent::ShortcutOverride)
        event->accept(); // no shortcut of the window runs meanwhile
    return true;
}

} // namespace report
