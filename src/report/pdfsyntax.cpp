#include "report/pdfsyntax.h"

#include <zlib.h>

namespace report::pdf {

namespace {

// One deflate state per thread and level, reset between streams: setting one
// up costs some 300 KB of allocation and clearing, once per page otherwise.
// The bytes are those of compress2().
class Deflater {
public:
    ~Deflater()
    {
        if (m_level)
            deflateEnd(&m_z);
    }
    z_stream *get(int level)
    {
        if (m_level == level && deflateReset(&m_z) == Z_OK)
            return &m_z;
        if (m_level)
            deflateEnd(&m_z);
        m_level = 0;
        m_z = {};
        if (deflateInit(&m_z, level) != Z_OK)
            return nullptr;
        m_level = level;
        return &m_z;
    }

private:
    z_stream m_z{};
    int m_level = 0; // 0: none set up
};

} // namespace

bool deflateInto(std::string &out, std::string_view data, int level)
{
    thread_local Deflater deflater;
    z_stream *z = deflater.get(level);
    if (!z)
        return false;
    const size_t start = out.size();
    const uLong room = deflateBound(z, uLong(data.size()));
    out.resize(start + room);
    z->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z->avail_in = uInt(data.size());
    z->next_out = reinterpret_cast<Bytef *>(out.data() + start);
    z->avail_out = uInt(room);
    if (deflate(z, Z_FINISH) != Z_STREAM_END) {
        out.resize(start);
        return false;
    }
    out.resize(start + z->total_out);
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
