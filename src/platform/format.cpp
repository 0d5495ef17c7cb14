// Conversions between numbers, dates and text after the module's format
// settings. Numbers are rounded on their 15-digit decimal form, half away from
// zero, so 2.675 with two decimals gives 2.68 as a user expects.
#include "platform/format.h"
#include "platform/exceptions.h"
#include "platform/format_fast.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace platform {

namespace {

// Function-local static, built from the system locale on first use. formatSettings() and
// setFormatSettings() share it and overwrite it in place.
FormatSettings &settingsStore()
{
    static FormatSettings s = FormatSettings::fromSystemLocale();
    return s;
}

// Day 0 is that date, so EncodeDate(1900, 1, 1) gives 2.
constexpr qint64 kEpochJulianDay = 2415019; // QDate(1899, 12, 30).toJulianDay()
constexpr double kMsPerDay = 86400000.0;

// A non-negative number as decimal digits: digits holds the significant digits
// without leading zeros, and the decimal point sits after `pointPos` digits
// (it may be negative or beyond the digits).
struct Decimal {
    QString digits;
    int pointPos = 0;
    // An empty digit string is how zero is represented.
    bool zero() const { return digits.isEmpty(); }
};

Decimal fromDigits(const detail::Digits &g)
{
    Decimal d;
    d.digits = QString::fromLatin1(g.d, g.n);
    d.pointPos = g.pointPos;
    return d;
}

// 15 significant digits, correctly rounded (std::to_chars: reports format many numbers).
Decimal toDecimal(double v) { return fromDigits(detail::toDigits(v)); }

// v rounded to `decimals` places after the point, half away from zero.
Decimal roundedDecimal(double v, int decimals) { return fromDigits(detail::roundDigits(detail::toDigits(v), decimals)); }

// Digits before the point, padded with zeros when the point lies beyond the digits: digits "12"
// with pointPos 4 give "1200". The result is empty for values below 1, so callers supply their own
// "0" where they need one.
QString intPart(const Decimal &d)
{
    if (d.zero() || d.pointPos <= 0)
        return {};
    QString s = d.digits.left(d.pointPos);
    while (s.size() < d.pointPos)
        s.append(QLatin1Char('0'));
    return s;
}

// Digits after the point, with leading zeros when the point lies before the digits: "5" with
// pointPos -2 is 0.005 and gives "005". The result is empty for whole numbers.
QString fracPart(const Decimal &d)
{
    if (d.zero())
        return {};
    if (d.pointPos >= d.digits.size())
        return {};
    if (d.pointPos >= 0)
        return d.digits.mid(d.pointPos);
    return QString(-d.pointPos, QLatin1Char('0')) + d.digits;
}

// A separator goes before each digit whose count of remaining digits is a multiple of three:
// "1234567" with ',' gives "1,234,567". Expects a plain digit string without sign or point.
QString groupThousands(const QString &digits, QChar sep)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out.append(sep);
        out.append(digits.at(i));
    }
    return out;
}

// One section of a number mask, split into its parts.
struct MaskSection {
    // Literal text seen before any digit placeholder or point, and literal text seen after one.
    QString prefix, suffix;
    int minInt = 0;        // '0' places before the point
    int minDec = 0;        // '0' places after the point (up to the last '0')
    int maxDec = 0;        // all digit places after the point
    // Set by any ',' that comes before the point, wherever it stands.
    bool thousands = false;
    // False for a section made only of literals, which formatWithSection prints as it is.
    bool hasDigits = false;
    bool scientific = false;
    QString expSign;       // "+" or "-"
    // Count of '0' after E+ or E-; the exponent is zero-padded to this width.
    int expDigits = 0;
};

// Scans the mask once. Quoted text is copied as a literal, E+ or E- after a digit starts the
// exponent, '0' and '#' count places, the first '.' starts the decimals, ',' before the point
// turns on grouping, and anything else is literal. Example: "#,##0.0#" gives thousands on, minInt
// 1, minDec 1, maxDec 2.
MaskSection parseSection(const QString &m)
{
    MaskSection s;
    bool seenDigit = false, seenPoint = false;
    QString literalRun;
    int lastZeroAfterPoint = 0, decPlaces = 0;
    bool seenZeroInt = false;
    int i = 0;
    const int n = m.size();
    while (i < n) {
        const QChar c = m.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = m.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the mask as a literal.
            const QString lit = end < 0 ? m.mid(i + 1) : m.mid(i + 1, end - i - 1);
            (seenDigit ? s.suffix : s.prefix).append(lit);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (!s.scientific && (c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < n
            && (m.at(i + 1) == QLatin1Char('+') || m.at(i + 1) == QLatin1Char('-')) && seenDigit) {
            s.scientific = true;
            s.expSign = m.at(i + 1);
            i += 2;
            while (i < n && m.at(i) == QLatin1Char('0')) {
                ++s.expDigits;
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            seenDigit = true;
            s.hasDigits = true;
            if (!s.suffix.isEmpty()) // literal between placeholders: keep it as suffix text
                ;
            if (seenPoint) {
                ++decPlaces;
                if (c == QLatin1Char('0'))
                    lastZeroAfterPoint = decPlaces;
            } else if (c == QLatin1Char('0')) {
                seenZeroInt = true;
                ++s.minInt;
            } else if (seenZeroInt) {
                ++s.minInt; // a '#' after a '0' still forces the digit
            }
        } else if (c == QLatin1Char('.') && !seenPoint && !s.scientific) {
            seenPoint = true;
            seenDigit = true;
        } else if (c == QLatin1Char(',') && !seenPoint) {
            s.thousands = true;
        } else {
            (seenDigit ? s.suffix : s.prefix).append(c);
        }
        ++i;
    }
    // Decimals up to the last '0' are forced: "0.0#0#" keeps at least 3 decimals and at most 4.
    s.minDec = lastZeroAfterPoint;
    s.maxDec = decPlaces;
    return s;
}

// Formats the magnitude only; the sign is left to the caller. Example: section "000.0#" with
// 3.14159 rounds to 3.14 and prints "003.14". With no '0' before the point, values below 1 get no
// integer digit, so "#.##" prints 0.5 as ".5".
QString formatWithSection(const MaskSection &s, double absValue, const FormatSettings &fs)
{
    if (!s.hasDigits)
        return s.prefix + s.suffix;
    if (s.scientific) {
        int exp = 0;
        double mant = absValue;
        const int intDigits = qMax(1, s.minInt);
        if (mant != 0.0 && std::isfinite(mant)) { // no exponent of an infinity: it writes as zero does
            // Scales so that intDigits digits sit before the point: 12345 with one integer digit
            // gives exp 4 and mantissa 1.2345.
            exp = int(std::floor(std::log10(mant))) - (intDigits - 1);
            mant = mant / std::pow(10.0, exp);
        }
        Decimal d = roundedDecimal(mant, s.maxDec);
        if (!d.zero() && d.pointPos > intDigits) { // rounding carried into a new digit
            exp += 1;
            // Example: 9.996 at two places rounds to 10.00, whose pointPos 2 exceeds 1, so the
            // exponent rises and 0.9996 is rounded again to 1.00.
            d = roundedDecimal(mant / 10.0, s.maxDec);
        }
        QString ip = intPart(d);
        while (ip.size() < intDigits)
            ip.prepend(QLatin1Char('0'));
        QString fp = fracPart(d);
        while (fp.size() < s.minDec)
            fp.append(QLatin1Char('0'));
        QString out = s.prefix + ip;
        if (!fp.isEmpty())
            out += fs.decimalSeparator + fp;
        QString e = QString::number(std::abs(exp));
        while (e.size() < s.expDigits)
            e.prepend(QLatin1Char('0'));
        // A negative exponent always shows '-', and a positive one shows '+' only for an E+ mask.
        // So "0.00E-00" prints 1500 as "1.50E03".
        out += QLatin1Char('E') + (exp < 0 ? QStringLiteral("-") : (s.expSign == QLatin1String("+") ? QStringLiteral("+") : QString())) + e;
        return out + s.suffix;
    }
    const Decimal d = roundedDecimal(absValue, s.maxDec);
    QString ip = intPart(d);
    while (ip.size() < s.minInt)
        ip.prepend(QLatin1Char('0'));
    // Grouping comes after zero padding, so padded zeros are grouped as well: minInt 4 with 5
    // gives "0,005" when the separator is ','.
    if (s.thousands)
        ip = groupThousands(ip, fs.thousandSeparator);
    QString fp = fracPart(d);
    while (fp.size() < s.minDec)
        fp.append(QLatin1Char('0'));
    QString out = s.prefix + ip;
    if (!fp.isEmpty())
        out += fs.decimalSeparator + fp;
    return out + s.suffix;
}

// Splits on ';' outside quotes and keeps the quote characters in each part so parseSection still
// sees them: "0;'a;b'" gives "0" and "'a;b'". A mask without ';' gives a single part.
QStringList splitSections(const QString &mask)
{
    QStringList parts;
    QString cur;
    QChar quote;
    for (const QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            parts << cur;
            cur.clear();
            continue;
        }
        cur.append(c);
    }
    parts << cur;
    return parts;
}

// Accepts only ASCII digits in [from, to), with no sign or spaces. Fails on an empty range, and
// fails as soon as one more digit could push the value past the qint64 maximum.
bool parseUnsignedDigits(const QString &s, int from, int to, qint64 &out)
{
    if (from >= to)
        return false;
    qint64 v = 0;
    for (int i = from; i < to; ++i) {
        const QChar c = s.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        if (v > (std::numeric_limits<qint64>::max() - 9) / 10)
            return false;
        v = v * 10 + (c.unicode() - '0');
    }
    out = v;
    return true;
}

} // namespace

FormatSettings FormatSettings::fromSystemLocale()
{
    return fromLocale(QLocale::system());
}

// Takes the first character of the locale's decimal and group separators, keeping FormatSettings'
// own values when either is empty. The date separator is the first '/', '-' or '.' found in the
// short date format.
FormatSettings FormatSettings::fromLocale(const QLocale &loc)
{
    FormatSettings fs;
    if (!loc.decimalPoint().isEmpty())
        fs.decimalSeparator = loc.decimalPoint().at(0);
    if (!loc.groupSeparator().isEmpty())
        fs.thousandSeparator = loc.groupSeparator().at(0);
    const QString df = loc.dateFormat(QLocale::ShortFormat);
    // Only a real separator counts: some locales' short formats use blanks or words.
    for (const QChar c : df) {
        if (c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.')) {
            fs.dateSeparator = c;
            break;
        }
    }
    fs.locale = loc;
    return fs;
}

FormatSettings FormatSettings::ptBR()
{
    FormatSettings fs;
    fs.decimalSeparator = QLatin1Char(',');
    fs.thousandSeparator = QLatin1Char('.');
    fs.dateSeparator = QLatin1Char('/');
    fs.locale = QLocale(QLocale::Portuguese, QLocale::Brazil);
    return fs;
}

// Looks at LC_ALL, then LC_NUMERIC or LC_TIME, then LANG. The first non-empty variable decides: if
// it names C, POSIX or a locale Qt does not know, no locale is returned, and later variables are
// not tried.
std::optional<QLocale> namedLocale(const std::function<QByteArray(const char *)> &env, LocaleCategory category)
{
    const char *const chain[] = {"LC_ALL", category == LocaleCategory::Numbers ? "LC_NUMERIC" : "LC_TIME", "LANG"};
    for (const char *name : chain) {
        QByteArray v = env(name);
        if (v.isEmpty())
            continue;
        // "pt_BR.UTF-8@euro": the codeset and modifier name no region.
        const qsizetype cut = v.indexOf('.') >= 0 ? v.indexOf('.') : v.indexOf('@');
        const QByteArray base = cut >= 0 ? v.left(cut) : v;
        if (base.isEmpty() || base == "C" || base == "POSIX")
            return std::nullopt;
        const QLocale loc(QString::fromLatin1(base));
        if (loc.language() == QLocale::C) // a name Qt does not know
            return std::nullopt;
        return loc;
    }
    return std::nullopt;
}

// Numbers and dates may come from different variables. The separators come from the number locale,
// and everything else, including the date separator and the QLocale, comes from the date locale;
// each falls back on its own. Example: LC_NUMERIC=de_DE with LANG=en_US gives ',' decimals with US
// date settings.
FormatSettings FormatSettings::forEnvironment(const std::function<QByteArray(const char *)> &env,
                                              const QLocale &fallback)
{
    const FormatSettings numbers = fromLocale(namedLocale(env, LocaleCategory::Numbers).value_or(fallback));
    FormatSettings fs = fromLocale(namedLocale(env, LocaleCategory::Dates).value_or(fallback));
    fs.decimalSeparator = numbers.decimalSeparator;
    fs.thousandSeparator = numbers.thousandSeparator;
    return fs;
}

FormatSettings FormatSettings::forDesktop(const QLocale &fallback)
{
    return forEnvironment([](const char *name) { return qgetenv(name); }, fallback);
}

FormatSettings &formatSettings() { return settingsStore(); }
void setFormatSettings(const FormatSettings &fs) { settingsStore() = fs; }

QString IntToStr(qint64 v) { return QString::number(v); }

// Uses the 15-digit form. Exponents from -4 to 14 print in plain notation and all others in E
// notation with one leading digit. Example: 0.00001 has pointPos -4 and exponent -5, so it prints
// "1E-5", while 0.0001 prints "0.0001".
QString FloatToStr(double v, const FormatSettings &fs)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const Decimal d = toDecimal(v);
    if (d.zero())
        return QStringLiteral("0");
    const QString sign = v < 0 ? QStringLiteral("-") : QString();
    const int exp = d.pointPos - 1;
    if (exp >= 15 || exp < -4) {
        QString out = sign + d.digits.left(1);
        if (d.digits.size() > 1)
            out += fs.decimalSeparator + d.digits.mid(1);
        return out + QLatin1Char('E') + (exp < 0 ? QStringLiteral("-") : QString()) + QString::number(std::abs(exp));
    }
    QString ip = intPart(d);
    if (ip.isEmpty())
        ip = QStringLiteral("0");
    const QString fp = fracPart(d);
    return sign + ip + (fp.isEmpty() ? QString() : fs.decimalSeparator + fp);
}

// Sections are positive;negative;zero. The zero section is picked by rounding with the first
// section's decimals (15 when that section is scientific), so 0.004 with "0.00;;'zero'" prints
// "zero". Without a negative section, '-' goes in front of the positive section's whole output,
// prefix included; an explicit negative section adds no sign of its own. A negative value that
// rounds to zero prints without a sign.
QString FormatFloat(const QString &mask, double v, const FormatSettings &fs)
{
    if (mask.isEmpty())
        return FloatToStr(v, fs);
    const QStringList parts = splitSections(mask);
    const MaskSection pos = parseSection(parts.at(0));
    const bool negative = v < 0;
    const double av = std::fabs(v);
    // The zero section applies to values that print as zero with the first section.
    const bool roundsToZero = roundedDecimal(av, pos.scientific ? 15 : pos.maxDec).zero();
    if (parts.size() >= 3 && roundsToZero && !parts.at(2).isEmpty())
        return formatWithSection(parseSection(parts.at(2)), 0.0, fs);
    if (negative && !roundsToZero) {
        if (parts.size() >= 2 && !parts.at(1).isEmpty())
            return formatWithSection(parseSection(parts.at(1)), av, fs);
        return QLatin1Char('-') + formatWithSection(pos, av, fs);
    }
    return formatWithSection(pos, av, fs);
}

// Always at least "0" before the point, and no separator when decimals is 0. The minus is dropped
// when the rounded value is zero, so -0.004 with 2 decimals gives "0.00".
QString FormatNumber(double v, int decimals, bool thousands, const FormatSettings &fs)
{
    const Decimal d = roundedDecimal(v, decimals);
    QString ip = intPart(d);
    if (ip.isEmpty())
        ip = QStringLiteral("0");
    if (thousands)
        ip = groupThousands(ip, fs.thousandSeparator);
    QString fp = fracPart(d);
    while (fp.size() < decimals)
        fp.append(QLatin1Char('0'));
    const QString sign = (v < 0 && !d.zero()) ? QStringLiteral("-") : QString();
    return sign + ip + (decimals > 0 ? fs.decimalSeparator + fp : QString());
}

// Leading spaces and one sign are allowed; trailing spaces are not. A '$' after the sign reads the
// rest as hexadecimal, so "-$FF" gives -255.
bool TryStrToInt(const QString &s, qint64 &out)
{
    int i = 0;
    const int n = s.size();
    while (i < n && s.at(i).isSpace())
        ++i;
    bool neg = false;
    if (i < n && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+'))) {
        neg = s.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i < n && s.at(i) == QLatin1Char('$')) { // hexadecimal, as the platform reads it
        bool ok = false;
        const qint64 v = s.mid(i + 1).toLongLong(&ok, 16);
        if (!ok || s.mid(i + 1).isEmpty())
            return false;
        out = neg ? -v : v;
        return true;
    }
    qint64 v = 0;
    if (!parseUnsignedDigits(s, i, n, v))
        return false;
    out = neg ? -v : v;
    return true;
}

qint64 StrToInt(const QString &s)
{
    qint64 v = 0;
    if (!TryStrToInt(s, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

bool TryStrToFloat(const QString &s, double &out, const FormatSettings &fs)
{
    const QString t = s.trimmed();
    if (t.isEmpty())
        return false;
    QString norm;
    norm.reserve(t.size());
    int i = 0;
    const int n = t.size();
    if (t.at(0) == QLatin1Char('-') || t.at(0) == QLatin1Char('+')) {
        norm.append(t.at(0));
        ++i;
    }
    int digits = 0;
    bool point = false, exp = false;
    for (; i < n; ++i) {
        const QChar c = t.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            norm.append(c);
            ++digits;
        } else if (c == fs.decimalSeparator && !point && !exp) {
            norm.append(QLatin1Char('.'));
            point = true;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && !exp && digits > 0) {
            norm.append(QLatin1Char('e'));
            exp = true;
            if (i + 1 < n && (t.at(i + 1) == QLatin1Char('-') || t.at(i + 1) == QLatin1Char('+')))
                norm.append(t.at(++i));
            if (i + 1 >= n)
                return false;
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    bool ok = false;
    const double v = norm.toDouble(&ok);
    if (!ok)
        return false;
    out = v;
    return true;
}

double StrToFloat(const QString &s, const FormatSettings &fs)
{
    double v = 0;
    if (!TryStrToFloat(s, v, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return v;
}

// Throws for years outside 1..9999 and for impossible dates such as 31 April.
TDateTime EncodeDate(int year, int month, int day)
{
    const QDate d(year, month, day);
    if (!d.isValid() || year < 1 || year > 9999)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return double(d.toJulianDay() - kEpochJulianDay);
}

// A fraction of a day: 12:00 gives 0.5 and 06:00 gives 0.25.
TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / kMsPerDay;
}

// Truncates toward zero, so for dates before the epoch the time fraction never moves the day:
// -1.25 maps to day -1.
QDate toQDate(TDateTime d)
{
    return QDate::fromJulianDay(qint64(std::trunc(d)) + kEpochJulianDay);
}

TDateTime fromQDate(const QDate &d)
{
    return double(d.toJulianDay() - kEpochJulianDay);
}

void DecodeDate(TDateTime d, int &year, int &month, int &day)
{
    toQDate(d).getDate(&year, &month, &day);
}

// Uses the absolute fraction, so -1.25 reads as 06:00, and rounds to whole milliseconds. A
// fraction that rounds up to a full day is held at 23:59:59.999 instead of rolling over.
void DecodeTime(TDateTime d, int &hour, int &min, int &sec, int &msec)
{
    const double frac = std::fabs(d - std::trunc(d));
    qint64 ms = qint64(std::llround(frac * kMsPerDay));
    if (ms >= qint64(kMsPerDay))
        ms = qint64(kMsPerDay) - 1;
    hour = int(ms / 3600000);
    min = int(ms / 60000 % 60);
    sec = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

TDateTime DateOf(TDateTime d) { return std::trunc(d); }

// The date's day number plus milliseconds since midnight over a day's length: 18:00 adds 0.75.
TDateTime fromQDateTime(const QDateTime &dt)
{
    const QTime t = dt.time();
    return fromQDate(dt.date()) + t.msecsSinceStartOfDay() / kMsPerDay;
}

QDateTime toQDateTime(TDateTime d)
{
    int h, m, s, ms;
    DecodeTime(d, h, m, s, ms);
    return QDateTime(toQDate(d), QTime(h, m, s, ms));
}

TDateTime Now() { return fromQDateTime(QDateTime::currentDateTime()); }
TDateTime Date() { return fromQDate(QDate::currentDate()); }

// Walks the format once, matching runs of one letter without regard to case. d and dd give the
// day, ddd and dddd give day names from fs.locale, and five or more give the short date. m runs
// give the month, or minutes right after an h run. yy gives a two-digit year and yyy or more a
// four-digit year. h, n, s and z give the time fields, t the time, and c the date and time. '/'
// and ':' give the settings' separators, quoted text is copied, and anything else is literal.
QString FormatDateTime(const QString &fmt, TDateTime value, const FormatSettings &fs)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDate(value, y, mo, d);
    DecodeTime(value, h, mi, s, ms);
    const QDate date = toQDate(value);
    const QLocale &loc = fs.locale;
    auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    QString out;
    const int n = fmt.size();
    // Set after an h run and kept across spaces and ':', so "hh:mm" prints minutes while "mm/dd"
    // prints the month.
    bool afterHour = false;
    for (int i = 0; i < n;) {
        const QChar c = fmt.at(i);
        const QChar lc = c.toLower();
        auto run = [&](QChar ch) {
            int j = i;
            while (j < n && fmt.at(j).toLower() == ch)
                ++j;
            return j - i;
        };
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = fmt.indexOf(c, i + 1);
            out += end < 0 ? fmt.mid(i + 1) : fmt.mid(i + 1, end - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        // Checked before the letter rules so the 'm' of "am/pm" is not read as a month. It only
        // names the half of the day; the hour still prints as 0..23.
        if (fmt.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += h < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        if (lc == QLatin1Char('d')) {
            const int k = run(lc);
            if (k == 1) out += QString::number(d);
            else if (k == 2) out += two(d);
            else if (k == 3) out += loc.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (k == 4) out += loc.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else out += FormatDateTime(fs.shortDateFormat, value, fs);
            i += k;
            afterHour = false;
        } else if (lc == QLatin1Char('m')) {
            const int k = run(lc);
            if (afterHour && k <= 2) {
                out += k == 1 ? QString::number(mi) : two(mi);
            } else if (k == 1) out += QString::number(mo);
            else if (k == 2) out += two(mo);
            else if (k == 3) out += loc.monthName(mo, QLocale::ShortFormat);
            else out += loc.monthName(mo, QLocale::LongFormat);
            i += k;
            afterHour = false;
        } else if (lc == QLatin1Char('y')) {
            const int k = run(lc);
            // Two or fewer y print the year modulo 100, zero-padded, so 2005 gives "05".
            out += k <= 2 ? two(y % 100) : QString::number(y).rightJustified(4, QLatin1Char('0'));
            i += k;
        } else if (lc == QLatin1Char('h')) {
            const int k = run(lc);
            out += k == 1 ? QString::number(h) : two(h);
            i += k;
            afterHour = true;
            // continue skips the reset at the end of the loop, so afterHour carries over to the
            // next token.
            continue;
        } else if (lc == QLatin1Char('n')) {
            const int k = run(lc);
            out += k == 1 ? QString::number(mi) : two(mi);
            i += k;
        } else if (lc == QLatin1Char('s')) {
            const int k = run(lc);
            out += k == 1 ? QString::number(s) : two(s);
            i += k;
        } else if (lc == QLatin1Char('z')) {
            const int k = run(lc);
            // z and zz print milliseconds unpadded, and zzz or longer pad them to three digits: 7
            // ms gives "7" or "007".
            out += k >= 3 ? QString::number(ms).rightJustified(3, QLatin1Char('0')) : QString::number(ms);
            i += k;
        } else if (lc == QLatin1Char('t')) {
            const int k = run(lc);
            // A single t is the fixed "hh:nn"; two or more use the long time format.
            out += FormatDateTime(k == 1 ? QStringLiteral("hh:nn") : fs.longTimeFormat, value, fs);
            i += k;
        } else if (lc == QLatin1Char('c')) {
            out += DateTimeToStr(value, fs);
            i += 1;
        } else if (c == QLatin1Char('/')) {
            out += fs.dateSeparator;
            i += 1;
        } else if (c == QLatin1Char(':')) {
            out += fs.timeSeparator;
            i += 1;
        } else {
            out += c;
            i += 1;
        }
        if (lc != QLatin1Char(' ') && lc != QLatin1Char(':'))
            afterHour = false;
    }
    return out;
}

QString DateToStr(TDateTime d, const FormatSettings &fs) { return FormatDateTime(fs.shortDateFormat, d, fs); }
QString TimeToStr(TDateTime d, const FormatSettings &fs) { return FormatDateTime(fs.longTimeFormat, d, fs); }

// Leaves out the time when it decodes to exactly midnight, so a pure date prints as a date alone.
QString DateTimeToStr(TDateTime d, const FormatSettings &fs)
{
    int h, m, s, ms;
    DecodeTime(d, h, m, s, ms);
    if (h == 0 && m == 0 && s == 0 && ms == 0)
        return DateToStr(d, fs);
    return DateToStr(d, fs) + QLatin1Char(' ') + TimeToStr(d, fs);
}

// Field order is the first appearance of d, m and y in the short date format, or "dmy" when any of
// them is missing. Two parts give the day and month with the current year; three parts also give
// the year. Each part must be one to four ASCII digits, with surrounding spaces allowed. With
// order "mdy", "12/25" is 25 December of the current year.
bool TryStrToDate(const QString &text, TDateTime &out, const FormatSettings &fs)
{
    // Field order from the short date format; the date separator splits the text.
    QString order;
    for (const QChar c : fs.shortDateFormat) {
        const QChar l = c.toLower();
        if ((l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y')) && !order.contains(l))
            order.append(l);
    }
    if (order.size() != 3)
        order = QStringLiteral("dmy");
    const QStringList parts = text.trimmed().split(fs.dateSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int y = QDate::currentDate().year(), m = 0, d = 0;
    int idx = 0;
    bool twoDigitYear = false;
    for (const QChar f : order) {
        if (f == QLatin1Char('y') && parts.size() == 2)
            continue;
        qint64 v = 0;
        const QString p = parts.at(idx++).trimmed();
        if (!parseUnsignedDigits(p, 0, p.size(), v) || p.size() > 4)
            return false;
        if (f == QLatin1Char('d')) d = int(v);
        else if (f == QLatin1Char('m')) m = int(v);
        else {
            y = int(v);
            twoDigitYear = p.size() <= 2;
        }
    }
    if (twoDigitYear) {
        // Two-digit years fall within 50 years of the current one.
        const int now = QDate::currentDate().year();
        // With a current year 24 past its century start, "30" stays in this century and "80" goes
        // to the previous one, because it would otherwise be at least 50 years ahead.
        int century = now - now % 100;
        y += century;
        if (y < now - 50) y += 100;
        else if (y >= now + 50) y -= 100;
    }
    const QDate date(y, m, d);
    // Years below 1 are refused even when QDate accepts them.
    if (!date.isValid() || y < 1)
        return false;
    out = fromQDate(date);
    return true;
}

TDateTime StrToDate(const QString &s, const FormatSettings &fs)
{
    TDateTime v = 0;
    if (!TryStrToDate(s, v, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(s));
    return v;
}

// Here rather than beside its format(): it reads the mask with the very
// parser FormatFloat uses.
NumberMask::NumberMask(const QString &mask)
    : m_mask(mask)
{
    if (mask.isEmpty())
        return;
    // Copies a parsed section into the stored form and reports whether that section is scientific.
    auto take = [](const MaskSection &m, Section &s) {
        s.prefix = m.prefix;
        s.suffix = m.suffix;
        s.minInt = m.minInt;
        s.minDec = m.minDec;
        s.maxDec = m.maxDec;
        s.thousands = m.thousands;
        s.hasDigits = m.hasDigits;
        s.scientific = m.scientific;
        return m.scientific;
    };
    const QStringList parts = splitSections(mask);
    // m_general ends up true when any of the first three sections is scientific. The negative and
    // zero sections count only when they are non-empty, as in FormatFloat's choice of section.
    m_general = take(parseSection(parts.at(0)), m_pos);
    if (parts.size() >= 2 && !parts.at(1).isEmpty()) {
        m_hasNeg = true;
        m_general = take(parseSection(parts.at(1)), m_neg) || m_general;
    }
    if (parts.size() >= 3 && !parts.at(2).isEmpty()) {
        m_hasZero = true;
        m_general = take(parseSection(parts.at(2)), m_zero) || m_general;
    }
}

} // namespace platform
