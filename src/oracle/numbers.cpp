// Oracle's NUMBER written as text (plain and with format models), read from
// text, and rounded.
#include "oracle/numbers.h"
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

// Below 9e15 every whole double is exact and fits a long long, so the value can be printed as an
// integer.
bool isIntegral(double v) { return std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.0e15; }

// Oracle's text-to-number: blanks around, sign, digits, point, exponent.
bool parseNumber(const char *s, int n, double &out, bool &integral)
{
    // Blanks at both ends are trimmed. Text that is all blanks is refused.
    int i = 0;
    while (i < n && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    while (n > i && std::isspace(static_cast<unsigned char>(s[n - 1])))
        --n;
    if (i >= n)
        return false;
    // The trimmed text is copied into a NUL-terminated buffer, so p[k] stops at '\0' and strtod
    // reads only the trimmed text.
    std::string buf(s + i, size_t(n - i));
    const char *p = buf.c_str();
    int k = 0;
    if (p[k] == '+' || p[k] == '-')
        ++k;
    // Digits on both sides of the point are counted, so '.5' and '5.' are accepted while '.' and
    // '-' are refused.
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
    // An exponent needs at least one digit: '1e' and '1e+' are refused.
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
    // Anything left over, as in '12abc', makes the whole text invalid.
    if (p[k] != '\0')
        return false;
    out = std::strtod(p, nullptr);
    return true;
}

double roundHalfAway(double x, int places)
{
    // A negative places value rounds to tens, hundreds and so on. Values too large to scale are
    // returned unchanged.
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
    // A tie goes away from zero. For -2.5, fl is -3, so the result is -3. For 2.675*100 =
    // 267.4999..., the gap from .5 is within tol, so the result is 268 and 2.675 becomes 2.68.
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

void appendOracleNumber(std::string &out, double v)
{
    // Whole values print as plain integers, with no point.
    if (isIntegral(v)) {
        char buf[32];
        const int n = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
        out.append(buf, size_t(n));
        return;
    }
    if (!std::isfinite(v)) {
        // Infinity prints as '~' or '-~', and NaN as 'NaN'.
        out += std::isnan(v) ? "NaN" : (v > 0 ? "~" : "-~");
        return;
    }
    // 15 significant digits, then placed without exponent and without a leading zero.
    char buf[40];
    // %.14e gives 15 significant digits. For 0.001234 it gives digits 1234 (after the trailing
    // zeros go) and exp -3.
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
    // intDigits is how many digits stand left of the point. Here -2 means two zeros follow the
    // point, so 0.001234 becomes .001234.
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
    // For 1e20, which is whole but past 9e15, digits is 1 and intDigits is 21, so it prints 1
    // followed by 20 zeros.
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

// The prefix and suffix markers are removed in a fixed order: FM, a leading S, a trailing MI or S,
// then a leading $. What remains splits at '.' or else at D.
NumberFormat compileOracleNumberFormat(const QString &format)
{
    NumberFormat nf;
    QString f = format.trimmed().toUpper();
    if (f.startsWith(QLatin1String("FM"))) {
        nf.fm = true;
        f = f.mid(2);
    }
    if (f.startsWith(QLatin1Char('S'))) {
        nf.leadingS = true;
        f = f.mid(1);
    }
    if (f.endsWith(QLatin1String("MI"))) {
        nf.trailingMI = true;
        f.chop(2);
    } else if (f.endsWith(QLatin1Char('S'))) {
        nf.trailingS = true;
        f.chop(1);
    }
    if (f.startsWith(QLatin1Char('$'))) {
        nf.dollar = true;
        f = f.mid(1);
    }
    qsizetype point = f.indexOf(QLatin1Char('.'));
    // The session's decimal character is used only when D marks the point and '.' does not.
    nf.sessionPoint = point < 0 && f.contains(QLatin1Char('D'));
    if (point < 0)
        point = f.indexOf(QLatin1Char('D'));
    nf.intPart = point < 0 ? f : f.left(point);
    nf.decPart = point < 0 ? QString() : f.mid(point + 1);
    for (QChar c : nf.intPart)
        if (c == QLatin1Char('9') || c == QLatin1Char('0'))
            ++nf.intPlaces;
    nf.decPlaces = int(nf.decPart.size());
    // The width is the format's length without FM, plus one for the sign place when no S or MI
    // holds it. For example, '999.99' gives 7. An overflow fills this width with '#'.
    nf.width = int(format.trimmed().size()) - (nf.fm ? 2 : 0) + ((nf.leadingS || nf.trailingS || nf.trailingMI) ? 0 : 1);
    nf.firstZero = nf.intPart.indexOf(QLatin1Char('0'));
    return nf;
}

namespace {

qsizetype firstNonBlank(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s.at(i) != QLatin1Char(' '))
            return i;
    return -1;
}

} // namespace

QString formatOracleNumber(double v, const NumberFormat &nf, const QString &numericChars)
{
    const QChar pointChar = nf.sessionPoint && !numericChars.isEmpty() ? numericChars.at(0) : QLatin1Char('.');
    const QChar groupChar = numericChars.size() > 1 ? numericChars.at(1) : QLatin1Char(',');
    const QString &intPart = nf.intPart;
    const int decPlaces = nf.decPlaces;

    // Rounding uses the absolute value. A value that rounds to zero loses its minus sign, so
    // -0.001 with '9.99' shows no '-'.
    const double r = roundHalfAway(std::fabs(v), decPlaces);
    const bool negative = v < 0 && r != 0;
    char buf[400];
    const int len = std::snprintf(buf, sizeof buf, "%.*f", decPlaces, r);
    const QLatin1String digits(buf, len);
    const qsizetype dot = decPlaces ? digits.indexOf(QLatin1Char('.')) : -1;
    QLatin1String intDigits = dot < 0 ? digits : digits.left(dot);
    const QLatin1String decDigits = dot < 0 ? QLatin1String() : digits.mid(dot + 1);
    // A zero integer part prints no digit, so 0.5 with '9.99' gives '  .50'.
    if (intDigits == QLatin1String("0"))
        intDigits = QLatin1String();
    // More digits than digit places is an overflow. For example, 1234 with '999' gives '####'.
    if (intDigits.size() > nf.intPlaces)
        return QString(nf.width, QLatin1Char('#'));

    // Integer part right to left: digits, then '0' places pad with zeros, '9' with blanks.
    const qsizetype firstZero = nf.firstZero;
    QString body(intPart.size(), QLatin1Char(' '));
    qsizetype d = intDigits.size() - 1;
    bool anyDigit = false;
    // The format is filled from the right. For example, 1234.5 with '9,999.99' fills 1,234, then
    // .50 is appended, and the sign place gives ' 1,234.50'.
    for (qsizetype k = intPart.size() - 1; k >= 0; --k) {
        const QChar c = intPart.at(k);
        if (c == QLatin1Char('9') || c == QLatin1Char('0')) {
            if (d >= 0) {
                body[k] = QLatin1Char(intDigits.at(d--));
                anyDigit = true;
            } else if (firstZero >= 0 && k >= firstZero) {
                body[k] = QLatin1Char('0');
                anyDigit = true;
            }
        } else if (c == QLatin1Char(',') || c == QLatin1Char('G')) {
            const QChar group = c == QLatin1Char('G') ? groupChar : QLatin1Char(',');
            // A group separator prints only when digits or zero padding continue to its left.
            if (d >= 0 || (firstZero >= 0 && k > firstZero))
                body[k] = group;
        } else {
            body[k] = c;
        }
    }
    // A zero integer part shows one 0 when there are no decimals.
    if (!anyDigit && decPlaces == 0 && !body.isEmpty())
        body[body.size() - 1] = QLatin1Char('0');
    if (decPlaces) {
        qsizetype keep = decDigits.size();
        if (nf.fm) {
            // FM drops trailing zeros of '9' places.
            while (keep > 0 && decDigits.at(keep - 1) == QLatin1Char('0') && nf.decPart.at(keep - 1) == QLatin1Char('9'))
                --keep;
        }
        body += pointChar;
        body += decDigits.left(keep);
    }
    // The '$' goes just before the first printed character.
    if (nf.dollar) {
        const qsizetype at = firstNonBlank(body);
        body.insert(at < 0 ? body.size() : at, QLatin1Char('$'));
    }
    QString out = body;
    if (nf.leadingS) {
        const qsizetype at = firstNonBlank(body);
        out.insert(at < 0 ? out.size() : at, negative ? QLatin1Char('-') : QLatin1Char('+'));
    } else if (nf.trailingS) {
        out += negative ? QLatin1Char('-') : QLatin1Char('+');
    } else if (nf.trailingMI) {
        out += negative ? QLatin1Char('-') : QLatin1Char(' ');
    } else {
        // The sign position floats to just left of the first printed character.
        const qsizetype at = firstNonBlank(body);
        out.insert(at < 0 ? out.size() : at, negative ? QLatin1Char('-') : QLatin1Char(' '));
    }
    // FM also trims the padding and the blank sign place.
    if (nf.fm)
        out = out.trimmed();
    return out;
}

QString formatOracleNumber(double v, const QString &format, const QString &numericChars)
{
    // The format is compiled afresh on every call.
    return formatOracleNumber(v, compileOracleNumberFormat(format), numericChars);
}

} // namespace oracle
