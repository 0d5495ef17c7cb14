/*
 * Follows a dispatcher's language. On each change, apply() sets the platform's print messages from
 * the table row for languages 1 to 3. It also swaps the installed Qt translator for that
 * language's "qt_" catalogue, keeping at most one installed. Catalogues come from Qt's
 * translations path unless setCatalogueDirectory named another directory.
 */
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
    const char *printedTo, *savedTo; // what printing tells when it is done
};

// Languages 1, 2 and 3.
const LanguageTexts kLanguages[] = {
    {"pt_BR", "Não foi possível imprimir %1", "Relatório enviado à impressora %1", "Relatório gravado em %1"},
    {"es", "No se puede imprimir %1", "Informe enviado a la impresora %1", "Informe guardado en %1"},
    {nullptr, "Cannot print %1", "Report sent to printer %1", "Report saved to %1"},
};

} // namespace

SystemTexts::SystemTexts(LangDispatcher *dispatcher, QObject *parent) : QObject(parent), m_dispatcher(dispatcher)
{
    setObjectName(QStringLiteral("SystemTexts"));
    // Without a dispatcher nothing is connected or applied, and the platform texts stay as they
    // are.
    if (!dispatcher)
        return;
    connect(dispatcher, &LangDispatcher::languageChanged, this, &SystemTexts::apply);
    // The current language is applied at once, so the texts are right before the first change.
    apply(dispatcher->activeLanguage());
}

SystemTexts::~SystemTexts()
{
    // The QCoreApplication check skips the removal once the application object is gone.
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
    // Numbers outside 1..3 change neither the texts nor the translator.
    if (language < 1 || language > 3)
        return;
    const LanguageTexts &t = kLanguages[language - 1];
    platform::setStdText(platform::StdText::CannotPrint, QString::fromUtf8(t.cannotPrint));
    platform::setStdText(platform::StdText::PrintedTo, QString::fromUtf8(t.printedTo));
    platform::setStdText(platform::StdText::SavedTo, QString::fromUtf8(t.savedTo));

    const QString locale = t.qtLocale ? QString::fromLatin1(t.qtLocale) : QString();
    // Nothing is reloaded when the same catalogue is already installed, or when English is asked
    // for and no translator is installed.
    if (locale == m_locale && (m_translator || locale.isEmpty()))
        return;
    if (m_translator) {
        if (QCoreApplication::instance())
            QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    // The old locale is forgotten before loading. A failed load therefore leaves no translator and
    // an empty m_locale, so the next apply tries again.
    m_locale.clear();
    if (locale.isEmpty() || !QCoreApplication::instance())
        return;
    auto translator = std::make_unique<QTranslator>();
    // "qt_" names the catalogue of every Qt module (qtbase and the others).
    if (!translator->load(QStringLiteral("qt_") + locale, catalogueDirectory()))
        return; // no catalogue: Qt's English stays
    QCoreApplication::installTranslator(translator.get());
    // The translator is installed before m_translator takes ownership; the destructor and the next
    // apply remove it.
    m_translator = std::move(translator);
    m_locale = locale;
}

} // namespace i18n
