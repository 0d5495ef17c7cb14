#pragma once
// TDateEdit: the date box of the report windows. Masked input after the
// module's short date format (digits in the day, month and year places, the
// date separator fixed), no time part, and a drop-down calendar. The box is
// either empty or holds a date at midnight; a text that is no date when the
// box is left goes back to the last date it held.
#include "platform/format.h"
#include <QLineEdit>

class QCalendarWidget;

namespace forms {

class TDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget *parent = nullptr);

    bool IsEmpty() const { return m_empty; }
    // The date at midnight; 0 when the box is empty.
    platform::TDateTime Date() const { return m_empty ? 0 : m_date; }
    // Holds d without its time of day.
    void SetDate(platform::TDateTime d);
    void Clear();
    // The date in the short date format; empty text for an empty box.
    QString Text() const;

    // The calendar that drops down (made on first use).
    QCalendarWidget *calendar();
    void DropDown();

protected:
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void applyMask();
    void commitText(); // reads the typed text back into the value
    void showValue();

    bool m_empty = true;
    platform::TDateTime m_date = 0;
    QCalendarWidget *m_calendar = nullptr;
};

} // namespace forms
