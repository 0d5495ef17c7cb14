// Oracle's calendar and date format models (TO_CHAR and TO_DATE masks).
#include "oracle/dates.h"
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace oracle {

// Shifts the year so it starts on 1 March, which puts any leap day at the end of the year. It then
// counts whole 400-year eras of 146097 days, the year within the era, and the day within that
// shifted year. The total is rebased by kUnixEpochDays. January and February belong to the
// previous shifted year, hence y -= m <= 2. The era division rounds toward minus infinity for
// negative years.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468 + kUnixEpochDays;
}

void civilFromDays(qint64 z, int &y, int &m, int &d)
{
    // Inverse of daysFromCivil. It undoes the rebasing, splits the count into a 400-year era and a
    // day within it, recovers the year and the March-based day of year, and then maps the shifted
    // month mp (0 = March) back to 1..12. A month of 1 or 2 adds one to the year.
    z -= kUnixEpochDays;
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

// TDateTime keeps the sign on the day and the time of day as an absolute fraction.
DateParts splitDays(double days)
{
    DateParts p;
    qint64 day;
    qint64 secs;
    // For non-negative days the whole value is rounded to seconds first, so a time that rounds up
    // to midnight carries into the next day. For example, 1.75 gives t = 151200, which is day 1 at
    // 18:00:00.
    if (days >= 0) {
        const qint64 t = std::llround(days * 86400.0);
        day = t / 86400;
        secs = t % 86400;
    } else {
        // A negative value has its time as an absolute fraction past the truncated day. For
        // example, -1.25 gives day -1 and secs 21600, which is 06:00. The clamp keeps a fraction
        // that rounds up to a full day inside that day.
        day = qint64(std::trunc(days));
        secs = std::llround(std::fabs(days - double(day)) * 86400.0);
        if (secs >= 86400)
            secs = 86399;
    }
    p.day = day;
    civilFromDays(day, p.y, p.mo, p.d);
    p.h = int(secs / 3600);
    p.mi = int(secs / 60 % 60);
    p.s = int(secs % 60);
    return p;
}

double joinDays(qint64 day, int h, int mi, int s)
{
    // Mirrors splitDays, so day -1 at 06:00 gives -1 - 0.25 = -1.25 and the round trip is exact.
    // Hours and minutes outside their usual ranges simply add to the fraction.
    const double frac = (h * 3600 + mi * 60 + s) / 86400.0;
    return day >= 0 ? double(day) + frac : double(day) - frac;
}

// Oracle's DATE holds years -4713 to 9999 (no year 0): day numbers from
// 4713 BC January 1 up to, not including, 10000-01-01.
bool dateInRange(double days)
{
    // The bounds are computed once, on the first call. Year -4712 is the astronomical number for
    // 4713 BC.
    static const double first = double(daysFromCivil(-4712, 1, 1));
    static const double end = double(daysFromCivil(10000, 1, 1));
    return days >= first && days < end;
}

// Gregorian rule: 1900 is not a leap year, while 2000 and 2024 are.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int monthDays(int y, int m)
{
    static const int md[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must lie in 1..12, because it indexes md directly. parseOracleDate checks the month before
    // it calls this.
    return m == 2 && leap(y) ? 29 : md[m - 1];
}

// Names follow the case of the format element: MON -> JAN, Mon -> Jan, mon -> jan.
QString caseLike(const QString &name, QStringView element)
{
    // The first two letters decide the case: "Mon" gives the initial capital with the rest
    // lowercased, and any lowercase start gives all lowercase. Anything else returns the name
    // unchanged.
    if (element.size() >= 2 && element.at(0).isUpper() && element.at(1).isLower())
        return name.left(1) + name.mid(1).toLower();
    if (element.at(0).isLower())
        return name.toLower();
    return name;
}

QStringView matchElement(QStringView f, qsizetype i)
{
    // The first entry of kDateElements that matches case-insensitively at i wins. The table's
    // order therefore decides between elements that share a prefix. The returned view keeps the
    // model's own case.
    for (const char *el : kDateElements) {
        const qsizetype n = qsizetype(std::strlen(el));
        if (f.mid(i, n).compare(QLatin1String(el), Qt::CaseInsensitive) == 0)
            return f.mid(i, n);
    }
    return {};
}

namespace {

using DK = DateFormat::Kind;

DK kindOf(const QString &upper)
{
    // Matched exactly against the uppercased element. "HH" is twelve-hour, as in HH12. Text that
    // matches no name here is formatted as a literal.
    static const std::pair<const char *, DK> kinds[] = {
        {"FM", DK::Fm},       {"YYYY", DK::Year4}, {"RRRR", DK::Year4}, {"YYY", DK::Year3},   {"YY", DK::Year2},
        {"RR", DK::Year2},    {"Y", DK::Year1},    {"MM", DK::Month},   {"MONTH", DK::MonthName}, {"MON", DK::MonthAbbr},
        {"DD", DK::Day},      {"DDD", DK::DayOfYear}, {"D", DK::Weekday}, {"DAY", DK::DayName}, {"DY", DK::DayAbbr},
        {"HH24", DK::Hour24}, {"HH", DK::Hour12},  {"HH12", DK::Hour12}, {"MI", DK::Minute}, {"SS", DK::Second},
        {"SSSSS", DK::SecondOfDay}, {"AM", DK::Meridian}, {"PM", DK::Meridian}, {"A.M.", DK::MeridianDots},
        {"P.M.", DK::MeridianDots}, {"Q", DK::Quarter}, {"J", DK::Julian},
    };
    for (const auto &[name, kind] : kinds)
        if (upper == QLatin1String(name))
            return kind;
    return DK::Literal;
}

// v in at least width digits, zeros first.
void appendPadded(QString &out, int v, int width)
{
    char buf[16];
    // Width is a minimum, so v = 7 with width 3 gives "007". A wider value is never cut: 2024 with
    // width 2 stays "2024".
    const int n = std::snprintf(buf, sizeof buf, "%0*d", width, v);
    out.append(QLatin1String(buf, n));
}

} // namespace

DateFormat compileOracleDateFormat(const QString &format)
{
    DateFormat out;
    const QStringView f(format);
    qsizetype i = 0;
    // Adjacent literal pieces merge into one item, so "DD-MON" compiles to Day, Literal "-",
    // MonthAbbr.
    auto literal = [&](QStringView t) {
        if (!out.items.empty() && out.items.back().kind == DK::Literal)
            out.items.back().text += t;
        else
            out.items.push_back({DK::Literal, t.toString()});
    };
    while (i < f.size()) {
        // Text in double quotes is copied verbatim without the quotes. An unclosed quote runs to
        // the end of the model.
        if (f.at(i) == QLatin1Char('"')) {
            const qsizetype end = f.indexOf(QLatin1Char('"'), i + 1);
            literal(f.mid(i + 1, (end < 0 ? f.size() : end) - i - 1));
            i = end < 0 ? f.size() : end + 1;
            continue;
        }
        // A character that begins no element becomes literal text, one character at a time.
        const QStringView el = matchElement(f, i);
        if (el.isEmpty()) {
            literal(f.mid(i++, 1));
            continue;
        }
        i += el.size();
        // The kind comes from the uppercased text. The item keeps the text as written so that
        // caseLike can copy its case.
        out.items.push_back({kindOf(el.toString().toUpper()), el.toString()});
    }
    return out;
}

QString formatOracleDate(double days, const DateFormat &format)
{
    const DateParts p = splitDays(days);
    // Day 0 gives index 6, so D prints 7 for it and 1 for day 1.
    const int weekday = int(((p.day % 7) + 7 + 6) % 7); // 1899-12-30 was a Saturday
    QString out;
    out.reserve(32);
    bool fm = false;
    auto num = [&](int v, int w) {
        if (fm)
            out += QString::number(v);
        else
            appendPadded(out, v, w);
    };
    for (const DateFormat::Item &it : format.items) {
        switch (it.kind) {
        case DK::Literal:
            out += it.text;
            break;
        case DK::Fm:
            // FM toggles, so a second FM turns padding back on for the elements after it.
            fm = !fm;
            break;
        case DK::Year4:
            num(p.y, 4);
            break;
        case DK::Year3:
            // For year 2024, YYY prints "024", YY prints "24" and Y prints "4".
            num(p.y % 1000, 3);
            break;
        case DK::Year2:
            num(p.y % 100, 2);
            break;
        case DK::Year1:
            num(p.y % 10, 1);
            break;
        case DK::Month:
            num(p.mo, 2);
            break;
        case DK::MonthName: {
            QString n = caseLike(QLatin1String(kMonths[p.mo - 1]), it.text);
            // Without FM, names are padded with blanks to nine characters.
            out += fm ? n : n.leftJustified(9);
            break;
        }
        case DK::MonthAbbr:
            out += caseLike(QLatin1String(kMonths[p.mo - 1]).left(3), it.text);
            break;
        case DK::Day:
            num(p.d, 2);
            break;
        case DK::DayOfYear:
            // Counts from 1 January of the same year, so 1 February prints "032".
            num(int(p.day - daysFromCivil(p.y, 1, 1)) + 1, 3);
            break;
        case DK::Weekday:
            num(weekday + 1, 1);
            break;
        case DK::DayName: {
            QString n = caseLike(QLatin1String(kDays[weekday]), it.text);
            out += fm ? n : n.leftJustified(9);
            break;
        }
        case DK::DayAbbr:
            out += caseLike(QLatin1String(kDays[weekday]).left(3), it.text);
            break;
        case DK::Hour24:
            num(p.h, 2);
            break;
        case DK::Hour12:
            // Hour 0 prints 12 and hour 13 prints 01.
            num(p.h % 12 == 0 ? 12 : p.h % 12, 2);
            break;
        case DK::Minute:
            num(p.mi, 2);
            break;
        case DK::Second:
            num(p.s, 2);
            break;
        case DK::SecondOfDay:
            num(p.h * 3600 + p.mi * 60 + p.s, 5);
            break;
        case DK::Meridian:
            out += caseLike(QLatin1String(p.h < 12 ? "AM" : "PM"), it.text);
            break;
        case DK::MeridianDots:
            out += caseLike(QLatin1String(p.h < 12 ? "A.M." : "P.M."), it.text);
            break;
        case DK::Quarter:
            num((p.mo - 1) / 3 + 1, 1);
            break;
        case DK::Julian:
            // The day number is shifted by a constant and padded to seven digits.
            num(int(p.day + 2415019), 7);
            break;
        }
    }
    return out;
}

QString formatOracleDate(double days, const QString &format)
{
    // Compiles the model on every call. Callers that format many values with one model can keep
    // the compiled DateFormat instead.
    return formatOracleDate(days, compileOracleDateFormat(format));
}

// Parses text with a date format model; false with an Oracle error text.
bool parseOracleDate(const QString &text, const QString &format, double &out, QString &error)
{
    // y starts at -1, so a model without any year element fails with ORA-01841. Every other part
    // defaults to 1 January at 00:00:00.
    int y = -1, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    bool pm = false, ampm = false;
    const QStringView f(format), t(text);
    qsizetype i = 0, k = 0;
    auto skipBlanks = [&] {
        while (k < t.size() && t.at(k).isSpace())
            ++k;
    };
    // A sign is allowed before the digits, and at most maxDigits digits are read. If no digit
    // follows, the call fails with ORA-01858.
    auto readNum = [&](int maxDigits, int &v) {
        skipBlanks();
        qsizetype start = k;
        bool neg = false;
        if (k < t.size() && (t.at(k) == QLatin1Char('-') || t.at(k) == QLatin1Char('+'))) {
            neg = t.at(k) == QLatin1Char('-');
            ++k;
            ++start;
        }
        while (k < t.size() && k - start < maxDigits && t.at(k).isDigit())
            ++k;
        if (k == start) {
            error = QStringLiteral("ORA-01858: a non-numeric character was found where a numeric was expected");
            return false;
        }
        v = t.mid(start, k - start).toInt();
        if (neg)
            v = -v;
        return true;
    };
    while (i < f.size()) {
        if (f.at(i) == QLatin1Char('"')) {
            const qsizetype end = f.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype n = (end < 0 ? f.size() : end) - i - 1;
            // Quoted text in the model skips the same number of characters in the input without
            // comparing them.
            k += n;
            i = end < 0 ? f.size() : end + 1;
            continue;
        }
        const QStringView el = matchElement(f, i);
        if (el.isEmpty()) {
            // Punctuation in the model matches any punctuation or nothing in the text.
            if (k < t.size() && !t.at(k).isLetterOrNumber())
                ++k;
            ++i;
            continue;
        }
        i += el.size();
        const QString e = el.toString().toUpper();
        bool ok = true;
        if (e == QLatin1String("YYYY") || e == QLatin1String("RRRR")) {
            const qsizetype start = k;
            ok = readNum(4, y);
            // k - start counts everything readNum consumed, including blanks and sign. RRRR given
            // "49" therefore yields 2049, and given "50" yields 1950.
            if (ok && e == QLatin1String("RRRR") && k - start <= 2)
                y += y < 50 ? 2000 : 1900;
        } else if (e == QLatin1String("YY") || e == QLatin1String("RR")) {
            ok = readNum(2, y);
            if (ok)
                y += e == QLatin1String("RR") ? (y < 50 ? 2000 : 1900) : 2000;
        } else if (e == QLatin1String("MM"))
            ok = readNum(2, mo);
        else if (e == QLatin1String("MON") || e == QLatin1String("MONTH")) {
            skipBlanks();
            ok = false;
            // Each month is tried in order, first as its full name and then as its first three
            // letters. The first month that matches is taken.
            for (int m = 0; m < 12 && !ok; ++m) {
                const QLatin1String full(kMonths[m]);
                if (t.mid(k, full.size()).compare(full, Qt::CaseInsensitive) == 0) {
                    k += full.size();
                    mo = m + 1;
                    ok = true;
                } else if (t.mid(k, 3).compare(full.left(3), Qt::CaseInsensitive) == 0) {
                    k += 3;
                    mo = m + 1;
                    ok = true;
                }
            }
            if (!ok)
                error = QStringLiteral("ORA-01843: not a valid month");
        } else if (e == QLatin1String("DD"))
            ok = readNum(2, d);
        else if (e == QLatin1String("HH24"))
            ok = readNum(2, h);
        else if (e == QLatin1String("HH") || e == QLatin1String("HH12")) {
            ok = readNum(2, h);
            ampm = true;
        } else if (e == QLatin1String("MI"))
            ok = readNum(2, mi);
        else if (e == QLatin1String("SS"))
            ok = readNum(2, s);
        else if (e == QLatin1String("AM") || e == QLatin1String("PM") || e == QLatin1String("A.M.")
                 || e == QLatin1String("P.M.")) {
            skipBlanks();
            // Only the first letter decides PM. The input then advances by the element's own
            // length: 2 for AM/PM and 4 for A.M./P.M.
            pm = t.mid(k, 1).compare(QLatin1String("P"), Qt::CaseInsensitive) == 0;
            k += el.size();
            ampm = true;
        } else if (e == QLatin1String("FM")) {
        } else {
            error = QStringLiteral("ORA-01821: date format not recognized");
            return false;
        }
        if (!ok) {
            if (error.isEmpty())
                error = QStringLiteral("ORA-01858: a non-numeric character was found where a numeric was expected");
            return false;
        }
    }
    skipBlanks();
    if (k < t.size()) {
        error = QStringLiteral("ORA-01830: date format picture ends before converting entire input string");
        return false;
    }
    // The hour is converted to 24-hour time: 12 AM becomes 0, 12 PM stays 12, and 1 PM becomes 13.
    if (ampm) {
        if (h < 1 || h > 12) {
            error = QStringLiteral("ORA-01849: hour must be between 1 and 12");
            return false;
        }
        h = h % 12 + (pm ? 12 : 0);
    }
    if (y < 0) {
        error = QStringLiteral("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
        return false;
    }
    if (mo < 1 || mo > 12) {
        error = QStringLiteral("ORA-01843: not a valid month");
        return false;
    }
    // A day no month has, then one this month lacks (31 April, 29 February 2023).
    if (d < 1 || d > 31) {
        error = QStringLiteral("ORA-01847: day of month must be between 1 and last day of month");
        return false;
    }
    if (d > monthDays(y, mo)) {
        error = QStringLiteral("ORA-01839: date not valid for month specified");
        return false;
    }
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) {
        error = QStringLiteral("ORA-01850: hour must be between 0 and 23");
        return false;
    }
    out = joinDays(daysFromCivil(y, unsigned(mo), unsigned(d)), h, mi, s);
    return true;
}

bool oracleDateInRange(double days) { return dateInRange(days); }

bool isDateFormat(const QString &f)
{
    // Any 9 or 0 in the model marks it as a number format rather than a date format.
    for (QChar c : f)
        if (c == QLatin1Char('9') || c == QLatin1Char('0'))
            return false;
    return true;
}

// TRUNC and ROUND of a date to a unit given by a format ("DD", "MM", "YYYY" ...).
double dateToUnit(double days, const QString &unit, bool round)
{
    DateParts p = splitDays(days);
    const QString u = unit.trimmed().toUpper();
    if (u == QLatin1String("MM") || u == QLatin1String("MON") || u == QLatin1String("MONTH") || u == QLatin1String("RM")) {
        const qint64 start = daysFromCivil(p.y, unsigned(p.mo), 1);
        // From the 16th onward, rounding moves to the first of the next month. The year wraps
        // after December.
        if (round && p.d >= 16) {
            int y = p.y, m = p.mo + 1;
            if (m > 12) {
                m = 1;
                ++y;
            }
            return double(daysFromCivil(y, unsigned(m), 1));
        }
        return double(start);
    }
    if (u == QLatin1String("YYYY") || u == QLatin1String("YEAR") || u == QLatin1String("YY") || u == QLatin1String("Y")
        || u == QLatin1String("RRRR") || u == QLatin1String("RR") || u == QLatin1String("SYYYY")) {
        // ROUND moves to the next 1 January from July onward. TRUNC keeps the same year.
        if (round && p.mo >= 7)
            return double(daysFromCivil(p.y + 1, 1, 1));
        return double(daysFromCivil(p.y, 1, 1));
    }
    if (u == QLatin1String("Q")) {
        // The start of the quarter: month 5 gives (4 / 3) * 3 + 1 = 4, which is 1 April. round is
        // not consulted for this unit.
        const int m = (p.mo - 1) / 3 * 3 + 1;
        return double(daysFromCivil(p.y, unsigned(m), 1));
    }
    if (u == QLatin1String("HH") || u == QLatin1String("HH24") || u == QLatin1String("HH12"))
        return joinDays(p.day, p.h + (round && p.mi >= 30 ? 1 : 0), 0, 0);
    if (u == QLatin1String("MI"))
        return joinDays(p.day, p.h, p.mi + (round && p.s >= 30 ? 1 : 0), 0);
    // DD, DDD, J and anything else: the day.
    if (round && p.h >= 12)
        return double(p.day + 1);
    return double(p.day);
}

} // namespace oracle
