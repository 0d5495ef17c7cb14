#pragma once
// The calendar of Oracle's DATE and its format models, whatever stores it:
// days since 1899-12-30 with the time of day as the fraction (TDateTime),
// whole seconds, years -4713 to 9999.
#include "oracle/functions.h"
#include <QString>
#include <QStringView>
#include <vector>

namespace oracle {

inline constexpr qint64 kUnixEpochDays = 25569; // 1970-01-01 as days since 1899-12-30

struct DateParts {
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0;
    qint64 day = 0; // days since 1899-12-30
};

inline constexpr const char *kYearRange = "ORA-01841: (full) year must be between -4713 and +9999, and not be 0";

inline constexpr const char *kMonths[] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY",
                               "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

inline constexpr const char *kDays[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

// Date format elements, longest first.
inline constexpr const char *kDateElements[] = {"SSSSS", "MONTH", "HH24", "HH12", "YYYY", "RRRR", "A.M.", "P.M.", "YYY",
                                     "MON", "DAY", "DDD", "YY", "RR", "MM", "DD", "DY", "HH", "MI", "SS",
                                     "AM", "PM", "FM", "Y", "D", "Q", "J"};

// A date format model read once: its elements in order, literals joined.
struct DateFormat {
    enum class Kind {
        Literal, Fm, Year4, Year3, Year2, Year1, Month, MonthName, MonthAbbr, Day, DayOfYear, Weekday, DayName,
        DayAbbr, Hour24, Hour12, Minute, Second, SecondOfDay, Meridian, MeridianDots, Quarter, Julian
    };
    struct Item {
        Kind kind;
        QString text; // a literal, or the element as written (its case names the case of names)
    };
    std::vector<Item> items;
};
DateFormat compileOracleDateFormat(const QString &format);
QString formatOracleDate(double days, const DateFormat &format);

qint64 daysFromCivil(qint64 y, unsigned m, unsigned d);
void civilFromDays(qint64 z, int &y, int &m, int &d);
DateParts splitDays(double days);
double joinDays(qint64 day, int h, int mi, int s);
bool dateInRange(double days);
bool leap(int y);
int monthDays(int y, int m);
QString caseLike(const QString &name, QStringView element);
QStringView matchElement(QStringView f, qsizetype i);
bool parseOracleDate(const QString &text, const QString &format, double &out, QString &error);
bool isDateFormat(const QString &f);
double dateToUnit(double days, const QString &unit, bool round);

} // namespace oracle
