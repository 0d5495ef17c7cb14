#include "platform/inifile.h"
#include "platform/exceptions.h"
#include <QFile>
#include <QStringDecoder>

namespace platform {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString decode(const QByteArray &data)
{
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.mid(3));
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16);
        return d(data);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString s = utf8(data);
    if (!utf8.hasError())
        return s;
    QString out;
    out.reserve(data.size());
    for (char c : data) {
        const auto b = static_cast<unsigned char>(c);
        out.append(b >= 0x80 && b < 0xA0 ? QChar(kCp1252High[b - 0x80]) : QChar(b));
    }
    return out;
}

} // namespace

IniFile IniFile::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(path, f.errorString()));
    return parse(f.readAll(), path);
}

IniFile IniFile::parse(const QByteArray &data, const QString &source)
{
    IniFile ini;
    const QStringList lines = decode(data).split(QLatin1Char('\n'));
    Section *current = nullptr;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        auto malformed = [&] {
            // The line itself stays out of the message: it may hold a password.
            return Exception(QStringLiteral("Arquivo \"%1\" inválido na linha %2.").arg(source).arg(i + 1));
        };
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3)
                throw malformed();
            const QString name = line.mid(1, line.size() - 2).trimmed();
            const Section *existing = ini.find(name);
            if (existing) {
                current = const_cast<Section *>(existing);
            } else {
                ini.m_sections.append(Section{name, {}});
                current = &ini.m_sections.last();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!current || eq <= 0)
            throw malformed();
        current->entries.append({line.left(eq).trimmed(), line.mid(eq + 1)});
    }
    return ini;
}

const IniFile::Section *IniFile::find(const QString &section) const
{
    for (const Section &s : m_sections)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section &s : m_sections)
        out << s.name;
    return out;
}

bool IniFile::hasSection(const QString &section) const
{
    return find(section) != nullptr;
}

QList<IniFile::Entry> IniFile::entries(const QString &section) const
{
    const Section *s = find(section);
    return s ? s->entries : QList<Entry>{};
}

QString IniFile::value(const QString &section, const QString &name, const QString &defaultValue) const
{
    if (const Section *s = find(section))
        for (const Entry &e : s->entries)
            if (e.first.compare(name, Qt::CaseInsensitive) == 0)
                return e.second;
    return defaultValue;
}

} // namespace platform
