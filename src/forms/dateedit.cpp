/*
 * Implements the masked date box. Its value is m_empty plus m_date, and showValue always rewrites
 * the visible text from them, so typed text only becomes the value in commitText. That happens
 * when focus leaves the box, except on window deactivation or a pop-up, and before the calendar
 * opens. The calendar is made on first use as a pop-up child and writes back through SetDate when
 * clicked. Text() and Date() read the held value, never the typed text.
 */
#include "forms/dateedit.h"
#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>

namespace forms {

namespace {

bool isDateLetter(QChar c)
{
    const QChar l = c.toLower();
    return l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y');
}

// Characters that mean something in a QLineEdit input mask.
bool isMaskSpecial(QChar c)
{
    // Only the separator is checked against this set, because date letters have already become '0'
    // by then.
    return QStringLiteral("AaNnXx90DdHhBb#><!\\[]{};").contains(c);
}

} // namespace

TDateEdit::TDateEdit(QWidget *parent) : QLineEdit(parent)
{
    applyMask();
    // The trailing action gives a mouse path to DropDown, next to Alt+Down.
    QAction *drop = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("dropDown"));
    connect(drop, &QAction::triggered, this, &TDateEdit::DropDown);
}

void TDateEdit::applyMask()
{
    // "dd/mm/yyyy" gives "00/00/0000": a digit in each place, the separator fixed.
    const platform::FormatSettings &fs = platform::formatSettings();
    QString mask;
    // Letters are tested on the format character, and the separator substitution only affects what
    // is written literally.
    for (const QChar c : fs.shortDateFormat) {
        QChar shown = c == QLatin1Char('/') ? fs.dateSeparator : c;
        if (isDateLetter(c)) {
            // A '0' in a QLineEdit mask allows a digit without requiring one, so partial dates can
            // be typed and are checked in commitText.
            mask += QLatin1Char('0');
            continue;
        }
        // Escaping keeps a separator that is also a mask character, such as '.', or '-' in other
        // sets, a fixed literal.
        if (isMaskSpecial(shown))
            mask += QLatin1Char('\\');
        mask += shown;
    }
    // ";_" shows the empty digit places as underscores.
    setInputMask(mask + QStringLiteral(";_"));
}

void TDateEdit::SetDate(platform::TDateTime d)
{
    m_date = platform::DateOf(d);
    m_empty = false;
    showValue();
}

void TDateEdit::Clear()
{
    m_empty = true;
    m_date = 0;
    showValue();
}

QString TDateEdit::Text() const
{
    // Formats m_date, so text typed but not yet committed is not seen here.
    return m_empty ? QString() : platform::DateToStr(m_date);
}

void TDateEdit::showValue()
{
    if (m_empty)
        clear();
    else
        setText(platform::DateToStr(m_date));
}

void TDateEdit::commitText()
{
    // With a mask, text() keeps the separators even when no digit was typed, so emptiness is
    // tested by the absence of digits.
    bool anyDigit = false;
    for (const QChar c : text())
        anyDigit = anyDigit || c.isDigit();
    if (!anyDigit) {
        Clear();
        return;
    }
    platform::TDateTime d = 0;
    if (platform::TryStrToDate(text(), d))
        SetDate(d);
    else
        showValue();
}

void TDateEdit::focusOutEvent(QFocusEvent *e)
{
    // Window switches and the calendar pop-up leave the typed text as it is; DropDown commits it
    // itself before showing the calendar.
    if (e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
        commitText();
    QLineEdit::focusOutEvent(e);
}

void TDateEdit::keyPressEvent(QKeyEvent *e)
{
    // Alt+Down opens the calendar, as in the platform's date boxes.
    if (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier)) {
        DropDown();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

QCalendarWidget *TDateEdit::calendar()
{
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        // As a Qt::Popup the calendar is its own top-level window, which is why DropDown places it
        // in global coordinates.
        m_calendar->setWindowFlags(Qt::Popup);
        m_calendar->setGridVisible(true);
        connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate d) {
            SetDate(platform::fromQDate(d));
            m_calendar->hide();
            // Returns focus with PopupFocusReason, the same reason focusOutEvent ignores.
            setFocus(Qt::PopupFocusReason);
        });
    }
    return m_calendar;
}

void TDateEdit::DropDown()
{
    commitText();
    QCalendarWidget *cal = calendar();
    // Month and day names as the module's dates are written.
    cal->setLocale(platform::formatSettings().locale);
    // An empty box opens the calendar at platform::Date() rather than at the held 0.
    cal->setSelectedDate(platform::toQDate(m_empty ? platform::Date() : m_date));
    cal->adjustSize();
    // Placed just under the box's bottom-left corner.
    cal->move(mapToGlobal(QPoint(0, height())));
    cal->show();
    cal->setFocus(Qt::PopupFocusReason);
}

} // namespace forms
