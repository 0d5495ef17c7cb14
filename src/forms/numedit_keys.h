#pragma once
// The numeric edit box's rules for a typed character, apart from the widget:
// they see and change only the text, the caret and the selection, so they can
// be checked on their own. The widget hands its state in, applies what comes
// back, and leaves inserting (and Backspace and the clipboard keys) to the edit.
#include <QChar>
#include <QString>

namespace forms {

struct NumEditState {
    QString text;
    int cursor = 0;
    int selectionStart = -1; // -1: nothing selected
    int selectionLength = 0;

    bool hasSelection() const { return selectionLength > 0; }
    // An empty box counts as wholly selected: a typed "-" becomes its text.
    bool wholeTextSelected() const { return (hasSelection() ? selectionLength : 0) == text.size(); }
    bool operator==(const NumEditState &) const = default;
};

enum class NumKeyAction {
    Refuse, // beep; the character reaches neither the text nor the edit
    Done,   // handled here (sign toggle, caret to the separator); nothing to insert
    Insert, // the edit now inserts the character (or runs Backspace/the clipboard key)
};

// Backspace and the clipboard keys as the key-press step sees them.
constexpr QChar kNumKeyBackspace(8), kNumKeyCopy(3), kNumKeyPaste(22), kNumKeyCut(24);

// The number in a text: digits and the first decimal separator, negative when
// the text starts with "-"; a text without digits reads 0.
double parseNumEditText(const QString &text, QChar decimalSeparator);

// Filters one typed character. ',' and '.' become dec in ch. The state may be
// changed (text cut, caret moved; either clears the selection).
NumKeyAction filterNumKey(NumEditState &state, QChar &ch, QChar dec, int decimals);

} // namespace forms
