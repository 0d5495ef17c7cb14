#pragma once
// The message-box seam: every message box of the module goes through
// messageDlg. Tests install a responder that records what was shown and answers
// without a window (see platform/testing.h).
#include <QString>
#include <functional>

namespace platform {

enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

// Buttons, combined with |.
enum MsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};
using MsgDlgButtons = unsigned;
constexpr MsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr MsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr MsgDlgButtons mbOKCancel = mbOK | mbCancel;

// What a message box shows. caption is the effective caption (the standard
// title of the kind when none was given).
struct MessageBoxRequest {
    MsgDlgType type = MsgDlgType::Information;
    QString text;
    QString caption;
    MsgDlgButtons buttons = mbOK;
};

// Shows a modal message box and returns the modal result of the pressed button
// (mrOk, mrYes, ... from platform/application.h); closing it without a button
// gives mrCancel, or mrNo / mrOk when the box has no Cancel. The caption and
// text also go to standard error (with a responder installed too).
int messageDlg(const QString &text, MsgDlgType type, MsgDlgButtons buttons, const QString &caption = {});
// A plain message with an OK button under the application's title.
void showMessage(const QString &text);
// One line "caption: text" on standard error: what every message box and
// error dialog writes, so that a run without a display says why it waits.
void writeToStandardError(const QString &caption, const QString &text);

// The responder answers instead of a window; an empty responder restores the
// real message boxes. Returns the previous responder.
using MessageBoxResponder = std::function<int(const MessageBoxRequest &)>;
MessageBoxResponder setMessageBoxResponder(MessageBoxResponder responder);

// The platform's standard texts of message boxes (titles and button captions),
// replaced by the language tables when the language changes; and the
// module's own messages raised below its windows ("%1" an argument), in
// Portuguese until a language is applied.
enum class StdText {
    Warning, Error, Information, Confirm,
    Yes, No, OK, Cancel, Abort, Retry, Ignore, All, NoToAll, YesToAll, Help,
    CannotPrint, // "%1": the document's name
    PrintedTo,   // a print run's end, "%1": the printer
    SavedTo,     // a print run's end, "%1": the file written
};
QString stdText(StdText id);
void setStdText(StdText id, const QString &text);
void resetStdTexts(); // back to the built-in texts

} // namespace platform
