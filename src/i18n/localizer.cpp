/*
 * Loads a localizer ini file and lists its language sections in file order, leaving out the custom
 * section. Lookups use the selected language first, then the custom section. Active localizers are
 * kept in a list, and resourceString uses the last entry.
 */
#include "i18n/localizer.h"
#include <vector>

namespace i18n {

namespace {

const QString kCustomSection = QStringLiteral("Custom Resource Strings");

// Active localizers, newest last.
std::vector<Localizer *> &actives()
{
    static std::vector<Localizer *> a;
    return a;
}

} // namespace

Localizer::Localizer(QObject *parent) : QObject(parent)
{
}

Localizer::~Localizer()
{
    std::erase(actives(), this);
}

void Localizer::loadFromFile(const QString &path)
{
    // The file is read into a local first, so a throw while loading leaves the members as they
    // were.
    platform::IniFile ini = platform::IniFile::load(path);
    QStringList langs;
    for (const QString &s : ini.sections())
        if (s.compare(kCustomSection, Qt::CaseInsensitive) != 0)
            langs << s;
    m_ini = std::move(ini);
    m_fileName = path;
    m_languages = langs;
    // A new file clears the selection, so no language applies until setLanguageIndex is called.
    m_index = -1;
    emit changed();
}

void Localizer::setLanguageIndex(int index)
{
    if (m_languages.isEmpty() || index < 0)
        m_index = -1;
    else
        m_index = std::min<int>(index, int(m_languages.size()) - 1);
    emit changed();
}

QString Localizer::languageId() const
{
    return m_index >= 0 ? m_languages[m_index] : QString();
}

void Localizer::setActive(bool on)
{
    if (on == m_active)
        return;
    m_active = on;
    // Erasing first keeps a localizer listed at most once; switching it on again moves it to the
    // end, which makes it current.
    std::erase(actives(), this);
    if (on)
        actives().push_back(this);
    emit changed();
}

std::optional<QString> Localizer::translate(const QString &name) const
{
    if (m_index >= 0) {
        // A returned value equal to this marker means the key is absent, so an empty stored text
        // still counts as a translation.
        const QString none = QStringLiteral("\x01");
        const QString v = m_ini.value(m_languages[m_index], name, none);
        if (v != none)
            return v;
    }
    const QString none = QStringLiteral("\x01");
    const QString custom = m_ini.value(kCustomSection, name, none);
    if (custom != none)
        return custom;
    return std::nullopt;
}

Localizer *Localizer::current()
{
    return actives().empty() ? nullptr : actives().back();
}

QString resourceString(const QString &name, const QString &builtIn)
{
    if (Localizer *l = Localizer::current())
        if (auto t = l->translate(name))
            return *t;
    return builtIn;
}

} // namespace i18n
