#pragma once
// Long work in a window: a progress dialog with Cancel that appears only when
// the work lasts (short reports show none), the window answering meanwhile.
// The dialog is a child of the window named "ProgressDialog".
#include <QElapsedTimer>
#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

namespace report {

class LongWork {
public:
    explicit LongWork(QWidget *parent);
    ~LongWork();
    LongWork(const LongWork &) = delete;
    LongWork &operator=(const LongWork &) = delete;

    static constexpr int kDelayMs = 400;

    // Progress so far (total 0: not known yet); false once cancelled.
    bool step(int done, int total, const QString &label);

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_clock;
};

} // namespace report
