// The product stock report window on a small host database: its defaults,
// field checks, lookups and both runs.
#include "window_fixture.h"

#include "db/database.h"
#include "db/query.h"
#include "forms/preview.h"
#include "forms/query_rowsource.h"
#include "forms/relatorioexportar.h"
#include "lookup/dialogs.h"
#include "platform/application.h"
#include "platform/testing.h"
#include "report/printer.h"
#include "report/viewer.h"
#include "reports/stock/rprodutoestoque.h"

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

using namespace stock;
using platform::testing::onNextModal;

namespace {

// Labels besides the shared fixture's (all printed today, boxes 1 to 5): other
// print dates, the second company and one that is not permitted, so a run that
// ignores or swaps a condition gets other rows.
void addDatedLabels(hostdb::TempHostDb &host)
{
    const struct {
        int box, product, warehouse, daysAgo;
    } labels[] = {{6, 1, 10, 5}, {7, 3, 10, 5}, {8, 2, 10, 20}, {9, 1, 20, 5}, {10, 1, 30, 0}};
    for (const auto &l : labels)
        host.exec(QStringLiteral("INSERT INTO ORVEX_PCP.LOTE_ENTRADA (SEQUENCIAL_LOTE_ENTRADA, SEQUENCIAL_PRODUTO,"
                                 " CODIGO_ALMOXARIFADO, ID_PALLET, NUMERO_CAIXA, PESO, QUANTIDADE, DATA_IMPRESSA,"
                                 " DATA_PRODUCAO, CANCELADO, EXPEDIDO) VALUES (?1, ?2, ?3, 1, ?1, 20.5, 1, ?4, ?4, 0, 0)"),
                  {db::Value::fromInteger(l.box), db::Value::fromInteger(l.product), db::Value::fromInteger(l.warehouse),
                   db::Value::fromDateTime(platform::Date() - l.daysAgo)});
}

// What a run's query got: the box numbers of the analytical rows in
// ascending order (boxes of one day have no order among them), or
// "product code:boxes" for each row of the synthetic one, in row order.
// Read from the start as the report reads them (the query is unidirectional).
QString rowsOf(db::Query &q, int layout)
{
    QStringList out;
    std::vector<int> numbers;
    forms::QueryRowSource rows(q);
    rows.rewind();
    const int box = rows.columnIndex(QStringLiteral("NUMERO_CAIXA")), product = rows.columnIndex(QStringLiteral("CODIGO_PRODUTO")),
              boxes = rows.columnIndex(QStringLiteral("TOTAL_CAIXAS"));
    while (rows.next()) {
        if (layout == 0)
            numbers.push_back(int(rows.value(box).toInt()));
        else
            out << rows.value(product).text() + QLatin1Char(':') + QString::number(rows.value(boxes).toInt());
    }
    std::sort(numbers.begin(), numbers.end());
    for (int n : numbers)
        out << QString::number(n);
    return out.join(QLatin1Char(','));
}

class StockWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Application::instance().setOnException(
            [this](QObject *, const platform::Exception &e) { errors << e.message(); });
        host = std::make_unique<hostdb::TempHostDb>();
        test::fillStockFixture(*host);
        addDatedLabels(*host);
        conn = host->connect();
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->setHandle(conn.get());
        db::Query q;
        q.setSql({QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(1); END;")});
        q.execSQL();
        lookup::createDialogs();

        w = std::make_unique<TF_RProdutoEstoque>();
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    void TearDown() override
    {
        platform::testing::clearModalActions();
        w.reset();
        lookup::destroyDialogs();
        database.reset();
        conn.reset();
        host.reset();
        platform::Application::instance().clearOnException();
    }

    // The window active again once a modal window has gone (no window
    // manager does it offscreen).
    void reactivate()
    {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }

    // Focuses a field, types text over what it holds, and leaves it for
    // the company list (running its exit check).
    void typeInto(QLineEdit *field, const QString &text, bool leave = true)
    {
        reactivate();
        field->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
        if (leave) {
            w->DBLookupComboBox1->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
        }
    }

    std::unique_ptr<hostdb::TempHostDb> host;
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::Database> database;
    platform::testing::ScriptedMessageBoxes boxes;
    QStringList errors;
    std::unique_ptr<TF_RProdutoEstoque> w;
};

TEST_F(StockWindow, NewWindowDefaults)
{
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Relação de Etiquetas Disponíveis por Data Produção"));
    EXPECT_EQ(w->size(), QSize(481, 237));
    const struct {
        QWidget *control;
        QPoint pos;
        int width; // 0: not fixed
    } placed[] = {
        {w->Label4, {57, 74}, 0},          {w->DBLookupComboBox1, {104, 70}, 281},
        {w->Label6, {60, 100}, 0},         {w->dataInicial, {104, 95}, 135},
        {w->dataFinal, {248, 95}, 135},    {w->Label3, {72, 124}, 0},
        {w->e_Linha, {104, 120}, 80},      {w->SpeedButton2, {185, 120}, 21},
        {w->Label5, {215, 124}, 0},        {w->Label2, {61, 148}, 0},
        {w->NumEdit1, {104, 145}, 80},     {w->SpeedButton4, {185, 145}, 21},
        {w->Label1, {215, 149}, 0},        {w->rgTipoRelatorio, {102, 160}, 279},
    };
    for (const auto &p : placed) {
        SCOPED_TRACE(p.control->objectName().toStdString());
        EXPECT_EQ(p.control->pos(), p.pos);
        if (p.width)
            EXPECT_EQ(p.control->width(), p.width);
    }

    const QString today = platform::DateToStr(platform::Date());
    EXPECT_EQ(w->dataInicial->Text(), today);
    EXPECT_EQ(w->dataFinal->Text(), today);
    EXPECT_EQ(w->dataInicial->Date(), platform::Date());
    // Only the permitted companies, ordered by the shown text; the session's company selected.
    ASSERT_EQ(w->DBLookupComboBox1->count(), 2);
    EXPECT_EQ(w->DBLookupComboBox1->itemText(0), QStringLiteral("( 01) FRIGORIFICO NORTE"));
    EXPECT_EQ(w->DBLookupComboBox1->itemText(1), QStringLiteral("( 02) ABATEDOURO SUL"));
    EXPECT_EQ(w->DBLookupComboBox1->KeyValue().toInt(), 1);
    EXPECT_EQ(w->DBLookupComboBox1->currentIndex(), 0);
    EXPECT_EQ(w->e_Linha->text(), QStringLiteral("0"));
    EXPECT_EQ(w->NumEdit1->text(), QStringLiteral("0"));
    EXPECT_EQ(w->Label1->text(), QStringLiteral("<Todos>"));
    EXPECT_EQ(w->Label5->text(), QStringLiteral("<Todos>"));
    EXPECT_EQ(w->rgTipoRelatorio->ItemIndex(), 0);
    EXPECT_EQ(w->rgTipoRelatorio->Items(), QStringList({QStringLiteral("Analítico"), QStringLiteral("Sintético")}));
    EXPECT_TRUE(w->B_Visualiza->isVisible());
    EXPECT_TRUE(w->B_Imprime->isVisible());
    EXPECT_TRUE(w->B_Sair->isVisible());
    EXPECT_FALSE(w->B_Exportar->isVisible());
    EXPECT_FALSE(w->B_Envia->isVisible());

    // Tab order: company, period, line, product, and round again; the radio group is skipped.
    w->DBLookupComboBox1->setFocus(Qt::TabFocusReason);
    const QWidget *order[] = {w->dataInicial, w->dataFinal, w->e_Linha, w->NumEdit1, w->DBLookupComboBox1};
    for (const QWidget *next : order) {
        w->SelectNext();
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(StockWindow, FieldChecksShowDescriptionsOrTheirMessage)
{
    const struct {
        bool product;
        const char *typed;
        const char *description;
        const char *message; // empty: no message
        const char *left;    // the field's text after leaving it
    } cases[] = {
        {true, "123", "PICANHA", "", "123"},
        {true, "999", "", "Código Produto Inválido !", "999"},
        {true, "0", "<Todos>", "", "0"},
        {false, "100", "BOVINOS", "", "100"},
        {false, "7", "", "Linha Inválida !", "7"},
        {false, "", "<Todas>", "", "0"},
        {false, "0", "<Todas>", "", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.product ? "product " : "line ") + c.typed);
        boxes.clear();
        QLineEdit *field = c.product ? static_cast<QLineEdit *>(w->NumEdit1) : w->e_Linha;
        QLabel *label = c.product ? w->Label1 : w->Label5;
        label->setText(QStringLiteral("-"));
        typeInto(field, QString::fromLatin1(c.typed));
        EXPECT_EQ(label->text(), QString::fromUtf8(c.description));
        EXPECT_EQ(field->text(), QString::fromLatin1(c.left));
        if (*c.message) {
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().text, QString::fromUtf8(c.message));
            EXPECT_EQ(boxes.last().type, platform::MsgDlgType::Error);
            EXPECT_EQ(boxes.last().buttons, platform::mbYes);
            EXPECT_EQ(QApplication::focusWidget(), field); // the focus is back in the field
        } else {
            EXPECT_EQ(boxes.count(), 0);
            EXPECT_EQ(QApplication::focusWidget(), w->DBLookupComboBox1);
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// Visualiza with a field still focused: its check runs first, the run then
// goes on with the code as typed (a wrong code gives no rows), the rows follow
// the company chosen and the period typed, and the preview's query is closed
// once the preview is.
TEST_F(StockWindow, VisualizaChecksTheFocusedFieldThenPreviews)
{
    const struct {
        int company; // index in the list: 0 company 1, 1 company 2
        int fromDaysAgo, toDaysAgo;
        bool product;
        const char *typed;
        int layout;
        const char *description;
        int messages;
        const char *rows; // as rowsOf gives them
    } cases[] = {
        {0, 0, 0, false, "100", 0, "BOVINOS", 0, "1,2"},
        {0, 0, 0, true, "456", 1, "LOMBO", 0, "456:1"},
        {0, 0, 0, true, "999", 0, "", 1, ""},
        {0, 0, 0, false, "7", 1, "", 1, ""},
        {0, 7, 0, true, "0", 0, "<Todos>", 0, "1,2,3,6,7"},
        {0, 7, 0, false, "100", 1, "BOVINOS", 0, "123:3,789:1"},
        {0, 30, 10, true, "0", 0, "<Todos>", 0, "8"},
        {1, 7, 1, true, "0", 0, "<Todos>", 0, "9"},
        {1, 0, 0, false, "200", 1, "SUINOS", 0, "456:1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.product ? "product " : "line ") + c.typed + ", company " + std::to_string(c.company + 1)
                     + ", from " + std::to_string(c.fromDaysAgo) + " to " + std::to_string(c.toDaysAgo) + " days ago");
        boxes.clear();
        w->rgTipoRelatorio->SetItemIndex(c.layout);
        w->e_Linha->setText(QStringLiteral("0"));
        w->NumEdit1->SetValue(0);
        // The company by keyboard, the period typed digit by digit.
        reactivate();
        w->DBLookupComboBox1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w->DBLookupComboBox1, Qt::Key_Home);
        if (c.company)
            QTest::keyClick(w->DBLookupComboBox1, Qt::Key_Down);
        ASSERT_EQ(w->DBLookupComboBox1->KeyValue().toInt(), c.company + 1);
        const auto digits = [](int daysAgo) {
            return platform::DateToStr(platform::Date() - daysAgo).remove(QRegularExpression(QStringLiteral("[^0-9]")));
        };
        typeInto(w->dataInicial, digits(c.fromDaysAgo));
        typeInto(w->dataFinal, digits(c.toDaysAgo));
        ASSERT_EQ(w->dataInicial->Date(), platform::Date() - c.fromDaysAgo);
        ASSERT_EQ(w->dataFinal->Date(), platform::Date() - c.toDaysAgo);
        QLineEdit *field = c.product ? static_cast<QLineEdit *>(w->NumEdit1) : w->e_Linha;
        QLabel *label = c.product ? w->Label1 : w->Label5;
        typeInto(field, QString::fromLatin1(c.typed), false);
        db::Query &chosen = c.layout == 0 ? w->Q_Relatorio : w->Q_RelatorioSintetico;
        db::Query &other = c.layout == 0 ? w->Q_RelatorioSintetico : w->Q_Relatorio;

        bool previewed = false;
        onNextModal([&](QWidget *modal) {
            auto *preview = qobject_cast<forms::TF_Preview *>(modal);
            ASSERT_NE(preview, nullptr);
            previewed = true;
            EXPECT_EQ(preview->parentWidget(), w.get());
            EXPECT_EQ(forms::F_Preview.data(), preview);
            EXPECT_EQ(label->text(), QString::fromUtf8(c.description));
            EXPECT_EQ(boxes.count(), c.messages);
            EXPECT_TRUE(chosen.active());
            EXPECT_FALSE(other.active());
            EXPECT_EQ(rowsOf(chosen, c.layout).toStdString(), c.rows);
            preview->B_Sair->Click();
        });
        QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
        EXPECT_TRUE(previewed);
        EXPECT_FALSE(chosen.active());
        EXPECT_FALSE(w->BotaoClicado());
        QApplication::processEvents(); // the released preview goes
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w->findChildren<forms::TF_Preview *>().isEmpty());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// Printing runs the live query into the printer the dialog chose: here the
// dialog accepts with a PDF file, whose text shows company 1's labels of today.
TEST_F(StockWindow, ImprimePrintsTheChosenLayoutWithoutPreview)
{
    QTemporaryDir tmp;
    const struct {
        int layout;
        const char *total; // the grand total line as the PDF reads
    } cases[] = {
        {0, R"(Total Geral\s+3\s+61[.,]500\s+3\b)"},
        {1, R"(Total Geral\s+61[.,]500\s+Total Caixas\s+3\b)"},
    };
    for (const auto &c : cases) {
        const int layout = c.layout;
        SCOPED_TRACE(layout);
        w->rgTipoRelatorio->SetItemIndex(layout);
        const report::Report &expected = layout == 0 ? w->ppRelatorioAnalitico : w->ppRelatorioSintetico;
        QString printed;
        const QString pdf = tmp.filePath(QStringLiteral("printed%1.pdf").arg(layout));
        const report::PrintDialog previous = report::setPrintDialog([&](QPrinter &printer, int) {
            printed = printer.docName();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        onNextModal([](QWidget *modal) { modal->close(); });
        QTest::mouseClick(w->B_Imprime, Qt::LeftButton);
        report::setPrintDialog(previous);
        EXPECT_EQ(printed, expected.layout.documentName);
        // The window's status line says where the file went.
        ASSERT_NE(w->StatusBar1, nullptr);
        EXPECT_TRUE(w->StatusBar1->isVisible());
        EXPECT_EQ(w->StatusBar1->text(), QStringLiteral("Relatório gravado em ") + QDir::toNativeSeparators(pdf));
        EXPECT_GE(w->StatusBar1->y(), w->rgTipoRelatorio->geometry().bottom()); // under the fields
        EXPECT_EQ(w->StatusBar1->geometry().bottom(), w->height() - 1);
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(60000));
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(out.contains(QStringLiteral("PICANHA")) && out.contains(QStringLiteral("LOMBO"))) << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("ALCATRA"))) << out.toStdString(); // shipped, or printed days ago
        EXPECT_TRUE(out.contains(QRegularExpression(QString::fromLatin1(c.total)))) << out.toStdString();
        EXPECT_EQ(platform::testing::pendingModalActions(), 1); // no preview came up
        platform::testing::clearModalActions();
        // The printed query stays open until the next run.
        EXPECT_TRUE((layout == 0 ? w->Q_Relatorio : w->Q_RelatorioSintetico).active());
        EXPECT_TRUE(w->findChildren<forms::TF_Preview *>().isEmpty());
    }
}

TEST_F(StockWindow, LineTextThatIsNoNumberReachesTheErrorHandlerWithoutRun)
{
    w->e_Linha->setText(QStringLiteral("abc"));
    onNextModal([](QWidget *modal) { modal->close(); });
    QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
    EXPECT_EQ(platform::testing::pendingModalActions(), 1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(w->Q_Relatorio.active());
    EXPECT_FALSE(w->BotaoClicado()); // the buttons work again
}

TEST_F(StockWindow, LookupsChosenOrCancelled)
{
    const struct {
        bool product;
        bool byF3;
        bool choose;
        const char *code;
        const char *shown;       // the field after the lookup
        const char *description; // beside it
    } cases[] = {
        {true, true, true, "456", "456", "LOMBO"},
        {true, false, false, "456", "123", "PICANHA"},
        {false, true, true, "200", "200", "SUINOS"},
        {false, false, false, "200", "100", "BOVINOS"},
    };
    const char *productStatement = " Select /*PRG# 6869*/ codigo_produto \"Código\", descricao \"Descrição\" from orvex_ven.produto ";
    const char *lineStatement = "Select /*PRG# 6869*/ codigo_linha \"Código\", descricao \"Descrição\" from orvex_ven.linha ";
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.product ? "product " : "line ") + (c.choose ? "chosen" : "cancelled"));
        // A code already there, to see that a cancelled lookup leaves it.
        typeInto(c.product ? static_cast<QLineEdit *>(w->NumEdit1) : w->e_Linha,
                 QString::fromLatin1(c.product ? "123" : "100"));
        bool opened = false;
        onNextModal([&](QWidget *modal) {
            auto *dlg = qobject_cast<lookup::TF_PesquisaGlobal5 *>(modal);
            ASSERT_NE(dlg, nullptr);
            opened = true;
            EXPECT_EQ(dlg->ComboBox1->currentText(), QStringLiteral("Descrição"));
            EXPECT_EQ(dlg->ComboBox2->currentText(), QStringLiteral("Contendo"));
            EXPECT_TRUE(dlg->Panel1->isVisible());
            const QStringList sql = dlg->statementLines();
            ASSERT_GE(sql.size(), 2);
            EXPECT_EQ(sql.at(1).toStdString(), c.product ? productStatement : lineStatement);
            // Every product or line of the fixture, code and name.
            int row = -1;
            QStringList listed;
            const int rows = dlg->query().fetchAll();
            for (int r = 0; r < rows; ++r) {
                listed << dlg->query().cell(r, 0).asString() + QLatin1Char(' ') + dlg->query().cell(r, 1).asString();
                if (dlg->query().cell(r, 0).asString() == QLatin1String(c.code))
                    row = r;
            }
            listed.sort();
            EXPECT_EQ(listed.join(QLatin1Char(',')).toStdString(),
                      c.product ? "123 PICANHA,456 LOMBO,789 ALCATRA" : "100 BOVINOS,200 SUINOS");
            ASSERT_GE(row, 0);
            dlg->setCurrentRow(row);
            if (c.choose)
                dlg->B_OKClick();
            else
                dlg->B_CancelaClick();
        });
        QLineEdit *field = c.product ? static_cast<QLineEdit *>(w->NumEdit1) : w->e_Linha;
        if (c.byF3) {
            reactivate();
            field->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            QTest::keyClick(field, Qt::Key_F3);
        } else {
            QTest::mouseClick(c.product ? w->SpeedButton4 : w->SpeedButton2, Qt::LeftButton);
        }
        EXPECT_TRUE(opened);
        EXPECT_EQ(field->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ((c.product ? w->Label1 : w->Label5)->text(), QString::fromLatin1(c.description));
        EXPECT_EQ(w->focusWidget(), field);
    }
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace

// The preview's export: Ctrl+E opens the export dialog for the report shown
// and a query of the window's own with the run's statement and values, so the
// rows the preview reads are not moved; the workbook and the PDF hold the
// labels of the run, and afterwards the export query is closed and the report
// reads what it read before.
TEST_F(StockWindow, PreviewExportsTheReportShownThroughItsOwnQuery)
{
    QTemporaryDir tmp;
    const QString book = tmp.filePath(QStringLiteral("estoque.xlsx"));
    const QString pdf = tmp.filePath(QStringLiteral("estoque"));
    w->rgTipoRelatorio->SetItemIndex(0);
    bool exported = false;
    onNextModal([&](QWidget *modal) {
        auto *preview = qobject_cast<forms::TF_Preview *>(modal);
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(preview->Exportar1->isEnabled());
        // The keys reach the window once it is active, the page box focused.
        preview->activateWindow();
        ASSERT_TRUE(platform::testing::waitFor([&] { return preview->NumEdit1->hasFocus(); }));
        onNextModal([&](QWidget *dialogWidget) {
            const platform::testing::CloseWhenDone closer(dialogWidget);
            auto *d = qobject_cast<forms::TF_RelatorioExportar *>(dialogWidget);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->ppRelatorio, &w->ppRelatorioAnalitico);
            EXPECT_EQ(d->Q_Registro, &w->exportQueries.Q_Relatorio);
            EXPECT_TRUE(d->Q_Registro->active());
            EXPECT_TRUE(w->Q_Relatorio.active()); // the preview's rows, untouched
            d->caminho->setText(book);
            boxes.answer(platform::mrNo); // not opened in a spreadsheet
            d->B_Localiza->Click();
            if (const QByteArray grabs = qgetenv("ORVEX_GRAB_DIR"); !grabs.isEmpty())
                d->grab().save(QString::fromLocal8Bit(grabs) + QStringLiteral("/preview-export-dialog.png"));
            d->cxComboFormaExportar->setCurrentIndex(1);
            d->caminho->setText(pdf);
            d->B_Localiza->Click();
            exported = true;
            d->B_Sair->Click();
        });
        QTest::keyClick(preview->NumEdit1, Qt::Key_E, Qt::ControlModifier);
        EXPECT_TRUE(exported);
        EXPECT_FALSE(w->exportQueries.Q_Relatorio.active());
        EXPECT_EQ(w->ppRelatorioAnalitico.dataPipeline, nullptr);
        // The preview goes on over its own rows.
        QTest::keyClick(preview->NumEdit1, Qt::Key_End, Qt::ControlModifier);
        EXPECT_TRUE(preview->ppViewer1->isComplete());
        preview->B_Sair->Click();
    });
    QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
    ASSERT_TRUE(exported);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    // The workbook as openpyxl reads it: the header and the run's three labels.
    QProcess dump;
    dump.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ORVEX_SOURCE_DIR "/tests/support/xlsx_dump.py"), book});
    ASSERT_TRUE(dump.waitForFinished(60000));
    const QJsonArray rows = QJsonDocument::fromJson(dump.readAllStandardOutput())
                                .object()[QStringLiteral("sheets")].toArray()[0].toObject()[QStringLiteral("rows")]
                                .toArray();
    ASSERT_EQ(rows.size(), 4) << dump.readAllStandardError().toStdString();
    int boxColumn = -1;
    const QJsonArray header = rows[0].toArray();
    for (int c = 0; c < header.size(); ++c)
        if (header[c].toArray()[1].toString() == QLatin1String("NUMERO_CAIXA"))
            boxColumn = c;
    ASSERT_GE(boxColumn, 0);
    QStringList numbers;
    for (int r = 1; r < rows.size(); ++r)
        numbers << QString::number(rows[r].toArray()[boxColumn].toArray()[1].toDouble());
    numbers.sort();
    EXPECT_EQ(numbers.join(u',').toStdString(), "1,2,3");

    // The PDF of the report, under the path with ".pdf" appended.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf + QStringLiteral(".pdf"), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral(R"(Total Geral\s+3\s+61[.,]500\s+3\b)")))) << out.toStdString();
}
