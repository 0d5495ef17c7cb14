#include "i18n/systemtexts.h"
#include "i18n/langdispatcher.h"
#include "platform/messagebox.h"
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace i18n {

namespace {

QString &catalogueDirOverride()
{
    static QString dir;
    return dir;
}

struct LanguageTexts {
    const char *qtLocale; // nullptr: Qt's built-in English
    const char *cannotPrint;
};

// Languages 1, 2 and 3.
const LanguageTexts kLanguages[] = {
    {"pt_BR", "Não foi possível imprimir %1"},
    {"es", "No se puede imprimir %1"},
    {nullptr, "Cannot print %1"},
};

} // namespace

SystemTexts::SystemTexts(LangDispatcher *dispatcher, QObject *parent) : QObject(parent), m_dispatcher(dispatcher)
{
    setObjectName(QStringLiteral("SystemTexts"));
    if (!dispatcher)
        return;
    connect(dispatcher, &LangDispatcher::languageChanged, this, &SystemTexts::apply);
    apply(dispatcher->activeLanguage());
}

SystemTexts::~SystemTexts()
{
    if (m_translator && QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_translator.get());
}

QString SystemTexts::catalogueDirectory()
{
    const QString &dir = catalogueDirOverride();
    return dir.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : dir;
}

void SystemTexts::setCatalogueDirectory(const QString &dir)
{
    catalogueDirOverride() = dir;
}

void SystemTexts::apply(int language)
{
    if (language < 1 || language > 3)
        return;
    const LanguageTexts &t = kLanguages[language - 1];
    platform::setStdText(platform::StdText::CannotPrint, QString::fromUtf8(t.cannotPrint));

    const QString locale = t.qtLocale ? QString::fromLatin1(t.qtLocale) : QString();
    if (locale == m_locale && (m_translator || locale.isEmpty()))
        return;
    if (m_translator) {
        if (QCoreApplication::instance())
            QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    m_locale.clear();
    if (locale.isEmpty() || !QCoreApplication::instance())
        return;
    auto translator = std::make_unique<QTranslator>();
    // "qt_" names the catalogue of every Qt module (qtbase and the others).
    if (!translator->load(QStringLiteral("qt_") + locale, catalogueDirectory()))
        return; // no catalogue: Qt's English stays
    QCoreApplication::installTranslator(translator.get());
    m_translator = std::move(translator);
    m_locale = locale;
}

} // namespace i18n
