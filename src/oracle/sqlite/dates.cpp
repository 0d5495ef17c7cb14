// Date built-ins: ADD_MONTHS, LAST_DAY, MONTHS_BETWEEN, NEXT_DAY, EXTRACT.
#include "oracle/sqlite/builtins.h"
#include "oracle/decimal.h"
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace oracle {

namespace {

// d plus whole months, at d's time of day. ADD_MONTHS (endOfMonth) keeps a
// month's last day the last day and moves a day the target month has not to
// its end; DATE + INTERVAL of months fails there with Oracle's ORA-01839.
void addMonths(sqlite3_context *ctx, sqlite3_value **argv, bool endOfMonth)
{
    if (anyNull(argv, 0, 2)) {
        sqlite3_result_null(ctx);
        return;
    }
    double d = 0, add = 0;
    if (!dateArg(ctx, argv[0], d) || !numberArg(ctx, argv[1], add))
        return;
    // Past 12 * 15000 months no start date stays inside Oracle's years (and
    // the month count stays far from overflowing).
    if (!(std::fabs(add) < 180000.0)) {
        sqlite3_result_error(ctx, kYearRange, -1);
        return;
    }
    const DateParts p = splitDays(d);
    const qint64 months = qint64(p.y) * 12 + (p.mo - 1) + qint64(std::trunc(add));
    const int y = int(months >= 0 ? months / 12 : (months - 11) / 12);
    const int m = int(months - qint64(y) * 12) + 1;
    int day = p.d;
    if (endOfMonth)
        day = p.d == monthDays(p.y, p.mo) ? monthDays(y, m) : std::min(p.d, monthDays(y, m));
    else if (p.d > monthDays(y, m)) {
        sqlite3_result_error(ctx, "ORA-01839: date not valid for month specified", -1);
        return;
    }
    resultDate(ctx, joinDays(daysFromCivil(y, unsigned(m), unsigned(day)), p.h, p.mi, p.s));
}

} // namespace

void oraAddMonths(sqlite3_context *ctx, int, sqlite3_value **argv) { addMonths(ctx, argv, true); }

void oraLastDay(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double d = 0;
    if (!dateArg(ctx, argv[0], d))
        return;
    const DateParts p = splitDays(d);
    resultDate(ctx, joinDays(daysFromCivil(p.y, unsigned(p.mo), unsigned(monthDays(p.y, p.mo))), p.h, p.mi, p.s));
}

// MONTHS_BETWEEN(d1, d2): whole months when the days of month are equal or
// both are last days; otherwise the difference in days over 31 months.
void oraMonthsBetween(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(argv, 0, 2)) {
        sqlite3_result_null(ctx);
        return;
    }
    double a = 0, b = 0;
    if (!numberArg(ctx, argv[0], a) || !numberArg(ctx, argv[1], b))
        return;
    const DateParts p = splitDays(a), q = splitDays(b);
    const double months = double((p.y - q.y) * 12 + (p.mo - q.mo));
    if (p.d == q.d || (p.d == monthDays(p.y, p.mo) && q.d == monthDays(q.y, q.mo))) {
        resultNumber(ctx, months);
        return;
    }
    const double secondsA = p.h * 3600.0 + p.mi * 60.0 + p.s, secondsB = q.h * 3600.0 + q.mi * 60.0 + q.s;
    resultNumber(ctx, months + (double(p.d - q.d) + (secondsA - secondsB) / 86400.0) / 31.0);
}

// NEXT_DAY(d, 'MONDAY'): the first such weekday after d, at d's time of day.
void oraNextDay(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (anyNull(argv, 0, 2)) {
        sqlite3_result_null(ctx);
        return;
    }
    double d = 0;
    if (!dateArg(ctx, argv[0], d))
        return;
    static const char *const names[] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};
    const QString want = qtext(argv[1]).trimmed().toUpper();
    int target = -1;
    for (int i = 0; i < 7 && target < 0; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        if (want.size() >= 3 && name.startsWith(want))
            target = i;
    }
    if (target < 0) {
        sqlite3_result_error(ctx, "ORA-01846: not a valid day of the week", -1);
        return;
    }
    const double day = std::floor(d);
    // Day 0 (1899-12-30) was a Saturday.
    const int weekday = int((qint64(day) % 7 + 7 + 6) % 7);
    int ahead = (target - weekday + 7) % 7;
    if (ahead == 0)
        ahead = 7;
    resultDate(ctx, d + ahead);
}

// EXTRACT(unit FROM date): YEAR, MONTH or DAY of a DATE.
void oraExtract(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double d = 0;
    if (!numberArg(ctx, argv[1], d))
        return;
    const DateParts p = splitDays(d);
    const QString unit = qtext(argv[0]);
    if (unit == QLatin1String("YEAR"))
        sqlite3_result_int64(ctx, p.y);
    else if (unit == QLatin1String("MONTH"))
        sqlite3_result_int64(ctx, p.mo);
    else if (unit == QLatin1String("DAY"))
        sqlite3_result_int64(ctx, p.d);
    else
        sqlite3_result_error(ctx, "ORA-30076: invalid extract field for extract source", -1);
}

// DATE + INTERVAL of months: the same day and time n months on.
void oraAddYm(sqlite3_context *ctx, int, sqlite3_value **argv) { addMonths(ctx, argv, false); }

} // namespace oracle
