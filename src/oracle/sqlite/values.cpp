// Arguments and results of the built-ins as SQLite values. Hot paths work on
// bytes, without a QString per row.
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

bool anyNull(sqlite3_value **argv, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

void resultNumber(sqlite3_context *ctx, double v)
{
    if (isIntegral(v))
        sqlite3_result_int64(ctx, qint64(v));
    else
        sqlite3_result_double(ctx, v);
}

// NUMBER holds magnitudes below 1E+126; beyond is Oracle's numeric overflow.
bool numberOverflow(sqlite3_context *ctx, double v)
{
    if (std::isfinite(v) && std::fabs(v) < 1e126)
        return false;
    sqlite3_result_error(ctx, "ORA-01426: numeric overflow", -1);
    return true;
}

// The numeric value of an argument; text must be a number (ORA-01722).
bool numberArg(sqlite3_context *ctx, sqlite3_value *v, double &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        out = double(sqlite3_value_int64(v));
        return true;
    case SQLITE_FLOAT:
        out = sqlite3_value_double(v);
        return true;
    default: {
        bool integral = false;
        const char *s = reinterpret_cast<const char *>(sqlite3_value_text(v));
        if (s && parseNumber(s, sqlite3_value_bytes(v), out, integral))
            return true;
        sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
        return false;
    }
    }
}

// A DATE argument (its day number) inside Oracle's years (ORA-01841).
bool dateArg(sqlite3_context *ctx, sqlite3_value *v, double &out)
{
    if (!numberArg(ctx, v, out))
        return false;
    if (dateInRange(out))
        return true;
    sqlite3_result_error(ctx, kYearRange, -1);
    return false;
}

void resultDate(sqlite3_context *ctx, double days)
{
    if (!dateInRange(days))
        sqlite3_result_error(ctx, kYearRange, -1);
    else if (isIntegral(days))
        sqlite3_result_int64(ctx, qint64(days));
    else
        sqlite3_result_double(ctx, days);
}

// The longest prefix of s (len bytes) that fits in max bytes without cutting a
// UTF-8 character.
int utf8Fit(const char *s, int len, int max)
{
    if (len <= max)
        return len;
    int n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

thread_local std::string t_buf;

// Text of a value as Oracle converts it to a string (numbers as Oracle writes them).
const char *textOf(sqlite3_value *v, int &len)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        t_buf = std::to_string(sqlite3_value_int64(v));
        len = int(t_buf.size());
        return t_buf.data();
    case SQLITE_FLOAT:
        t_buf.clear();
        appendOracleNumber(t_buf, sqlite3_value_double(v));
        len = int(t_buf.size());
        return t_buf.data();
    case SQLITE_NULL:
        len = 0;
        return nullptr;
    default:
        len = sqlite3_value_bytes(v);
        return reinterpret_cast<const char *>(sqlite3_value_text(v));
    }
}

void resultText(sqlite3_context *ctx, const char *s, int len)
{
    if (!s || len == 0)
        sqlite3_result_null(ctx); // Oracle has no empty text: it is NULL
    else
        sqlite3_result_text(ctx, s, len, SQLITE_TRANSIENT);
}

void resultQString(sqlite3_context *ctx, const QString &s)
{
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

QString qtext(sqlite3_value *v)
{
    int len = 0;
    const char *s = textOf(v, len);
    return s ? QString::fromUtf8(s, len) : QString();
}

// UTF-8: byte offset of the character with index idx (or the end).
int utf8Offset(const unsigned char *s, int len, qint64 idx)
{
    int i = 0;
    while (i < len && idx > 0) {
        ++i;
        while (i < len && (s[i] & 0xC0) == 0x80)
            ++i;
        --idx;
    }
    return i;
}

qint64 utf8Length(const unsigned char *s, int len)
{
    qint64 n = 0;
    for (int i = 0; i < len; ++i)
        if ((s[i] & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace oracle
