#pragma once
// Format settings and the conversions the module names (numbers and dates to
// text and back). Date-time values are TDateTime: days since 1899-12-30 with the
// time of day as the fraction (0.125 is three hours), the storage form of DATE
// columns in the host database stand-in as well.
#include <QByteArray>
#include <QChar>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>
#include <optional>

namespace platform {

using TDateTime = double;

struct FormatSettings {
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(',');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy"); // '/' stands for dateSeparator
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    // Month and day names, and the first day of the week of a calendar.
    QLocale locale;

    // Separators from the machine's regional settings (the process locale).
    static FormatSettings fromSystemLocale();
    // The separators and names of one locale; the date order stays "dd/mm/yyyy".
    static FormatSettings fromLocale(const QLocale &loc);
    // Brazilian Portuguese settings: '.' for thousands, ',' for decimals.
    static FormatSettings ptBR();
    // The desktop's regional settings where it names them, else those of
    // `fallback` (the module's language): a desktop in the C or POSIX locale
    // would otherwise print Brazilian weights with a point for decimals.
    // Numbers and dates are taken apart, as the environment names them.
    static FormatSettings forDesktop(const QLocale &fallback);
    // The same for a given environment (variable name -> value).
    static FormatSettings forEnvironment(const std::function<QByteArray(const char *)> &env, const QLocale &fallback);
};

// The locale an environment names for numbers (LC_ALL, LC_NUMERIC, LANG: the
// first one set) or dates (LC_ALL, LC_TIME, LANG); nullopt where that is
// unset, "C" or "POSIX" (with or without a codeset), which names no region.
enum class LocaleCategory { Numbers, Dates };
std::optional<QLocale> namedLocale(const std::function<QByteArray(const char *)> &env, LocaleCategory category);

// The module-wide settings every default conversion uses.
FormatSettings &formatSettings();
void setFormatSettings(const FormatSettings &fs);

// Numbers.
QString IntToStr(qint64 v);
QString FloatToStr(double v, const FormatSettings &fs = formatSettings()); // up to 15 significant digits
// Number masks: sections ';'-separated (positive;negative;zero), '0' and '#'
// digit places, ',' anywhere in the integer part turns thousand separators on,
// '.' the decimal point, quoted literals, 'E+' exponent.
QString FormatFloat(const QString &mask, double v, const FormatSettings &fs = formatSettings());
// Fixed-point text with thousand separators and the given number of decimals.
QString FormatNumber(double v, int decimals, bool thousands, const FormatSettings &fs = formatSettings());
qint64 StrToInt(const QString &s);                        // throws EConvertError
bool TryStrToInt(const QString &s, qint64 &out);
double StrToFloat(const QString &s, const FormatSettings &fs = formatSettings()); // throws EConvertError
bool TryStrToFloat(const QString &s, double &out, const FormatSettings &fs = formatSettings());

// Dates.
TDateTime EncodeDate(int year, int month, int day);       // throws EConvertError
TDateTime EncodeTime(int hour, int min, int sec, int msec = 0);
void DecodeDate(TDateTime d, int &year, int &month, int &day);
void DecodeTime(TDateTime d, int &hour, int &min, int &sec, int &msec);
TDateTime DateOf(TDateTime d);                            // midnight of the day
TDateTime Now();
TDateTime Date();
TDateTime fromQDateTime(const QDateTime &dt);             // local wall-clock time
QDateTime toQDateTime(TDateTime d);
TDateTime fromQDate(const QDate &d);
QDate toQDate(TDateTime d);
// Format letters: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz
// am/pm, '/' and ':' as separators, quoted literals.
QString FormatDateTime(const QString &fmt, TDateTime d, const FormatSettings &fs = formatSettings());
QString DateToStr(TDateTime d, const FormatSettings &fs = formatSettings());
QString TimeToStr(TDateTime d, const FormatSettings &fs = formatSettings());
// Date alone at midnight, else date and time.
QString DateTimeToStr(TDateTime d, const FormatSettings &fs = formatSettings());
TDateTime StrToDate(const QString &s, const FormatSettings &fs = formatSettings()); // throws EConvertError
bool TryStrToDate(const QString &s, TDateTime &out, const FormatSettings &fs = formatSettings());

} // namespace platform
