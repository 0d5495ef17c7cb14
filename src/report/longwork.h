#pragma once
// Long work in a window: a progress box with Cancel that appears only when
// the work lasts (short reports show none), the window answering meanwhile.
//
// The box is a panel inside the window the work belongs to, headed by the
// work's title (the report's window, else the window's own), rather than a
// window of its own: an X server without a window manager never draws a new
// window that lies wholly inside the area of a window covered by another
// (the report window under its preview), and the box would stay black.
// While it shows, the rest of the window takes no input: Escape or closing
// the window cancels. The progress part is a QProgressDialog named
// "ProgressDialog"; the panel around it is "ProgressBox".
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QFrame;
class QLabel;
class QProgressDialog;
class QWidget;

namespace report {

class LongWork : public QObject {
public:
    explicit LongWork(QWidget *parent, const QString &title = {});
    ~LongWork() override;
    LongWork(const LongWork &) = delete;
    LongWork &operator=(const LongWork &) = delete;

    static constexpr int kDelayMs = 400;

    // Progress so far (total 0: not known yet); false once cancelled.
    bool step(int done, int total, const QString &label);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QPointer<QWidget> m_window;   // the window the box stands in; none: a box of its own
    QPointer<QFrame> m_box;       // the panel (owned by m_window)
    QLabel *m_title = nullptr;
    std::unique_ptr<QProgressDialog> m_ownDialog; // without a window
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_clock;
};

} // namespace report
