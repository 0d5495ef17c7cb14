// The allocation-free conversions against the general ones they stand in
// for: the same text for every value under every mask and format, in both
// separator settings.
#include "platform/format_fast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace platform;

namespace {

std::vector<FormatSettings> settings()
{
    FormatSettings us;
    FormatSettings odd = FormatSettings::ptBR();
    odd.thousandSeparator = QChar(0x00A0); // a separator outside Latin-1's digits and points
    odd.dateSeparator = QLatin1Char('-');
    odd.timeSeparator = QLatin1Char('.');
    odd.shortDateFormat = QStringLiteral("yyyy/mm/dd");
    odd.longTimeFormat = QStringLiteral("hh:nn:ss.zzz");
    return {FormatSettings::ptBR(), us, odd};
}

std::vector<double> numbers()
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> v = {0.0, -0.0, 1, -1, 0.5, -0.5, 0.0005, -0.0005, 0.0004999, 0.00049999999999999,
                             0.0015, 2.675, 1.005, 9.9995, -9.9995, 999.9995, 999999.9995, 0.1 + 0.2,
                             1234.5, -1234.5, 1234567.891, 123456789012345.0, 1e15, 1e16, 1e21, 1.5e300, -1.5e300,
                             1e-5, 0.0001, 1e-300, 5e-324, std::numeric_limits<double>::max(), 1e100 / 3,
                             std::nan(""), inf, -inf, 12.3456789, 10 + 7919 % 10000 / 1000.0};
    // Weights and totals as a report sums them: every step of a thousandth
    // across a carry, and running sums with their binary noise.
    for (int i = -1200; i <= 1200; i += 7)
        v.push_back(i / 1000.0);
    double sum = 0;
    for (int i = 0; i < 300; ++i) {
        sum += 10 + ((i * 7919) % 10000) / 1000.0;
        v.push_back(sum);
        v.push_back(-sum * 1000);
    }
    return v;
}

TEST(FastFormat, NumberMasksGiveFormatFloatsText)
{
    const char *masks[] = {
        "#,0.000;-#,0.000", "#,0;-#,0", "#,0.00;(#,0.00);'zero'", "0.00", "0.##", "#", "000", "#,##0.0###",
        "'R$ '#,0.00", "#,0.000 'kg'", "0", ".000", "#,0.000;;'-'", "#;-#;0", "0.00E+00", "#,0.0;-#,0.0E-0",
        "", "Total:,0", "'literal only'", ";", "0.000000000000000000000", "#,0.00;\"neg \"#,0.00",
    };
    const std::vector<double> values = numbers();
    for (const FormatSettings &fs : settings())
        for (const char *m : masks) {
            const QString mask = QString::fromUtf8(m);
            const NumberMask compiled(mask);
            FormatBuffer buf;
            for (double v : values) {
                SCOPED_TRACE(std::string(m) + " " + std::to_string(v));
                ASSERT_EQ(compiled.format(v, buf, fs).toString().toStdString(), FormatFloat(mask, v, fs).toStdString());
            }
        }
}

TEST(FastFormat, NumbersWithoutMaskGiveFloatToStrAndIntToStr)
{
    FormatBuffer buf;
    for (const FormatSettings &fs : settings())
        for (double v : numbers()) {
            SCOPED_TRACE(std::to_string(v));
            ASSERT_EQ(formatFloat(v, buf, fs).toString().toStdString(), FloatToStr(v, fs).toStdString());
        }
    for (qint64 v : {qint64(0), qint64(7), qint64(-7), qint64(1000000), std::numeric_limits<qint64>::max(),
                     std::numeric_limits<qint64>::min()}) {
        SCOPED_TRACE(v);
        ASSERT_EQ(formatInt(v, buf).toString().toStdString(), IntToStr(v).toStdString());
    }
}

TEST(FastFormat, DateFormatsGiveFormatDateTimesText)
{
    const char *formats[] = {
        "dd/mm/yyyy", "d/m/yy", "yyyy-mm-dd hh:nn:ss", "hh:mm", "h:m:s", "hh 'h' mm", "hh:nn:ss.zzz", "z", "zz",
        "dd/mm/yyyy hh:nn", "\"dia\" d", "h am/pm", "hh AM/PM mm", "c", "t", "tt", "ddddd", "ddd dd mmm", "dddd mmmm",
        "m/d", "yyyyy", "'open quote", "dd.mm.yyyy", "HH:NN", "x-y", "",
    };
    std::vector<double> dates = {0, 1, -1, 2, 46000, 46000.5, 46000.999999, 46000.0000001, 46000 + 1 / 86400.0,
                                 46023.75, 2958465.99999, -693593, -700000, std::nan("")};
    for (int i = 0; i < 400; ++i)
        dates.push_back(44000 + i * 3.7 + (i % 24) / 24.0 + (i % 60) / 1440.0);
    for (const FormatSettings &fs : settings())
        for (const char *f : formats) {
            const QString format = QString::fromUtf8(f);
            FormatBuffer buf;
            for (double d : dates) {
                SCOPED_TRACE(std::string(f) + " " + std::to_string(d));
                ASSERT_EQ(formatDateTime(format, d, buf, fs).toString().toStdString(), FormatDateTime(format, d, fs).toStdString());
            }
        }
    FormatBuffer buf;
    for (const FormatSettings &fs : settings())
        for (double d : dates) {
            SCOPED_TRACE(std::to_string(d));
            ASSERT_EQ(formatDateTime(d, buf, fs).toString().toStdString(), DateTimeToStr(d, fs).toStdString());
        }
}

// Texts longer than the buffer on the stack still come out whole.
TEST(FastFormat, LongTextsComeOutWhole)
{
    const FormatSettings fs = FormatSettings::ptBR();
    FormatBuffer buf;
    const QString longLiteral = QStringLiteral("'%1'0").arg(QString(300, QLatin1Char('x')));
    for (const auto &[mask, v] : {std::pair{QStringLiteral("#,0.000"), 1.5e300}, std::pair{longLiteral, 5.0}}) {
        const QString text = NumberMask(mask).format(v, buf, fs).toString();
        EXPECT_GT(text.size(), 300);
        EXPECT_EQ(text, FormatFloat(mask, v, fs));
    }
    const QString longFormat = QStringLiteral("'%1' dd").arg(QString(300, QLatin1Char('y')));
    EXPECT_EQ(formatDateTime(longFormat, 46000, buf, fs).toString(), FormatDateTime(longFormat, 46000, fs));
}

} // namespace
