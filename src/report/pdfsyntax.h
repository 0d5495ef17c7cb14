#pragma once
// Small pieces of PDF syntax shared by the PDF writer and its fonts: numbers
// without locale or trailing zeros, deflated streams, whole objects.
#include <QString>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace report::pdf {

inline void appendInt(std::string &s, long long v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

// std::llround for |x| < 2^52 (half away from zero), without the call: page
// streams round a few numbers per glyph.
inline long long roundHalfAway(double x)
{
    const long long t = static_cast<long long>(x);
    const double f = x - double(t);
    return f >= 0.5 ? t + 1 : f <= -0.5 ? t - 1 : t;
}

// Fixed notation with at most `decimals` (0..8) places, trailing zeros
// dropped; rounded half away from zero. Page streams print a few numbers per
// glyph, so this stays clear of the general formatter.
inline void appendNum(std::string &s, double v, int decimals = 2)
{
    static constexpr long long kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    const double scaled = v * double(kPow10[decimals]);
    if (!(std::abs(scaled) < 9e15)) { // huge or not a number: the general way
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
        s.append(buf, r.ptr);
        return;
    }
    long long n = roundHalfAway(scaled);
    if (n < 0) {
        s.push_back('-');
        n = -n;
    }
    appendInt(s, n / kPow10[decimals]);
    long long frac = n % kPow10[decimals];
    if (frac == 0)
        return;
    int digits = decimals;
    while (frac % 10 == 0) {
        frac /= 10;
        --digits;
    }
    char buf[8];
    for (int i = digits - 1; i >= 0; --i, frac /= 10)
        buf[i] = char('0' + frac % 10);
    s.push_back('.');
    s.append(buf, size_t(digits));
}

// zlib's deflate of data at level (1..9) appended to out; false on failure.
bool deflateInto(std::string &out, std::string_view data, int level);

// "N 0 obj\n<<dict/Length L/Filter/FlateDecode>>stream\n...\nendstream\nendobj\n"
// with data deflated; dict holds the other entries, without brackets.
std::string streamObject(int number, std::string_view dict, std::string_view data, int level);

// A text string: literal when printable ASCII, else UTF-16BE in hex.
std::string textString(const QString &text);

} // namespace report::pdf
