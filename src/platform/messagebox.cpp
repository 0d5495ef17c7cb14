#include "platform/messagebox.h"
#include "platform/application.h"
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <array>
#include <cstdio>
#include <vector>

namespace platform {

namespace {

MessageBoxResponder g_responder;

constexpr size_t kTextCount = size_t(StdText::SavedTo) + 1;

const std::array<const char *, kTextCount> kBuiltInTexts = {
    "Warning", "Error", "Information", "Confirm",
    "&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All", "N&o to All", "Yes to &All", "&Help",
    "Não foi possível imprimir %1",
    "Relatório enviado à impressora %1",
    "Relatório gravado em %1",
};

std::array<QString, kTextCount> &texts()
{
    static std::array<QString, kTextCount> t = [] {
        std::array<QString, kTextCount> a;
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = QString::fromUtf8(kBuiltInTexts[i]);
        return a;
    }();
    return t;
}

struct ButtonInfo {
    MsgDlgBtn button;
    StdText text;
    int result;
    QMessageBox::ButtonRole role;
};

// In the order the buttons stand in the box.
const ButtonInfo kButtons[] = {
    {mbYes, StdText::Yes, mrYes, QMessageBox::YesRole},
    {mbNo, StdText::No, mrNo, QMessageBox::NoRole},
    {mbOK, StdText::OK, mrOk, QMessageBox::AcceptRole},
    {mbCancel, StdText::Cancel, mrCancel, QMessageBox::RejectRole},
    {mbAbort, StdText::Abort, mrAbort, QMessageBox::RejectRole},
    {mbRetry, StdText::Retry, mrRetry, QMessageBox::AcceptRole},
    {mbIgnore, StdText::Ignore, mrIgnore, QMessageBox::AcceptRole},
    {mbAll, StdText::All, mrAll, QMessageBox::YesRole},
    {mbNoToAll, StdText::NoToAll, mrNoToAll, QMessageBox::NoRole},
    {mbYesToAll, StdText::YesToAll, mrYesToAll, QMessageBox::YesRole},
    {mbHelp, StdText::Help, mrNone, QMessageBox::HelpRole},
};

QString defaultCaption(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning: return stdText(StdText::Warning);
    case MsgDlgType::Error: return stdText(StdText::Error);
    case MsgDlgType::Information: return stdText(StdText::Information);
    case MsgDlgType::Confirmation: return stdText(StdText::Confirm);
    case MsgDlgType::Custom: break;
    }
    Application *app = Application::existing();
    return app ? app->title() : QString();
}

// Closing the box without a button.
int escapeResult(MsgDlgButtons buttons)
{
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbNo)
        return mrNo;
    if (buttons & mbOK)
        return mrOk;
    return mrCancel;
}

int showReal(const MessageBoxRequest &r)
{
    QMessageBox box;
    box.setWindowTitle(r.caption);
    box.setText(r.text);
    box.setAttribute(Qt::WA_QuitOnClose, false);
    box.setWindowModality(Qt::ApplicationModal);
    switch (r.type) {
    case MsgDlgType::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgDlgType::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgDlgType::Information: box.setIcon(QMessageBox::Information); break;
    case MsgDlgType::Confirmation: box.setIcon(QMessageBox::Question); break;
    case MsgDlgType::Custom: box.setIcon(QMessageBox::NoIcon); break;
    }
    std::vector<std::pair<QAbstractButton *, int>> made;
    QAbstractButton *escape = nullptr;
    const int esc = escapeResult(r.buttons);
    for (const ButtonInfo &b : kButtons) {
        if (!(r.buttons & b.button))
            continue;
        QPushButton *pb = box.addButton(stdText(b.text), b.role);
        made.emplace_back(pb, b.result);
        if (b.result == esc)
            escape = pb;
    }
    if (made.empty()) {
        QPushButton *pb = box.addButton(stdText(StdText::OK), QMessageBox::AcceptRole);
        made.emplace_back(pb, mrOk);
        escape = pb;
    }
    box.setDefaultButton(qobject_cast<QPushButton *>(made.front().first));
    if (escape)
        box.setEscapeButton(escape);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    for (const auto &[button, result] : made)
        if (button == clicked)
            return result;
    return esc;
}

} // namespace

void writeToStandardError(const QString &caption, const QString &text)
{
    // Line breaks kept, so that a multi-line message reads as it does in the box.
    const QByteArray line = (caption.isEmpty() ? text : caption + QStringLiteral(": ") + text).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

int messageDlg(const QString &text, MsgDlgType type, MsgDlgButtons buttons, const QString &caption)
{
    MessageBoxRequest r;
    r.type = type;
    r.text = text;
    r.caption = caption.isEmpty() ? defaultCaption(type) : caption;
    r.buttons = buttons;
    // A box nobody can see (no display, a headless run) still says why it waits.
    writeToStandardError(r.caption, r.text);
    if (g_responder)
        return g_responder(r);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return escapeResult(buttons);
    return showReal(r);
}

void showMessage(const QString &text)
{
    messageDlg(text, MsgDlgType::Custom, mbOK);
}

MessageBoxResponder setMessageBoxResponder(MessageBoxResponder responder)
{
    MessageBoxResponder previous = std::move(g_responder);
    g_responder = std::move(responder);
    return previous;
}

QString stdText(StdText id)
{
    return texts()[size_t(id)];
}

void setStdText(StdText id, const QString &text)
{
    texts()[size_t(id)] = text;
}

void resetStdTexts()
{
    for (size_t i = 0; i < kBuiltInTexts.size(); ++i)
        texts()[i] = QString::fromUtf8(kBuiltInTexts[i]);
}

} // namespace platform
