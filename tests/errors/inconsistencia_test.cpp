// The inconsistency window: its grid, its texts and its printed page.
#include "fixture.h"
#include "errors/inconsistencia.h"
#include "errors/inconsistencia_grid.h"
#include "platform/format.h"
#include "platform/speedbutton.h"
#include "report/document.h"
#include "report/png.h"
#include "report/printer.h"
#include <QDir>
#include <QHeaderView>
#include <QPrinter>
#include <QTableView>
#include <QTest>
#include <gmock/gmock.h>

namespace errors_test {
namespace {

using errors::TF_ProcessarContabilizacaoInconsistencia;

class InconsistencyWindowTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        platform::setFormatSettings(platform::FormatSettings{});
        // 05/03/2026 14:30, the same for every question to the server.
        db::sqlite::setServerClock([] { return platform::EncodeDate(2026, 3, 5) + platform::EncodeTime(14, 30, 0); });
        addCompany(1, QStringLiteral("Frigorífico Vale Verde"));
    }
    void TearDown() override
    {
        delete m_window;
        db::sqlite::setServerClock({});
        HostFixture::TearDown();
    }

    void addListed(int company, const QString &date, int key, const QString &kind, const QString &document,
                   const QString &error)
    {
        db::Query q;
        q.setSql({QStringLiteral("insert into orvex_fis.inconsistencia_contabilizacao"
                                 " (codigo_empresa, data, chave, especie, documento, descricao_erro)"
                                 " values (:e, to_date(:d, 'dd/mm/yyyy'), :k, :s, :doc, :err)")});
        q.paramByName(QStringLiteral("e")).setAsInteger(company);
        q.paramByName(QStringLiteral("d")).setAsString(date);
        q.paramByName(QStringLiteral("k")).setAsInteger(key);
        q.paramByName(QStringLiteral("s")).setAsString(kind);
        q.paramByName(QStringLiteral("doc")).setAsString(document);
        q.paramByName(QStringLiteral("err")).setAsString(error);
        q.execSQL();
    }

    TF_ProcessarContabilizacaoInconsistencia *open()
    {
        m_window = platform::Application::instance().createForm<TF_ProcessarContabilizacaoInconsistencia>();
        m_window->Create();
        return m_window;
    }

    static QString longError()
    {
        QString s;
        for (int i = 1; s.size() < 600; ++i)
            s += QStringLiteral("Lançamento %1 sem conta contábil de contrapartida; ").arg(i);
        return s.trimmed();
    }

    TF_ProcessarContabilizacaoInconsistencia *m_window = nullptr;
};

TEST_F(InconsistencyWindowTest, GridListsByDateThenKind)
{
    const QString error = longError();
    addListed(1, QStringLiteral("04/03/2026"), 30, QStringLiteral("NF"), QStringLiteral("300"), QStringLiteral("c"));
    addListed(1, QStringLiteral("03/03/2026"), 20, QStringLiteral("RECIBO"), QStringLiteral("200"), error);
    addListed(1, QStringLiteral("03/03/2026"), 10, QStringLiteral("DUPLICATA"), QStringLiteral("100"), QStringLiteral("a"));
    auto *w = open();
    errors::InconsistencyGrid *g = w->cxGrid1;

    EXPECT_EQ(g->headings(), (QStringList{QStringLiteral("Empresa"), QStringLiteral("Data"), QStringLiteral("Chave"),
                                          QStringLiteral("Espécie"), QStringLiteral("Documento"),
                                          QStringLiteral("Descrição")}));
    const struct {
        const char *field;
        int width;
    } widths[] = {{"CODIGO_EMPRESA", 76}, {"DATA", 74}, {"CHAVE", 69}, {"ESPECIE", 126}, {"DOCUMENTO", 146}};
    for (const auto &c : widths)
        EXPECT_EQ(g->columnWidth(QLatin1String(c.field)), c.width) << c.field;

    ASSERT_EQ(g->rowCount(), 3);
    const char *expected[][4] = {{"03/03/2026", "DUPLICATA", "10", "100"},
                                 {"03/03/2026", "RECIBO", "20", "200"},
                                 {"04/03/2026", "NF", "30", "300"}};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(g->cellText(r, QStringLiteral("DATA")), QLatin1String(expected[r][0]));
        EXPECT_EQ(g->cellText(r, QStringLiteral("ESPECIE")), QLatin1String(expected[r][1]));
        EXPECT_EQ(g->cellText(r, QStringLiteral("CHAVE")), QLatin1String(expected[r][2]));
        EXPECT_EQ(g->cellText(r, QStringLiteral("DOCUMENTO")), QLatin1String(expected[r][3]));
        EXPECT_EQ(g->cellText(r, QStringLiteral("CODIGO_EMPRESA")), QStringLiteral("1"));
    }
    // The grid shows the first 250 characters; the full text stays in the row.
    EXPECT_EQ(g->cellText(1, QStringLiteral("DESCRICAO")), error.left(250));
    EXPECT_EQ(g->cellText(1, QStringLiteral("DESCRICAO_ERRO")), QString()); // not a grid column
    EXPECT_EQ(g->footerText(), QStringLiteral("Total:3"));
}

TEST_F(InconsistencyWindowTest, FooterCountsWithThousandSeparators)
{
    exec(QStringLiteral("insert into orvex_fis.inconsistencia_contabilizacao (codigo_empresa, data, especie)"
                        " with recursive n(i) as (select 1 union all select i + 1 from n where i < 1234)"
                        " select 1, 46000 + i % 7, 'NF' from n"));
    auto *w = open();
    EXPECT_EQ(w->cxGrid1->footerText(), QStringLiteral("Total:1,234"));
}

TEST_F(InconsistencyWindowTest, CompanyAndPeriodTexts)
{
    struct Case {
        int company;
        const char *name;
    } cases[] = {{0, "<Todas>"}, {-3, "<Todas>"}, {1, "FRIGORíFICO VALE VERDE"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.company);
        setCompany(c.company);
        delete m_window;
        auto *w = open();
        EXPECT_EQ(w->sEmpresaContabil, QString::fromUtf8(c.name));
        EXPECT_EQ(w->sPeriodoContabil, QStringLiteral("05/03/2026 a 05/03/2026"));
    }
}

TEST_F(InconsistencyWindowTest, WindowLook)
{
    addListed(1, QStringLiteral("03/03/2026"), 20, QStringLiteral("RECIBO"), QStringLiteral("200"), longError());
    addListed(1, QStringLiteral("04/03/2026"), 30, QStringLiteral("NF"), QStringLiteral("300"), QStringLiteral("Conta 3.1.02 inativa"));
    auto *w = open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    if (const QByteArray dir = qgetenv("ORVEX_GRAB_DIR"); !dir.isEmpty())
        w->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("inconsistency_window.png")));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Inconsistências Contábeis"));
    EXPECT_EQ(w->size(), QSize(885, 560));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(w->B_Imprime->text(), QStringLiteral("&Imprime"));
    EXPECT_EQ(w->B_Imprime->toolTip(), QStringLiteral("Imprimir o relatório"));
    EXPECT_EQ(w->B_Imprime->size(), QSize(65, 26));
    EXPECT_EQ(w->B_Imprime->x(), w->B_Sair->x() + w->B_Sair->width() + 8);
    EXPECT_EQ(errors::inconsistencySql(),
              (QStringList{QStringLiteral("select i.*,"),
                           QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
                           QStringLiteral("  from orvex_fis.inconsistencia_contabilizacao i"),
                           QStringLiteral("order by i.data,"), QStringLiteral("         i.especie"),
                           QStringLiteral(" ")}));
}

// The detail texts of a produced page (below the 38.1 mm header, above the
// footer) whose left edge lies in [from, to) mm.
QStringList detailTextsBetween(const report::Page &p, double from, double to)
{
    QStringList out;
    for (const report::TextRun &r : p.texts)
        if (r.xMm() >= from && r.xMm() < to && r.yMm() >= 6.35 + 38.1 && r.yMm() < 296.863 - 19.05 - 5.027)
            out << p.text(r);
    return out;
}

TEST_F(InconsistencyWindowTest, PrintedPageCarriesTheWholeText)
{
    const QString error = longError();
    addListed(1, QStringLiteral("03/03/2026"), 20, QStringLiteral("RECIBO"), QStringLiteral("200"), error);
    addListed(1, QStringLiteral("04/03/2026"), 30, QStringLiteral("NF"), QStringLiteral("300"), QStringLiteral("curto"));
    auto *w = open();
    const auto doc = w->runReport();
    ASSERT_EQ(doc->pageCount(), 1);
    if (const QByteArray dir = qgetenv("ORVEX_GRAB_DIR"); !dir.isEmpty())
        report::savePagePng(*doc, 0, QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("inconsistency_page.png")), 110);
    const report::Page &page = *doc->page(0);
    const QStringList all = page.allTexts();
    for (const char *t : {"Relação Inconsistências Contabilização", "Empresa:", "Período:", "05/03/2026 a 05/03/2026",
                          "<Todas>", "Orvex - Sistemas Corporativos - RB", "Emissão:", "Pag.:", "Descrição"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(t))) << t;

    EXPECT_TRUE(all.contains(platform::DateToStr(platform::Date()))) << "print date alone";

    // The memo column starts 107.95 mm into the band, past the 6.35 mm margin.
    const QStringList memo = detailTextsBetween(page, 6.35 + 107.9, 6.35 + 193.5);
    ASSERT_GT(memo.size(), 3);
    EXPECT_EQ(memo.mid(0, memo.size() - 1).join(QLatin1Char(' ')), error.simplified());
    EXPECT_EQ(memo.last(), QStringLiteral("curto"));
}

TEST_F(InconsistencyWindowTest, ImprimeGoesThroughThePrintDialog)
{
    addListed(1, QStringLiteral("03/03/2026"), 20, QStringLiteral("RECIBO"), QStringLiteral("200"), QStringLiteral("x"));
    auto *w = open();
    QTemporaryDir out;
    int asked = 0;
    const auto previous = report::setPrintDialog([&](QPrinter &printer, int) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out.filePath(QStringLiteral("lista.pdf")));
        return true;
    });
    w->B_Imprime->click();
    EXPECT_EQ(asked, 1);
    EXPECT_GT(QFileInfo(out.filePath(QStringLiteral("lista.pdf"))).size(), 0);

    // A failing print reaches the exception handler: the suite's dialog shows it.
    report::setPrintDialog([](QPrinter &, int) -> bool { throw platform::Exception(QStringLiteral("ORA-00001: x")); });
    QString shown;
    platform::testing::onNextModal([&](QWidget *d) {
        shown = QString::fromLatin1(d->metaObject()->className());
        d->close();
    });
    w->B_Imprime->click();
    report::setPrintDialog(previous);
    EXPECT_EQ(shown, QStringLiteral("errors::TF_Erro"));
    EXPECT_EQ(m_dialog->sMensagemTecnica(), QStringLiteral("ORA-00001: x"));
}

} // namespace
} // namespace errors_test
