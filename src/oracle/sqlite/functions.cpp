// Oracle built-ins as SQLite functions. Hot ones (concatenation, division,
// TRUNC, ROUND, TO_CHAR of dates) work on bytes, without QString per row.
#include "oracle/functions.h"
#include "oracle/decimal.h"
#include <sqlite3.h>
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

namespace {

// ---- dates -------------------------------------------------------------------

constexpr qint64 kUnixEpochDays = 25569; // 1970-01-01 as days since 1899-12-30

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

struct DateParts {
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0;
    qint64 day = 0; // days since 1899-12-30
};

// TDateTime keeps the sign on the day and the time of day as an absolute fraction.
DateParts splitDays(double days)
{
    DateParts p;
    qint64 day;
    qint64 secs;
    if (days >= 0) {
        const qint64 t = std::llround(days * 86400.0);
        day = t / 86400;
        secs = t % 86400;
    } else {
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
    const double frac = (h * 3600 + mi * 60 + s) / 86400.0;
    return day >= 0 ? double(day) + frac : double(day) - frac;
}

// Oracle's DATE holds years -4713 to 9999 (no year 0): day numbers from
// 4713 BC January 1 up to, not including, 10000-01-01.
bool dateInRange(double days)
{
    static const double first = double(daysFromCivil(-4712, 1, 1));
    static const double end = double(daysFromCivil(10000, 1, 1));
    return days >= first && days < end;
}
constexpr const char *kYearRange = "ORA-01841: (full) year must be between -4713 and +9999, and not be 0";

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int monthDays(int y, int m)
{
    static const int md[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : md[m - 1];
}

const char *const kMonths[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY",
                               "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char *const kDays[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

// Names follow the case of the format element: MON -> JAN, Mon -> Jan, mon -> jan.
QString caseLike(const QString &name, QStringView element)
{
    if (element.size() >= 2 && element.at(0).isUpper() && element.at(1).isLower())
        return name.left(1) + name.mid(1).toLower();
    if (element.at(0).isLower())
        return name.toLower();
    return name;
}

// Date format elements, longest first.
const char *const kDateElements[] = {"SSSSS", "MONTH", "HH24", "HH12", "YYYY", "RRRR", "A.M.", "P.M.", "YYY",
                                     "MON", "DAY", "DDD", "YY", "RR", "MM", "DD", "DY", "HH", "MI", "SS",
                                     "AM", "PM", "FM", "Y", "D", "Q", "J"};

QStringView matchElement(QStringView f, qsizetype i)
{
    for (const char *el : kDateElements) {
        const qsizetype n = qsizetype(std::strlen(el));
        if (f.mid(i, n).compare(QLatin1String(el), Qt::CaseInsensitive) == 0)
            return f.mid(i, n);
    }
    return {};
}

QString pad(int v, int width)
{
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

} // namespace

QString formatOracleDate(double days, const QString &format)
{
    const DateParts p = splitDays(days);
    const int weekday = int(((p.day % 7) + 7 + 6) % 7); // 1899-12-30 was a Saturday
    QString out;
    bool fm = false;
    const QStringView f(format);
    qsizetype i = 0;
    while (i < f.size()) {
        if (f.at(i) == QLatin1Char('"')) {
            const qsizetype end = f.indexOf(QLatin1Char('"'), i + 1);
            out += f.mid(i + 1, (end < 0 ? f.size() : end) - i - 1);
            i = end < 0 ? f.size() : end + 1;
            continue;
        }
        const QStringView el = matchElement(f, i);
        if (el.isEmpty()) {
            out += f.at(i++);
            continue;
        }
        i += el.size();
        const QString e = el.toString().toUpper();
        auto num = [&](int v, int w) { out += fm ? QString::number(v) : pad(v, w); };
        if (e == QLatin1String("FM"))
            fm = !fm;
        else if (e == QLatin1String("YYYY") || e == QLatin1String("RRRR"))
            num(p.y, 4);
        else if (e == QLatin1String("YYY"))
            num(p.y % 1000, 3);
        else if (e == QLatin1String("YY") || e == QLatin1String("RR"))
            num(p.y % 100, 2);
        else if (e == QLatin1String("Y"))
            num(p.y % 10, 1);
        else if (e == QLatin1String("MM"))
            num(p.mo, 2);
        else if (e == QLatin1String("MONTH")) {
            QString n = caseLike(QLatin1String(kMonths[p.mo - 1]), el);
            out += fm ? n : n.leftJustified(9);
        } else if (e == QLatin1String("MON"))
            out += caseLike(QLatin1String(kMonths[p.mo - 1]).left(3), el);
        else if (e == QLatin1String("DD"))
            num(p.d, 2);
        else if (e == QLatin1String("DDD"))
            num(int(p.day - daysFromCivil(p.y, 1, 1)) + 1, 3);
        else if (e == QLatin1String("D"))
            num(weekday + 1, 1);
        else if (e == QLatin1String("DAY")) {
            QString n = caseLike(QLatin1String(kDays[weekday]), el);
            out += fm ? n : n.leftJustified(9);
        } else if (e == QLatin1String("DY"))
            out += caseLike(QLatin1String(kDays[weekday]).left(3), el);
        else if (e == QLatin1String("HH24"))
            num(p.h, 2);
        else if (e == QLatin1String("HH") || e == QLatin1String("HH12"))
            num(p.h % 12 == 0 ? 12 : p.h % 12, 2);
        else if (e == QLatin1String("MI"))
            num(p.mi, 2);
        else if (e == QLatin1String("SS"))
            num(p.s, 2);
        else if (e == QLatin1String("SSSSS"))
            num(p.h * 3600 + p.mi * 60 + p.s, 5);
        else if (e == QLatin1String("AM") || e == QLatin1String("PM"))
            out += caseLike(QLatin1String(p.h < 12 ? "AM" : "PM"), el);
        else if (e == QLatin1String("A.M.") || e == QLatin1String("P.M."))
            out += caseLike(QLatin1String(p.h < 12 ? "A.M." : "P.M."), el);
        else if (e == QLatin1String("Q"))
            num((p.mo - 1) / 3 + 1, 1);
        else if (e == QLatin1String("J"))
            num(int(p.day + 2415019), 7);
    }
    return out;
}

namespace {

// Parses text with a date format model; false with an Oracle error text.
bool parseOracleDate(const QString &text, const QString &format, double &out, QString &error)
{
    int y = -1, mo = 1, d = 1, h = 0, mi = 0, s = 0;
    bool pm = false, ampm = false;
    const QStringView f(format), t(text);
    qsizetype i = 0, k = 0;
    auto skipBlanks = [&] {
        while (k < t.size() && t.at(k).isSpace())
            ++k;
    };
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
    if (d < 1 || d > monthDays(y, mo)) {
        error = QStringLiteral("ORA-01847: day of month must be between 1 and last day of month");
        return false;
    }
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) {
        error = QStringLiteral("ORA-01850: hour must be between 0 and 23");
        return false;
    }
    out = joinDays(daysFromCivil(y, unsigned(mo), unsigned(d)), h, mi, s);
    return true;
}

// ---- numbers -----------------------------------------------------------------

bool isIntegral(double v) { return std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.0e15; }

void resultNumber(sqlite3_context *ctx, double v)
{
    if (isIntegral(v))
        sqlite3_result_int64(ctx, qint64(v));
    else
        sqlite3_result_double(ctx, v);
}

// Oracle's text-to-number: blanks around, sign, digits, point, exponent.
bool parseNumber(const char *s, int n, double &out, bool &integral)
{
    int i = 0;
    while (i < n && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    while (n > i && std::isspace(static_cast<unsigned char>(s[n - 1])))
        --n;
    if (i >= n)
        return false;
    std::string buf(s + i, size_t(n - i));
    const char *p = buf.c_str();
    int k = 0;
    if (p[k] == '+' || p[k] == '-')
        ++k;
    int digits = 0;
    integral = true;
    while (std::isdigit(static_cast<unsigned char>(p[k]))) {
        ++k;
        ++digits;
    }
    if (p[k] == '.') {
        integral = false;
        ++k;
        while (std::isdigit(static_cast<unsigned char>(p[k]))) {
            ++k;
            ++digits;
        }
    }
    if (!digits)
        return false;
    if (p[k] == 'e' || p[k] == 'E') {
        integral = false;
        ++k;
        if (p[k] == '+' || p[k] == '-')
            ++k;
        if (!std::isdigit(static_cast<unsigned char>(p[k])))
            return false;
        while (std::isdigit(static_cast<unsigned char>(p[k])))
            ++k;
    }
    if (p[k] != '\0')
        return false;
    out = std::strtod(p, nullptr);
    return true;
}

// NUMBER holds magnitudes below 1E+126; beyond is Oracle's numeric overflow.
bool numberOverflow(sqlite3_context *ctx, double v)
{
    if (std::isfinite(v) && std::fabs(v) < 1e126)
        return false;
    sqlite3_result_error(ctx, "ORA-01426: numeric overflow", -1);
    return true;
}

// The numeric value of an argument; text must be a number (ORA-01722).
bool numberArg(sqlite3_context *ctx, sqlite3_value *v, double &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        out = double(sqlite3_value_int64(v));
        return true;
    case SQLITE_FLOAT:
        out = sqlite3_value_double(v);
        return true;
    default: {
        bool integral = false;
        const char *s = reinterpret_cast<const char *>(sqlite3_value_text(v));
        if (s && parseNumber(s, sqlite3_value_bytes(v), out, integral))
            return true;
        sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
        return false;
    }
    }
}

// A DATE argument (its day number) inside Oracle's years (ORA-01841).
bool dateArg(sqlite3_context *ctx, sqlite3_value *v, double &out)
{
    if (!numberArg(ctx, v, out))
        return false;
    if (dateInRange(out))
        return true;
    sqlite3_result_error(ctx, kYearRange, -1);
    return false;
}

void resultDate(sqlite3_context *ctx, double days)
{
    if (!dateInRange(days))
        sqlite3_result_error(ctx, kYearRange, -1);
    else if (isIntegral(days))
        sqlite3_result_int64(ctx, qint64(days));
    else
        sqlite3_result_double(ctx, days);
}

double roundHalfAway(double x, int places)
{
    if (places > 15 || !std::isfinite(x))
        return x;
    const double p = std::pow(10.0, places);
    const double y = x * p;
    if (std::fabs(y) >= 9.0e15)
        return x;
    const double fl = std::floor(y);
    const double frac = y - fl;
    // A tie in decimal may be a hair off in binary (2.675); treat it as a tie.
    const double tol = 8 * DBL_EPSILON * std::max(1.0, std::fabs(y));
    double r;
    if (std::fabs(frac - 0.5) <= tol)
        r = y > 0 ? fl + 1 : fl;
    else
        r = std::round(y);
    return r / p;
}

double truncPlaces(double x, int places)
{
    if (places > 15 || !std::isfinite(x))
        return x;
    const double p = std::pow(10.0, places);
    const double y = x * p;
    const double tol = 8 * DBL_EPSILON * std::max(1.0, std::fabs(y));
    // 0.29 * 100 is 28.999...; a value within rounding noise of an integer is that integer.
    const double r = std::round(y);
    return (std::fabs(y - r) <= tol ? r : std::trunc(y)) / p;
}

} // namespace

bool oracleDateInRange(double days) { return dateInRange(days); }

void appendOracleNumber(std::string &out, double v)
{
    if (isIntegral(v)) {
        char buf[32];
        const int n = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
        out.append(buf, size_t(n));
        return;
    }
    if (!std::isfinite(v)) {
        out += std::isnan(v) ? "NaN" : (v > 0 ? "~" : "-~");
        return;
    }
    // 15 significant digits, then placed without exponent and without a leading zero.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", v);
    const char *p = buf;
    bool neg = false;
    if (*p == '-') {
        neg = true;
        ++p;
    }
    std::string digits;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    const int exp = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    if (neg)
        out += '-';
    const int intDigits = exp + 1;
    // Past 64 characters Oracle writes a number in scientific notation (its
    // TM9 rule): 1E+126, 1.5E-70.
    const size_t fixedWidth = intDigits <= 0 ? size_t(1 - intDigits) + digits.size() : std::max(size_t(intDigits), digits.size() + 1);
    if (fixedWidth > 64) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1, std::string::npos);
        }
        char e[8];
        const int n = std::snprintf(e, sizeof e, "E%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
        out.append(e, size_t(n));
        return;
    }
    if (intDigits <= 0) {
        out += '.';
        out.append(size_t(-intDigits), '0');
        out += digits;
    } else if (size_t(intDigits) >= digits.size()) {
        out += digits;
        out.append(size_t(intDigits) - digits.size(), '0');
    } else {
        out.append(digits, 0, size_t(intDigits));
        out += '.';
        out.append(digits, size_t(intDigits), std::string::npos);
    }
}

QString oracleNumberText(double v)
{
    std::string s;
    appendOracleNumber(s, v);
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QString formatOracleNumber(double v, const QString &format, const QString &numericChars)
{
    QString f = format.trimmed().toUpper();
    bool fm = false;
    if (f.startsWith(QLatin1String("FM"))) {
        fm = true;
        f = f.mid(2);
    }
    bool leadingS = false, trailingS = false, trailingMI = false, dollar = false;
    if (f.startsWith(QLatin1Char('S'))) {
        leadingS = true;
        f = f.mid(1);
    }
    if (f.endsWith(QLatin1String("MI"))) {
        trailingMI = true;
        f.chop(2);
    } else if (f.endsWith(QLatin1Char('S'))) {
        trailingS = true;
        f.chop(1);
    }
    if (f.startsWith(QLatin1Char('$'))) {
        dollar = true;
        f = f.mid(1);
    }
    qsizetype point = f.indexOf(QLatin1Char('.'));
    const QChar pointChar = point < 0 && f.contains(QLatin1Char('D')) && !numericChars.isEmpty() ? numericChars.at(0)
                                                                                                  : QLatin1Char('.');
    const QChar groupChar = numericChars.size() > 1 ? numericChars.at(1) : QLatin1Char(',');
    if (point < 0)
        point = f.indexOf(QLatin1Char('D'));
    const QString intPart = point < 0 ? f : f.left(point);
    const QString decPart = point < 0 ? QString() : f.mid(point + 1);
    int intPlaces = 0;
    for (QChar c : intPart)
        if (c == QLatin1Char('9') || c == QLatin1Char('0'))
            ++intPlaces;
    const int decPlaces = int(decPart.size());
    const int width = int(format.trimmed().size()) - (fm ? 2 : 0) + ((leadingS || trailingS || trailingMI) ? 0 : 1);

    const double r = roundHalfAway(std::fabs(v), decPlaces);
    const bool negative = v < 0 && r != 0;
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decPlaces, r);
    QString digits = QString::fromLatin1(buf);
    QString intDigits = digits.section(QLatin1Char('.'), 0, 0);
    QString decDigits = decPlaces ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    if (intDigits == QLatin1String("0"))
        intDigits.clear();
    if (intDigits.size() > intPlaces)
        return QString(width, QLatin1Char('#'));

    // Integer part right to left: digits, then '0' places pad with zeros, '9' with blanks.
    const qsizetype firstZero = intPart.indexOf(QLatin1Char('0'));
    QString body;
    qsizetype d = intDigits.size() - 1;
    bool anyDigit = false;
    for (qsizetype k = intPart.size() - 1; k >= 0; --k) {
        const QChar c = intPart.at(k);
        if (c == QLatin1Char('9') || c == QLatin1Char('0')) {
            if (d >= 0) {
                body.prepend(intDigits.at(d--));
                anyDigit = true;
            } else if (firstZero >= 0 && k >= firstZero) {
                body.prepend(QLatin1Char('0'));
                anyDigit = true;
            } else {
                body.prepend(QLatin1Char(' '));
            }
        } else if (c == QLatin1Char(',') || c == QLatin1Char('G')) {
            const QChar group = c == QLatin1Char('G') ? groupChar : QLatin1Char(',');
            body.prepend(d >= 0 || (firstZero >= 0 && k > firstZero) ? group : QLatin1Char(' '));
        } else {
            body.prepend(c);
        }
    }
    // A zero integer part shows one 0 when there are no decimals.
    if (!anyDigit && decPlaces == 0 && !body.isEmpty())
        body[body.size() - 1] = QLatin1Char('0');
    if (decPlaces) {
        QString dec = decDigits;
        if (fm) {
            // FM drops trailing zeros of '9' places.
            qsizetype keep = dec.size();
            while (keep > 0 && dec.at(keep - 1) == QLatin1Char('0') && decPart.at(keep - 1) == QLatin1Char('9'))
                --keep;
            dec.truncate(keep);
        }
        body += pointChar + dec;
    }
    if (dollar) {
        const qsizetype firstNonBlank = body.indexOf(QRegularExpression(QStringLiteral("[^ ]")));
        body.insert(firstNonBlank < 0 ? body.size() : firstNonBlank, QLatin1Char('$'));
    }
    QString out;
    if (leadingS) {
        const qsizetype at = body.indexOf(QRegularExpression(QStringLiteral("[^ ]")));
        out = body;
        out.insert(at < 0 ? out.size() : at, negative ? QLatin1Char('-') : QLatin1Char('+'));
    } else if (trailingS) {
        out = body + (negative ? QLatin1Char('-') : QLatin1Char('+'));
    } else if (trailingMI) {
        out = body + (negative ? QLatin1Char('-') : QLatin1Char(' '));
    } else {
        // The sign position floats to just left of the first printed character.
        const qsizetype at = body.indexOf(QRegularExpression(QStringLiteral("[^ ]")));
        out = body;
        out.insert(at < 0 ? out.size() : at, negative ? QLatin1Char('-') : QLatin1Char(' '));
    }
    if (fm)
        out = out.trimmed();
    return out;
}

namespace {

// ---- SQLite functions ---------------------------------------------------------

constexpr const char *kTooLong = "ORA-01489: result of string concatenation is too long";

// The longest prefix of s (len bytes) that fits in max bytes without cutting a
// UTF-8 character.
int utf8Fit(const char *s, int len, int max)
{
    if (len <= max)
        return len;
    int n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

thread_local std::string t_buf;

// Text of a value as Oracle converts it to a string (numbers as Oracle writes them).
const char *textOf(sqlite3_value *v, int &len)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        t_buf = std::to_string(sqlite3_value_int64(v));
        len = int(t_buf.size());
        return t_buf.data();
    case SQLITE_FLOAT:
        t_buf.clear();
        appendOracleNumber(t_buf, sqlite3_value_double(v));
        len = int(t_buf.size());
        return t_buf.data();
    case SQLITE_NULL:
        len = 0;
        return nullptr;
    default:
        len = sqlite3_value_bytes(v);
        return reinterpret_cast<const char *>(sqlite3_value_text(v));
    }
}

void resultText(sqlite3_context *ctx, const char *s, int len)
{
    if (!s || len == 0)
        sqlite3_result_null(ctx); // Oracle has no empty text: it is NULL
    else
        sqlite3_result_text(ctx, s, len, SQLITE_TRANSIENT);
}

void resultQString(sqlite3_context *ctx, const QString &s)
{
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

QString qtext(sqlite3_value *v)
{
    int len = 0;
    const char *s = textOf(v, len);
    return s ? QString::fromUtf8(s, len) : QString();
}

void oraConcat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    thread_local std::string out;
    out.clear();
    // VARCHAR2 operands give at most kMaxSqlText bytes, as Oracle's || in SQL;
    // an operand already longer is a CLOB, whose result only the engine's own
    // value limit bounds.
    bool clob = false;
    for (int i = 0; i < argc; ++i)
        clob = clob || (sqlite3_value_type(argv[i]) == SQLITE_TEXT && sqlite3_value_bytes(argv[i]) > kMaxSqlText);
    for (int i = 0; i < argc; ++i) {
        if (!clob && out.size() > size_t(kMaxSqlText)) {
            sqlite3_result_error(ctx, kTooLong, -1);
            return;
        }
        switch (sqlite3_value_type(argv[i])) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER: {
            char buf[32];
            const int n = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(sqlite3_value_int64(argv[i])));
            out.append(buf, size_t(n));
            break;
        }
        case SQLITE_FLOAT:
            appendOracleNumber(out, sqlite3_value_double(argv[i]));
            break;
        case SQLITE_BLOB: {
            static const char hex[] = "0123456789ABCDEF";
            const auto *b = static_cast<const unsigned char *>(sqlite3_value_blob(argv[i]));
            const int n = sqlite3_value_bytes(argv[i]);
            for (int k = 0; k < n; ++k) {
                out += hex[b[k] >> 4];
                out += hex[b[k] & 15];
            }
            break;
        }
        default:
            out.append(reinterpret_cast<const char *>(sqlite3_value_text(argv[i])), size_t(sqlite3_value_bytes(argv[i])));
        }
    }
    if (!clob && out.size() > size_t(kMaxSqlText)) {
        sqlite3_result_error(ctx, kTooLong, -1);
        return;
    }
    resultText(ctx, out.data(), int(out.size()));
}

void oraDivisor(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        if (sqlite3_value_double(v) == 0.0) {
            sqlite3_result_error(ctx, "ORA-01476: divisor is equal to zero", -1);
            return;
        }
        sqlite3_result_value(ctx, v);
        return;
    default: {
        double d = 0;
        if (!numberArg(ctx, v, d))
            return;
        if (d == 0.0) {
            sqlite3_result_error(ctx, "ORA-01476: divisor is equal to zero", -1);
            return;
        }
        sqlite3_result_double(ctx, d);
    }
    }
}

bool isDateFormat(const QString &f)
{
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
        if (round && p.mo >= 7)
            return double(daysFromCivil(p.y + 1, 1, 1));
        return double(daysFromCivil(p.y, 1, 1));
    }
    if (u == QLatin1String("Q")) {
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

void truncOrRound(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool round)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        double d = 0;
        if (!numberArg(ctx, argv[0], d))
            return;
        const QString unit = qtext(argv[1]);
        bool isNum = false;
        const int places = unit.trimmed().toInt(&isNum);
        if (!isNum) {
            resultNumber(ctx, dateToUnit(d, unit, round));
            return;
        }
        resultNumber(ctx, round ? roundHalfAway(d, places) : truncPlaces(d, places));
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && (argc < 2 || sqlite3_value_int(argv[1]) >= 0)) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    double d = 0;
    if (!numberArg(ctx, argv[0], d))
        return;
    const int places = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    resultNumber(ctx, round ? roundHalfAway(d, places) : truncPlaces(d, places));
}

void oraTrunc(sqlite3_context *ctx, int argc, sqlite3_value **argv) { truncOrRound(ctx, argc, argv, false); }
void oraRound(sqlite3_context *ctx, int argc, sqlite3_value **argv) { truncOrRound(ctx, argc, argv, true); }

void oraToChar(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (argc < 2) {
        int len = 0;
        const char *s = textOf(v, len);
        resultText(ctx, s, len);
        return;
    }
    const QString format = qtext(argv[1]);
    double d = 0;
    if (type == SQLITE_TEXT && !isDateFormat(format)) {
        if (!numberArg(ctx, v, d))
            return;
    } else if (type == SQLITE_TEXT) {
        // Text is taken as a date in the module's form or ISO form.
        double days = 0;
        QString err;
        const QString t = qtext(v);
        if (!parseOracleDate(t, QStringLiteral("DD/MM/YYYY HH24:MI:SS"), days, err)
            && !parseOracleDate(t, QStringLiteral("DD/MM/YYYY"), days, err)
            && !parseOracleDate(t, QStringLiteral("YYYY-MM-DD HH24:MI:SS"), days, err)
            && !parseOracleDate(t, QStringLiteral("YYYY-MM-DD"), days, err)) {
            sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
            return;
        }
        d = days;
    } else {
        d = sqlite3_value_double(v);
    }
    // A third argument: the session's NLS_NUMERIC_CHARACTERS, for D and G.
    const QString chars = argc > 2 && sqlite3_value_type(argv[2]) == SQLITE_TEXT ? qtext(argv[2]) : QStringLiteral(".,");
    if (isDateFormat(format) && !dateInRange(d)) {
        sqlite3_result_error(ctx, kYearRange, -1);
        return;
    }
    resultQString(ctx, isDateFormat(format) ? formatOracleDate(d, format) : formatOracleNumber(d, format, chars));
}

void oraToDate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        sqlite3_result_value(ctx, v); // already a date
        return;
    }
    const QString text = qtext(v);
    double days = 0;
    QString err;
    bool ok;
    if (argc > 1) {
        ok = parseOracleDate(text, qtext(argv[1]), days, err);
    } else {
        ok = parseOracleDate(text, QStringLiteral("DD/MM/RRRR HH24:MI:SS"), days, err)
             || parseOracleDate(text, QStringLiteral("DD/MM/RRRR"), days, err)
             || parseOracleDate(text, QStringLiteral("YYYY-MM-DD HH24:MI:SS"), days, err)
             || parseOracleDate(text, QStringLiteral("YYYY-MM-DD"), days, err);
    }
    if (!ok) {
        const QByteArray e = err.toUtf8();
        sqlite3_result_error(ctx, e.constData(), int(e.size()));
        return;
    }
    sqlite3_result_double(ctx, days);
}

void oraToNumber(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_value(ctx, v);
        return;
    default: {
        const char *s = reinterpret_cast<const char *>(sqlite3_value_text(v));
        int n = sqlite3_value_bytes(v);
        std::string cleaned;
        if (argc > 1) {
            // Group separators of a format model are not part of the number.
            cleaned.assign(s, size_t(n));
            cleaned.erase(std::remove(cleaned.begin(), cleaned.end(), ','), cleaned.end());
            s = cleaned.c_str();
            n = int(cleaned.size());
        }
        double d = 0;
        bool integral = false;
        if (!parseNumber(s, n, d, integral)) {
            sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
            return;
        }
        if (!numberOverflow(ctx, d))
            resultNumber(ctx, d);
    }
    }
}

// UTF-8: byte offset of the character with index idx (or the end).
int utf8Offset(const unsigned char *s, int len, qint64 idx)
{
    int i = 0;
    while (i < len && idx > 0) {
        ++i;
        while (i < len && (s[i] & 0xC0) == 0x80)
            ++i;
        --idx;
    }
    return i;
}

qint64 utf8Length(const unsigned char *s, int len)
{
    qint64 n = 0;
    for (int i = 0; i < len; ++i)
        if ((s[i] & 0xC0) != 0x80)
            ++n;
    return n;
}

void oraSubstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    int len = 0;
    const auto *s = reinterpret_cast<const unsigned char *>(textOf(argv[0], len));
    std::string keep;
    if (s == reinterpret_cast<const unsigned char *>(t_buf.data())) {
        keep = t_buf;
        s = reinterpret_cast<const unsigned char *>(keep.data());
    }
    double posD = 0, cntD = 0;
    if (!numberArg(ctx, argv[1], posD))
        return;
    if (argc > 2 && !numberArg(ctx, argv[2], cntD))
        return;
    qint64 pos = qint64(std::trunc(posD));
    const qint64 total = utf8Length(s, len);
    qint64 start;
    if (pos > 0)
        start = pos - 1;
    else if (pos == 0)
        start = 0;
    else
        start = total + pos;
    if (start < 0 || start >= total) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 count = total - start;
    if (argc > 2) {
        const qint64 c = qint64(std::trunc(cntD));
        if (c < 1) {
            sqlite3_result_null(ctx);
            return;
        }
        count = std::min(count, c);
    }
    const int b = utf8Offset(s, len, start);
    const int e = b + utf8Offset(s + b, len - b, count);
    resultText(ctx, reinterpret_cast<const char *>(s + b), e - b);
}

void changeCase(sqlite3_context *ctx, sqlite3_value *v, bool up)
{
    int len = 0;
    const char *s = textOf(v, len);
    if (!s) {
        sqlite3_result_null(ctx);
        return;
    }
    bool ascii = true;
    for (int i = 0; i < len && ascii; ++i)
        ascii = static_cast<unsigned char>(s[i]) < 0x80;
    if (ascii) {
        thread_local std::string out;
        out.assign(s, size_t(len));
        for (char &c : out)
            c = up ? char(std::toupper(static_cast<unsigned char>(c))) : char(std::tolower(static_cast<unsigned char>(c)));
        resultText(ctx, out.data(), int(out.size()));
        return;
    }
    const QString q = QString::fromUtf8(s, len);
    resultQString(ctx, up ? q.toUpper() : q.toLower());
}

void oraUpper(sqlite3_context *ctx, int, sqlite3_value **argv) { changeCase(ctx, argv[0], true); }
void oraLower(sqlite3_context *ctx, int, sqlite3_value **argv) { changeCase(ctx, argv[0], false); }

void oraInitcap(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QString q = qtext(argv[0]);
    bool startWord = true;
    for (QChar &c : q) {
        if (c.isLetterOrNumber()) {
            c = startWord ? c.toUpper() : c.toLower();
            startWord = false;
        } else {
            startWord = true;
        }
    }
    resultQString(ctx, q);
}

void oraLength(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    int len = 0;
    const char *s = textOf(argv[0], len);
    if (!s || !len) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, utf8Length(reinterpret_cast<const unsigned char *>(s), len));
}

void oraMod(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double a = 0, b = 0;
    if (!numberArg(ctx, argv[0], a) || !numberArg(ctx, argv[1], b))
        return;
    resultNumber(ctx, b == 0 ? a : a - b * std::trunc(a / b));
}

void oraCeilFloor(sqlite3_context *ctx, sqlite3_value *v, bool ceil)
{
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double a = 0;
    if (!numberArg(ctx, v, a))
        return;
    resultNumber(ctx, ceil ? std::ceil(a) : std::floor(a));
}
void oraCeil(sqlite3_context *ctx, int, sqlite3_value **argv) { oraCeilFloor(ctx, argv[0], true); }
void oraFloor(sqlite3_context *ctx, int, sqlite3_value **argv) { oraCeilFloor(ctx, argv[0], false); }

void oraInstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    const QString s = qtext(argv[0]);
    const QString sub = qtext(argv[1]);
    const qint64 pos = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    const qint64 occ = argc > 3 ? sqlite3_value_int64(argv[3]) : 1;
    if (pos == 0 || occ < 1) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    qsizetype at = -1;
    if (pos > 0) {
        qsizetype from = qsizetype(pos - 1);
        for (qint64 k = 0; k < occ; ++k) {
            at = s.indexOf(sub, from);
            if (at < 0)
                break;
            from = at + 1;
        }
    } else {
        qsizetype from = s.size() + qsizetype(pos);
        for (qint64 k = 0; k < occ && from >= 0; ++k) {
            at = s.lastIndexOf(sub, from);
            if (at < 0)
                break;
            from = at - 1;
        }
    }
    sqlite3_result_int64(ctx, at < 0 ? 0 : at + 1);
}

void padText(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool left)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    const QString s = qtext(argv[0]);
    // Oracle's SQL cuts a padded text at what a VARCHAR2 holds, silently.
    const qint64 n = std::min<qint64>(sqlite3_value_int64(argv[1]), kMaxSqlText);
    const QString padWith = argc > 2 ? qtext(argv[2]) : QStringLiteral(" ");
    if (n <= 0 || padWith.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    if (s.size() >= n) {
        const QByteArray out = s.left(qsizetype(n)).toUtf8();
        resultText(ctx, out.constData(), utf8Fit(out.constData(), int(out.size()), kMaxSqlText));
        return;
    }
    QString fill;
    while (fill.size() < n - s.size())
        fill += padWith;
    fill.truncate(qsizetype(n - s.size()));
    const QByteArray out = (left ? fill + s : s + fill).toUtf8();
    resultText(ctx, out.constData(), utf8Fit(out.constData(), int(out.size()), kMaxSqlText));
}
void oraLpad(sqlite3_context *ctx, int argc, sqlite3_value **argv) { padText(ctx, argc, argv, true); }
void oraRpad(sqlite3_context *ctx, int argc, sqlite3_value **argv) { padText(ctx, argc, argv, false); }

void oraAddMonths(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double d = 0, add = 0;
    if (!dateArg(ctx, argv[0], d) || !numberArg(ctx, argv[1], add))
        return;
    const DateParts p = splitDays(d);
    // Past 12 * 15000 months no start date stays inside Oracle's years (and
    // the month count stays far from overflowing).
    if (!(std::fabs(add) < 180000.0)) {
        sqlite3_result_error(ctx, kYearRange, -1);
        return;
    }
    const qint64 months = qint64(p.y) * 12 + (p.mo - 1) + qint64(std::trunc(add));
    const int y = int(months >= 0 ? months / 12 : (months - 11) / 12);
    const int m = int(months - qint64(y) * 12) + 1;
    // The last day of a month maps to the last day of the target month.
    const int day = p.d == monthDays(p.y, p.mo) ? monthDays(y, m) : std::min(p.d, monthDays(y, m));
    resultDate(ctx, joinDays(daysFromCivil(y, unsigned(m), unsigned(day)), p.h, p.mi, p.s));
}

void oraLastDay(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double d = 0;
    if (!dateArg(ctx, argv[0], d))
        return;
    const DateParts p = splitDays(d);
    resultDate(ctx, joinDays(daysFromCivil(p.y, unsigned(p.mo), unsigned(monthDays(p.y, p.mo))), p.h, p.mi, p.s));
}

// ---- session formats (NLS) and more built-ins ---------------------------------

// A number as text with the session's decimal character (the first of
// NLS_NUMERIC_CHARACTERS): TO_CHAR without a mask and || write numbers so.
void oraNumberText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    int len = 0;
    const char *s = textOf(argv[0], len);
    std::string out(s, size_t(len));
    const QString chars = qtext(argv[1]);
    if (!chars.isEmpty() && chars.at(0) != QLatin1Char('.')) {
        const QByteArray dec = QString(chars.at(0)).toUtf8();
        const size_t at = out.find('.');
        if (at != std::string::npos)
            out.replace(at, 1, dec.constData(), size_t(dec.size()));
    }
    resultText(ctx, out.data(), int(out.size()));
}

// A bound value written as text (a || operand): ORA_PARAM_TEXT(value,
// boundAsDate, NLS_NUMERIC_CHARACTERS, NLS_DATE_FORMAT). A date is bound as its
// day number, so only the flag tells it from a number.
void oraParamText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if ((type == SQLITE_INTEGER || type == SQLITE_FLOAT) && sqlite3_value_int(argv[1]) == 1) {
        if (!dateInRange(sqlite3_value_double(argv[0]))) {
            sqlite3_result_error(ctx, kYearRange, -1);
            return;
        }
        const QString format = qtext(argv[3]);
        resultQString(ctx, formatOracleDate(sqlite3_value_double(argv[0]),
                                            format.isEmpty() ? QStringLiteral("DD-MON-RR") : format));
        return;
    }
    sqlite3_value *number[] = {argv[0], argv[2]};
    oraNumberText(ctx, 2, number);
}

// TO_DATE without a mask: the session's NLS_DATE_FORMAT, then the forms the
// system's own statements write (dd/mm/yyyy, ISO); the format's error if none fits.
void oraToDateNls(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        sqlite3_result_value(ctx, v);
        return;
    }
    const QString text = qtext(v);
    const QString nls = sqlite3_value_type(argv[1]) == SQLITE_NULL ? QStringLiteral("DD-MON-RR") : qtext(argv[1]);
    double days = 0;
    QString err, ignored;
    if (parseOracleDate(text, nls, days, err) || parseOracleDate(text, QStringLiteral("DD/MM/RRRR HH24:MI:SS"), days, ignored)
        || parseOracleDate(text, QStringLiteral("DD/MM/RRRR"), days, ignored)
        || parseOracleDate(text, QStringLiteral("YYYY-MM-DD HH24:MI:SS"), days, ignored)
        || parseOracleDate(text, QStringLiteral("YYYY-MM-DD"), days, ignored)) {
        sqlite3_result_double(ctx, days);
        return;
    }
    const QByteArray e = err.toUtf8();
    sqlite3_result_error(ctx, e.constData(), int(e.size()));
}

// TO_NUMBER without a mask: the session's decimal character.
void oraToNumberNls(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    const int type = sqlite3_value_type(v);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB) {
        sqlite3_result_value(ctx, v);
        return;
    }
    QString text = qtext(v);
    const QString chars = qtext(argv[1]);
    if (!chars.isEmpty() && chars.at(0) != QLatin1Char('.')) {
        if (text.contains(QLatin1Char('.'))) {
            sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
            return;
        }
        text.replace(chars.at(0), QLatin1Char('.'));
    }
    const QByteArray b = text.toUtf8();
    double d = 0;
    bool integral = false;
    if (!parseNumber(b.constData(), int(b.size()), d, integral)) {
        sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
        return;
    }
    if (!numberOverflow(ctx, d))
        resultNumber(ctx, d);
}

// GREATEST and LEAST: NULL when any argument is; the first argument's kind
// (number or text) decides how all compare, as Oracle converts the others.
void greatestOrLeast(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool greatest)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    const int first = sqlite3_value_type(argv[0]);
    if (first == SQLITE_INTEGER || first == SQLITE_FLOAT) {
        int best = 0;
        double bestValue = 0;
        for (int i = 0; i < argc; ++i) {
            double d = 0;
            if (!numberArg(ctx, argv[i], d))
                return;
            if (i == 0 || (greatest ? d > bestValue : d < bestValue)) {
                best = i;
                bestValue = d;
            }
        }
        if (sqlite3_value_type(argv[best]) == SQLITE_TEXT)
            resultNumber(ctx, bestValue);
        else
            sqlite3_result_value(ctx, argv[best]);
        return;
    }
    QString best;
    for (int i = 0; i < argc; ++i) {
        const QString t = qtext(argv[i]);
        // Oracle compares VARCHAR2 by the characters' codes (binary collation).
        if (i == 0 || (greatest ? t > best : t < best))
            best = t;
    }
    resultQString(ctx, best);
}
void oraGreatest(sqlite3_context *ctx, int argc, sqlite3_value **argv) { greatestOrLeast(ctx, argc, argv, true); }
void oraLeast(sqlite3_context *ctx, int argc, sqlite3_value **argv) { greatestOrLeast(ctx, argc, argv, false); }

// MONTHS_BETWEEN(d1, d2): whole months when the days of month are equal or
// both are last days; otherwise the difference in days over 31 months.
void oraMonthsBetween(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double a = 0, b = 0;
    if (!numberArg(ctx, argv[0], a) || !numberArg(ctx, argv[1], b))
        return;
    const DateParts p = splitDays(a), q = splitDays(b);
    const double months = double((p.y - q.y) * 12 + (p.mo - q.mo));
    if (p.d == q.d || (p.d == monthDays(p.y, p.mo) && q.d == monthDays(q.y, q.mo))) {
        resultNumber(ctx, months);
        return;
    }
    const double secondsA = p.h * 3600.0 + p.mi * 60.0 + p.s, secondsB = q.h * 3600.0 + q.mi * 60.0 + q.s;
    resultNumber(ctx, months + (double(p.d - q.d) + (secondsA - secondsB) / 86400.0) / 31.0);
}

// NEXT_DAY(d, 'MONDAY'): the first such weekday after d, at d's time of day.
void oraNextDay(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double d = 0;
    if (!dateArg(ctx, argv[0], d))
        return;
    static const char *const names[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
    const QString want = qtext(argv[1]).trimmed().toUpper();
    int target = -1;
    for (int i = 0; i < 7 && target < 0; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        if (want.size() >= 3 && name.startsWith(want))
            target = i;
    }
    if (target < 0) {
        sqlite3_result_error(ctx, "ORA-01846: not a valid day of the week", -1);
        return;
    }
    const double day = std::floor(d);
    // Day 0 (1899-12-30) was a Saturday.
    const int weekday = int((qint64(day) % 7 + 7 + 6) % 7);
    int ahead = (target - weekday + 7) % 7;
    if (ahead == 0)
        ahead = 7;
    resultDate(ctx, d + ahead);
}

// EXTRACT(unit FROM date): YEAR, MONTH or DAY of a DATE.
void oraExtract(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double d = 0;
    if (!numberArg(ctx, argv[1], d))
        return;
    const DateParts p = splitDays(d);
    const QString unit = qtext(argv[0]);
    if (unit == QLatin1String("YEAR"))
        sqlite3_result_int64(ctx, p.y);
    else if (unit == QLatin1String("MONTH"))
        sqlite3_result_int64(ctx, p.mo);
    else if (unit == QLatin1String("DAY"))
        sqlite3_result_int64(ctx, p.d);
    else
        sqlite3_result_error(ctx, "ORA-30076: invalid extract field for extract source", -1);
}

// REPLACE(s, search[, by]): no search text leaves s whole; no replacement removes it.
void oraReplace(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = qtext(argv[0]);
    const QString search = qtext(argv[1]);
    const QString by = argc > 2 ? qtext(argv[2]) : QString();
    if (!search.isEmpty()) {
        // A text that grows past what a VARCHAR2 holds fails as || does,
        // before the longer text is made.
        const qsizetype inBytes = sqlite3_value_bytes(argv[0]);
        const qint64 grow = qint64(by.toUtf8().size()) - qint64(search.toUtf8().size());
        if (grow > 0 && inBytes <= kMaxSqlText && inBytes + qint64(s.count(search)) * grow > kMaxSqlText) {
            sqlite3_result_error(ctx, kTooLong, -1);
            return;
        }
        s.replace(search, by);
    }
    resultQString(ctx, s);
}

// TRANSLATE(s, from, to): each character of from becomes the one at its place
// in to, or goes when to is shorter; NULL when any argument is.
void oraTranslate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    for (int i = 0; i < 3; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    const QString s = qtext(argv[0]), from = qtext(argv[1]), to = qtext(argv[2]);
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        const qsizetype at = from.indexOf(c);
        if (at < 0)
            out += c;
        else if (at < to.size())
            out += to.at(at);
    }
    resultQString(ctx, out);
}

// LISTAGG(value, separator) WITHIN GROUP (ORDER BY key [DESC], ...) as an
// aggregate: ORA_LISTAGG(value, separator, key1, descending1, key2, ...).
struct ListAggState {
    std::vector<std::pair<std::vector<QVariant>, QString>> items; // sort keys, value
    std::vector<bool> descending;                                 // per key
    QString separator;
    qint64 bytes = 0; // of the result so far
};
struct ListAgg {
    ListAggState *state;
};
QVariant sortKey(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_NULL:
        return {};
    default:
        return qtext(v);
    }
}
void listAggStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto *agg = static_cast<ListAgg *>(sqlite3_aggregate_context(ctx, sizeof(ListAgg)));
    if (!agg)
        return;
    if (!agg->state) {
        agg->state = new ListAggState;
        agg->state->separator = argc > 1 ? qtext(argv[1]) : QString();
        for (int k = 2; k + 1 < argc; k += 2)
            agg->state->descending.push_back(sqlite3_value_int(argv[k + 1]) != 0);
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return; // NULL values are left out
    // Oracle's LISTAGG gives a VARCHAR2: past its size it fails, and here
    // before the values pile up.
    ListAggState &st = *agg->state;
    int len = 0;
    textOf(argv[0], len);
    st.bytes += len + (st.items.empty() ? 0 : st.separator.toUtf8().size());
    if (st.bytes > kMaxSqlText) {
        sqlite3_result_error(ctx, kTooLong, -1);
        return;
    }
    std::vector<QVariant> keys;
    for (int k = 2; k + 1 < argc; k += 2)
        keys.push_back(sortKey(argv[k]));
    st.items.emplace_back(std::move(keys), qtext(argv[0]));
}
void listAggFinal(sqlite3_context *ctx)
{
    auto *agg = static_cast<ListAgg *>(sqlite3_aggregate_context(ctx, 0));
    if (!agg || !agg->state) {
        sqlite3_result_null(ctx);
        return;
    }
    std::unique_ptr<ListAggState> state(agg->state);
    agg->state = nullptr;
    // NULL keys sort last ascending, first descending, as Oracle's do.
    auto less = [](const QVariant &a, const QVariant &b) {
        if (!a.isValid() || !b.isValid())
            return a.isValid() && !b.isValid();
        if (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double)
            return a.toDouble() < b.toDouble();
        return a.toString() < b.toString();
    };
    const std::vector<bool> &desc = state->descending;
    std::stable_sort(state->items.begin(), state->items.end(), [&](const auto &x, const auto &y) {
        for (size_t k = 0; k < desc.size(); ++k) {
            const QVariant &a = desc[k] ? y.first[k] : x.first[k];
            const QVariant &b = desc[k] ? x.first[k] : y.first[k];
            if (less(a, b))
                return true;
            if (less(b, a))
                return false;
        }
        return false;
    });
    QStringList values;
    for (const auto &i : state->items)
        values << i.second;
    resultQString(ctx, values.join(state->separator));
}

// ORA_DECODE(subject, search1, search2, ...): the place (from 1) of the first
// search value the subject matches as the engine's IS does (NULL matches
// NULL, no conversion between numbers and text), or 0. DECODE of a computed
// subject becomes CASE ORA_DECODE(...) WHEN 1 THEN ..., which evaluates the
// subject once instead of once per search value.
bool sameForDecode(sqlite3_value *a, sqlite3_value *b)
{
    const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL)
        return ta == tb;
    const bool na = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT, nb = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
    if (na || nb) {
        if (!na || !nb)
            return false;
        if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER)
            return sqlite3_value_int64(a) == sqlite3_value_int64(b);
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    }
    if (ta != tb)
        return false;
    const void *pa = ta == SQLITE_TEXT ? static_cast<const void *>(sqlite3_value_text(a)) : sqlite3_value_blob(a);
    const void *pb = tb == SQLITE_TEXT ? static_cast<const void *>(sqlite3_value_text(b)) : sqlite3_value_blob(b);
    const int la = sqlite3_value_bytes(a), lb = sqlite3_value_bytes(b);
    return la == lb && (la == 0 || std::memcmp(pa, pb, size_t(la)) == 0);
}
void oraDecode(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    for (int i = 1; i < argc; ++i)
        if (sameForDecode(argv[0], argv[i])) {
            sqlite3_result_int(ctx, i);
            return;
        }
    sqlite3_result_int(ctx, 0);
}

// ORA_CONNECT_CHECK(loop, level) in a CONNECT BY walk: 1, or the error of a
// row that is its own ancestor or of a hierarchy deeper than any real one.
void oraConnectCheck(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    constexpr sqlite3_int64 kMaxLevel = 1000000;
    if (sqlite3_value_int64(argv[0]) != 0)
        sqlite3_result_error(ctx, "ORA-01436: CONNECT BY loop in user data", -1);
    else if (sqlite3_value_int64(argv[1]) >= kMaxLevel)
        sqlite3_result_error(ctx, "ORA-30009: Not enough memory for CONNECT BY operation", -1);
    else
        sqlite3_result_int(ctx, 1);
}

} // namespace

int registerOracleFunctions(sqlite3 *db)
{
    using Fn = void (*)(sqlite3_context *, int, sqlite3_value **);
    struct Def {
        const char *name;
        int argc;
        Fn fn;
    };
    static const Def defs[] = {
        {"ORA_CONCAT", -1, oraConcat},   {"ORA_DIVISOR", 1, oraDivisor},  {"ORA_TRUNC", 1, oraTrunc},
        {"ORA_TRUNC", 2, oraTrunc},      {"ORA_ROUND", 1, oraRound},      {"ORA_ROUND", 2, oraRound},
        {"ORA_TO_CHAR", 1, oraToChar},   {"ORA_TO_CHAR", 2, oraToChar},   {"ORA_TO_CHAR", 3, oraToChar},
        {"ORA_TO_DATE", 1, oraToDate},   {"ORA_TO_DATE", 2, oraToDate},   {"ORA_TO_DATE", 3, oraToDate},
        {"ORA_TO_NUMBER", 1, oraToNumber}, {"ORA_TO_NUMBER", 2, oraToNumber}, {"ORA_TO_NUMBER", 3, oraToNumber},
        {"ORA_SUBSTR", 2, oraSubstr},    {"ORA_SUBSTR", 3, oraSubstr},    {"ORA_UPPER", 1, oraUpper},
        {"ORA_LOWER", 1, oraLower},      {"ORA_INITCAP", 1, oraInitcap},  {"ORA_LENGTH", 1, oraLength},
        {"ORA_MOD", 2, oraMod},          {"ORA_INSTR", 2, oraInstr},      {"ORA_INSTR", 3, oraInstr},
        {"ORA_INSTR", 4, oraInstr},      {"ORA_LPAD", 2, oraLpad},        {"ORA_LPAD", 3, oraLpad},
        {"ORA_RPAD", 2, oraRpad},        {"ORA_RPAD", 3, oraRpad},        {"ORA_ADD_MONTHS", 2, oraAddMonths},
        {"ORA_LAST_DAY", 1, oraLastDay}, {"ORA_CEIL", 1, oraCeil},        {"ORA_FLOOR", 1, oraFloor},
        {"ORA_NUMBER_TEXT", 2, oraNumberText}, {"ORA_PARAM_TEXT", 4, oraParamText}, {"ORA_TO_DATE_NLS", 2, oraToDateNls},
        {"ORA_TO_NUMBER_NLS", 2, oraToNumberNls}, {"ORA_GREATEST", -1, oraGreatest}, {"ORA_LEAST", -1, oraLeast},
        {"ORA_MONTHS_BETWEEN", 2, oraMonthsBetween}, {"ORA_NEXT_DAY", 2, oraNextDay}, {"ORA_EXTRACT", 2, oraExtract},
        {"ORA_CONNECT_CHECK", 2, oraConnectCheck}, {"ORA_REPLACE", 2, oraReplace},  {"ORA_REPLACE", 3, oraReplace},  {"ORA_TRANSLATE", 3, oraTranslate},
        {"ORA_DECODE", -1, oraDecode},
    };
    for (const Def &d : defs) {
        const int rc = sqlite3_create_function_v2(db, d.name, d.argc,
                                                  SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                                  d.fn, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return rc;
    }
    if (const int rc = registerDecimalArithmetic(db); rc != SQLITE_OK)
        return rc;
    // The value, the separator, then a key and its direction per sort key.
    return sqlite3_create_function_v2(db, "ORA_LISTAGG", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                                      listAggStep, listAggFinal, nullptr);
}

} // namespace oracle
