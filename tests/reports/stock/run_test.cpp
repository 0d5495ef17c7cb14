// The report's one road (stock::runReport) run twice on the same queries and
// layouts, as a window runs it: the header a run without rows fills in is
// that run's alone, and the next run prints its own.
#include "window_fixture.h"

#include "db/database.h"
#include "db/query.h"
#include "reports/stock/stock_report.h"

#include <QDate>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

QString ddmmyyyy(platform::TDateTime d)
{
    return QDate(1899, 12, 30).addDays(qint64(d)).toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

TEST(StockRun, TheHeaderOfARunWithoutRowsIsThatRunsAlone)
{
    hostdb::TempHostDb host;
    stock::test::fillStockFixture(host);
    auto conn = host.connect();
    db::Database database(QStringLiteral("Data_Base"));
    database.setHandle(conn.get());
    QTemporaryDir tmp;
    stock::StockReport report;

    const platform::TDateTime today = platform::Date();
    const struct {
        const char *what;
        QString produto;
        platform::TDateTime from;
        bool empty;
        const char *product; // the header's product line; the analytical one shows the key
    } runs[] = {
        {"PICANHA long ago", QStringLiteral("123"), today - 400, true, nullptr},
        {"every product today", QStringLiteral("0"), today, false, "Produto: <Todos>"},
        {"LOMBO long ago", QStringLiteral("456"), today - 400, true, nullptr},
    };
    for (const bool synthetic : {false, true}) {
        for (const auto &r : runs) {
            SCOPED_TRACE(std::string(synthetic ? "synthetic, " : "analytical, ") + r.what);
            stock::Request request;
            request.empresa = 1;
            request.produto = r.produto;
            request.dataInicial = r.from;
            request.dataFinal = r.empty ? r.from + 1 : today;
            request.synthetic = synthetic;
            const QString pdf = tmp.filePath(QStringLiteral("run.pdf"));
            const stock::RunResult result = report.run(request, {{stock::Output::Pdf, pdf}});
            EXPECT_EQ(result.empty, r.empty);
            ASSERT_EQ(result.written.size(), 1u);
            const QString text = pdfText(pdf);
            QString product = QString::fromLatin1(r.product);
            if (r.empty) {
                const auto &p = r.produto == QLatin1String("123") ? stock::test::kProducts[0] : stock::test::kProducts[1];
                product = QStringLiteral("Produto: %1 - %2")
                              .arg(synthetic ? QString::fromLatin1(p.code) : QString::number(p.seq), QString::fromLatin1(p.name));
            }
            EXPECT_TRUE(text.contains(product)) << product.toStdString() << "\n" << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Período: %1 à %2")
                                          .arg(ddmmyyyy(request.dataInicial), ddmmyyyy(request.dataFinal))))
                << text.toStdString();
        }
    }
}
