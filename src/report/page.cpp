#include "report/page.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace report {

namespace {
quint16 toUnits(double mm)
{
    return quint16(std::clamp(std::lround(mm * 100.0), 0L, 65535L));
}
} // namespace

void Page::addText(double xMm, double yMm, quint8 font, QStringView text)
{
    text = text.left(65535);
    TextRun r;
    r.x = toUnits(xMm);
    r.y = toUnits(yMm);
    r.font = font;
    r.length = quint16(text.size());
    bool latin = true;
    for (QChar c : text)
        if (c.unicode() > 0xff) {
            latin = false;
            break;
        }
    r.wide = latin ? 0 : 1;
    if (!latin && m_pool.size() % 2)
        m_pool.append('\0'); // keep UTF-16 units aligned
    r.offset = quint32(m_pool.size());
    if (latin) {
        const qsizetype at = m_pool.size();
        m_pool.resize(at + text.size());
        char *p = m_pool.data() + at;
        for (QChar c : text)
            *p++ = char(c.unicode());
    } else {
        m_pool.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    }
    texts.push_back(r);
}

void Page::clipLastText(double leftMm, double rightMm)
{
    if (texts.empty())
        return;
    const auto run = quint32(texts.size() - 1);
    if (!clips.empty() && clips.back().run == run)
        clips.pop_back();
    clips.push_back({run, toUnits(leftMm), toUnits(rightMm)});
}

const TextClip *Page::clipOf(size_t run) const
{
    auto it = std::lower_bound(clips.begin(), clips.end(), run,
                               [](const TextClip &c, size_t r) { return c.run < r; });
    return it != clips.end() && it->run == run ? &*it : nullptr;
}

QStringView Page::textView(const TextRun &run, QString &buf) const
{
    const char *p = m_pool.constData() + run.offset;
    if (run.wide)
        return QStringView(reinterpret_cast<const char16_t *>(p), run.length);
    buf.resize(run.length);
    QChar *d = buf.data();
    for (quint32 i = 0; i < run.length; ++i)
        d[i] = QChar(uchar(p[i]));
    return buf;
}

QString Page::text(const TextRun &run) const
{
    QString buf;
    return textView(run, buf).toString();
}

QStringList Page::allTexts() const
{
    QStringList out;
    out.reserve(qsizetype(texts.size()));
    for (const TextRun &r : texts)
        out << text(r);
    return out;
}

void Page::squeeze()
{
    texts.shrink_to_fit();
    clips.shrink_to_fit();
    lines.shrink_to_fit();
    boxes.shrink_to_fit();
    images.shrink_to_fit();
    m_pool.squeeze();
}

size_t Page::bytes() const
{
    return sizeof(Page) + texts.capacity() * sizeof(TextRun) + clips.capacity() * sizeof(TextClip)
        + lines.capacity() * sizeof(LineItem)
        + boxes.capacity() * sizeof(BoxItem) + images.capacity() * sizeof(ImageItem) + size_t(m_pool.capacity());
}

} // namespace report
