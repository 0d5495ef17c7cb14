#pragma once
// The conversions of format.h for code that formats many values (a report's
// fields): a number mask is read once, and each value's text is written into
// a buffer on the caller's stack, with no allocation. The text is always the
// one the conversion of the same name in format.h gives; what these do not
// handle themselves (exponent masks, day and month names, texts too long for
// the buffer) they hand to it.
#include "platform/format.h"

#include <QStringView>

namespace platform {

namespace detail {

// A non-negative number's 15 significant digits without trailing zeros; the
// point after `pointPos` of them (shared by format.cpp and the fast paths).
struct Digits {
    char d[20];
    int n = 0;
    int pointPos = 0;
    bool zero() const { return n == 0; }
};

// v's digits (its sign dropped): none for zero and what is not finite.
Digits toDigits(double v);
// Half away from zero to `decimals` places after the point.
Digits roundDigits(Digits d, int decimals);

} // namespace detail

// Where one value's text is written. Its view stays valid until the buffer's
// next use.
class FormatBuffer {
public:
    FormatBuffer() = default;
    FormatBuffer(const FormatBuffer &) = delete;
    FormatBuffer &operator=(const FormatBuffer &) = delete;

    QStringView view() const { return m_spilled ? QStringView(m_spill) : QStringView(m_buf, m_size); }

private:
    friend class FormatWriter;
    static constexpr int kCapacity = 120;
    char16_t m_buf[kCapacity];
    int m_size = 0;
    bool m_spilled = false;
    QString m_spill;
};

// A FormatFloat mask, read once.
class NumberMask {
public:
    NumberMask() = default; // the empty mask: FloatToStr
    explicit NumberMask(const QString &mask);

    const QString &mask() const { return m_mask; }
    // FormatFloat(mask(), v, fs).
    QStringView format(double v, FormatBuffer &out, const FormatSettings &fs = formatSettings()) const;

    struct Section {
        QString prefix, suffix;
        int minInt = 0, minDec = 0, maxDec = 0;
        bool thousands = false, hasDigits = false, scientific = false;
    };

private:
    QString m_mask;
    Section m_pos, m_neg, m_zero;
    bool m_hasNeg = false, m_hasZero = false;
    bool m_general = false; // an exponent somewhere: FormatFloat does it
};

// FloatToStr(v, fs).
QStringView formatFloat(double v, FormatBuffer &out, const FormatSettings &fs = formatSettings());
// IntToStr(v).
QStringView formatInt(qint64 v, FormatBuffer &out);
// FormatDateTime(fmt, d, fs).
QStringView formatDateTime(const QString &fmt, TDateTime d, FormatBuffer &out,
                           const FormatSettings &fs = formatSettings());
// DateTimeToStr(d, fs).
QStringView formatDateTime(TDateTime d, FormatBuffer &out, const FormatSettings &fs = formatSettings());

} // namespace platform
