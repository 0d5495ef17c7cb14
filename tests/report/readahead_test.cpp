// Rows read ahead on a thread: the same rows in the same order whatever the
// block sizes, the source's failure at its row, rewinding, and an early end
// that neither hangs nor reads on without bound.
#include "report/readahead.h"
#include "report/report.h"
#include "report_fixture.h"
#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace report;

namespace {

// Row i: (i, "text i", i / 4 as a float, a date); a null every 7th row.
class CountingRows : public RowSource {
public:
    explicit CountingRows(qint64 n, qint64 failAt = -1) : m_n(n), m_failAt(failAt) {}
    int columnCount() const override { return 4; }
    QString columnName(int c) const override { return QStringList{"N", "T", "F", "D"}.value(c); }
    void rewind() override
    {
        m_i = -1;
        ++rewinds;
    }
    bool next() override
    {
        reader = std::this_thread::get_id();
        if (m_i + 1 == m_failAt)
            throw platform::EDatabaseError(QStringLiteral("ORA-03113: end-of-file on communication channel"));
        ++read;
        return ++m_i < m_n || (m_i = m_n, false);
    }
    Value value(int c) const override { return expected(m_i, c); }
    static Value expected(qint64 i, int c)
    {
        if (i % 7 == 3 && c == 2)
            return {};
        switch (c) {
        case 0: return Value::fromInt(i);
        case 1: return Value::fromText(QStringLiteral("text %1").arg(i));
        case 2: return Value::fromFloat(i / 4.0);
        case 3: return Value::fromDateTime(46000 + i % 30);
        }
        return {};
    }
    std::atomic<qint64> read{0};
    std::atomic<int> rewinds{0};
    std::thread::id reader;

private:
    qint64 m_n, m_failAt, m_i = -1;
};

TEST(ReadAheadRows, SameRowsInOrderOnAThreadOfTheirOwn)
{
    struct Case { qint64 rows; int blockRows, blocksAhead; };
    const Case cases[] = {{0, 1, 1}, {1, 1, 1}, {5, 2, 1}, {8, 4, 2}, {1000, 7, 2}, {513, 256, 4}, {3, 256, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rows << " rows, blocks of " << c.blockRows << ", " << c.blocksAhead
                                        << " ahead");
        auto source = std::make_shared<CountingRows>(c.rows);
        ReadAheadRowSource rows(source, c.blockRows, c.blocksAhead);
        ASSERT_EQ(rows.columnCount(), 4);
        EXPECT_EQ(rows.columnIndex(QStringLiteral("d")), 3);
        qint64 i = 0;
        for (; rows.next(); ++i)
            for (int col = 0; col < 4; ++col)
                ASSERT_EQ(rows.value(col), CountingRows::expected(i, col)) << "row " << i << " column " << col;
        EXPECT_EQ(i, c.rows);
        EXPECT_FALSE(rows.next()); // stays at the end
        EXPECT_NE(source->reader, std::this_thread::get_id());
    }
}

// A row taken whole (as the layout reads it) holds the row's values, also
// with absent and repeated columns.
TEST(ReadAheadRows, TakenRowsHoldTheRowsValues)
{
    const std::vector<std::vector<int>> picks = {{0, 1, 2, 3}, {3, -1, 1, -1}, {1, 1, 0}, {}};
    for (const auto &columns : picks) {
        SCOPED_TRACE(::testing::PrintToString(columns));
        ReadAheadRowSource rows(std::make_shared<CountingRows>(50), 8, 2);
        std::vector<Value> row;
        for (qint64 i = 0; rows.next(); ++i) {
            rows.takeRow(columns, row);
            ASSERT_EQ(row.size(), columns.size());
            for (size_t k = 0; k < columns.size(); ++k)
                ASSERT_EQ(row[k], columns[k] < 0 ? Value() : CountingRows::expected(i, columns[k])) << "row " << i;
        }
    }
}

TEST(ReadAheadRows, TheSourcesFailureComesAtItsRowAsTheSameException)
{
    for (const qint64 failAt : {qint64(0), qint64(1), qint64(37), qint64(64)}) {
        SCOPED_TRACE(failAt);
        ReadAheadRowSource rows(std::make_shared<CountingRows>(1000, failAt), 16, 2);
        for (qint64 i = 0; i < failAt; ++i) {
            ASSERT_TRUE(rows.next());
            ASSERT_EQ(rows.value(0), Value::fromInt(i));
        }
        try {
            rows.next();
            ADD_FAILURE() << "no failure";
        } catch (const platform::EDatabaseError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-03113"))) << e.message().toStdString();
        }
        EXPECT_FALSE(rows.next());
    }
}

// A report runs on the rows read ahead as on the source itself, and a
// second run (which rewinds) reads them from the first row again.
TEST(ReadAheadRows, ReportPagesAreThoseOfTheSourceAndARerunStartsOver)
{
    Layout l;
    l.pageHeader.height = 10;
    Group &g = l.addGroup(QStringLiteral("g"), QStringLiteral("D"));
    g.header.height = 5;
    g.header.field(QStringLiteral("D"), {0, 0, 20}, Font::arial(8));
    g.footer.height = 5;
    g.footer.sum(QStringLiteral("F"), {30, 0, 20}, Font::arial(8), Align::Right, QStringLiteral("g")).format(QStringLiteral("#,0.000;-#,0.000"));
    l.detail.height = 4;
    l.detail.field(QStringLiteral("T"), {0, 0, 30}, Font::arial(7));
    l.detail.field(QStringLiteral("F"), {40, 0, 30}, Font::arial(7), Align::Right);
    l.pageFooter.height = 5;
    l.pageFooter.system(SystemKind::PageNumber, {0, 0, 10}, Font::arial(8));
    Report r(l);
    r.clock = [] { return 46000.5; };
    auto plain = r.run(std::make_shared<CountingRows>(900));
    const QStringList expected = report::testing::allTexts(*plain);
    ASSERT_GT(plain->pageCount(), 5);

    auto source = std::make_shared<CountingRows>(900);
    auto ahead = std::make_shared<ReadAheadRowSource>(source, 32, 2);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto doc = r.run(ahead);
        EXPECT_EQ(report::testing::allTexts(*doc), expected);
    }
    EXPECT_EQ(source->rewinds, 2);
}

// Given up early (a stopped report), the reading thread ends, having read
// no more than the blocks the queue holds.
TEST(ReadAheadRows, GivenUpEarlyItEndsWithoutReadingOn)
{
    for (const int take : {0, 1, 100}) {
        SCOPED_TRACE(take);
        auto source = std::make_shared<CountingRows>(qint64(1) << 40);
        {
            ReadAheadRowSource rows(source, 8, 2);
            for (int i = 0; i < take; ++i)
                ASSERT_TRUE(rows.next());
            if (take == 0)
                ASSERT_TRUE(rows.next()); // starts the thread
        }
        // The taken block, the queued ones, one being filled and one given back.
        EXPECT_LE(source->read, take + 8 * 5);
    }
}

} // namespace
