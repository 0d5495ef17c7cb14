#pragma once
// Small pieces of PDF syntax shared by the PDF writer and its fonts: numbers
// without locale or trailing zeros, deflated streams, whole objects.
#include <QString>
#include <charconv>
#include <string>
#include <string_view>

namespace report::pdf {

inline void appendInt(std::string &s, long long v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

// Fixed notation with at most `decimals` places, trailing zeros dropped.
inline void appendNum(std::string &s, double v, int decimals = 2)
{
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    char *end = r.ptr;
    if (decimals > 0) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    if (end - buf == 2 && buf[0] == '-' && buf[1] == '0')
        s.push_back('0');
    else
        s.append(buf, end);
}

// zlib's deflate of data at level (1..9) appended to out; false on failure.
bool deflateInto(std::string &out, std::string_view data, int level);

// "N 0 obj\n<<dict/Length L/Filter/FlateDecode>>stream\n...\nendstream\nendobj\n"
// with data deflated; dict holds the other entries, without brackets.
std::string streamObject(int number, std::string_view dict, std::string_view data, int level);

// A text string: literal when printable ASCII, else UTF-16BE in hex.
std::string textString(const QString &text);

} // namespace report::pdf
