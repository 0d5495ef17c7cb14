#include "forms/numedit.h"
#include "platform/beep.h"
#include "platform/form.h"
#include "platform/format.h"
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

namespace forms {

namespace {

// QLineEdit keeps this much space between its contents rectangle and the text.
constexpr int kLineEditHMargin = 2;

bool windowOnlyReason(Qt::FocusReason r)
{
    // Focus that comes and goes with the window's activation or a pop-up is not
    // an entry into or exit from the control.
    return r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason;
}

} // namespace

TNumEdit::TNumEdit(QWidget *parent) : QLineEdit(parent)
{
    QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

double TNumEdit::parseNumber(const QString &text, QChar decimalSeparator)
{
    return parseNumEditText(text, decimalSeparator);
}

double TNumEdit::Value() const
{
    return parseNumber(text(), platform::formatSettings().decimalSeparator);
}

QString TNumEdit::fixedText(double v) const
{
    return platform::FormatNumber(v, m_decimals, false);
}

QString TNumEdit::PaintedText() const
{
    return platform::FormatNumber(Value(), m_decimals, m_showSeparator);
}

void TNumEdit::SetValue(double x)
{
    setText(fixedText(x));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::SetDecimals(int n)
{
    const double v = Value();
    m_decimals = qBound(0, n, 255);
    setText(fixedText(v));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::SetShowSeparator(bool on)
{
    if (on == m_showSeparator)
        return;
    m_showSeparator = on;
    update();
}

void TNumEdit::SetAlignment(Qt::Alignment a)
{
    a &= Qt::AlignHorizontal_Mask;
    if (a == Alignment())
        return;
    QLineEdit::setAlignment(a | Qt::AlignVCenter);
    if (hasFocus())
        selectAll();
}

bool TNumEdit::inRange() const
{
    if (m_minValue == 0 && m_maxValue == 0)
        return true;
    const double v = Value();
    return m_minValue <= v && v <= m_maxValue;
}

NumKeyAction TNumEdit::filterKey(QChar &ch)
{
    NumEditState state;
    state.text = text();
    state.cursor = cursorPosition();
    if (hasSelectedText()) {
        state.selectionStart = selectionStart();
        state.selectionLength = int(selectedText().size());
    }
    const NumEditState before = state;
    const NumKeyAction action = filterNumKey(state, ch, platform::formatSettings().decimalSeparator, m_decimals);
    if (state.text != before.text)
        setText(state.text);
    if (state != before)
        setCursorPosition(state.cursor);
    return action;
}

void TNumEdit::keyPressEvent(QKeyEvent *e)
{
    e->accept();
    if (OnKeyDown) {
        int key = e->key();
        if (!platform::runHandler([&] { OnKeyDown(this, key, e->modifiers()); }) || key == 0)
            return;
    }
    QChar ch = platform::typedChar(e);
    if (ch.isNull()) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (OnKeyPress) {
        if (!platform::runHandler([&] { OnKeyPress(this, ch); }) || ch.isNull())
            return;
    }
    const QString before = text();
    const int beforeCursor = cursorPosition();
    switch (filterKey(ch)) {
    case NumKeyAction::Refuse:
        platform::Beep();
        return;
    case NumKeyAction::Done:
        return;
    case NumKeyAction::Insert:
        break;
    }
    if (ch.unicode() < 32) { // Backspace and the clipboard keys: the edit's own handling
        QLineEdit::keyPressEvent(e);
        return;
    }
    QKeyEvent typed(QEvent::KeyPress, e->key(), Qt::NoModifier, QString(ch), e->isAutoRepeat());
    QLineEdit::keyPressEvent(&typed);
    // The box does not scroll: a character that would not fit is refused.
    QTextLayout layout(text(), font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (qRound(line.naturalTextWidth()) + 1 > textLineRect(text()).width() && text().size() > before.size()) {
        setText(before);
        setCursorPosition(beforeCursor);
        platform::Beep();
    }
}

void TNumEdit::focusInEvent(QFocusEvent *e)
{
    // A window's activation enters the control the first time only.
    if (m_entered || e->reason() == Qt::PopupFocusReason) {
        QLineEdit::focusInEvent(e);
        return;
    }
    m_entered = true;
    setText(fixedText(Value()));
    QLineEdit::focusInEvent(e);
    platform::runHandler([&] {
        if (OnEnter)
            OnEnter(this);
    });
    selectAll();
    m_selectAfterClick = e->reason() == Qt::MouseFocusReason;
    update();
}

void TNumEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    if (windowOnlyReason(e->reason()) || !m_entered)
        return;
    if (!inRange()) {
        if (OnOutOfRange)
            platform::runHandler([&] { OnOutOfRange(this); });
        else
            platform::Beep();
        selectAll();
        setFocus(Qt::OtherFocusReason);
        return;
    }
    m_entered = false;
    update();
    platform::runHandler([&] {
        if (OnExit)
            OnExit(this);
    });
}

void TNumEdit::hideEvent(QHideEvent *e)
{
    // A window shown again is entered afresh.
    m_entered = false;
    QLineEdit::hideEvent(e);
}

void TNumEdit::mousePressEvent(QMouseEvent *e)
{
    QLineEdit::mousePressEvent(e);
    if (m_selectAfterClick) {
        m_selectAfterClick = false;
        selectAll();
    }
}

QRect TNumEdit::textLineRect(const QString &shown) const
{
    // The rectangle QLineEdit (Qt 6.4) lays its single line of text into.
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    r = r.marginsRemoved(textMargins());
    const QFontMetrics fm = fontMetrics();
    const int height = qMax(fm.boundingRect(shown).height(), fm.height());
    const int top = r.y() + (r.height() - height + 1) / 2;
    return QRect(r.x() + kLineEditHMargin, top, r.width() - 2 * kLineEditHMargin, height);
}

void TNumEdit::paintEvent(QPaintEvent *e)
{
    if (m_entered) {
        QLineEdit::paintEvent(e);
        return;
    }
    // Unfocused: the formatted value, laid out and placed as QLineEdit places
    // its own text, so it stands exactly where the edited text stands.
    QPainter p(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);

    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).marginsRemoved(textMargins());
    p.setClipRect(contents);

    QTextLayout layout(PaintedText(), font());
    QTextOption option = layout.textOption();
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();

    const QFontMetrics fm = fontMetrics();
    const QRect lineRect = textLineRect(layout.text());
    const int widthUsed = qRound(line.naturalTextWidth()) + 1;
    int hscroll = 0;
    const Qt::Alignment a = QStyle::visualAlignment(layoutDirection(), Alignment());
    if (widthUsed <= lineRect.width()) {
        if (a & Qt::AlignRight)
            hscroll = widthUsed - lineRect.width() + 1;
        else if (a & Qt::AlignHCenter)
            hscroll = (widthUsed - lineRect.width()) / 2;
    }
    const QPoint topLeft = lineRect.topLeft() - QPoint(hscroll, qRound(line.ascent()) - fm.ascent());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    layout.draw(&p, topLeft);
}

} // namespace forms
