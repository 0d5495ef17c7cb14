// libFuzzer target for the numeric edit's key filter. An input is a sequence of
// edit operations (typed characters, Backspace, Delete, caret moves,
// selections, the clipboard keys, entering the box) played against a small
// stand-in for the line edit around the filter. After every step: the caret and
// selection lie within the text; a refused key changed nothing; nothing was
// typed in front of a minus sign; a sign toggle touched only signs; and while
// nothing was pasted since the box was last entered, a sign toggle negates the
// value and the text holds only digits, "-" and at most one decimal separator
// with at most Decimals characters after it. Entering the box always leaves
// such a text, reading back the value it showed (rounded), and every text
// reads as a finite number.
#include "forms/numedit_keys.h"
#include "platform/format.h"
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using forms::NumEditState;
using forms::NumKeyAction;

namespace {

struct Input {
    const uint8_t *data;
    size_t size;
    size_t pos = 0;
    bool more() const { return pos < size; }
    uint8_t next() { return pos < size ? data[pos++] : 0; }
};

QString describe(const NumEditState &s)
{
    return QStringLiteral("\"%1\" caret %2 selection %3+%4")
        .arg(s.text)
        .arg(s.cursor)
        .arg(s.selectionStart)
        .arg(s.selectionLength);
}

[[noreturn]] void fail(const char *what, const NumEditState &before, const NumEditState &after, QChar ch = {})
{
    std::fprintf(stderr, "%s (key %d)\n--- before\n%s\n--- after\n%s\n", what, int(ch.unicode()),
                 qPrintable(describe(before)), qPrintable(describe(after)));
    std::abort();
}

// --- The line edit around the filter: what it does with the keys it is given.

void clearSelection(NumEditState &s)
{
    s.selectionStart = -1;
    s.selectionLength = 0;
}

void removeSelection(NumEditState &s)
{
    s.text.remove(s.selectionStart, s.selectionLength);
    s.cursor = s.selectionStart;
    clearSelection(s);
}

void insertText(NumEditState &s, const QString &t)
{
    if (s.hasSelection())
        removeSelection(s);
    s.text.insert(s.cursor, t);
    s.cursor += int(t.size());
}

void select(NumEditState &s, int anchor, int cursor)
{
    const int n = int(s.text.size());
    anchor = std::clamp(anchor, 0, n);
    cursor = std::clamp(cursor, 0, n);
    s.cursor = cursor;
    s.selectionStart = anchor == cursor ? -1 : std::min(anchor, cursor);
    s.selectionLength = std::abs(anchor - cursor);
}

// --- Checks.

bool clean(const QString &text, QChar dec, int decimals)
{
    const int at = int(text.indexOf(dec));
    if (at >= 0 && (decimals == 0 || text.indexOf(dec, at + 1) >= 0 || text.size() - at - 1 > decimals))
        return false;
    // Never two signs in front (the toggle would take one and leave it negative);
    // a minus sign elsewhere is read past.
    if (text.startsWith(QLatin1String("--")))
        return false;
    for (QChar c : text)
        if (!(c.isDigit() && c.unicode() < 128) && c != dec && c != QLatin1Char('-'))
            return false;
    return true;
}

void checkBounds(const NumEditState &before, const NumEditState &s, QChar ch)
{
    const int n = int(s.text.size());
    if (s.cursor < 0 || s.cursor > n)
        fail("caret outside the text", before, s, ch);
    if (s.hasSelection()) {
        if (s.selectionStart < 0 || s.selectionStart + s.selectionLength > n)
            fail("selection outside the text", before, s, ch);
        if (s.cursor != s.selectionStart && s.cursor != s.selectionStart + s.selectionLength)
            fail("caret not at an end of the selection", before, s, ch);
    } else if (s.selectionStart != -1 || s.selectionLength != 0) {
        fail("an empty selection left behind", before, s, ch);
    }
}

const char kTyped[] = {'0', '1', '2', '5', '9', ',', '.', '-', '\b', 3, 22, 24, 'a', '\r', ' ', '+', 'e', 27};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in{data, size};
    const uint8_t d = in.next();
    const int decimals = d == 255 ? 255 : d % 6;
    platform::FormatSettings fs = (in.next() & 1) ? platform::FormatSettings::ptBR() : platform::FormatSettings();
    const QChar dec = fs.decimalSeparator;

    NumEditState s;
    QString clipboard;
    bool pasted = false;
    while (in.more()) {
        const NumEditState before = s;
        const uint8_t op = in.next();
        QChar ch;
        switch (op % 8) {
        case 0:
        case 1:
        case 2: { // a typed character
            const uint8_t k = in.next();
            ch = k < 2 * sizeof kTyped ? QChar(kTyped[k % sizeof kTyped]) : QChar(k);
            const QChar typed = ch;
            const double value = forms::parseNumEditText(s.text, dec);
            const NumKeyAction action = forms::filterNumKey(s, ch, dec, decimals);
            checkBounds(before, s, ch);
            if (action == NumKeyAction::Refuse) {
                if (s != before)
                    fail("a refused key changed the edit", before, s, ch);
                break;
            }
            if (action == NumKeyAction::Done) {
                if (ch == QLatin1Char('-')) {
                    QString digits = s.text, digitsBefore = before.text;
                    // (A pasted "--1" loses one sign of two and stays negative.)
                    if (digits.remove(QLatin1Char('-')) != digitsBefore.remove(QLatin1Char('-'))
                        || (!pasted && forms::parseNumEditText(s.text, dec) != -value))
                        fail("a sign toggle did more than negate", before, s, ch);
                } else if (ch != dec || s.text != before.text || s.cursor != s.text.indexOf(dec) + 1) {
                    fail("a handled key that is neither the sign nor the separator", before, s, ch);
                }
                break;
            }
            const bool known = (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('-')
                || ch == dec || ch == forms::kNumKeyBackspace || ch == forms::kNumKeyCopy
                || ch == forms::kNumKeyPaste || ch == forms::kNumKeyCut;
            if (!known || (typed != ch && !(typed == QLatin1Char(',') || typed == QLatin1Char('.'))))
                fail("a key let through that the box does not take", before, s, ch);
            if (ch == forms::kNumKeyBackspace) {
                if (s.hasSelection())
                    removeSelection(s);
                else if (s.cursor > 0)
                    s.text.remove(--s.cursor, 1);
            } else if (ch == forms::kNumKeyCopy || ch == forms::kNumKeyCut) {
                if (s.hasSelection()) {
                    clipboard = s.text.mid(s.selectionStart, s.selectionLength);
                    if (ch == forms::kNumKeyCut)
                        removeSelection(s);
                }
            } else if (ch == forms::kNumKeyPaste) {
                insertText(s, clipboard);
                pasted = pasted || !clipboard.isEmpty();
            } else {
                insertText(s, QString(ch));
                // Nothing goes in front of the minus sign of a negative number.
                if (!before.hasSelection() && before.text.startsWith(QLatin1Char('-'))
                    && !s.text.startsWith(QLatin1Char('-')))
                    fail("a character typed in front of the minus sign", before, s, ch);
            }
            break;
        }
        case 3: { // Delete, or Left/Right/Home/End (a move ends the selection)
            const uint8_t k = in.next() % 5;
            if (k == 0) {
                if (s.hasSelection())
                    removeSelection(s);
                else if (s.cursor < s.text.size())
                    s.text.remove(s.cursor, 1);
            } else {
                const int from = s.hasSelection() ? (k == 1 ? s.selectionStart : s.selectionStart + s.selectionLength)
                                                  : s.cursor + (k == 1 ? -1 : 1);
                clearSelection(s);
                s.cursor = k == 3 ? 0 : k == 4 ? int(s.text.size()) : std::clamp(from, 0, int(s.text.size()));
            }
            break;
        }
        case 4: { // a selection made with the mouse or Shift
            const int anchor = in.next();
            select(s, anchor, in.next());
            break;
        }
        case 5: // Ctrl+A
            select(s, 0, int(s.text.size()));
            break;
        case 6: { // text put on the clipboard by another program
            const int n = in.next() % 16;
            clipboard.clear();
            for (int i = 0; i < n && in.more(); ++i)
                clipboard += QChar(in.next());
            break;
        }
        case 7: { // entering the box: the text becomes the value in fixed form, all selected
            const double v = forms::parseNumEditText(s.text, dec);
            if (!std::isfinite(v))
                fail("a text that reads as no finite number", before, s);
            s.text = platform::FormatNumber(v, decimals, false, fs);
            select(s, 0, int(s.text.size()));
            pasted = false;
            const double back = forms::parseNumEditText(s.text, dec);
            // Rounded to Decimals places, and the platform keeps 15 significant digits.
            if (std::fabs(back - v) > 0.5 * std::pow(10.0, -decimals) + 1e-14 * std::fabs(v))
                fail("entering the box changed the value beyond rounding", before, s);
            break;
        }
        }
        checkBounds(before, s, ch);
        if (!pasted && !clean(s.text, dec, decimals))
            fail("typing left a text that is not a number of the box", before, s, ch);
    }
    return 0;
}
