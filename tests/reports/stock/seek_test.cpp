// A preview's rows seek: pages dropped over the memory budget are laid out
// again from rows read back, the same as a forward-only run prints them; the
// analytical rows come in one total order, ties of a day by warehouse.
#include "db/database.h"
#include "db/query.h"
#include "forms/query_rowsource.h"
#include "hostdb/testing.h"
#include "platform/format.h"
#include "report/document.h"
#include "reports/stock/stock_layouts.h"
#include "reports/stock/stock_queries.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

constexpr int kCompany = 1;

platform::TDateTime from() { return platform::Date() - 200; }
platform::TDateTime to() { return platform::Date(); }

class StockSeek : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_host = new hostdb::TempHostDb(3000, 11); }
    static void TearDownTestSuite() { delete s_host; }

    void SetUp() override
    {
        conn = s_host->connect();
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->setHandle(conn.get());
    }
    void TearDown() override
    {
        database.reset();
        conn.reset();
    }

    db::Query &open(bool synthetic)
    {
        db::Query &q = synthetic ? queries.Q_RelatorioSintetico : queries.Q_Relatorio;
        stock::RunParams p;
        p.empresa = kCompany;
        p.dataInicial = from();
        p.dataFinal = to();
        stock::bindParams(q, p);
        q.open();
        return q;
    }

    static QStringList rowText(report::RowSource &rows)
    {
        QStringList out;
        for (int c = 0; c < rows.columnCount(); ++c) {
            const report::Value v = rows.value(c);
            out << QString::number(int(v.type())) + QLatin1Char(':')
                       + (v.type() == report::Value::Type::Text ? v.text() : QString::number(v.toDouble(), 'g', 17));
        }
        return out;
    }

    static inline hostdb::TempHostDb *s_host = nullptr;
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::Database> database;
    stock::StockQueries queries{[] {
        stock::FormInputs in;
        in.empresa = kCompany;
        in.produto = in.linha = QStringLiteral("0");
        in.dataInicial = platform::DateToStr(from());
        in.dataFinal = platform::DateToStr(to());
        return in;
    }};
};

TEST_F(StockSeek, RowsReadBackEqualTheForwardRead)
{
    db::Query &q = open(false);
    std::vector<QStringList> forward;
    {
        forms::QueryRowSource plain(q);
        plain.rewind();
        while (plain.next())
            forward.push_back(rowText(plain));
    }
    const qint64 n = qint64(forward.size());
    ASSERT_GT(n, 700);
    QTemporaryDir spoolDir;
    forms::QueryRowSource rows(q, forms::QueryRowSource::Seek::Spool, spoolDir.path());
    ASSERT_TRUE(rows.seek(0));
    // Part way, then back to rows read (block edges included), forward past
    // what was read, and beyond the end.
    const struct {
        qint64 seekTo;
        int reads;
    } steps[] = {{0, 130}, {63, 3}, {0, 1}, {129, 2}, {64, 1}, {500, 70}, {127, 2}, {n - 2, 5}, {1, 1}, {n, 1}, {n + 9, 1}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.seekTo);
        ASSERT_TRUE(rows.seek(s.seekTo));
        for (int i = 0; i < s.reads; ++i) {
            const qint64 want = s.seekTo + i;
            ASSERT_EQ(rows.next(), want < n);
            if (want < n)
                ASSERT_EQ(rowText(rows), forward[size_t(want)]) << "row " << want;
        }
    }
    EXPECT_GT(rows.spoolBytes(), 0);
    // The report's rows are in a file without a name: nothing to read or leave behind.
    EXPECT_TRUE(QDir(spoolDir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    rows.rewind();
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rowText(rows), forward.front());
    q.close();
}

TEST_F(StockSeek, PagesLaidOutAgainEqualTheForwardOnlyRun)
{
    stock::StockLayouts layouts([] { return QImage(); });
    for (bool synthetic : {false, true}) {
        SCOPED_TRACE(synthetic ? "synthetic" : "analytical");
        report::Report &rep = synthetic ? layouts.ppRelatorioSintetico : layouts.ppRelatorioAnalitico;
        // One print time for both runs (the footers print it to the second).
        rep.clock = [] { return platform::EncodeDate(2026, 12, 15) + platform::EncodeTime(9, 30, 0); };
        db::Query &q = open(synthetic);
        auto whole = rep.run(std::make_shared<forms::QueryRowSource>(q));
        const int pages = whole->pageCount();
        ASSERT_GT(pages, synthetic ? 2 : 20);
        std::vector<QStringList> expected;
        for (int i = 0; i < pages; ++i)
            expected.push_back(whole->page(i)->allTexts());

        q.close();
        open(synthetic);
        auto tight = rep.run(std::make_shared<forms::QueryRowSource>(q, forms::QueryRowSource::Seek::Spool));
        tight->setPageBudget(1); // keeps only the page just made
        // The first pages, the last, then every page back to the first.
        ASSERT_NE(tight->page(2), nullptr);
        ASSERT_NE(tight->page(pages - 1), nullptr);
        EXPECT_EQ(tight->page(pages), nullptr);
        ASSERT_EQ(tight->pageCount(), pages);
        for (int i = pages - 1; i >= 0; --i) {
            const report::Page *p = tight->page(i);
            ASSERT_NE(p, nullptr) << i;
            ASSERT_EQ(p->allTexts(), expected[size_t(i)]) << "page " << i + 1;
        }
        EXPECT_GE(tight->reproduced(), pages - 2);
        if (!synthetic)
            EXPECT_LT(tight->bytes(), whole->bytes() / 10);
        q.close();
    }
}

// Without a place for the copy the rows read forward only: the document keeps
// every page instead of failing.
TEST_F(StockSeek, WithoutATemporaryFileTheRowsReadForwardOnly)
{
    db::Query &q = open(false);
    stock::StockLayouts layouts([] { return QImage(); });
    auto rows = std::make_shared<forms::QueryRowSource>(q, forms::QueryRowSource::Seek::Spool,
                                                        QDir(s_host->dir()).filePath(QStringLiteral("no-such-directory")));
    auto doc = layouts.ppRelatorioAnalitico.run(rows);
    doc->setPageBudget(1);
    const int pages = doc->pageCount();
    EXPECT_GT(pages, 20);
    EXPECT_EQ(doc->reproduced(), 0);
    EXPECT_NE(doc->page(0), nullptr);
    EXPECT_EQ(doc->reproduced(), 0); // kept, not laid out again
    q.close();
}

// Labels of one product printed the same day have no order in the statement:
// they come by warehouse and then as they were made, the order a sort of the
// company's labels gives them, so every read of the rows is the same.
TEST_F(StockSeek, AnalyticalRowsComeInOneTotalOrder)
{
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QDir(s_host->dir()).filePath(QStringLiteral("ORVEX_PCP.sqlite")).toUtf8().constData(), &raw,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT CODIGO_ALMOXARIFADO, SEQUENCIAL_LOTE_ENTRADA FROM LOTE_ENTRADA WHERE NUMERO_CAIXA = ?1",
                                 -1, &st, nullptr),
              SQLITE_OK);
    db::Query &q = open(false);
    forms::QueryRowSource rows(q);
    rows.rewind();
    const int line = rows.columnIndex(QStringLiteral("DESCRICAO_LINHA")), product = rows.columnIndex(QStringLiteral("DESCRICAO")),
              date = rows.columnIndex(QStringLiteral("DATA_FABRICACAO")), box = rows.columnIndex(QStringLiteral("NUMERO_CAIXA"));
    using Key = std::tuple<QString, QString, double, qint64, qint64>;
    std::vector<Key> keys;
    int ties = 0;
    while (rows.next()) {
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, rows.value(box).toInt());
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        keys.emplace_back(rows.value(line).text(), rows.value(product).text(), rows.value(date).toDouble(),
                          sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1));
        const size_t k = keys.size();
        if (k > 1 && std::tie(std::get<0>(keys[k - 1]), std::get<1>(keys[k - 1]), std::get<2>(keys[k - 1]))
                         == std::tie(std::get<0>(keys[k - 2]), std::get<1>(keys[k - 2]), std::get<2>(keys[k - 2])))
            ++ties;
    }
    sqlite3_finalize(st);
    sqlite3_close(raw);
    ASSERT_GT(keys.size(), 700u);
    EXPECT_GT(ties, 0);
    // Line and product names compare as Oracle's binary sort does: by code unit.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        const int l = std::get<0>(a).compare(std::get<0>(b)), p = std::get<1>(a).compare(std::get<1>(b));
        if (l || p)
            return l ? l < 0 : p < 0;
        return std::tie(std::get<2>(a), std::get<3>(a), std::get<4>(a)) < std::tie(std::get<2>(b), std::get<3>(b), std::get<4>(b));
    }));
    q.close();
}

} // namespace
