// Qt's own texts and the module's messages below its windows follow the
// dispatcher's language; without Qt's catalogues English stays, nothing fails.
#include "i18n/langdispatcher.h"
#include "i18n/systemtexts.h"
#include "platform/messagebox.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace i18n;

namespace {

// Qt's translation of its Yes button text; with no matching catalogue installed Qt returns the
// source text.
QString qtYes()
{
    return QCoreApplication::translate("QPlatformTheme", "&Yes");
}

QString qtShowDetails()
{
    return QCoreApplication::translate("QMessageBox", "Show Details...");
}

QString cannotPrint()
{
    return platform::stdText(platform::StdText::CannotPrint).arg(QStringLiteral("Report"));
}

// Resets the catalogue directory and the platform's standard texts on destruction; declared first
// in each test, it runs after the dispatcher and SystemTexts are gone, so later tests start from
// the defaults.
struct Restore {
    ~Restore()
    {
        SystemTexts::setCatalogueDirectory({});
        platform::resetStdTexts();
    }
};

TEST(SystemTexts, FollowTheDispatchersLanguage)
{
    Restore restore;
    LangDispatcher d(QStringLiteral("siLangDispatcher_SystemTexts"));
    {
        // Kept to this inner block so the check after it sees Qt's texts once this object is
        // destroyed.
        SystemTexts texts(&d);
        // Language 4 after 2 keeps Spanish; 3 and 0 both give English with no locale installed;
        // the last row shows that a switch back to 1 installs Portuguese again.
        const struct {
            int language;
            const char *locale;
            const char *yes, *details, *cannotPrint, *printedTo, *savedTo;
        } cases[] = {
            {1, "pt_BR", "&Sim", "Mostrar detalhes...", "Não foi possível imprimir Report",
             "Relatório enviado à impressora Q", "Relatório gravado em /f.pdf"},
            {2, "es", "&Sí", "Mostrar los detalles...", "No se puede imprimir Report",
             "Informe enviado a la impresora Q", "Informe guardado en /f.pdf"},
            {4, "es", "&Sí", "Mostrar los detalles...", "No se puede imprimir Report", // outside 1..3: nothing changes
             "Informe enviado a la impresora Q", "Informe guardado en /f.pdf"},
            {3, "", "&Yes", "Show Details...", "Cannot print Report", "Report sent to printer Q", "Report saved to /f.pdf"},
            {0, "", "&Yes", "Show Details...", "Cannot print Report", "Report sent to printer Q", "Report saved to /f.pdf"},
            {1, "pt_BR", "&Sim", "Mostrar detalhes...", "Não foi possível imprimir Report",
             "Relatório enviado à impressora Q", "Relatório gravado em /f.pdf"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.language);
            d.setActiveLanguage(c.language);
            // installedLocale names the Qt catalogue put in place, empty when English needs none.
            EXPECT_EQ(texts.installedLocale(), QString::fromLatin1(c.locale));
            EXPECT_EQ(qtYes(), QString::fromUtf8(c.yes));
            EXPECT_EQ(qtShowDetails(), QString::fromUtf8(c.details));
            EXPECT_EQ(cannotPrint(), QString::fromUtf8(c.cannotPrint));
            // The printed and saved messages follow the language too, with their placeholder
            // filled in.
            EXPECT_EQ(platform::stdText(platform::StdText::PrintedTo).arg(QStringLiteral("Q")), QString::fromUtf8(c.printedTo));
            EXPECT_EQ(platform::stdText(platform::StdText::SavedTo).arg(QStringLiteral("/f.pdf")), QString::fromUtf8(c.savedTo));
        }
        // The platform's standard box texts are the window tables' business.
        EXPECT_EQ(platform::stdText(platform::StdText::Error), QStringLiteral("Error"));
    }
    // Gone with its owner: Qt speaks English again.
    EXPECT_EQ(qtYes(), QStringLiteral("&Yes"));
}

// Built after the dispatcher is already on Spanish, the object installs Spanish at once without a
// further language change.
TEST(SystemTexts, MadeLaterItTakesTheCurrentLanguage)
{
    Restore restore;
    LangDispatcher d(QStringLiteral("siLangDispatcher_SystemTexts2"));
    d.setActiveLanguage(2);
    SystemTexts texts(&d);
    EXPECT_EQ(texts.installedLocale(), QStringLiteral("es"));
    EXPECT_EQ(qtYes(), QStringLiteral("&Sí"));
}

TEST(SystemTexts, WithoutCataloguesEnglishStays)
{
    Restore restore;
    QTemporaryDir empty;
    // An empty directory offers no Qt catalogue for any language.
    SystemTexts::setCatalogueDirectory(empty.path());
    LangDispatcher d(QStringLiteral("siLangDispatcher_SystemTexts3"));
    SystemTexts texts(&d);
    for (int language : {1, 2, 3}) {
        SCOPED_TRACE(language);
        d.setActiveLanguage(language);
        EXPECT_EQ(texts.installedLocale(), QString());
        EXPECT_EQ(qtYes(), QStringLiteral("&Yes"));
    }
    // Our own messages still follow.
    d.setActiveLanguage(2);
    // The module's own messages still switch with the directory empty.
    EXPECT_EQ(cannotPrint(), QStringLiteral("No se puede imprimir Report"));
}

} // namespace
