#pragma once
// The save dialog: a real QFileDialog, or a responder that tests install to
// answer it without a window (the same seam as the message boxes).
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace platform {

struct SaveDialogRequest {
    QString title;
    QString fileName;   // proposed
    QString defaultExt; // without the dot
};

// Returns the name the user chose, or nothing when cancelled.
using SaveDialogResponder = std::function<std::optional<QString>(const SaveDialogRequest &)>;
SaveDialogResponder setSaveDialogResponder(SaveDialogResponder responder); // returns the previous one

class TSaveDialog {
public:
    QString Title;
    QString DefaultExt; // added, with a dot, to a name chosen without an extension
    QString FileName;   // proposed before, chosen after Execute

    // Runs the dialog; true when the user confirmed a name.
    bool Execute(QWidget *parent = nullptr);
};

// The rule the dialog applies to a chosen name: the default extension is
// added when the name's last part has none.
QString withDefaultExtension(const QString &name, const QString &defaultExt);

} // namespace platform
