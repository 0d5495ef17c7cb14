// Page production: bands, groups, sums, page breaks, keep-together, laziness.
#include "report/report.h"
#include "report_fixture.h"
#include "platform/format.h"

#include <gtest/gtest.h>

using namespace report;
using namespace report::testing;

namespace {

struct Settings : ::testing::Test {
    void SetUp() override
    {
        saved = platform::formatSettings();
        platform::setFormatSettings(platform::FormatSettings::ptBR());
    }
    void TearDown() override { platform::setFormatSettings(saved); }
    platform::FormatSettings saved;
};

Value txt(const char *s) { return Value::fromText(QString::fromUtf8(s)); }

// Group G by column G, detail prints V, sums of V per group and overall.
Layout groupedLayout(double detailHeight = 5)
{
    Layout l;
    l.pageHeader.height = 10;
    l.pageHeader.text(QStringLiteral("HEAD"), {0, 0, 50}, Font::arial(8));
    Group &g = l.addGroup(QStringLiteral("g"), QStringLiteral("G"));
    g.header.height = 5;
    g.header.field(QStringLiteral("G"), {0, 0, 20}, Font::arial(8));
    g.footer.height = 5;
    g.footer.text(QStringLiteral("Tot"), {0, 0, 20}, Font::arial(8));
    g.footer.sum(QStringLiteral("V"), {30, 0, 20}, Font::arial(8), Align::Right, QStringLiteral("g"));
    l.detail.height = detailHeight;
    l.detail.field(QStringLiteral("V"), {30, 0, 20}, Font::arial(8), Align::Right);
    l.summary.height = 5;
    l.summary.sum(QStringLiteral("V"), {30, 0, 20}, Font::arial(8), Align::Right).format(QStringLiteral("#,0.000;-#,0.000"));
    l.pageFooter.height = 5;
    l.pageFooter.system(SystemKind::PageNumber, {0, 0, 10}, Font::arial(8));
    return l;
}

std::shared_ptr<VectorRowSource> rowsGV(const std::vector<std::pair<const char *, int>> &rows)
{
    std::vector<std::vector<Value>> v;
    for (auto &[g, n] : rows)
        v.push_back({txt(g), Value::fromInt(n)});
    return std::make_shared<VectorRowSource>(QStringList{QStringLiteral("G"), QStringLiteral("V")}, v);
}

} // namespace

using ProducerTest = Settings;

TEST_F(ProducerTest, GroupsBreakOnTheirFieldAndSumsRestartPerGroup)
{
    Report r(groupedLayout());
    auto doc = r.run(rowsGV({{"A", 1}, {"A", 2}, {"B", 10}, {"B", 20}, {"A", 100}}));
    EXPECT_EQ(allTexts(*doc), (QStringList{"HEAD", "A", "1", "2", "Tot", "3", "B", "10", "20", "Tot", "30",
                                           "A", "100", "Tot", "100", "133,000", "1"}));
    EXPECT_EQ(doc->pageCount(), 1);
}

TEST_F(ProducerTest, DetailBandsFlowOntoNewPagesWithHeaderFooterAndPageNumber)
{
    // Body: 297 - 12.7 margins - 10 header - 5 footer = 269.3 mm, 53 bands of 5 mm.
    Layout l = groupedLayout();
    l.groups.clear();
    std::vector<std::pair<const char *, int>> rows(60, {"A", 1});
    Report r(l);
    auto doc = r.run(rowsGV(rows));
    ASSERT_EQ(doc->pageCount(), 2);
    const QStringList p1 = texts(*doc, 0), p2 = texts(*doc, 1);
    EXPECT_EQ(p1.count(QStringLiteral("1")), 53 + 1); // 53 details and the page number
    EXPECT_EQ(p2.first(), QStringLiteral("HEAD"));
    EXPECT_EQ(p2.last(), QStringLiteral("2"));
    EXPECT_EQ(p2.count(QStringLiteral("1")), 7);
    EXPECT_TRUE(p2.contains(QStringLiteral("60,000")));
    // The page footer sits on the bottom margin.
    const auto num = run(*doc, 1, QStringLiteral("2"));
    ASSERT_TRUE(num);
    EXPECT_NEAR(num->yMm(), 297 - 6.35 - 5, 0.01);
}

TEST_F(ProducerTest, KeepTogetherMovesAGroupThatFitsOnAnEmptyPage)
{
    struct Case {
        const char *name;
        bool keep;
        int firstGroupRows, secondGroupRows;
        int expectSecondGroupPage; // page (0-based) where group B's header prints
    };
    // 52 bands fit after the header; group A takes 1 + n + 1 bands.
    const Case cases[] = {
        {"fits where it is", true, 10, 10, 0},
        {"moved to an empty page", true, 40, 20, 1},
        {"without keep-together it splits", false, 40, 20, 0},
        {"larger than a page stays", true, 10, 80, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Layout l = groupedLayout();
        l.groups[0].keepTogether = c.keep;
        std::vector<std::pair<const char *, int>> rows;
        rows.insert(rows.end(), size_t(c.firstGroupRows), {"A", 1});
        rows.insert(rows.end(), size_t(c.secondGroupRows), {"B", 2});
        Report r(l);
        auto doc = r.run(rowsGV(rows));
        int page = -1;
        for (int i = 0; doc->page(i) && page < 0; ++i)
            if (run(*doc, i, QStringLiteral("B")))
                page = i;
        EXPECT_EQ(page, c.expectSecondGroupPage);
        // Every row prints exactly once, whatever the paging. Details print
        // right of 30 mm; the page number sits at the left margin.
        int ones = 0, twos = 0;
        for (int i = 0; doc->page(i); ++i) {
            for (const TextRun &t : runs(*doc, i, QStringLiteral("1")))
                ones += t.xMm() >= 30;
            for (const TextRun &t : runs(*doc, i, QStringLiteral("2")))
                twos += t.xMm() >= 30;
        }
        EXPECT_EQ(ones, c.firstGroupRows);
        EXPECT_EQ(twos, c.secondGroupRows);
    }
}

TEST_F(ProducerTest, PagesAreProducedOnDemandAndKept)
{
    Layout l = groupedLayout();
    std::vector<std::pair<const char *, int>> rows(5000, {"A", 1});
    Report r(l);
    auto doc = r.run(rowsGV(rows));
    const Page *first = doc->page(0);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(doc->isComplete());
    EXPECT_LE(doc->pagesProduced(), 2);
    const int total = doc->pageCount();
    EXPECT_GT(total, 90);
    EXPECT_EQ(doc->page(0), first); // cached, not produced again
    EXPECT_EQ(doc->page(total), nullptr);
    EXPECT_EQ(doc->page(-1), nullptr);
}

TEST_F(ProducerTest, EmptyResultPrintsOnePageWithHeaderAndFooter)
{
    Report r(groupedLayout());
    auto doc = r.run(rowsGV({}));
    EXPECT_EQ(doc->pageCount(), 1);
    EXPECT_EQ(texts(*doc, 0), (QStringList{"HEAD", "1"}));
}

TEST_F(ProducerTest, FieldsFormatByTypeMaskAndBlankWhenZero)
{
    struct Case {
        const char *name;
        Value value;
        const char *mask;
        bool blankZero;
        const char *expect;
    };
    const Case cases[] = {
        {"weight mask", Value::fromFloat(1234.5), "#,0.000;-#,0.000", false, "1.234,500"},
        {"negative section", Value::fromFloat(-1234.5), "#,0.000;-#,0.000", false, "-1.234,500"},
        {"integer mask", Value::fromInt(12345), "#,0;-#,0", false, "12.345"},
        {"plain float", Value::fromFloat(2.5), "", false, "2,5"},
        {"plain integer", Value::fromInt(7), "", false, "7"},
        {"date at midnight", Value::fromDateTime(46000), "", false, "09/12/2025"},
        {"date with time", Value::fromDateTime(46000.5), "", false, "09/12/2025 12:00:00"},
        {"zero printed", Value::fromInt(0), "", false, "0"},
        {"zero blank", Value::fromInt(0), "", true, ""},
        {"zero weight blank", Value::fromFloat(0), "#,0.000;-#,0.000", true, ""},
        {"null", Value(), "", false, ""},
        {"text", txt("Núm"), "", true, "Núm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Layout l;
        l.detail.height = 5;
        l.detail.field(QStringLiteral("X"), {0, 0, 30}, Font::arial(7), Align::Right)
            .format(QString::fromLatin1(c.mask)).blankZero(c.blankZero);
        Report r(l);
        auto doc = r.run(std::make_shared<VectorRowSource>(QStringList{QStringLiteral("x")},
                                                           std::vector<std::vector<Value>>{{c.value}}));
        const QStringList t = texts(*doc, 0);
        EXPECT_EQ(t.value(0), QString::fromUtf8(c.expect));
    }
}

TEST_F(ProducerTest, AlignmentResolvesTheLeftOfEachText)
{
    Layout l;
    l.detail.height = 5;
    l.detail.text(QStringLiteral("L"), {10, 1, 40}, Font::arial(8), Align::Left);
    l.detail.text(QStringLiteral("R"), {10, 1, 40}, Font::arial(8), Align::Right);
    l.detail.text(QStringLiteral("C"), {10, 1, 40}, Font::arial(8), Align::Center);
    Report r(l);
    auto doc = r.run(rowsGV({{"A", 1}}));
    const double left = 6.35 + 10;
    const auto L = run(*doc, 0, QStringLiteral("L")), R = run(*doc, 0, QStringLiteral("R")),
               C = run(*doc, 0, QStringLiteral("C"));
    ASSERT_TRUE(L && R && C);
    EXPECT_NEAR(L->xMm(), left, 0.01);
    EXPECT_NEAR(L->yMm(), 6.35 + 1, 0.01);
    EXPECT_NEAR(R->xMm() + doc->widthMm(*doc->page(0), *R), left + 40, 0.02);
    EXPECT_NEAR(C->xMm() + doc->widthMm(*doc->page(0), *C) / 2, left + 20, 0.02);
    EXPECT_GT(doc->widthMm(*doc->page(0), *R), 1.0);
}

TEST_F(ProducerTest, MemoWrapsWordsAndStretchesItsBand)
{
    Layout l;
    l.detail.height = 4;
    l.detail.memo(QStringLiteral("T"), {0, 0, 30}, Font::arial(8));
    l.detail.field(QStringLiteral("N"), {40, 0, 10}, Font::arial(8));
    const QString longText = QStringLiteral("uma descrição de erro bastante longa que não cabe numa linha só do relatório");
    Report r(l);
    auto doc = r.run(std::make_shared<VectorRowSource>(
        QStringList{QStringLiteral("T"), QStringLiteral("N")},
        std::vector<std::vector<Value>>{{Value::fromText(longText), txt("1")}, {txt("curto"), txt("2")}}));
    const Page *p = doc->page(0);
    ASSERT_TRUE(p);
    QStringList memoLines;
    for (const TextRun &t : p->texts)
        if (t.xMm() < 6.35 + 35)
            memoLines << p->text(t);
    ASSERT_GE(memoLines.size(), 4);
    EXPECT_EQ(memoLines.mid(0, memoLines.size() - 1).join(QLatin1Char(' ')), longText);
    for (const TextRun &t : p->texts)
        EXPECT_LE(doc->widthMm(*p, t), 30.01) << p->text(t).toStdString();
    // The second row starts below the last line of the first.
    const auto second = run(*doc, 0, QStringLiteral("2"));
    const auto lastLine = run(*doc, 0, memoLines[memoLines.size() - 2]);
    ASSERT_TRUE(second && lastLine);
    EXPECT_GT(second->yMm(), lastLine->yMm());
}

TEST_F(ProducerTest, BeforePrintRunsAtEveryOutputAndPrintDateComesFromTheClock)
{
    Layout l;
    l.pageFooter.height = 5;
    l.pageFooter.system(SystemKind::PrintDateTime, {0, 0, 40}, Font::arial(8));
    Report r(l);
    int calls = 0;
    r.beforePrint = [&](Report &) { ++calls; };
    r.clock = [] { return platform::EncodeDate(2026, 12, 15) + platform::EncodeTime(8, 5, 3); };
    auto doc = r.run(rowsGV({{"A", 1}}));
    EXPECT_EQ(texts(*doc, 0), QStringList{QStringLiteral("15/12/2026 08:05:03")});
    r.run(rowsGV({}));
    EXPECT_EQ(calls, 2);
}

TEST_F(ProducerTest, ProducedPagesDoNotChangeWhenTheLayoutDoes)
{
    auto slot = std::make_shared<ImageSlot>();
    slot->picture = QImage(4, 4, QImage::Format_RGB32);
    slot->picture.fill(Qt::red);
    Layout l = groupedLayout();
    l.pageHeader.image(slot, {0, 0, 10, 10});
    Report r(l);
    auto doc = r.run(rowsGV({{"A", 1}}));
    r.layout.pageHeader.elements[0].text = QStringLiteral("CHANGED");
    slot->picture.fill(Qt::blue);
    EXPECT_EQ(texts(*doc, 0).first(), QStringLiteral("HEAD"));
    ASSERT_EQ(doc->imageCount(), 1);
    EXPECT_EQ(doc->image(0).pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(ProducerTest, DroppedPagesAreLaidOutAgainTheSame)
{
    // Groups of varying size with keep-together and sums, so that a page laid
    // out again must start from the right rows, sums and position.
    Layout l = groupedLayout();
    l.groups[0].keepTogether = true;
    std::vector<std::pair<const char *, int>> rows;
    const char *keys[] = {"A", "B", "C", "D", "E", "F", "G"};
    for (int i = 0; i < 1500; ++i)
        rows.push_back({keys[(i / (5 + i % 17)) % 7], i});
    Report r(l);
    auto whole = r.run(rowsGV(rows));
    auto tight = r.run(rowsGV(rows));
    tight->setPageBudget(1); // keeps only the page just made
    ASSERT_EQ(tight->pageCount(), whole->pageCount());
    EXPECT_LT(tight->bytes(), whole->bytes() / 10);
    for (int i : {0, 7, 3, whole->pageCount() - 1, 1, 12}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(texts(*tight, i), texts(*whole, i));
    }
    EXPECT_GE(tight->reproduced(), 5);
    // Rows that cannot seek keep every page.
    struct NoSeek : VectorRowSource {
        using VectorRowSource::VectorRowSource;
        bool seek(qint64) override { return false; }
    };
    std::vector<std::vector<Value>> plain;
    for (auto &[g, n] : rows)
        plain.push_back({txt(g), Value::fromInt(n)});
    auto kept = r.run(std::make_shared<NoSeek>(QStringList{QStringLiteral("G"), QStringLiteral("V")}, plain));
    kept->setPageBudget(1);
    EXPECT_EQ(kept->pageCount(), whole->pageCount());
    EXPECT_EQ(kept->bytes(), whole->bytes());
    EXPECT_EQ(texts(*kept, 2), texts(*whole, 2));
    EXPECT_EQ(kept->reproduced(), 0);
}

// Every field formats its own value under its own picture: a value seen
// again, the same number as a date, or another element's picture print as
// the general conversions format them.
TEST_F(ProducerTest, RepeatedValuesFormatAsTheFirstTime)
{
    const QString dateMask = QStringLiteral("dd/mm/yyyy"), numberMask = QStringLiteral("#,0.0");
    Layout l;
    l.detail.height = 5;
    l.detail.field(QStringLiteral("X"), {0, 0, 30}, Font::arial(7)).format(dateMask);
    l.detail.field(QStringLiteral("X"), {40, 0, 30}, Font::arial(7)).format(numberMask);
    const std::vector<Value> values{Value::fromDateTime(46000), Value::fromFloat(46000), Value::fromDateTime(46000),
                                    Value::fromInt(46000), Value::fromDateTime(46001), Value::fromFloat(46000)};
    std::vector<std::vector<Value>> rows;
    QStringList expected;
    for (const Value &v : values) {
        rows.push_back({v});
        for (const QString &mask : {dateMask, numberMask})
            expected << (v.type() == Value::Type::DateTime ? platform::FormatDateTime(mask, v.toDouble())
                                                           : platform::FormatFloat(mask, v.toDouble()));
    }
    Report r(l);
    auto doc = r.run(std::make_shared<VectorRowSource>(QStringList{QStringLiteral("x")}, rows));
    EXPECT_EQ(texts(*doc, 0), expected);
    EXPECT_EQ(expected[0], QStringLiteral("09/12/2025"));
    EXPECT_NE(expected[2], expected[0]);
}
