#pragma once
// Format settings and the conversions the module names (numbers and dates to
// text and back). Date-time values are TDateTime: days since 1899-12-30 with the
// time of day as the fraction (0.125 is three hours), the storage form of DATE
// columns in the host database stand-in as well.
#include <QChar>
#include <QDateTime>
#include <QString>

namespace platform {

using TDateTime = double;

struct FormatSettings {
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandSeparator = QLatin1Char(',');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy"); // '/' stands for dateSeparator
    QString longTimeFormat = QStringLiteral("hh:nn:ss");

    // Separators from the machine's regional settings (the process locale).
    static FormatSettings fromSystemLocale();
    // Brazilian Portuguese settings: '.' for thousands, ',' for decimals.
    static FormatSettings ptBR();
};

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
