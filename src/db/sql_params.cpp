/*
 * Rewrites a statement in one pass: quoted literals are copied as they stand, "::" becomes ":",
 * and each ":name" becomes "?N", N being the name's place among distinct names compared without
 * case; ":a + :B + :A" gives "?1 + ?2 + ?1" with names a and B.
 */
#include "db/sql_params.h"

namespace db {

static bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

ParsedSql parseSqlParams(const QString &sql)
{
    ParsedSql out;
    out.text.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Copy up to and including the closing quote; a doubled quote
            // closes and reopens, which copies the same.
            qsizetype j = sql.indexOf(c, i + 1);
            // An unclosed quote copies the rest of the text as a literal.
            if (j < 0)
                j = n - 1;
            out.text += QStringView(sql).mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (c != QLatin1Char(':')) {
            out.text += c;
            ++i;
            continue;
        }
        if (i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
            out.text += QLatin1Char(':');
            i += 2;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && isNameChar(sql.at(j)))
            ++j;
        // A colon not followed by a name character, as in ": " or at the end, is copied as is.
        if (j == i + 1) {
            out.text += c;
            ++i;
            continue;
        }
        const QString name = sql.mid(i + 1, j - i - 1);
        qsizetype k = 0;
        for (; k < out.names.size(); ++k)
            if (out.names.at(k).compare(name, Qt::CaseInsensitive) == 0)
                break;
        if (k == out.names.size())
            out.names.append(name);
        out.text += QLatin1Char('?');
        out.text += QString::number(k + 1);
        i = j;
    }
    return out;
}

} // namespace db
