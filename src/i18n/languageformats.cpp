/*
 * Maps the module's language numbers to locales and builds desktop format settings from them,
 * keeping the module's own date and time formats.
 */
#include "i18n/languageformats.h"
#include "i18n/langdispatcher.h"

namespace i18n {

QLocale localeOf(int language)
{
    switch (language) {
    case LangDispatcher::Spanish: return QLocale(QLocale::Spanish, QLocale::Spain);
    case LangDispatcher::English: return QLocale(QLocale::English, QLocale::UnitedStates);
    default: return QLocale(QLocale::Portuguese, QLocale::Brazil);
    }
}

platform::FormatSettings formatsFor(int language, const platform::FormatSettings &current)
{
    platform::FormatSettings fs = platform::FormatSettings::forDesktop(localeOf(language));
    // Only the short date format, the long time format and the time separator are carried over
    // from current; every other setting comes from the language's locale.
    fs.shortDateFormat = current.shortDateFormat;
    fs.longTimeFormat = current.longTimeFormat;
    fs.timeSeparator = current.timeSeparator;
    return fs;
}

void followLanguageFormats(int language)
{
    platform::setFormatSettings(formatsFor(language));
}

} // namespace i18n
