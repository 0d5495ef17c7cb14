#include "report/pdfsyntax.h"

#include <zlib.h>

namespace report::pdf {

bool deflateInto(std::string &out, std::string_view data, int level)
{
    const size_t start = out.size();
    uLongf room = compressBound(uLong(data.size()));
    out.resize(start + room);
    if (compress2(reinterpret_cast<Bytef *>(out.data() + start), &room, reinterpret_cast<const Bytef *>(data.data()),
                  uLong(data.size()), level)
        != Z_OK) {
        out.resize(start);
        return false;
    }
    out.resize(start + room);
    return true;
}

std::string streamObject(int number, std::string_view dict, std::string_view data, int level)
{
    std::string packed;
    packed.reserve(data.size() / 3 + 64);
    if (!deflateInto(packed, data, level))
        packed.clear(); // compress2 fails only without memory; an empty stream then
    std::string s;
    s.reserve(packed.size() + dict.size() + 96);
    appendInt(s, number);
    s += " 0 obj\n<<";
    s += dict;
    s += "/Length ";
    appendInt(s, static_cast<long long>(packed.size()));
    s += "/Filter/FlateDecode>>stream\n";
    s += packed;
    s += "\nendstream\nendobj\n";
    return s;
}

std::string textString(const QString &text)
{
    bool plain = true;
    for (QChar c : text)
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    std::string s;
    if (plain) {
        s += '(';
        for (QChar c : text) {
            const char ch = char(c.unicode());
            if (ch == '(' || ch == ')' || ch == '\\')
                s += '\\';
            s += ch;
        }
        s += ')';
        return s;
    }
    static const char hex[] = "0123456789ABCDEF";
    s += "<FEFF";
    for (QChar c : text) {
        const ushort u = c.unicode();
        for (int shift = 12; shift >= 0; shift -= 4)
            s += hex[(u >> shift) & 0xf];
    }
    s += '>';
    return s;
}

} // namespace report::pdf
