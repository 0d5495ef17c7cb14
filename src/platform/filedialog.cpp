#include "platform/filedialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace platform {

namespace {
SaveDialogResponder &responder()
{
    static SaveDialogResponder r;
    return r;
}
} // namespace

SaveDialogResponder setSaveDialogResponder(SaveDialogResponder r)
{
    SaveDialogResponder previous = std::move(responder());
    responder() = std::move(r);
    return previous;
}

QString withDefaultExtension(const QString &name, const QString &defaultExt)
{
    if (name.isEmpty() || defaultExt.isEmpty() || QFileInfo(name).fileName().contains(QLatin1Char('.')))
        return name;
    return name + QLatin1Char('.') + defaultExt;
}

bool TSaveDialog::Execute(QWidget *parent)
{
    std::optional<QString> chosen;
    if (responder()) {
        chosen = responder()({Title, FileName, DefaultExt});
    } else {
        QFileDialog dialog(parent, Title, FileName);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (!chosen || chosen->isEmpty())
        return false;
    FileName = withDefaultExtension(*chosen, DefaultExt);
    return true;
}

} // namespace platform
