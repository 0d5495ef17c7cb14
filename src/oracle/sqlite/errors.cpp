// The embedded database's errors in Oracle's words.
#include "oracle/sqlite/errors.h"
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace oracle {

namespace {

// "A.B" as Oracle quotes a name in its messages: "A"."B".
QString oracleQuoted(QString name)
{
    name = name.trimmed();
    QStringList parts = name.split(QLatin1Char('.'));
    for (QString &p : parts)
        if (!p.startsWith(QLatin1Char('"')))
            p = QLatin1Char('"') + p + QLatin1Char('"');
    return parts.join(QLatin1Char('.'));
}

// The embedded database's words for the common faults as Oracle's code and
// text (empty when there is none): the error wording lookup and a person
// reading the message find the codes they know.
} // namespace

QString sqliteErrorText(const QString &dbText)
{
    if (dbText.startsWith(QLatin1String("ORA-")))
        return {};
    auto after = [&](const char *prefix) { return dbText.mid(qsizetype(qstrlen(prefix))); };
    if (dbText.startsWith(QLatin1String("no such table: ")))
        return QStringLiteral("ORA-00942: table or view does not exist");
    if (dbText.startsWith(QLatin1String("no such column: ")))
        return QStringLiteral("ORA-00904: %1: invalid identifier").arg(oracleQuoted(after("no such column: ")));
    if (dbText.startsWith(QLatin1String("no such function: ")))
        return QStringLiteral("ORA-00904: %1: invalid identifier").arg(oracleQuoted(after("no such function: ")));
    if (dbText.startsWith(QLatin1String("misuse of aggregate")))
        return QStringLiteral("ORA-00934: group function is not allowed here");
    if (dbText.startsWith(QLatin1String("ambiguous column name: ")))
        return QStringLiteral("ORA-00918: column ambiguously defined");
    if (dbText.startsWith(QLatin1String("wrong number of arguments to function ")))
        return QStringLiteral("ORA-00909: invalid number of arguments");
    if (dbText == QLatin1String("incomplete input"))
        return QStringLiteral("ORA-00936: missing expression"); // the text ends where an operand was due
    static const QRegularExpression near(QStringLiteral("^near \"(.*)\": syntax error$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = near.match(dbText);
    if (m.hasMatch()) {
        // Where an operand was due (a clause word, a closing parenthesis, a
        // separator) Oracle misses an expression; elsewhere the command ended badly.
        static const QSet<QString> clause = {
            QStringLiteral("FROM"), QStringLiteral("WHERE"), QStringLiteral(")"), QStringLiteral(","),
            QStringLiteral("GROUP"), QStringLiteral("ORDER"), QStringLiteral("HAVING"), QStringLiteral("UNION"),
            QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("THEN"), QStringLiteral("ELSE"),
            QStringLiteral("END"), QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"),
        };
        return clause.contains(m.captured(1).toUpper()) ? QStringLiteral("ORA-00936: missing expression")
                                                        : QStringLiteral("ORA-00933: SQL command not properly ended");
    }
    if (dbText.startsWith(QLatin1String("UNIQUE constraint failed: ")))
        return QStringLiteral("ORA-00001: unique constraint (%1) violated").arg(after("UNIQUE constraint failed: "));
    if (dbText.startsWith(QLatin1String("NOT NULL constraint failed: ")))
        return QStringLiteral("ORA-01400: cannot insert NULL into (%1)").arg(oracleQuoted(after("NOT NULL constraint failed: ")));
    if (dbText.startsWith(QLatin1String("attempt to write a readonly database")))
        return QStringLiteral("ORA-16000: database open for read-only access"); // files or directory not writable
    if (dbText.startsWith(QLatin1String("FOREIGN KEY constraint failed")))
        return QStringLiteral("ORA-02291: integrity constraint violated - parent key not found");
    // A value past the connection's length limit (the backend's kMaxValueBytes).
    if (dbText.startsWith(QLatin1String("string or blob too big")))
        return QStringLiteral("ORA-01489: result of string concatenation is too long");
    // The authorizer's refusals (the embedded backend's authorize).
    if (dbText.startsWith(QLatin1String("not authorized to use function: ")))
        return QStringLiteral("ORA-00904: %1: invalid identifier").arg(oracleQuoted(after("not authorized to use function: ").toUpper()));
    if (dbText.startsWith(QLatin1String("access to ")) && dbText.endsWith(QLatin1String(" is prohibited")))
        return QStringLiteral("ORA-00942: table or view does not exist");
    // Expressions nested deeper than the engine's parser takes.
    if (dbText == QLatin1String("parser stack overflow"))
        return QStringLiteral("ORA-00036: maximum number of recursive SQL levels exceeded");
    if (dbText == QLatin1String("not authorized"))
        return QStringLiteral("ORA-01031: insufficient privileges");
    return {};
}

} // namespace oracle
