#include "platform/exceptions.h"
#include "platform/format.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

const FormatSettings kBr = FormatSettings::ptBR();
FormatSettings us()
{
    FormatSettings fs;
    fs.decimalSeparator = QLatin1Char('.');
    fs.thousandSeparator = QLatin1Char(',');
    return fs;
}

TEST(FormatFloat, MasksAfterTheSettings)
{
    struct Case { const char *mask; double v; const char *br; const char *us; };
    const Case cases[] = {
        {"#,0.000;-#,0.000", 1234.5, "1.234,500", "1,234.500"},
        {"#,0.000;-#,0.000", -1234.5, "-1.234,500", "-1,234.500"},
        {"#,0.000;-#,0.000", 0, "0,000", "0.000"},
        {"#,0.000;-#,0.000", 0.0005, "0,001", "0.001"},          // half away from zero
        {"#,0.000;-#,0.000", -0.0004, "0,000", "0.000"},         // rounds to zero: no sign
        {"#,0.000;-#,0.000", 1234567.891, "1.234.567,891", "1,234,567.891"},
        {"#,0;-#,0", 1234, "1.234", "1,234"},
        {"#,0;-#,0", -7, "-7", "-7"},
        {"#,0;-#,0", 2.5, "3", "3"},
        {"0.00", 2.675, "2,68", "2.68"},
        {"0.##", 1.5, "1,5", "1.5"},
        {"0.##", 1, "1", "1"},
        {"#", 0, "", ""},
        {"000", 7, "007", "007"},
        {"#,0.00;(#,0.00);'zero'", -3.5, "(3,50)", "(3.50)"},
        {"#,0.00;(#,0.00);'zero'", 0, "zero", "zero"},
        {"'R$ '#,0.00", 1000, "R$ 1.000,00", "R$ 1,000.00"},
        {"0.00E+00", 12345, "1,23E+04", "1.23E+04"},
        {"", 2.5, "2,5", "2.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + std::to_string(c.v));
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.v, kBr), QString::fromUtf8(c.br));
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.v, us()), QString::fromUtf8(c.us));
    }
}

TEST(FloatToStr, GeneralForm)
{
    struct Case { double v; const char *text; };
    const Case cases[] = {
        {0, "0"}, {7, "7"}, {-2.5, "-2,5"}, {0.1 + 0.2, "0,3"}, {1e15, "1E15"},
        {123456789012345.0, "123456789012345"}, {0.0001, "0,0001"}, {0.00001, "1E-5"},
        {1234.5678, "1234,5678"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStr(c.v, kBr), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(FormatNumber(1234.5, 2, true, kBr), QStringLiteral("1.234,50"));
    EXPECT_EQ(FormatNumber(-0.004, 2, true, kBr), QStringLiteral("0,00"));
    EXPECT_EQ(FormatNumber(1234.5, 0, false, kBr), QStringLiteral("1235"));
}

TEST(TextToNumber, AcceptsAndRefuses)
{
    struct Case { const char *text; bool ok; double v; };
    const Case floats[] = {
        {"12,5", true, 12.5}, {" -3 ", true, -3}, {"1e3", true, 1000}, {"+0,5", true, 0.5},
        {"12.5", false, 0}, {"", false, 0}, {"abc", false, 0}, {"1,2,3", false, 0}, {"1e", false, 0},
    };
    for (const Case &c : floats) {
        SCOPED_TRACE(c.text);
        double v = 0;
        EXPECT_EQ(TryStrToFloat(QString::fromUtf8(c.text), v, kBr), c.ok);
        if (c.ok)
            EXPECT_DOUBLE_EQ(v, c.v);
    }
    EXPECT_THROW(StrToFloat(QStringLiteral("x"), kBr), EConvertError);

    qint64 i = 0;
    EXPECT_TRUE(TryStrToInt(QStringLiteral("123"), i));
    EXPECT_EQ(i, 123);
    EXPECT_TRUE(TryStrToInt(QStringLiteral("-0"), i));
    EXPECT_TRUE(TryStrToInt(QStringLiteral("$ff"), i));
    EXPECT_EQ(i, 255);
    for (const char *bad : {"", "12a", "1.5", "99999999999999999999", " 12 "})
        EXPECT_FALSE(TryStrToInt(QString::fromUtf8(bad), i)) << bad;
    try {
        StrToInt(QStringLiteral("abc"));
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'abc' is not a valid integer value"));
    }
}

TEST(Dates, DaysSince1899)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
    EXPECT_DOUBLE_EQ(EncodeTime(3, 0, 0), 0.125);
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);

    const TDateTime d = EncodeDate(2026, 3, 7) + EncodeTime(14, 5, 9);
    EXPECT_EQ(DateToStr(d, kBr), QStringLiteral("07/03/2026"));
    EXPECT_EQ(DateTimeToStr(d, kBr), QStringLiteral("07/03/2026 14:05:09"));
    EXPECT_EQ(DateTimeToStr(DateOf(d), kBr), QStringLiteral("07/03/2026"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), d, kBr), QStringLiteral("2026-03-07 14:05"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh:mm"), d, kBr), QStringLiteral("14:05")); // m after h is minutes

    FormatSettings dash = kBr;
    dash.dateSeparator = QLatin1Char('-');
    EXPECT_EQ(DateToStr(d, dash), QStringLiteral("07-03-2026"));

    struct Case { const char *text; bool ok; int y, m, dd; };
    const Case cases[] = {
        {"07/03/2026", true, 2026, 3, 7}, {"7/3/2026", true, 2026, 3, 7}, {"29/02/2024", true, 2024, 2, 29},
        {"29/02/2023", false, 0, 0, 0}, {"32/01/2026", false, 0, 0, 0}, {"", false, 0, 0, 0},
        {"ab/cd/efgh", false, 0, 0, 0}, {"01/13/2026", false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TDateTime v = 0;
        EXPECT_EQ(TryStrToDate(QString::fromUtf8(c.text), v, kBr), c.ok);
        if (c.ok)
            EXPECT_EQ(v, EncodeDate(c.y, c.m, c.dd));
    }
    EXPECT_THROW(StrToDate(QStringLiteral("x"), kBr), EConvertError);
}

} // namespace
