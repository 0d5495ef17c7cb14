// Every message box and the error dialog also write their text to standard
// error, so that a run with no one to see the window says why it waits; and
// the inconsistency list opens at the screen's centre.
#include "errors/inconsistencia.h"
#include "fixture.h"
#include "platform/messagebox.h"
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

namespace errors_test {
namespace {

using platform::testing::onNextModal;

class StandardErrorTest : public HostFixture {};

TEST_F(StandardErrorTest, EveryBoxAndTheErrorDialogWriteTheirText)
{
    const struct Case {
        const char *name;
        std::function<void()> show;
        const char *expected; // a line of standard error
    } cases[] = {
        {"error box",
         [] { platform::messageDlg(QStringLiteral("Código Produto Inválido !"), platform::MsgDlgType::Error, platform::mbYes); },
         "Error: Código Produto Inválido !\n"},
        {"warning with a caption",
         [] {
             platform::messageDlg(QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
                                  platform::MsgDlgType::Warning, platform::mbOK, QStringLiteral("RProdutoEstoque"));
         },
         "RProdutoEstoque: Data/hora do servidor é muito diferente do computador local.\n"},
        {"default display without a handler",
         [] {
             platform::Application::instance().clearOnException();
             raise(QStringLiteral("sem tratador"));
         },
         ": sem tratador\n"},
        {"error dialog",
         [] {
             onNextModal([](QWidget *w) {
                 if (auto *d = qobject_cast<QDialog *>(w))
                     d->done(platform::mrOk);
             });
             raise(QStringLiteral("ORA-00001: unique constraint (ORVEX.PK_X) violated"));
         },
         "Mensagem: Registro já cadastrado.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        errors::installExceptionHandler();
        testing::internal::CaptureStderr();
        c.show();
        const std::string err = testing::internal::GetCapturedStderr();
        platform::testing::clearModalActions();
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
    }
}

TEST_F(StandardErrorTest, InconsistencyListOpensAtTheScreenCentre)
{
    addCompany(1, QStringLiteral("Frigorífico Um"));
    addPending(1, QStringLiteral("02/03/2026"), 10, QStringLiteral("NF"), QStringLiteral("123"),
               QStringLiteral("Conta não encontrada"));
    QRect frame;
    QString shown;
    onNextModal([&](QWidget *w) {
        shown = QString::fromLatin1(w->metaObject()->className());
        frame = w->frameGeometry();
        w->close();
    });
    raise(QStringLiteral("ORA-20100: CTB_ONLINE - lote 55 sem conta contábil"));
    ASSERT_EQ(shown, QStringLiteral("errors::TF_ProcessarContabilizacaoInconsistencia"));
    const QPoint d = frame.center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE(std::abs(d.x()), 2);
    EXPECT_LE(std::abs(d.y()), 2);
}

} // namespace
} // namespace errors_test
