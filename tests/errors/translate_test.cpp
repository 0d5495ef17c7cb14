// The exception handler's two roads on a fixture host database.
#include "fixture.h"
#include "errors/inconsistencia.h"
#include "errors/messages.h"
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QToolButton>
#include <gmock/gmock.h>

namespace errors_test {
namespace {

using errors::TF_Erro;
using errors::TF_ProcessarContabilizacaoInconsistencia;
using platform::testing::onNextModal;

// What a modal window looked like while it was up; closes it.
struct Seen {
    QString className;
    QStringList memo;
    int rows = -1;
};

void closeAndRecord(QList<Seen> &seen)
{
    onNextModal([&seen](QWidget *w) {
        Seen s;
        s.className = QString::fromLatin1(w->metaObject()->className());
        if (auto *d = qobject_cast<TF_Erro *>(w)) {
            s.memo = d->memoLines();
            d->SpeedButton1Click(nullptr);
        } else if (auto *l = qobject_cast<TF_ProcessarContabilizacaoInconsistencia *>(w)) {
            s.rows = l->Q_Inconsistencia->fetchAll();
            l->close();
        } else {
            w->close();
        }
        seen << s;
    });
}

class TranslateTest : public HostFixture {};

TEST_F(TranslateTest, MarkerChoosesTheRoad)
{
    struct Case {
        const char *text;
        bool accounting;
    } cases[] = {
        {"ORA-20100: CTB_ONLINE - lote 55 sem conta contábil", true},
        {"CTB_ONLINE", true},
        {"ORA-20100: erro xCTB_ONLINEx no lote", true},
        {"ORA-20100: ctb_online - lote 55 sem conta contábil", false},
        {"ORA-20100: CTB ONLINE - lote 55", false},
    };
    addCompany(1, QStringLiteral("Frigorífico Um"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        addPending(1, QStringLiteral("02/03/2026"), 10, QStringLiteral("NF"), QStringLiteral("123"),
                   QStringLiteral("Conta não encontrada"));
        QList<Seen> seen;
        closeAndRecord(seen);
        raise(QString::fromUtf8(c.text));
        platform::testing::clearModalActions();
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0].className, QLatin1String(c.accounting ? "errors::TF_ProcessarContabilizacaoInconsistencia"
                                                                : "errors::TF_Erro"));
        if (c.accounting) {
            EXPECT_EQ(seen[0].rows, 1);
            // Listed, then cleared: nothing pending and nothing listed is left.
            EXPECT_EQ(count(QStringLiteral("orvex_fis.inconsistencia_contabilizacao")), 0);
            EXPECT_EQ(count(QStringLiteral("orvex_fis.inconsistencia_pendente")), 0);
        } else {
            EXPECT_EQ(m_dialog->sMensagemTecnica(), QString::fromUtf8(c.text));
            exec(QStringLiteral("delete orvex_fis.inconsistencia_pendente"));
        }
        EXPECT_EQ(m_boxes.count(), 0);
    }
}

TEST_F(TranslateTest, WordingComesFromTheDatabase)
{
    QList<Seen> seen;
    closeAndRecord(seen);
    raise(QStringLiteral("ORA-00001: unique constraint (ORVEX.PK_X) violated"));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].memo, QStringList{QStringLiteral("Registro já cadastrado.")});
    EXPECT_EQ(m_dialog->Memo1->toPlainText(), QStringLiteral("Registro já cadastrado."));
    EXPECT_FALSE(m_dialog->isVisible());
}

TEST_F(TranslateTest, RawTextTravelsWholeAndCopyGivesSevenLines)
{
    recordWording(QStringLiteral("Primeira linha\nSegunda linha"));
    const QString raw = QStringLiteral("ORA-06512: at line 3\r\n  detalhe: 'x':1\nfim ");
    QList<Seen> seen;
    onNextModal([&](QWidget *w) {
        auto *d = qobject_cast<TF_Erro *>(w);
        ASSERT_NE(d, nullptr);
        d->Copiarinformaestcnicas1->trigger();
        d->Fechar1->trigger();
    });
    raise(raw);
    ASSERT_EQ(m_lookedUp, QStringList{raw});
    EXPECT_EQ(m_dialog->sMensagemTecnica(), raw);
    EXPECT_EQ(m_dialog->memoLines(), (QStringList{QStringLiteral("Primeira linha"), QStringLiteral("Segunda linha")}));

    const QString one = QStringLiteral("ORA-00001: unique constraint violated");
    onNextModal([](QWidget *w) {
        auto *d = qobject_cast<TF_Erro *>(w);
        d->Copiarinformaestcnicas1->trigger();
        d->SpeedButton1->click();
    });
    raise(one);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("****** Mensagem Exibida ******\r\nPrimeira linha\r\nSegunda linha\r\n\r\n\r\n"
                             "****** Mensagem Técnica ******\r\n") + one + QStringLiteral("\r\n"));
}

TEST_F(TranslateTest, MemoLinesAndClipboardText)
{
    struct Case {
        const char *text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"uma", {"uma"}},
        {"uma\r\nduas", {"uma", "duas"}},
        {"uma\rduas\n", {"uma", "duas"}},
        {"uma\n\ntres", {"uma", "", "tres"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(errors::memoLines(QString::fromUtf8(c.text)), c.lines);
    }
    EXPECT_EQ(errors::technicalInfoText({}, QStringLiteral("a\nb")),
              QStringLiteral("****** Mensagem Exibida ******\r\n\r\n\r\n****** Mensagem Técnica ******\r\na\nb\r\n"));
}

TEST_F(TranslateTest, EmptyInconsistencyListShowsNothing)
{
    QList<Seen> seen;
    closeAndRecord(seen);
    raise(QStringLiteral("ORA-20100: CTB_ONLINE - nada pendente"));
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(platform::testing::pendingModalActions(), 1);
    EXPECT_EQ(m_boxes.count(), 0);
    EXPECT_TRUE(m_dialog->sMensagemTecnica().isEmpty());
    platform::Application::processMessages();
    EXPECT_TRUE(platform::Application::instance().mainWindow()
                    ->findChildren<TF_ProcessarContabilizacaoInconsistencia *>()
                    .isEmpty());
}

TEST_F(TranslateTest, AccountingRoadKeepsThePreviousMessage)
{
    recordWording(QStringLiteral("Registro já cadastrado."));
    const QString first = QStringLiteral("ORA-00001: unique constraint violated");
    QList<Seen> seen;
    closeAndRecord(seen);
    raise(first);
    addCompany(1, QStringLiteral("Um"));
    addPending(1, QStringLiteral("01/03/2026"), 1, QStringLiteral("NF"), QStringLiteral("9"), QStringLiteral("x"));
    closeAndRecord(seen);
    raise(QStringLiteral("ORA-20100: CTB_ONLINE"));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(m_lookedUp, QStringList{first});
    EXPECT_EQ(m_dialog->sMensagemTecnica(), first);
    m_dialog->Copiarinformaestcnicas1Click(nullptr);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("****** Mensagem Exibida ******\r\nRegistro já cadastrado.\r\n\r\n\r\n"
                             "****** Mensagem Técnica ******\r\n") + first + QStringLiteral("\r\n"));
}

TEST_F(TranslateTest, SilentAbortNeverArrives)
{
    recordWording(QStringLiteral("x"));
    platform::Application::dispatch([] { platform::Abort(); });
    EXPECT_TRUE(m_lookedUp.isEmpty());
    EXPECT_EQ(m_boxes.count(), 0);
    EXPECT_TRUE(m_dialog->sMensagemTecnica().isEmpty());
}

// Failures of the handler's own database work.
TEST_F(TranslateTest, FailingLookupIsReportedOnceWithoutTheDialog)
{
    failStoredCode("ORVEX__PKG_ERRO__MENSAGEM_ERRO", 1, QStringLiteral("ORA-03113: end-of-file on communication channel"));
    onNextModal([](QWidget *w) { ADD_FAILURE() << "modal window shown"; w->close(); });
    raise(QStringLiteral("ORA-00001: unique constraint violated"));
    platform::testing::clearModalActions();
    ASSERT_EQ(m_boxes.count(), 1);
    EXPECT_EQ(m_boxes.last().type, platform::MsgDlgType::Error);
    EXPECT_THAT(m_boxes.last().text.toStdString(), ::testing::HasSubstr("ORA-03113"));
    EXPECT_EQ(m_dialog->sMensagemTecnica(), QStringLiteral("ORA-00001: unique constraint violated"));
}

TEST_F(TranslateTest, FailingRecordStopsTheRoad)
{
    addCompany(1, QStringLiteral("Um"));
    addPending(1, QStringLiteral("01/03/2026"), 1, QStringLiteral("NF"), QStringLiteral("9"), QStringLiteral("x"));
    exec(QStringLiteral("insert into orvex_fis.inconsistencia_contabilizacao (codigo_empresa, data, especie)"
                        " values (1, 46000, 'NF')"));
    failStoredCode("ORVEX_FIS__PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA", 0,
                   QStringLiteral("ORA-20200: falha ao gravar"));
    onNextModal([](QWidget *w) { ADD_FAILURE() << "modal window shown"; w->close(); });
    raise(QStringLiteral("CTB_ONLINE"));
    platform::testing::clearModalActions();
    ASSERT_EQ(m_boxes.count(), 1);
    EXPECT_THAT(m_boxes.last().text.toStdString(), ::testing::HasSubstr("ORA-20200"));
    // No clean-up ran: the listed row and the pending one are still there.
    EXPECT_EQ(count(QStringLiteral("orvex_fis.inconsistencia_contabilizacao")), 1);
    EXPECT_EQ(count(QStringLiteral("orvex_fis.inconsistencia_pendente")), 1);
}

TEST_F(TranslateTest, FailingListStillReleasesAndClears)
{
    addCompany(1, QStringLiteral("Um"));
    addPending(1, QStringLiteral("01/03/2026"), 1, QStringLiteral("NF"), QStringLiteral("9"), QStringLiteral("x"));
    // The window reads the session's company while it is made.
    failStoredCode("ORVEX__PKG_ORVEX__GET_EMPRESA", 0, QStringLiteral("ORA-04068: existing state of packages discarded"));
    onNextModal([](QWidget *w) { ADD_FAILURE() << "modal window shown"; w->close(); });
    raise(QStringLiteral("CTB_ONLINE"));
    platform::testing::clearModalActions();
    ASSERT_EQ(m_boxes.count(), 1);
    EXPECT_THAT(m_boxes.last().text.toStdString(), ::testing::HasSubstr("ORA-04068"));
    EXPECT_EQ(count(QStringLiteral("orvex_fis.inconsistencia_contabilizacao")), 0);
    EXPECT_EQ(count(QStringLiteral("orvex_fis.inconsistencia_pendente")), 0);
    platform::Application::processMessages();
    EXPECT_TRUE(platform::Application::instance().mainWindow()
                    ->findChildren<TF_ProcessarContabilizacaoInconsistencia *>()
                    .isEmpty());
}

TEST_F(TranslateTest, FailingClearIsReportedAfterTheList)
{
    addCompany(1, QStringLiteral("Um"));
    addPending(1, QStringLiteral("01/03/2026"), 1, QStringLiteral("NF"), QStringLiteral("9"), QStringLiteral("x"));
    failStoredCode("ORVEX_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA", 0,
                   QStringLiteral("ORA-20300: falha ao limpar"));
    QList<Seen> seen;
    closeAndRecord(seen);
    raise(QStringLiteral("CTB_ONLINE"));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].rows, 1);
    ASSERT_EQ(m_boxes.count(), 1);
    EXPECT_THAT(m_boxes.last().text.toStdString(), ::testing::HasSubstr("ORA-20300"));
}

TEST_F(TranslateTest, ListAndClearBothFailingAreReportedTogether)
{
    addCompany(1, QStringLiteral("Um"));
    failStoredCode("ORVEX__PKG_ORVEX__GET_EMPRESA", 0, QStringLiteral("ORA-04068: discarded"));
    failStoredCode("ORVEX_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA", 0, QStringLiteral("ORA-20300: limpar"));
    raise(QStringLiteral("CTB_ONLINE"));
    ASSERT_EQ(m_boxes.count(), 1);
    EXPECT_THAT(m_boxes.last().text.toStdString(), ::testing::HasSubstr("ORA-04068"));
    EXPECT_THAT(m_boxes.last().text.toStdString(), ::testing::HasSubstr("ORA-20300"));
}

TEST_F(TranslateTest, SecondErrorWhileTheDialogIsUp)
{
    recordWording(QStringLiteral("Primeira"));
    int dialogs = 0;
    int boxesWhileUp = -1;
    onNextModal([&](QWidget *w) {
        ++dialogs;
        auto *d = qobject_cast<TF_Erro *>(w);
        // Another handler fails while the dialog waits for the user, and the
        // handler is asked directly as well.
        raise(QStringLiteral("ORA-01400: cannot insert NULL"));
        errors::exceptionHandler()(nullptr, platform::Exception(QStringLiteral("ORA-01407: cannot update to NULL")));
        boxesWhileUp = m_boxes.count();
        EXPECT_EQ(d->memoLines(), QStringList{QStringLiteral("Primeira")});
        d->SpeedButton1Click(nullptr);
    });
    onNextModal([&](QWidget *w) { ++dialogs; w->close(); });
    raise(QStringLiteral("ORA-00001: unique constraint violated"));
    platform::testing::clearModalActions();
    EXPECT_EQ(dialogs, 1);
    ASSERT_EQ(boxesWhileUp, 2);
    EXPECT_EQ(m_boxes.shown()[0].text, QStringLiteral("ORA-01400: cannot insert NULL"));
    EXPECT_EQ(m_boxes.shown()[1].text, QStringLiteral("ORA-01407: cannot update to NULL"));
    EXPECT_EQ(m_lookedUp, QStringList{QStringLiteral("ORA-00001: unique constraint violated")});
    EXPECT_EQ(m_dialog->sMensagemTecnica(), QStringLiteral("ORA-00001: unique constraint violated"));
}

TEST_F(TranslateTest, ErrorAfterLibExitNeverReachesTheDialog)
{
    const auto handler = errors::exceptionHandler();
    errors::destroyErrorDialog();
    m_dialog = nullptr;
    EXPECT_EQ(errors::errorDialog(), nullptr);
    EXPECT_FALSE(platform::Application::instance().hasExceptionHandler());
    raise(QStringLiteral("ORA-00001: depois do fim"));
    ASSERT_EQ(m_boxes.count(), 1);
    EXPECT_EQ(m_boxes.last().text, QStringLiteral("ORA-00001: depois do fim"));
    // A handler kept by someone else falls back to the plain display as well.
    handler(nullptr, platform::Exception(QStringLiteral("ORA-00002: ainda depois")));
    ASSERT_EQ(m_boxes.count(), 2);
    EXPECT_EQ(m_boxes.last().text, QStringLiteral("ORA-00002: ainda depois"));
}

} // namespace
} // namespace errors_test
