// The printed totals of both layouts against sums that plain SQLite computes
// over the same host database: through the window's query rows (a forward-only
// query, run twice so the second run rewinds it) and through orvex-estoque's PDF.
#include "db/database.h"
#include "db/query.h"
#include "db/sqlite_backend.h"
#include "forms/query_rowsource.h"
#include "hostdb/testing.h"
#include "platform/format.h"
#include "reports/stock/stock_layouts.h"
#include "reports/stock/stock_queries.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// One printed total: the band's caption and its figures as a person reads them.
struct Total {
    QString caption; // "Total Produto", "Total Linha", "Total Geral"
    qint64 boxes = 0;
    double weight = 0;
    qint64 pieces = 0; // analytical only
    bool operator==(const Total &o) const
    {
        return caption == o.caption && boxes == o.boxes && qAbs(weight - o.weight) < 0.0005 && pieces == o.pieces;
    }
};

void PrintTo(const Total &t, std::ostream *os)
{
    *os << t.caption.toStdString() << " " << t.boxes << " " << QString::number(t.weight, 'f', 3).toStdString() << " "
        << t.pieces;
}

// "1.234,500" or "1,234.500" (three decimals) and "1.234" or "1234" (whole).
double weightOf(QString s)
{
    return s.remove(QRegularExpression(QStringLiteral("[.,]"))).toDouble() / 1000;
}
qint64 wholeOf(QString s)
{
    return s.remove(QRegularExpression(QStringLiteral("[.,]"))).toLongLong();
}

const char *const kFrom = " FROM ORVEX_PCP.LOTE_ENTRADA L"
                          " JOIN ORVEX_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO"
                          " JOIN ORVEX_VEN.LINHA LI ON LI.SEQUENCIAL_LINHA = P.SEQUENCIAL_LINHA"
                          " JOIN ORVEX_MAT.ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO"
                          " WHERE L.CANCELADO = 0 AND L.EXPEDIDO = 0 AND A.CODIGO_EMPRESA = ?1"
                          " AND L.DATA_IMPRESSA BETWEEN ?2 AND ?3";

class StockTotals : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_host = new hostdb::TempHostDb(3000, 11); }
    static void TearDownTestSuite() { delete s_host; }

    void SetUp() override
    {
        saved = platform::formatSettings();
        platform::setFormatSettings(platform::FormatSettings::ptBR());
        conn = s_host->connect();
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->setHandle(conn.get());
    }
    void TearDown() override
    {
        database.reset();
        conn.reset();
        platform::setFormatSettings(saved);
    }

    // The totals in the order they print, from plain SQLite: per product
    // within each line, per line, and overall. Analytical groups follow the
    // descriptions, synthetic ones the codes.
    std::vector<Total> expectedTotals(bool synthetic)
    {
        const QString line = synthetic ? QStringLiteral("LI.CODIGO_LINHA") : QStringLiteral("LI.DESCRICAO");
        const QString product = synthetic ? QStringLiteral("P.CODIGO_PRODUTO") : QStringLiteral("P.DESCRICAO");
        const QString productOrder = synthetic ? QStringLiteral("CAST(P.CODIGO_PRODUTO AS REAL)") : product;
        const auto rows = plain(QStringLiteral("SELECT %1, %2, COUNT(*), TOTAL(L.PESO), TOTAL(L.QUANTIDADE)%3"
                                               " GROUP BY %1, %2 ORDER BY %1, %4")
                                    .arg(line, product, QString::fromLatin1(kFrom), productOrder));
        std::vector<Total> out;
        Total lineTotal{QStringLiteral("Total Linha")}, grand{QStringLiteral("Total Geral")};
        for (size_t i = 0; i < rows.size(); ++i) {
            const Total t{QStringLiteral("Total Produto"), rows[i][2].toLongLong(), rows[i][3].toDouble(),
                          synthetic ? 0 : qRound64(rows[i][4].toDouble())};
            out.push_back(t);
            for (Total *sum : {&lineTotal, &grand}) {
                sum->boxes += t.boxes;
                sum->weight += t.weight;
                sum->pieces += t.pieces;
            }
            if (i + 1 == rows.size() || rows[i + 1][0] != rows[i][0]) {
                out.push_back(lineTotal);
                lineTotal = Total{QStringLiteral("Total Linha")};
            }
        }
        out.push_back(grand);
        return out;
    }

    std::vector<QStringList> plain(const QString &sql)
    {
        sqlite3 *h = db::sqlite::nativeHandle(conn.get());
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(h);
        sqlite3_bind_int(st, 1, kCompany);
        sqlite3_bind_double(st, 2, from());
        sqlite3_bind_double(st, 3, to());
        std::vector<QStringList> out;
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
            out.push_back(row);
        }
        sqlite3_finalize(st);
        return out;
    }

    // The whole half year of the demo data.
    static double from() { return platform::Date() - 200; }
    static double to() { return platform::Date(); }

    static constexpr int kCompany = 1;
    static hostdb::TempHostDb *s_host;
    platform::FormatSettings saved;
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::Database> database;
};
hostdb::TempHostDb *StockTotals::s_host = nullptr;

// The totals as the produced pages show them.
std::vector<Total> printedTotals(report::Document &doc, bool synthetic)
{
    QStringList t;
    for (int i = 0; const report::Page *p = doc.page(i); ++i)
        t << p->allTexts();
    std::vector<Total> out;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (!t[i].startsWith(QLatin1String("Total ")) || t[i] == QLatin1String("Total Caixas"))
            continue;
        if (synthetic) {
            EXPECT_EQ(t.value(i + 2), QStringLiteral("Total Caixas"));
            out.push_back({t[i], wholeOf(t.value(i + 3)), weightOf(t.value(i + 1)), 0});
        } else {
            out.push_back({t[i], wholeOf(t.value(i + 1)), weightOf(t.value(i + 2)), wholeOf(t.value(i + 3))});
        }
    }
    return out;
}

} // namespace

TEST_F(StockTotals, PrintedTotalsEqualTheDatabaseSumsThroughTheQueryRows)
{
    stock::StockQueries queries([] {
        stock::FormInputs in;
        in.empresa = kCompany;
        in.produto = in.linha = QStringLiteral("0");
        in.dataInicial = platform::DateToStr(from());
        in.dataFinal = platform::DateToStr(to());
        return in;
    });
    stock::StockLayouts layouts([] { return QImage(); });
    for (bool synthetic : {false, true}) {
        SCOPED_TRACE(synthetic ? "synthetic" : "analytical");
        db::Query &q = synthetic ? queries.Q_RelatorioSintetico : queries.Q_Relatorio;
        report::Report &rep = synthetic ? layouts.ppRelatorioSintetico : layouts.ppRelatorioAnalitico;
        stock::RunParams p;
        p.empresa = kCompany;
        p.dataInicial = from();
        p.dataFinal = to();
        stock::bindParams(q, p);
        q.open();
        ASSERT_TRUE(q.uniDirectional());
        auto rows = std::make_shared<forms::QueryRowSource>(q);

        const std::vector<Total> expected = expectedTotals(synthetic);
        ASSERT_GT(expected.size(), 5u);
        auto first = rep.run(rows);
        EXPECT_EQ(printedTotals(*first, synthetic), expected);
        // A second run reads the forward-only query again from its start.
        auto second = rep.run(rows);
        EXPECT_EQ(printedTotals(*second, synthetic), expected);
        q.close();
    }
}

TEST_F(StockTotals, PrintedTotalsEqualTheDatabaseSumsThroughOrvexEstoque)
{
    QTemporaryDir tmp;
    for (bool synthetic : {false, true}) {
        SCOPED_TRACE(synthetic ? "synthetic" : "analytical");
        const QString pdf = tmp.filePath(synthetic ? QStringLiteral("s.pdf") : QStringLiteral("a.pdf"));
        QStringList args{QStringLiteral("--db"), s_host->dir(), QStringLiteral("--empresa"), QString::number(kCompany),
                         QStringLiteral("--de"), QDate::currentDate().addDays(-200).toString(QStringLiteral("dd/MM/yyyy")),
                         QStringLiteral("--ate"), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")),
                         QStringLiteral("--pdf"), pdf};
        if (synthetic)
            args << QStringLiteral("--sintetico");
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        run.setProcessEnvironment(env);
        run.start(QStringLiteral(ORVEX_ESTOQUE), args);
        ASSERT_TRUE(run.waitForFinished(180000));
        ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(60000));
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        const QRegularExpression line(
            synthetic ? QStringLiteral(R"((Total (?:Produto|Linha|Geral))\s+([\d.,]+)\s+Total Caixas\s+([\d.,]+))")
                      : QStringLiteral(R"((Total (?:Produto|Linha|Geral))\s+([\d.,]+)\s+([\d.,]+)\s+([\d.,]+))"));
        std::vector<Total> printed;
        for (auto it = line.globalMatch(out); it.hasNext();) {
            const auto m = it.next();
            printed.push_back(synthetic ? Total{m.captured(1), wholeOf(m.captured(3)), weightOf(m.captured(2)), 0}
                                        : Total{m.captured(1), wholeOf(m.captured(2)), weightOf(m.captured(3)),
                                                wholeOf(m.captured(4))});
        }
        EXPECT_EQ(printed, expectedTotals(synthetic));
    }
}
