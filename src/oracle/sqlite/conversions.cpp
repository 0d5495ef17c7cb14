// Conversions and the session's formats (NLS): TO_CHAR, TO_DATE, TO_NUMBER,
// numbers and bound values written as text.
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

// A TO_CHAR mask read once per statement: the engine keeps it with the
// mask's argument for as long as that argument stays the same (a literal or
// a bound value), so rows do not parse it again.
struct ToCharMask {
    QString text;
    bool date = false;
    DateFormat dateFormat;
    NumberFormat numberFormat;
};

ToCharMask compileMask(sqlite3_value *arg)
{
    ToCharMask m;
    m.text = qtext(arg);
    m.date = isDateFormat(m.text);
    if (m.date)
        m.dateFormat = compileOracleDateFormat(m.text);
    else
        m.numberFormat = compileOracleNumberFormat(m.text);
    return m;
}

const ToCharMask &maskOf(sqlite3_context *ctx, sqlite3_value *arg, int index)
{
    if (auto *m = static_cast<ToCharMask *>(sqlite3_get_auxdata(ctx, index)))
        return *m;
    // The engine may drop the copy at once (a mask that changes per row): this
    // call reads the thread's own.
    static thread_local ToCharMask t_last;
    t_last = compileMask(arg);
    sqlite3_set_auxdata(ctx, index, new ToCharMask(t_last), [](void *p) { delete static_cast<ToCharMask *>(p); });
    return t_last;
}

} // namespace

void oraToChar(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (argc < 2) {
        int len = 0;
        const char *s = textOf(v, len);
        resultText(ctx, s, len);
        return;
    }
    const ToCharMask &mask = maskOf(ctx, argv[1], 1);
    double d = 0;
    if (type == SQLITE_TEXT && !mask.date) {
        if (!numberArg(ctx, v, d))
            return;
    } else if (type == SQLITE_TEXT) {
        // Text is taken as a date in the module's form or ISO form.
        double days = 0;
        QString err;
        const QString t = qtext(v);
        if (!parseOracleDate(t, QStringLiteral("DD/MM/YYYY HH24:MI:SS"), days, err)
            && !parseOracleDate(t, QStringLiteral("DD/MM/YYYY"), days, err)
            && !parseOracleDate(t, QStringLiteral("YYYY-MM-DD HH24:MI:SS"), days, err)
            && !parseOracleDate(t, QStringLiteral("YYYY-MM-DD"), days, err)) {
            sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
            return;
        }
        d = days;
    } else {
        d = sqlite3_value_double(v);
    }
    // A third argument: the session's NLS_NUMERIC_CHARACTERS, for D and G.
    const QString chars = argc > 2 && sqlite3_value_type(argv[2]) == SQLITE_TEXT ? qtext(argv[2]) : QStringLiteral(".,");
    if (mask.date && !dateInRange(d)) {
        sqlite3_result_error(ctx, kYearRange, -1);
        return;
    }
    resultQString(ctx, mask.date ? formatOracleDate(d, mask.dateFormat) : formatOracleNumber(d, mask.numberFormat, chars));
}

void oraToDate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        sqlite3_result_value(ctx, v); // already a date
        return;
    }
    const QString text = qtext(v);
    double days = 0;
    QString err;
    bool ok;
    if (argc > 1) {
        ok = parseOracleDate(text, qtext(argv[1]), days, err);
    } else {
        ok = parseOracleDate(text, QStringLiteral("DD/MM/RRRR HH24:MI:SS"), days, err)
             || parseOracleDate(text, QStringLiteral("DD/MM/RRRR"), days, err)
             || parseOracleDate(text, QStringLiteral("YYYY-MM-DD HH24:MI:SS"), days, err)
             || parseOracleDate(text, QStringLiteral("YYYY-MM-DD"), days, err);
    }
    if (!ok) {
        const QByteArray e = err.toUtf8();
        sqlite3_result_error(ctx, e.constData(), int(e.size()));
        return;
    }
    sqlite3_result_double(ctx, days);
}

void oraToNumber(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_value(ctx, v);
        return;
    default: {
        const char *s = reinterpret_cast<const char *>(sqlite3_value_text(v));
        int n = sqlite3_value_bytes(v);
        std::string cleaned;
        if (argc > 1) {
            // Group separators of a format model are not part of the number.
            cleaned.assign(s, size_t(n));
            cleaned.erase(std::remove(cleaned.begin(), cleaned.end(), ','), cleaned.end());
            s = cleaned.c_str();
            n = int(cleaned.size());
        }
        double d = 0;
        bool integral = false;
        if (!parseNumber(s, n, d, integral)) {
            sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
            return;
        }
        if (!numberOverflow(ctx, d))
            resultNumber(ctx, d);
    }
    }
}

// A number as text with the session's decimal character (the first of
// NLS_NUMERIC_CHARACTERS): TO_CHAR without a mask and || write numbers so.
void oraNumberText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    int len = 0;
    const char *s = textOf(argv[0], len);
    std::string out(s, size_t(len));
    const QString chars = qtext(argv[1]);
    if (!chars.isEmpty() && chars.at(0) != QLatin1Char('.')) {
        const QByteArray dec = QString(chars.at(0)).toUtf8();
        const size_t at = out.find('.');
        if (at != std::string::npos)
            out.replace(at, 1, dec.constData(), size_t(dec.size()));
    }
    resultText(ctx, out.data(), int(out.size()));
}

// A bound value written as text (a || operand): ORA_PARAM_TEXT(value,
// boundAsDate, NLS_NUMERIC_CHARACTERS, NLS_DATE_FORMAT). A date is bound as its
// day number, so only the flag tells it from a number.
void oraParamText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if ((type == SQLITE_INTEGER || type == SQLITE_FLOAT) && sqlite3_value_int(argv[1]) == 1) {
        if (!dateInRange(sqlite3_value_double(argv[0]))) {
            sqlite3_result_error(ctx, kYearRange, -1);
            return;
        }
        const QString format = qtext(argv[3]);
        resultQString(ctx, formatOracleDate(sqlite3_value_double(argv[0]),
                                            format.isEmpty() ? QStringLiteral("DD-MON-RR") : format));
        return;
    }
    sqlite3_value *number[] = {argv[0], argv[2]};
    oraNumberText(ctx, 2, number);
}

// TO_DATE without a mask: the session's NLS_DATE_FORMAT, then the forms the
// system's own statements write (dd/mm/yyyy, ISO); the format's error if none fits.
void oraToDateNls(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        sqlite3_result_value(ctx, v);
        return;
    }
    const QString text = qtext(v);
    const QString nls = sqlite3_value_type(argv[1]) == SQLITE_NULL ? QStringLiteral("DD-MON-RR") : qtext(argv[1]);
    double days = 0;
    QString err, ignored;
    if (parseOracleDate(text, nls, days, err) || parseOracleDate(text, QStringLiteral("DD/MM/RRRR HH24:MI:SS"), days, ignored)
        || parseOracleDate(text, QStringLiteral("DD/MM/RRRR"), days, ignored)
        || parseOracleDate(text, QStringLiteral("YYYY-MM-DD HH24:MI:SS"), days, ignored)
        || parseOracleDate(text, QStringLiteral("YYYY-MM-DD"), days, ignored)) {
        sqlite3_result_double(ctx, days);
        return;
    }
    const QByteArray e = err.toUtf8();
    sqlite3_result_error(ctx, e.constData(), int(e.size()));
}

// TO_NUMBER without a mask: the session's decimal character.
void oraToNumberNls(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    const int type = sqlite3_value_type(v);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB) {
        sqlite3_result_value(ctx, v);
        return;
    }
    QString text = qtext(v);
    const QString chars = qtext(argv[1]);
    if (!chars.isEmpty() && chars.at(0) != QLatin1Char('.')) {
        if (text.contains(QLatin1Char('.'))) {
            sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
            return;
        }
        text.replace(chars.at(0), QLatin1Char('.'));
    }
    const QByteArray b = text.toUtf8();
    double d = 0;
    bool integral = false;
    if (!parseNumber(b.constData(), int(b.size()), d, integral)) {
        sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
        return;
    }
    if (!numberOverflow(ctx, d))
        resultNumber(ctx, d);
}

} // namespace oracle
