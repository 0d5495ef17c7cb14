// The server's errors in Oracle's words, as the embedded backend gives them.
#include "oracle/postgres/errors.h"
#include "oracle/dates.h"
#include <QRegularExpression>
#include <QStringList>

namespace oracle::postgres {

namespace {

// Builds a dotted name from the non-empty parts, each upper-cased and put in double quotes; for
// example schema "app", table "t" and an empty column give "APP"."T". Empty parts are skipped so
// no stray dots appear, and all three empty give an empty string.
QString quotedName(const QString &schema, const QString &table, const QString &column)
{
    QStringList parts;
    for (const QString *p : {&schema, &table, &column})
        if (!p->isEmpty())
            parts << QLatin1Char('"') + p->toUpper() + QLatin1Char('"');
    return parts.join(QLatin1Char('.'));
}

// A date the server's to_timestamp refused (its message quotes the text) in
// Oracle's words: the statement's TO_DATE masks read it as the embedded backend
// does. Empty when no mask of the statement tells.
QString dateError(const ServerError &e)
{
    // The pattern is greedy, so it captures from the first double quote up to the one that ends
    // the message. With no quoted text there is nothing to re-read and no Oracle date error.
    static const QRegularExpression quoted(QStringLiteral("\"(.*)\"$"));
    const QString input = quoted.match(e.primary).captured(1);
    if (input.isEmpty())
        return {};
    // Finds each TO_DATE call whose first argument has no comma or parenthesis and whose second is
    // a quoted mask literal. Doubled quotes in the mask are undone before parsing.
    static const QRegularExpression call(QStringLiteral("TO_DATE\\s*\\([^,()]*,\\s*'((?:[^']|'')*)'\\s*\\)"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (auto it = call.globalMatch(e.statement); it.hasNext();) {
        // Fresh for each mask. The first mask that fails to read the text with an ORA- message
        // decides; masks that read it, or fail without such a message, are passed over.
        double days = 0;
        QString error;
        if (!parseOracleDate(input, it.next().captured(1).replace(QLatin1String("''"), QLatin1String("'")), days, error)
            && error.startsWith(QLatin1String("ORA-")))
            return error;
    }
    return {};
}

} // namespace

// Returns Oracle's text for a server error, or an empty string when no rule applies. The checks
// run in order and the first match wins, so the narrow tests (MERGE in 21000, "cannot be matched"
// in 42804, UPDATE in 23502) must stay before the broad ones sharing their SQLSTATE.
QString errorText(const ServerError &e)
{
    const QString &sqlstate = e.sqlstate;
    const QString &primary = e.primary;
    // An empty result here means the message already has its Oracle wording and is left as it
    // stands.
    if (primary.startsWith(QLatin1String("ORA-")))
        return {}; // raised by stored code in Oracle's words already
    if (sqlstate == QLatin1String("42P01"))
        return primary.startsWith(QLatin1String("sequence ")) ? QStringLiteral("ORA-02289: sequence does not exist")
                                                              : QStringLiteral("ORA-00942: table or view does not exist");
    // 42883 counts here only for a missing function; a missing operator falls through to ORA-00932
    // below.
    if (sqlstate == QLatin1String("42703") || (sqlstate == QLatin1String("42883") && primary.startsWith(QLatin1String("function ")))) {
        // The optional group drops a function's argument list: "column t.x does not exist" gives
        // "T"."X", and "function foo(integer) does not exist" gives "FOO".
        static const QRegularExpression name(QStringLiteral("^(?:column|function) (.+?)(?:\\(.*\\))? does not exist"));
        QString n = name.match(primary).captured(1);
        // Quotes are removed before splitting and re-added per part, so a quoted name and a bare
        // one end up alike.
        n.remove(QLatin1Char('"'));
        QStringList parts = n.split(QLatin1Char('.'));
        for (QString &p : parts)
            p = QLatin1Char('"') + p.toUpper() + QLatin1Char('"');
        return QStringLiteral("ORA-00904: %1: invalid identifier").arg(parts.join(QLatin1Char('.')));
    }
    // The constraint is qualified by its schema and shown without quotes; for example schema app
    // and constraint pk give APP.PK.
    if (sqlstate == QLatin1String("23505"))
        return QStringLiteral("ORA-00001: unique constraint (%1) violated")
            .arg(quotedName(e.schema, e.constraint, {}).remove(QLatin1Char('"')));
    // Only a statement whose text begins with UPDATE, after any leading whitespace, gets
    // ORA-01407; any other not-null violation is reported as an insert.
    static const QRegularExpression update(QStringLiteral("^\\s*UPDATE\\b"), QRegularExpression::CaseInsensitiveOption);
    if (sqlstate == QLatin1String("23502") && update.match(e.statement).hasMatch())
        return QStringLiteral("ORA-01407: cannot update (%1) to NULL").arg(quotedName(e.schema, e.table, e.column));
    if (sqlstate == QLatin1String("23502"))
        return QStringLiteral("ORA-01400: cannot insert NULL into (%1)")
            .arg(quotedName(e.schema, e.table, e.column));
    // The server's "update or delete on table ..." wording means a parent row with children was
    // touched; any other foreign-key failure is a child row lacking its parent.
    if (sqlstate == QLatin1String("23503"))
        return primary.startsWith(QLatin1String("update or delete"))
                   ? QStringLiteral("ORA-02292: integrity constraint violated - child record found")
                   : QStringLiteral("ORA-02291: integrity constraint violated - parent key not found");
    // Grouping: a column neither grouped nor aggregated, with or without a
    // GROUP BY; an aggregate where none may stand.
    if (sqlstate == QLatin1String("42803")) {
        // A misplaced aggregate is told apart by its message; otherwise a GROUP BY anywhere in the
        // statement text chooses ORA-00979 over ORA-00937.
        if (primary.startsWith(QLatin1String("aggregate functions are not allowed")))
            return QStringLiteral("ORA-00934: group function is not allowed here");
        static const QRegularExpression groupBy(QStringLiteral("\\bGROUP\\s+BY\\b"), QRegularExpression::CaseInsensitiveOption);
        return groupBy.match(e.statement).hasMatch() ? QStringLiteral("ORA-00979: not a GROUP BY expression")
                                                     : QStringLiteral("ORA-00937: not a single-group group function");
    }
    // Must come before the general 21000 rule, which would otherwise report ORA-01427.
    if (sqlstate == QLatin1String("21000") && primary.startsWith(QLatin1String("MERGE command cannot affect row a second time")))
        return QStringLiteral("ORA-30926: unable to get a stable set of rows in the source tables");
    if (sqlstate == QLatin1String("21000"))
        return QStringLiteral("ORA-01427: single-row subquery returns more than one row");
    if (sqlstate == QLatin1String("42702"))
        return QStringLiteral("ORA-00918: column ambiguously defined");
    if (sqlstate == QLatin1String("42P07") || sqlstate == QLatin1String("42710"))
        return QStringLiteral("ORA-00955: name is already used by an existing object");
    // Sequences: CURRVAL before NEXTVAL in the session; past the last value.
    static const QRegularExpression seqName(QStringLiteral("sequence \"([^\"]+)\""));
    // The sequence name is taken from its quotes in the message and upper-cased; when none is
    // found the name is left empty.
    if (sqlstate == QLatin1String("55000") && primary.startsWith(QLatin1String("currval of sequence")))
        return QStringLiteral("ORA-08002: sequence %1.CURRVAL is not yet defined in this session")
            .arg(seqName.match(primary).captured(1).toUpper());
    // The message's mention of "minimum" picks the lower bound; anything else is reported as past
    // MAXVALUE.
    if (sqlstate == QLatin1String("2200H"))
        return QStringLiteral("ORA-08004: sequence %1.NEXTVAL %2 and cannot be instantiated")
            .arg(seqName.match(primary).captured(1).toUpper(),
                 primary.contains(QLatin1String("minimum")) ? QStringLiteral("goes below MINVALUE")
                                                             : QStringLiteral("exceeds MAXVALUE"));
    // Set operands whose types differ; this must stay ahead of the general 42804 rule.
    if (sqlstate == QLatin1String("42804") && primary.contains(QLatin1String("cannot be matched")))
        return QStringLiteral("ORA-01790: expression must have same datatype as corresponding expression");
    if (sqlstate == QLatin1String("42846") || sqlstate == QLatin1String("42804")
        || (sqlstate == QLatin1String("42883") && primary.startsWith(QLatin1String("operator "))))
        return QStringLiteral("ORA-00932: inconsistent datatypes");
    if (sqlstate == QLatin1String("42501"))
        return QStringLiteral("ORA-01031: insufficient privileges");
    if (sqlstate == QLatin1String("25006")) // a read-only transaction or a standby
        return QStringLiteral("ORA-16000: database open for read-only access");
    if (sqlstate == QLatin1String("22012"))
        return QStringLiteral("ORA-01476: divisor is equal to zero");
    if (sqlstate == QLatin1String("22P02"))
        return QStringLiteral("ORA-01722: invalid number");
    if (sqlstate == QLatin1String("22003")) // a number past its type's range
        return QStringLiteral("ORA-01426: numeric overflow");
    // Both date states first try the statement's TO_DATE masks; a 22008 that no mask explains
    // drops through to ORA-01841 below.
    if (sqlstate == QLatin1String("22008") || sqlstate == QLatin1String("22007")) {
        const QString date = dateError(e);
        if (!date.isEmpty())
            return date;
        if (sqlstate == QLatin1String("22007"))
            return QStringLiteral("ORA-01858: a non-numeric character was found where a numeric was expected");
    }
    if (sqlstate == QLatin1String("22008")) // a date or interval past the server's range
        return QStringLiteral("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
    if (sqlstate == QLatin1String("54000")) // a value past the server's size limit
        return QStringLiteral("ORA-01489: result of string concatenation is too long");
    if (sqlstate == QLatin1String("22001"))
        return QStringLiteral("ORA-12899: value too large for column");
    if (sqlstate == QLatin1String("42601")) {
        // As the embedded backend words it: the text ended or stopped at a clause
        // word where an operand was due; the first word is no statement; else
        // the command ended badly.
        static const QRegularExpression near(QStringLiteral("^syntax error at or near \"(.*)\"$"));
        // The captured token is compared upper-cased with the clause list, so "syntax error at or
        // near "from"" gives ORA-00936.
        const QRegularExpressionMatch m = near.match(primary);
        static const QStringList clause = {
            QStringLiteral("FROM"), QStringLiteral("WHERE"), QStringLiteral(")"), QStringLiteral(","),
            QStringLiteral("GROUP"), QStringLiteral("ORDER"), QStringLiteral("HAVING"), QStringLiteral("UNION"),
            QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("THEN"), QStringLiteral("ELSE"),
            QStringLiteral("END"), QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"),
        };
        // A position of 1 means the server stopped at the statement's first character, so the
        // leading word is not a statement.
        const int position = e.position;
        if (primary == QLatin1String("syntax error at end of input") || (m.hasMatch() && clause.contains(m.captured(1).toUpper())))
            return QStringLiteral("ORA-00936: missing expression");
        if (position == 1)
            return QStringLiteral("ORA-00900: invalid SQL statement");
        return QStringLiteral("ORA-00933: SQL command not properly ended");
    }
    if (sqlstate == QLatin1String("2201B")) {
        // An invalid regular expression, as Oracle names the fault.
        static const std::pair<const char *, const char *> faults[] = {
            {"parentheses", "ORA-12725: unmatched parentheses in regular expression"},
            {"brackets", "ORA-12726: unmatched bracket in regular expression"},
            {"backreference", "ORA-12727: invalid back reference in regular expression"},
            {"character range", "ORA-12728: invalid range in regular expression"},
            {"character class", "ORA-12729: invalid character class in regular expression"},
            {"collating element", "ORA-12731: invalid collation class in regular expression"},
            {"braces", "ORA-12732: invalid interval value in regular expression"},
            {"repetition count", "ORA-12732: invalid interval value in regular expression"},
            {"too complex", "ORA-12733: regular expression too long"},
            {"too big", "ORA-12733: regular expression too long"},
        };
        // The first entry whose words appear in the message wins, so entries sharing words must
        // stay in this order. A message matching none falls back to ORA-12725.
        for (const auto &[words, oracleText] : faults)
            if (primary.contains(QLatin1String(words)))
                return QString::fromLatin1(oracleText);
        return QStringLiteral("ORA-12725: unmatched parentheses in regular expression");
    }
    if (sqlstate == QLatin1String("57014"))
        return QStringLiteral("ORA-01013: user requested cancel of current operation");
    if (sqlstate == QLatin1String("40P01"))
        return QStringLiteral("ORA-00060: deadlock detected while waiting for resource");
    if (sqlstate == QLatin1String("55P03"))
        return QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
    // SQLSTATE class 08 and the 57P states mean the connection was lost or the server was stopped;
    // 57014 was handled earlier.
    if (sqlstate.startsWith(QLatin1String("08")) || sqlstate.startsWith(QLatin1String("57P")))
        return QStringLiteral("ORA-03113: end-of-file on communication channel");
    // Any other state yields an empty string, the same as for text already in Oracle's words.
    return {};
}

} // namespace oracle::postgres
