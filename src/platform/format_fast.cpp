// The allocation-free twins of format.cpp's conversions. Each follows its
// twin step by step (the same 15 significant digits, the same rounding on
// them, the same padding and separators), so the texts are the same; the
// table test in format_fast_test.cpp holds them to it.
#include "platform/format_fast.h"

#include <QDate>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace platform {

class FormatWriter {
public:
    explicit FormatWriter(FormatBuffer &b) : m_b(b)
    {
        m_b.m_size = 0;
        m_b.m_spilled = false;
    }
    void put(char16_t c)
    {
        if (m_b.m_size < FormatBuffer::kCapacity)
            m_b.m_buf[m_b.m_size++] = c;
        else
            m_over = true;
    }
    void put(QChar c) { put(c.unicode()); }
    void put(QStringView s)
    {
        if (s.isEmpty())
            return; // an empty view may have no data at all: memcpy takes none
        if (s.size() > FormatBuffer::kCapacity - m_b.m_size) {
            m_over = true;
            return;
        }
        std::memcpy(m_b.m_buf + m_b.m_size, s.utf16(), size_t(s.size()) * sizeof(char16_t));
        m_b.m_size += int(s.size());
    }
    // Decimal digits of v, zero-padded on the left to minWidth; a minus sign
    // before them for a negative v (QString::number's form).
    void putInt(qint64 v, int minWidth = 1)
    {
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, v);
        const int n = int(r.ptr - digits), pad = std::max(0, minWidth - n);
        if (pad + n > FormatBuffer::kCapacity - m_b.m_size) {
            m_over = true;
            return;
        }
        char16_t *o = m_b.m_buf + m_b.m_size;
        for (int i = 0; i < pad; ++i)
            *o++ = u'0';
        for (int i = 0; i < n; ++i)
            *o++ = char16_t(digits[i]);
        m_b.m_size += pad + n;
    }
    bool ok() const { return !m_over; }
    QStringView view() const { return m_b.view(); }
    QStringView spill(QString s)
    {
        m_b.m_spill = std::move(s);
        m_b.m_spilled = true;
        return m_b.m_spill;
    }

private:
    FormatBuffer &m_b;
    bool m_over = false;
};

namespace detail {

Digits toDigits(double v)
{
    Digits d;
    v = std::fabs(v);
    if (v == 0.0 || !std::isfinite(v))
        return d;
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    const char *end = res.ptr;
    const char *ePos = std::find(static_cast<const char *>(buf), end, 'e');
    for (const char *c = buf; c < ePos; ++c)
        if (*c != '.')
            d.d[d.n++] = *c;
    while (d.n > 0 && d.d[d.n - 1] == '0')
        --d.n;
    int exp = 0;
    std::from_chars(ePos + 1 + (ePos[1] == '+' ? 1 : 0), end, exp);
    d.pointPos = exp + 1;
    return d;
}

// Half away from zero to `decimals` places after the point.
Digits roundDigits(Digits d, int decimals)
{
    if (d.zero())
        return d;
    const int keep = d.pointPos + decimals;
    if (keep >= d.n)
        return d;
    if (keep < 0) {
        d.n = 0;
        return d;
    }
    const bool up = d.d[keep] >= '5';
    d.n = keep;
    if (up) {
        int i = d.n - 1;
        while (i >= 0 && d.d[i] == '9') {
            d.d[i] = '0';
            --i;
        }
        if (i < 0) {
            std::memmove(d.d + 1, d.d, size_t(d.n));
            d.d[0] = '1';
            ++d.n;
            d.pointPos += 1;
        } else {
            ++d.d[i];
        }
    }
    while (d.n > 0 && d.d[d.n - 1] == '0')
        --d.n;
    if (d.n == 0)
        d.pointPos = 0;
    return d;
}

} // namespace detail

using detail::Digits;
using detail::roundDigits;
using detail::toDigits;

namespace {



// The integer digits (padded with zeros up to the point, at least minInt of
// them, grouped in thousands when asked), then the point and the fraction's
// digits (at least minDec of them).
void putFixed(FormatWriter &w, const Digits &d, int minInt, int minDec, bool thousands, const FormatSettings &fs)
{
    const int intLen = d.zero() || d.pointPos <= 0 ? 0 : d.pointPos;
    const int ipLen = std::max(intLen, minInt), lead = ipLen - intLen;
    for (int i = 0; i < ipLen && w.ok(); ++i) {
        if (thousands && i > 0 && (ipLen - i) % 3 == 0)
            w.put(fs.thousandSeparator);
        const int k = i - lead;
        w.put(char16_t(k < 0 || k >= d.n ? '0' : d.d[k]));
    }
    int fracZeros = 0, fracFrom = d.n;
    if (!d.zero() && d.pointPos < d.n) {
        fracZeros = std::max(0, -d.pointPos);
        fracFrom = std::max(0, d.pointPos);
    }
    const int fracLen = fracZeros + (d.n - fracFrom);
    if (std::max(fracLen, minDec) == 0)
        return;
    w.put(fs.decimalSeparator);
    for (int i = 0; i < fracZeros && w.ok(); ++i)
        w.put(u'0');
    for (int i = fracFrom; i < d.n; ++i)
        w.put(char16_t(d.d[i]));
    for (int i = fracLen; i < minDec && w.ok(); ++i)
        w.put(u'0');
}

void putSection(FormatWriter &w, const NumberMask::Section &s, const Digits &value, const FormatSettings &fs)
{
    w.put(s.prefix);
    if (s.hasDigits)
        putFixed(w, roundDigits(value, s.maxDec), s.minInt, s.minDec, s.thousands, fs);
    w.put(s.suffix);
}

// FormatDateTime's walk over its format, written into w; false where it
// needs what only the general one does (names of days and months, years
// before 1, formats that refer to themselves).
bool putDateTime(FormatWriter &w, QStringView fmt, TDateTime value, const FormatSettings &fs, int depth)
{
    if (depth > 3)
        return false;
    int y, mo, d, h, mi, s, ms;
    DecodeDate(value, y, mo, d);
    if (y < 1)
        return false;
    DecodeTime(value, h, mi, s, ms);
    const qsizetype n = fmt.size();
    bool afterHour = false;
    for (qsizetype i = 0; i < n && w.ok();) {
        const QChar c = fmt[i];
        const QChar lc = c.toLower();
        auto run = [&](QChar ch) {
            qsizetype j = i;
            while (j < n && fmt[j].toLower() == ch)
                ++j;
            return int(j - i);
        };
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = fmt.indexOf(c, i + 1);
            w.put(end < 0 ? fmt.mid(i + 1) : fmt.mid(i + 1, end - i - 1));
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (fmt.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            w.put(h < 12 ? u"am" : u"pm");
            i += 5;
            continue;
        }
        if (lc == QLatin1Char('d')) {
            const int k = run(lc);
            if (k == 1) w.putInt(d);
            else if (k == 2) w.putInt(d, 2);
            else if (k <= 4) return false;
            else if (!putDateTime(w, fs.shortDateFormat, value, fs, depth + 1)) return false;
            i += k;
            afterHour = false;
        } else if (lc == QLatin1Char('m')) {
            const int k = run(lc);
            if (afterHour && k <= 2) w.putInt(mi, k == 1 ? 1 : 2);
            else if (k == 1) w.putInt(mo);
            else if (k == 2) w.putInt(mo, 2);
            else return false;
            i += k;
            afterHour = false;
        } else if (lc == QLatin1Char('y')) {
            const int k = run(lc);
            if (k <= 2) w.putInt(y % 100, 2);
            else w.putInt(y, 4);
            i += k;
        } else if (lc == QLatin1Char('h')) {
            const int k = run(lc);
            w.putInt(h, k == 1 ? 1 : 2);
            i += k;
            afterHour = true;
            continue;
        } else if (lc == QLatin1Char('n')) {
            const int k = run(lc);
            w.putInt(mi, k == 1 ? 1 : 2);
            i += k;
        } else if (lc == QLatin1Char('s')) {
            const int k = run(lc);
            w.putInt(s, k == 1 ? 1 : 2);
            i += k;
        } else if (lc == QLatin1Char('z')) {
            const int k = run(lc);
            w.putInt(ms, k >= 3 ? 3 : 1);
            i += k;
        } else if (lc == QLatin1Char('t')) {
            const int k = run(lc);
            if (!putDateTime(w, k == 1 ? QStringView(u"hh:nn") : QStringView(fs.longTimeFormat), value, fs, depth + 1))
                return false;
            i += k;
        } else if (lc == QLatin1Char('c')) {
            int th, tm, ts, tms;
            DecodeTime(value, th, tm, ts, tms);
            if (!putDateTime(w, fs.shortDateFormat, value, fs, depth + 1))
                return false;
            if (th != 0 || tm != 0 || ts != 0 || tms != 0) {
                w.put(u' ');
                if (!putDateTime(w, fs.longTimeFormat, value, fs, depth + 1))
                    return false;
            }
            i += 1;
        } else if (c == QLatin1Char('/')) {
            w.put(fs.dateSeparator);
            i += 1;
        } else if (c == QLatin1Char(':')) {
            w.put(fs.timeSeparator);
            i += 1;
        } else {
            w.put(c);
            i += 1;
        }
        if (lc != QLatin1Char(' ') && lc != QLatin1Char(':'))
            afterHour = false;
    }
    return true;
}

} // namespace

QStringView NumberMask::format(double v, FormatBuffer &out, const FormatSettings &fs) const
{
    if (m_mask.isEmpty())
        return formatFloat(v, out, fs);
    FormatWriter w(out);
    if (m_general)
        return w.spill(FormatFloat(m_mask, v, fs));
    const bool negative = v < 0;
    const Digits value = toDigits(v);
    // The zero section takes the values that print as zero under the first.
    const bool roundsToZero = roundDigits(value, m_pos.maxDec).zero();
    if (m_hasZero && roundsToZero)
        putSection(w, m_zero, Digits{}, fs);
    else if (negative && !roundsToZero && m_hasNeg)
        putSection(w, m_neg, value, fs);
    else {
        if (negative && !roundsToZero)
            w.put(u'-');
        putSection(w, m_pos, value, fs);
    }
    return w.ok() ? w.view() : w.spill(FormatFloat(m_mask, v, fs));
}

QStringView formatFloat(double v, FormatBuffer &out, const FormatSettings &fs)
{
    FormatWriter w(out);
    if (std::isnan(v))
        w.put(u"NAN");
    else if (std::isinf(v))
        w.put(v > 0 ? u"INF" : u"-INF");
    else if (const Digits d = toDigits(v); d.zero())
        w.put(u'0');
    else {
        if (v < 0)
            w.put(u'-');
        const int exp = d.pointPos - 1;
        if (exp >= 15 || exp < -4) {
            w.put(char16_t(d.d[0]));
            if (d.n > 1) {
                w.put(fs.decimalSeparator);
                for (int i = 1; i < d.n; ++i)
                    w.put(char16_t(d.d[i]));
            }
            w.put(u'E');
            if (exp < 0)
                w.put(u'-');
            w.putInt(std::abs(exp));
        } else {
            putFixed(w, d, 1, 0, false, fs);
        }
    }
    return w.ok() ? w.view() : w.spill(FloatToStr(v, fs));
}

QStringView formatInt(qint64 v, FormatBuffer &out)
{
    FormatWriter w(out);
    w.putInt(v);
    return w.view();
}

QStringView formatDateTime(const QString &fmt, TDateTime d, FormatBuffer &out, const FormatSettings &fs)
{
    FormatWriter w(out);
    if (std::isfinite(d) && putDateTime(w, fmt, d, fs, 0) && w.ok())
        return w.view();
    return w.spill(FormatDateTime(fmt, d, fs));
}

QStringView formatDateTime(TDateTime d, FormatBuffer &out, const FormatSettings &fs)
{
    FormatWriter w(out);
    if (std::isfinite(d)) {
        int h, m, s, ms;
        DecodeTime(d, h, m, s, ms);
        bool ok = putDateTime(w, fs.shortDateFormat, d, fs, 0);
        if (ok && (h != 0 || m != 0 || s != 0 || ms != 0)) {
            w.put(u' ');
            ok = putDateTime(w, fs.longTimeFormat, d, fs, 0);
        }
        if (ok && w.ok())
            return w.view();
    }
    return w.spill(DateTimeToStr(d, fs));
}

} // namespace platform
