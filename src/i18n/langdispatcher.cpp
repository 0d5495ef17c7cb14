/*
 * Keeps every live dispatcher in a process-wide list so that find() can look one up by name.
 * Construction adds a dispatcher and links translation tables to it; destruction removes it from
 * the list.
 */
#include "i18n/langdispatcher.h"
#include "i18n/translation.h"
#include <QPointer>
#include <vector>

namespace i18n {

namespace {
std::vector<LangDispatcher *> &registry()
{
    static std::vector<LangDispatcher *> r;
    return r;
}
} // namespace

LangDispatcher::LangDispatcher(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
    registry().push_back(this);
    // Linking after registration lets tables made earlier find this dispatcher by name.
    Translation::linkAll(this);
}

LangDispatcher::~LangDispatcher()
{
    auto &r = registry();
    std::erase(r, this);
}

void LangDispatcher::setActiveLanguage(int number)
{
    // Setting the same number again emits nothing.
    if (number == m_active)
        return;
    m_active = number;
    emit languageChanged(number);
}

QString LangDispatcher::language() const
{
    const QStringList names = languageNames();
    // Number 2 maps to names[1], "Spanish"; 0 or 4 give an empty string.
    return m_active >= 1 && m_active <= names.size() ? names[m_active - 1] : QString();
}

QStringList LangDispatcher::languageNames() const
{
    return {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")};
}

LangDispatcher *LangDispatcher::find(const QString &name)
{
    // When two dispatchers share a name, the first created wins.
    for (LangDispatcher *d : registry())
        if (d->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return d;
    return nullptr;
}

} // namespace i18n
