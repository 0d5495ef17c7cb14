// The format settings of a desktop: its own regional settings where the
// environment names them, the module's language where it names none (unset,
// "C", "POSIX"), numbers and dates taken apart as the environment names them.
#include "i18n/languageformats.h"
#include "platform/format.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

using platform::FormatSettings;

FormatSettings forEnv(const QHash<QByteArray, QByteArray> &env, int language)
{
    return FormatSettings::forEnvironment([&env](const char *name) { return env.value(name); },
                                          i18n::localeOf(language));
}

TEST(LanguageFormats, TheDesktopsRegionWinsAndTheLanguageStandsInForNone)
{
    const struct Case {
        QHash<QByteArray, QByteArray> env;
        int language;
        char decimal, thousands, date;
        const char *january;   // "mmmm" of a January date
    } cases[] = {
        // No regional settings: the module's language.
        {{}, 1, ',', '.', '/', "janeiro"},
        {{}, 2, ',', '.', '/', "enero"},
        {{}, 3, '.', ',', '/', "January"},
        {{}, 7, ',', '.', '/', "janeiro"}, // outside 1..3: the stored texts' Portuguese
        {{{"LANG", "C"}}, 1, ',', '.', '/', "janeiro"},
        {{{"LC_ALL", "C.UTF-8"}}, 1, ',', '.', '/', "janeiro"},
        {{{"LC_ALL", "POSIX"}}, 2, ',', '.', '/', "enero"},
        {{{"LANG", "C.utf8"}, {"LC_NUMERIC", "POSIX"}}, 3, '.', ',', '/', "January"},
        // LC_ALL=C overrides a region in LANG, as it does for every program.
        {{{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, 1, ',', '.', '/', "janeiro"},
        // A name no locale answers to names no region.
        {{{"LANG", "xx_YY.UTF-8"}}, 1, ',', '.', '/', "janeiro"},
        // A real regional setting, whatever the language.
        {{{"LANG", "en_US.UTF-8"}}, 1, '.', ',', '/', "January"},
        {{{"LANG", "de_DE.UTF-8"}}, 3, ',', '.', '.', "Januar"},
        {{{"LC_ALL", "pt_BR.UTF-8"}, {"LANG", "en_US.UTF-8"}}, 3, ',', '.', '/', "janeiro"},
        {{{"LANG", "pt_BR"}}, 3, ',', '.', '/', "janeiro"},
        // One category named, the other not: each its own way.
        {{{"LC_NUMERIC", "de_DE.UTF-8"}}, 3, ',', '.', '/', "January"},
        {{{"LC_TIME", "de_DE.UTF-8"}}, 3, '.', ',', '.', "Januar"},
        {{{"LANG", "en_US.UTF-8"}, {"LC_NUMERIC", "C"}}, 1, ',', '.', '/', "January"},
    };
    const double january = platform::EncodeDate(2026, 1, 15);
    for (const Case &c : cases) {
        QStringList env;
        for (auto it = c.env.begin(); it != c.env.end(); ++it)
            env << QString::fromLatin1(it.key() + '=' + it.value());
        SCOPED_TRACE(env.join(QLatin1Char(' ')).toStdString() + " language " + std::to_string(c.language));
        const FormatSettings fs = forEnv(c.env, c.language);
        EXPECT_EQ(fs.decimalSeparator, QLatin1Char(c.decimal));
        EXPECT_EQ(fs.thousandSeparator, QLatin1Char(c.thousands));
        EXPECT_EQ(fs.dateSeparator, QLatin1Char(c.date));
        // The module's own order, day first, with the separator of the region.
        EXPECT_EQ(fs.shortDateFormat, QStringLiteral("dd/mm/yyyy"));
        EXPECT_EQ(platform::DateToStr(january, fs).toStdString(), std::string("15") + c.date + "01" + c.date + "2026");
        EXPECT_EQ(platform::FormatDateTime(QStringLiteral("mmmm"), january, fs).toStdString(), c.january);
        EXPECT_EQ(platform::FormatFloat(QStringLiteral("#,0.000;-#,0.000"), 778182.898, fs).toStdString(),
                  std::string("778") + c.thousands + "182" + c.decimal + "898");
    }
}

// What the module keeps of the settings in use: its short date format and
// its time format; the rest follows the language.
TEST(LanguageFormats, TheModulesOwnDateAndTimeFormatsStay)
{
    FormatSettings current;
    current.shortDateFormat = QStringLiteral("yyyy-mm-dd");
    current.longTimeFormat = QStringLiteral("hh:nn");
    const bool had = qEnvironmentVariableIsSet("LC_ALL");
    const QByteArray saved = qgetenv("LC_ALL");
    qputenv("LC_ALL", "C");
    const FormatSettings fs = i18n::formatsFor(3, current);
    if (had)
        qputenv("LC_ALL", saved);
    else
        qunsetenv("LC_ALL");
    EXPECT_EQ(fs.shortDateFormat, QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(fs.longTimeFormat, QStringLiteral("hh:nn"));
    EXPECT_EQ(fs.decimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(fs.locale.language(), QLocale::English);
}

} // namespace
