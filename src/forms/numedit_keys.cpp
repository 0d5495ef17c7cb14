#include "forms/numedit_keys.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace forms {

namespace {

bool isClipboardChar(QChar c) { return c == kNumKeyCopy || c == kNumKeyPaste || c == kNumKeyCut; }

// What the edit does on a new text: the caret goes to the end, the selection away.
void replaceText(NumEditState &s, const QString &text)
{
    s.text = text;
    s.cursor = int(text.size());
    s.selectionStart = -1;
    s.selectionLength = 0;
}

void moveCursor(NumEditState &s, int pos)
{
    s.cursor = std::clamp(pos, 0, int(s.text.size()));
    s.selectionStart = -1;
    s.selectionLength = 0;
}

} // namespace

double parseNumEditText(const QString &text, QChar decimalSeparator)
{
    QString work = QStringLiteral("0");
    bool separatorSeen = false;
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            work += c;
        } else if (c == decimalSeparator && !separatorSeen) {
            work += QLatin1Char('.');
            separatorSeen = true;
        }
    }
    if (work == QLatin1String("0"))
        return 0.0;
    if (work.endsWith(QLatin1Char('.')))
        work += QLatin1Char('0');
    double v = work.toDouble();
    // More digits than a double holds (pasted text is not limited by the box's
    // width): the largest number rather than infinity, which would show as 0.
    if (std::isinf(v))
        v = std::numeric_limits<double>::max();
    if (text.startsWith(QLatin1Char('-')))
        v = -v;
    return v == 0.0 ? 0.0 : v; // no negative zero
}

NumKeyAction filterNumKey(NumEditState &s, QChar &ch, QChar dec, int decimals)
{
    if (ch == QLatin1Char(',') || ch == QLatin1Char('.'))
        ch = dec;

    const bool accepted = (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char(',')
        || ch == QLatin1Char('-') || ch == QLatin1Char('.') || ch == kNumKeyBackspace || isClipboardChar(ch);
    if (!accepted)
        return NumKeyAction::Refuse;

    const QString t = s.text;
    const bool selected = s.hasSelection();
    const int start = selected ? s.selectionStart : s.cursor;
    const double value = parseNumEditText(t, dec);

    // Nothing goes in front of the minus sign, also while it stands alone (a
    // value of 0): "2-" would let a second sign in and the toggle go wrong.
    if (t.startsWith(QLatin1Char('-')) && start == 0 && !selected && ch != QLatin1Char('-'))
        return NumKeyAction::Refuse;

    if (ch == dec && decimals == 0)
        return NumKeyAction::Refuse;

    if (ch == QLatin1Char('-') && !s.wholeTextSelected()) {
        QString nt = t;
        if (value > 0)
            nt.prepend(QLatin1Char('-'));
        else if (value < 0)
            nt.remove(0, 1);
        if (nt != t)
            replaceText(s, nt);
        moveCursor(s, start + int(nt.size() - t.size()));
        return NumKeyAction::Done;
    }

    if (ch == dec && !s.wholeTextSelected()) {
        const int at = int(t.indexOf(dec));
        if (at >= 0) {
            moveCursor(s, at + 1);
            return NumKeyAction::Done;
        }
        if (start + decimals < t.size()) {
            replaceText(s, t.left(start + decimals));
            moveCursor(s, start);
        }
        return NumKeyAction::Insert;
    }

    // Decimal-place limit. Backspace and the clipboard keys change no digit
    // count by themselves, so they pass untouched.
    if (ch != kNumKeyBackspace && !isClipboardChar(ch)) {
        const int at = int(t.indexOf(dec));
        if (at >= 0 && start > at && !selected && t.size() - at - 1 >= decimals) {
            if (start >= t.size())
                return NumKeyAction::Refuse;
            replaceText(s, t.left(t.size() - 1));
            moveCursor(s, start);
        }
    }
    return NumKeyAction::Insert;
}

} // namespace forms
