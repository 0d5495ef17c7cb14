#pragma once
// Format settings that follow the module's language where the desktop names
// no regional settings of its own (see platform::FormatSettings::forDesktop).
#include "platform/format.h"
#include <QLocale>

namespace i18n {

// The locale of a module language: 2 Spanish (Spain), 3 English (United
// States), anything else Brazilian Portuguese, the language of the stored texts.
QLocale localeOf(int language);

// The format settings for a language on this desktop. The short date format
// and the time format are the module's own and stay as `current` has them.
platform::FormatSettings formatsFor(int language, const platform::FormatSettings &current = platform::formatSettings());

// Makes the module-wide settings follow the language.
void followLanguageFormats(int language);

} // namespace i18n
