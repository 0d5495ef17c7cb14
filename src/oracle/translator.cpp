// Oracle dialect to SQLite. A token walk rather than a full parser: it rewrites
// the constructs the system's statements use and passes everything else
// through, so SQLite's own error reports what it cannot take.
//
// Rewrites: unquoted identifiers upper-cased; comments dropped; '' -> NULL;
// SYSDATE/USER -> bound slots; DECODE -> CASE ... IS ...; NVL -> IFNULL;
// Oracle functions -> ORA_* SQLite functions; a || b -> ORA_CONCAT(a, b);
// a + b, a - b, a * b, a / b -> ORA_ADD/ORA_SUB/ORA_MUL/ORA_DIV(a, ORA_DIVISOR(b))
// (decimal NUMBER arithmetic, never integer division, zero raises);
// dotted stored-code names -> NAME__NAME(...); DELETE without FROM;
// BEGIN ... END; blocks -> one statement per call or DML;
// SET ROLE r IDENTIFIED BY p -> SELECT ORA_SET_ROLE('R', 'p');
// REGEXP_*, TRIM, LTRIM, RTRIM, CONCAT, ASCII, CHR -> ORA_* functions;
// SYS_CONTEXT('USERENV', ...) -> the session's values; DATE and TIMESTAMP
// literals checked; INTERVAL literals in DATE arithmetic; MERGE (merge.h).
#include "oracle/translator.h"
#include "oracle/connect_by.h"
#include "oracle/outer_join.h"
#include "oracle/rownum.h"
#include "oracle/grouping_sets.h"
#include "oracle/query_checks.h"
#include "oracle/functions.h"
#include "oracle/literals.h"
#include "oracle/merge.h"
#include "oracle/tokenizer.h"
#include "platform/exceptions.h"
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

namespace oracle {

using db::FieldType;

namespace {

std::mutex g_namesMutex;
QSet<QString> &storedNames()
{
    static QSet<QString> names;
    return names;
}

const QSet<QString> &keywords()
{
    static const QSet<QString> k = {
        QStringLiteral("SELECT"), QStringLiteral("FROM"), QStringLiteral("WHERE"), QStringLiteral("AND"),
        QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("IN"), QStringLiteral("IS"),
        QStringLiteral("LIKE"), QStringLiteral("BETWEEN"), QStringLiteral("AS"), QStringLiteral("ON"),
        QStringLiteral("JOIN"), QStringLiteral("INNER"), QStringLiteral("LEFT"), QStringLiteral("RIGHT"),
        QStringLiteral("FULL"), QStringLiteral("OUTER"), QStringLiteral("CROSS"), QStringLiteral("NATURAL"),
        QStringLiteral("USING"), QStringLiteral("GROUP"), QStringLiteral("BY"), QStringLiteral("ORDER"),
        QStringLiteral("HAVING"), QStringLiteral("UNION"), QStringLiteral("ALL"), QStringLiteral("DISTINCT"),
        QStringLiteral("WHEN"), QStringLiteral("THEN"), QStringLiteral("ELSE"), QStringLiteral("END"),
        QStringLiteral("ASC"), QStringLiteral("DESC"), QStringLiteral("EXISTS"), QStringLiteral("INSERT"),
        QStringLiteral("INTO"), QStringLiteral("VALUES"), QStringLiteral("UPDATE"), QStringLiteral("SET"),
        QStringLiteral("DELETE"), QStringLiteral("OVER"), QStringLiteral("PARTITION"), QStringLiteral("ESCAPE"),
        QStringLiteral("COLLATE"), QStringLiteral("WITH"), QStringLiteral("LIMIT"), QStringLiteral("OFFSET"),
        QStringLiteral("NULLS"), QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"), QStringLiteral("MINUS"),
        QStringLiteral("CREATE"), QStringLiteral("TABLE"), QStringLiteral("DROP"), QStringLiteral("VIEW"),
        QStringLiteral("BEGIN"), QStringLiteral("ANY"), QStringLiteral("SOME"), QStringLiteral("NULL"),
        QStringLiteral("DATE"), QStringLiteral("CASE"), QStringLiteral("RETURNING"), QStringLiteral("PRIOR"),
    };
    return k;
}

// Functions of the embedded database that Oracle has not (or has with another
// meaning): they would reach its internals (FTS3_TOKENIZER, LOAD_EXTENSION)
// or make values of any size (ZEROBLOB, RANDOMBLOB, PRINTF). The connection's
// authorizer refuses whatever else is not on its list.
bool isEngineFunction(const QString &upperName)
{
    static const QSet<QString> names = {
        QStringLiteral("HEX"), QStringLiteral("UNHEX"), QStringLiteral("ZEROBLOB"), QStringLiteral("RANDOMBLOB"),
        QStringLiteral("RANDOM"), QStringLiteral("PRINTF"), QStringLiteral("FORMAT"), QStringLiteral("LOAD_EXTENSION"),
        QStringLiteral("CHANGES"), QStringLiteral("TOTAL_CHANGES"), QStringLiteral("LAST_INSERT_ROWID"),
        QStringLiteral("QUOTE"), QStringLiteral("TYPEOF"), QStringLiteral("UNICODE"),
        QStringLiteral("GLOB"), QStringLiteral("LIKELY"), QStringLiteral("UNLIKELY"), QStringLiteral("LIKELIHOOD"),
        QStringLiteral("IIF"), QStringLiteral("GROUP_CONCAT"), QStringLiteral("TOTAL"), QStringLiteral("STRFTIME"),
        QStringLiteral("JULIANDAY"), QStringLiteral("UNIXEPOCH"), QStringLiteral("DATETIME"), QStringLiteral("TIME"),
        QStringLiteral("SNIPPET"), QStringLiteral("OFFSETS"), QStringLiteral("MATCHINFO"), QStringLiteral("OPTIMIZE"),
        QStringLiteral("HIGHLIGHT"), QStringLiteral("BM25"), QStringLiteral("SUBSTRING"),
    };
    static const QLatin1String prefixes[] = {QLatin1String("SQLITE_"), QLatin1String("JSON"), QLatin1String("FTS"),
                                             QLatin1String("RTREE"), QLatin1String("GEOPOLY"), QLatin1String("PRAGMA_")};
    if (names.contains(upperName))
        return true;
    return std::any_of(std::begin(prefixes), std::end(prefixes), [&](QLatin1String p) { return upperName.startsWith(p); });
}

// Oracle functions served by ORA_<name> SQLite functions.
const QSet<QString> &oracleFunctions()
{
    static const QSet<QString> f = {
        QStringLiteral("TRUNC"), QStringLiteral("ROUND"), QStringLiteral("TO_CHAR"), QStringLiteral("TO_DATE"),
        QStringLiteral("TO_NUMBER"), QStringLiteral("SUBSTR"), QStringLiteral("UPPER"), QStringLiteral("LOWER"),
        QStringLiteral("MOD"), QStringLiteral("INSTR"), QStringLiteral("LPAD"), QStringLiteral("RPAD"),
        QStringLiteral("ADD_MONTHS"), QStringLiteral("LAST_DAY"), QStringLiteral("CEIL"), QStringLiteral("FLOOR"),
        QStringLiteral("INITCAP"), QStringLiteral("LENGTH"), QStringLiteral("GREATEST"), QStringLiteral("LEAST"),
        QStringLiteral("MONTHS_BETWEEN"), QStringLiteral("NEXT_DAY"), QStringLiteral("REPLACE"), QStringLiteral("TRANSLATE"),
    };
    return f;
}

struct Ctx {
    bool selectList = false; // between SELECT and FROM of this level
    bool tableNext = false;  // the next name is a table (after FROM, INTO, UPDATE ...)
    bool fromList = false;   // in the FROM clause of this level
};

// Deepest nesting of parentheses and CASE ... END the translator takes (as deep
// as Oracle nests subqueries); the walk recurses once per level.
constexpr int kMaxNesting = 255;

class Translator {
public:
    // sql is what is translated, shown what the caller wrote (for messages).
    Translator(const QString &sql, const QString &shown, const SessionTables *sessionTables, const SchemaLookup &schema,
               Target target = Target::Sqlite)
        : m_src(sql), m_shown(shown), m_toks(tokenize(sql)), m_sessionTables(sessionTables), m_schema(schema),
          m_pg(target == Target::Postgres)
    {
    }

    Translation run()
    {
        refuseUnclosed();
        pairUp();
        Translation t;
        for (size_t k = 0; k < m_toks.size(); ++k)
            if (m_toks[k].kind == TokenKind::Param && m_src.at(m_toks[k].pos) == QLatin1Char('?'))
                t.highestParam = std::max(t.highestParam, text(int(k)).mid(1).toInt());
        const int e = int(m_toks.size());
        const int s = nextSig(0, e);
        if (s < e && kw(s, "BEGIN")) {
            t.block = true;
            m_inBlock = true;
            QStringList stmts = block(s + 1, e);
            t.statementCount = int(stmts.size());
            t.sql = stmts.join(QStringLiteral(";\n"));
            t.statements = stmts;
            refuseLoneIntervals(t.sql);
            t.writeTables = m_writes;
            t.changesSchema = m_changesSchema;
            return t;
        }
        int end = e;
        // A trailing ';' is harmless in Oracle tools; drop it.
        for (int k = e - 1; k >= 0; --k) {
            if (!significant(k))
                continue;
            if (op(k, ";"))
                end = k;
            break;
        }
        // Nothing to run is an error, as Oracle's is: never an empty success.
        if (nextSig(s, end) >= end)
            refuse(QStringLiteral("ORA-00900: invalid SQL statement"), QStringLiteral("the statement is empty"));
        t.query = kw(s, "SELECT") || kw(s, "WITH") || op(s, "(");
        m_ddl = kw(s, "CREATE") || kw(s, "ALTER");
        if (t.query) {
            const Inferred inferred = inferQuery(m_src, m_toks, m_pair, s, end, m_schema);
            if (!inferred.textComparedAsNumber.isEmpty())
                refuse(QStringLiteral("ORA-01722: invalid number"),
                       inferred.textComparedAsNumber + QStringLiteral(" compared with a number"));
            if (!inferred.quotedNameInOtherCase.isEmpty())
                refuse(QStringLiteral("ORA-00904: %1: invalid identifier").arg(inferred.quotedNameInOtherCase));
            m_implicit = inferred.implicitText;
            m_dateText = inferred.textComparedAsDate;
            QString detail;
            const QString refused = queryCheckError(m_src, m_toks, m_pair, s, end, m_schema,
                                                    [](const QString &w) { return keywords().contains(w); }, &detail);
            if (!refused.isEmpty())
                refuse(refused, detail);
            bool typed = false;
            for (const ResultColumn &c : inferred.columns) {
                t.columnHints.push_back(fieldType(c.type));
                t.resultNames.push_back(c.oracleName);
                // A quoted name (an alias or a column) keeps its case; the
                // server's reader would take one in lower case for a folded name.
                if (c.oracleName.isEmpty() && c.end > s && c.end <= end) {
                    int last = c.end - 1;
                    while (last > s && !significant(last))
                        --last;
                    if (m_toks[size_t(last)].kind == TokenKind::QuotedIdent)
                        t.resultNames.back() = identValue(last);
                }
                typed = typed || c.type != OraType::Unknown;
                // Unaliased expressions are named as Oracle names them.
                if (!c.oracleName.isEmpty() && c.end < end)
                    m_nameAt.emplace(c.end, c.oracleName);
            }
            if (!typed)
                t.columnHints.clear();
        }
        const int close = op(s, "(") ? matchParen(s, end) : end;
        if (close < end && nextSig(close + 1, end) >= end)
            t.sql = QStringLiteral("SELECT * FROM (") + statement(s + 1, close)
                    + (m_pg ? QStringLiteral(") ORA_Q") : QStringLiteral(")")); // (SELECT ...)
        else
            t.sql = statement(s, end);
        refuseLoneIntervals(t.sql);
        t.statementCount = 1;
        t.statements = QStringList{t.sql};
        t.roleChange = m_roleChange;
        t.writeTables = m_writes;
        t.changesSchema = m_changesSchema;
        // Oracle runs one statement per call outside a block (ORA-00911).
        for (int k = s; k < end; ++k)
            if (op(k, ";"))
                t.statementCount = 2;
        return t;
    }

    // One of words stands in the statement as an unquoted name.
    bool mentions(std::initializer_list<const char *> words) const
    {
        qsizetype lengths[8] = {};
        qsizetype longest = 0;
        int n = 0;
        for (const char *w : words) {
            lengths[n] = qsizetype(qstrlen(w));
            longest = std::max(longest, lengths[n++]);
        }
        for (int i = 0; i < int(m_toks.size()); ++i) {
            const Token &t = m_toks[size_t(i)];
            if (t.kind != TokenKind::Ident || t.len > longest)
                continue;
            int k = 0;
            for (const char *w : words)
                if (t.len == lengths[k++] && kw(i, w))
                    return true;
        }
        return false;
    }

private:
    static FieldType fieldType(OraType t)
    {
        switch (t) {
        case OraType::Date:
            return FieldType::DateTime;
        case OraType::Number:
            return FieldType::Float; // Oracle's NUMBER
        case OraType::Text:
            return FieldType::String;
        default:
            return FieldType::Unknown;
        }
    }

    const QString &m_src;
    const QString &m_shown;
    std::vector<Token> m_toks;
    const SessionTables *m_sessionTables;
    const SchemaLookup &m_schema;
    const bool m_pg; // rendered for the PostgreSQL server
    bool m_inBlock = false;
    std::optional<Translation::RoleChange> m_roleChange; // SET ROLE on the server
    std::map<int, QString> m_nameAt; // token index -> the result name an item before it takes
    std::map<int, OraType> m_implicit; // implicit conversions to text (see Inferred)
    std::set<int> m_dateText;          // text read as a date (see Inferred)
    bool m_intervals = false;          // an INTERVAL literal was written (see arithmetic)
    bool m_ddl = false;                // a CREATE or ALTER: Oracle's type names are the server's own there
    std::map<int, QString> m_levelLimit; // query start -> the LIMIT its WHERE ROWNUM condition asks for
    std::map<int, QString> m_textBefore; // token index -> text written before it (see markSingleRow)
    std::optional<QSet<QString>> m_nextvalOf; // the sequences whose NEXTVAL the statement asks for
    QSet<QString> m_sequenceDone;            // those whose number this row has already taken
    std::pair<int, int> m_statementRange{0, 0}; // the tokens of the statement being written
    std::vector<std::pair<QString, QString>> m_writes; // see Translation::writeTables
    bool m_changesSchema = false;

    // The session's formats, read once per statement from the connection's
    // NLS_SESSION_PARAMETERS (the engine makes it on every connection; a
    // server's standby takes no table: ORA_NLS gives Oracle's default there).
    // Embedded, a slot the backend binds per execution.
    QString nls(const char *parameter) const
    {
        if (m_pg)
            return QStringLiteral("(SELECT ORA_NLS('%1'))").arg(QLatin1String(parameter));
        if (qstrcmp(parameter, "NLS_NUMERIC_CHARACTERS") == 0)
            return QStringLiteral("?%1").arg(kNlsNumericCharactersSlot);
        if (qstrcmp(parameter, "NLS_DATE_FORMAT") == 0)
            return QStringLiteral("?%1").arg(kNlsDateFormatSlot);
        return QStringLiteral("(SELECT VALUE FROM %1.NLS_SESSION_PARAMETERS WHERE PARAMETER = '%2')")
            .arg(tempSchema(), QLatin1String(parameter));
    }
    // An expression of binds and constants alone, evaluated once per execution
    // on the server: an uncorrelated scalar subquery (an InitPlan) instead of a
    // call per row. Not in CREATE and ALTER (a DEFAULT takes no subquery).
    QString once(const QString &expr) const { return m_ddl ? expr : QStringLiteral("(SELECT %1)").arg(expr); }
    // The schema of the connection's own tables.
    QString tempSchema() const { return m_pg ? QStringLiteral("pg_temp") : QStringLiteral("temp"); }
    // operand (starting at token at) as text in the session's format where
    // the inference found a date or a number there.
    QString implicitText(int at, const QString &operand) const
    {
        const auto it = m_implicit.find(at);
        // A bound value on the server: its bound type picks the conversion.
        const bool param = it == m_implicit.end() && at >= 0 && at < int(m_toks.size())
                           && m_toks[size_t(at)].kind == TokenKind::Param && operand.trimmed() == text(at);
        if (param && m_pg)
            return once(QStringLiteral("ORA_TEXT(%1, %2, %3)").arg(operand, nls("NLS_NUMERIC_CHARACTERS"), nls("NLS_DATE_FORMAT")));
        // Embedded, the statement's slot for the parameter says whether it was bound as a date.
        const int n = param ? text(at).mid(1).toInt() : 0;
        if (n > 0 && n <= kMaxParamDateSlots)
            return QStringLiteral("ORA_PARAM_TEXT(%1, ?%2, %3, %4)")
                .arg(operand, QString::number(kParamDateSlot + n), nls("NLS_NUMERIC_CHARACTERS"), nls("NLS_DATE_FORMAT"));
        if (it == m_implicit.end())
            return operand;
        if (it->second == OraType::Date)
            return QStringLiteral("ORA_TO_CHAR(%1, %2)").arg(operand, nls("NLS_DATE_FORMAT"));
        return QStringLiteral("ORA_NUMBER_TEXT(%1, %2)").arg(operand, nls("NLS_NUMERIC_CHARACTERS"));
    }
    std::vector<int> m_pair; // '(' -> its ')', CASE -> its END; -1 elsewhere
    int m_depth = 0;          // expr() calls open on the stack
    std::vector<int> m_levelStart; // where each open expr() call started (a query's first token)
    std::vector<int> m_levelEnd;   // and where it ends

    // detail (what was refused, in a few words) goes to the message only, so
    // the database text stays Oracle's for the wording lookup.
public:
    [[noreturn]] void refuse(const QString &oracleText, const QString &detail = {}) const
    {
        // A statement of thousands of parentheses stays out of the message.
        QString stmt = redactSecrets(m_shown.trimmed());
        if (stmt.size() > 1000)
            stmt = stmt.left(1000) + QStringLiteral(" ...");
        QString message = oracleText;
        if (!detail.isEmpty())
            message += QStringLiteral(" (") + detail + QLatin1Char(')');
        throw platform::EDatabaseError(message + QLatin1Char('\n') + stmt, oracleText, stmt);
    }

private:

    // Line and column (from 1) of token i, as Oracle's PL/SQL errors give them.
    QString lineColumn(qsizetype pos) const
    {
        const QStringView before = QStringView(m_src).left(pos);
        const qsizetype nl = before.lastIndexOf(QLatin1Char('\n'));
        return QStringLiteral("line %1, column %2").arg(before.count(QLatin1Char('\n')) + 1).arg(pos - nl);
    }
    [[noreturn]] void refusePlsql(qsizetype pos, const QString &symbol) const
    {
        refuse(QStringLiteral("ORA-06550: %1:\nPLS-00103: Encountered the symbol \"%2\"").arg(lineColumn(pos), symbol));
    }

    // A string, quoted name or comment the text ends inside is an error, never
    // text that runs to the end of the statement.
    void refuseUnclosed() const
    {
        for (const Token &t : m_toks) {
            if (!t.unclosed)
                continue;
            if (t.kind == TokenKind::String)
                refuse(QStringLiteral("ORA-01756: quoted string not properly terminated"));
            if (t.kind == TokenKind::QuotedIdent)
                refuse(QStringLiteral("ORA-01740: missing double quote in identifier"));
            refuse(QStringLiteral("ORA-01742: comment not terminated properly"));
        }
    }

    // The statement's leading words: Oracle statements the engine runs pass;
    // Oracle ones it does not implement and anything else (the embedded
    // database's own commands: ATTACH, PRAGMA, VACUUM ...) are refused before
    // they reach it.
    void checkCommand(int s, int e) const
    {
        if (op(s, "("))
            return; // a parenthesised query
        const QString word = m_toks[s].kind == TokenKind::Ident ? upper(s) : text(s).toString();
        const int n = nextSig(s + 1, e);
        const QString next = n < e && m_toks[n].kind == TokenKind::Ident ? upper(n) : QString();
        static const QSet<QString> runs = {
            QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
            QStringLiteral("DELETE"), QStringLiteral("CREATE"), QStringLiteral("DROP"), QStringLiteral("ALTER"),
            QStringLiteral("COMMIT"), QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"), QStringLiteral("SET"),
            QStringLiteral("MERGE"), // the server's own, as rewriteMerge writes it
        };
        static const QSet<QString> notImplemented = {
            QStringLiteral("LOCK"), QStringLiteral("COMMENT"), QStringLiteral("GRANT"),
            QStringLiteral("REVOKE"), QStringLiteral("TRUNCATE"), QStringLiteral("CALL"), QStringLiteral("DECLARE"),
            QStringLiteral("RENAME"), QStringLiteral("AUDIT"), QStringLiteral("NOAUDIT"), QStringLiteral("FLASHBACK"),
            QStringLiteral("PURGE"),
        };
        if (notImplemented.contains(word))
            refuse(QStringLiteral("ORA-03001: unimplemented feature"), word);
        if (!runs.contains(word))
            refuse(QStringLiteral("ORA-00900: invalid SQL statement"), word + QStringLiteral(" is no Oracle statement"));
        static const QSet<QString> sqliteOnlyCreate = {
            QStringLiteral("TEMP"), QStringLiteral("TEMPORARY"), QStringLiteral("VIRTUAL"), QStringLiteral("TRIGGER"),
        };
        if (word == QLatin1String("CREATE") && sqliteOnlyCreate.contains(next))
            refuse(QStringLiteral("ORA-00901: invalid CREATE command"), QStringLiteral("CREATE ") + next);
        if (word == QLatin1String("DROP") && next != QLatin1String("TABLE") && next != QLatin1String("VIEW")
            && next != QLatin1String("INDEX") && next != QLatin1String("SEQUENCE"))
            refuse(QStringLiteral("ORA-00950: invalid DROP option"), QStringLiteral("DROP ") + next);
        if (word == QLatin1String("ALTER") && next != QLatin1String("TABLE") && next != QLatin1String("SESSION"))
            refuse(QStringLiteral("ORA-00940: invalid ALTER command"), QStringLiteral("ALTER ") + next);
        if (word == QLatin1String("SET") && next != QLatin1String("ROLE"))
            refuse(QStringLiteral("ORA-03001: unimplemented feature"), QStringLiteral("SET ") + next);
        if (word == QLatin1String("INSERT") && next == QLatin1String("OR"))
            refuse(QStringLiteral("ORA-00925: missing INTO keyword"), QStringLiteral("INSERT OR"));
        if ((word == QLatin1String("UPDATE")) && next == QLatin1String("OR"))
            refuse(QStringLiteral("ORA-00903: invalid table name"), QStringLiteral("UPDATE OR"));
    }
    [[noreturn]] void tooDeep() const
    {
        refuse(QStringLiteral("ORA-00036: maximum number of recursive SQL levels (%1) exceeded").arg(kMaxNesting));
    }

    // Pairs parentheses and CASE ... END in one pass, so nothing scans ahead
    // per level, and refuses an unclosed parenthesis or nesting deeper than
    // kMaxNesting before the recursive walk starts.
    void pairUp()
    {
        m_pair.assign(m_toks.size(), -1);
        std::vector<int> open;
        int parens = 0;
        for (int k = 0; k < int(m_toks.size()); ++k) {
            const bool paren = op(k, "(");
            if (paren || kw(k, "CASE")) {
                open.push_back(k);
                parens += paren;
                if (int(open.size()) > kMaxNesting)
                    tooDeep();
            } else if (op(k, ")") || kw(k, "END")) {
                const bool closeParen = op(k, ")");
                // The innermost open one of the same kind; a stray closer is
                // left to the database's own syntax check.
                for (auto it = open.rbegin(); it != open.rend(); ++it)
                    if (op(*it, "(") == closeParen) {
                        m_pair[*it] = k;
                        parens -= closeParen;
                        open.erase(std::next(it).base());
                        break;
                    }
            }
        }
        if (parens > 0)
            refuse(QStringLiteral("ORA-00907: missing right parenthesis"));
    }

    QStringView text(int i) const { return QStringView(m_src).mid(m_toks[i].pos, m_toks[i].len); }
    QString upper(int i) const { return text(i).toString().toUpper(); }
    bool significant(int i) const
    {
        return m_toks[i].kind != TokenKind::Space && m_toks[i].kind != TokenKind::Comment;
    }
    bool kw(int i, const char *w) const
    {
        return m_toks[i].kind == TokenKind::Ident && text(i).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool op(int i, const char *o) const
    {
        return m_toks[i].kind == TokenKind::Op && text(i) == QLatin1String(o);
    }
    int nextSig(int i, int e) const
    {
        while (i < e && !significant(i))
            ++i;
        return i;
    }
    // i at '(' (or CASE) -> index of the matching ')' (or END), or e when it
    // lies beyond e.
    int matchParen(int i, int e) const
    {
        const int m = m_pair[size_t(i)];
        return m < 0 || m >= e ? e : m;
    }

    // Splits [b, e) at ',' (or ';') outside parentheses.
    std::vector<std::pair<int, int>> split(int b, int e, const char *sep) const
    {
        std::vector<std::pair<int, int>> parts;
        int depth = 0, start = b;
        for (int k = b; k < e; ++k) {
            if (op(k, "("))
                ++depth;
            else if (op(k, ")"))
                --depth;
            else if (depth == 0 && op(k, sep)) {
                parts.emplace_back(start, k);
                start = k + 1;
            }
        }
        parts.emplace_back(start, e);
        return parts;
    }

    QStringList block(int b, int e)
    {
        // The body ends at the END that closes the text: END, an optional
        // label, an optional ';'. BEGIN alone (the embedded database's own
        // transaction start) or a body left open is PL/SQL's end-of-file error.
        int last = e - 1;
        while (last >= b && !significant(last))
            --last;
        if (last >= b && op(last, ";"))
            do
                --last;
            while (last >= b && !significant(last));
        if (last >= b && !kw(last, "END") && m_toks[last].kind == TokenKind::Ident) {
            int k = last - 1;
            while (k >= b && !significant(k))
                --k;
            if (k >= b && kw(k, "END"))
                last = k;
        }
        if (last < b || !kw(last, "END")) {
            const int lastSig = [&] {
                int k = e - 1;
                while (k > 0 && !significant(k))
                    --k;
                return k;
            }();
            refusePlsql(m_toks[size_t(lastSig)].pos + m_toks[size_t(lastSig)].len, QStringLiteral("end-of-file"));
        }
        const int endKw = last;
        QStringList out;
        bool any = false;
        for (auto [sb, se] : split(b, endKw, ";")) {
            const int s = nextSig(sb, se);
            if (s >= se)
                continue;
            any = true;
            if (kw(s, "NULL"))
                continue;
            if (m_toks[s].kind == TokenKind::Ident && !keywords().contains(upper(s)))
                out << QStringLiteral("SELECT ") + procedureCall(s, se);
            else
                out << statement(s, se);
        }
        if (!any)
            refusePlsql(m_toks[size_t(endKw)].pos, QStringLiteral("END"));
        return out;
    }

    QString procedureCall(int s, int e)
    {
        int j = s;
        QStringList parts = chain(j);
        const int k = nextSig(j + 1, e);
        QString call = storedCallName(parts, false);
        int rest = k;
        if (k < e && op(k, "(")) {
            int close = 0;
            call += QLatin1Char('(') + args(k, e, close).join(QStringLiteral(", ")) + QLatin1Char(')');
            rest = nextSig(close + 1, e);
        } else {
            call += QStringLiteral("()");
        }
        // A call is the name and its arguments; anything after is no PL/SQL.
        if (rest < e)
            refusePlsql(m_toks[size_t(rest)].pos, text(rest).toString());
        return call;
    }

    QString statement(int b, int e)
    {
        m_nextvalOf.reset();
        m_sequenceDone.clear();
        m_statementRange = {b, e};
        const int s = nextSig(b, e);
        noteWrite(s, e);
        if (s < e)
            checkCommand(s, e);
        if (s < e && kw(s, "SET")) {
            const int r = nextSig(s + 1, e);
            if (r < e && kw(r, "ROLE"))
                return setRole(r + 1, e);
        }
        if (s < e && kw(s, "ALTER")) {
            const int r = nextSig(s + 1, e);
            if (r < e && kw(r, "SESSION"))
                return alterSession(nextSig(r + 1, e), e);
        }
        if (s < e && (kw(s, "CREATE") || kw(s, "DROP"))) {
            const int r = nextSig(s + 1, e);
            if (r < e && kw(r, "SEQUENCE"))
                return sequenceDdl(kw(s, "CREATE"), nextSig(r + 1, e), e);
        }
        return expr(b, e).trimmed();
    }

    static QString quoteText(const QString &s)
    {
        QString q = s;
        q.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + q + QLatin1Char('\'');
    }

    // An Oracle identifier as its value: unquoted ones are upper-cased.
    QString identValue(int i) const
    {
        if (m_toks[i].kind == TokenKind::QuotedIdent) {
            QString s = text(i).mid(1, text(i).size() - 2).toString();
            s.replace(QLatin1String("\"\""), QLatin1String("\""));
            return s;
        }
        return upper(i);
    }

    // ALTER SESSION SET name = 'value' ...: the session's NLS settings, kept in
    // the connection's NLS_SESSION_PARAMETERS.
    QString alterSession(int k, int e)
    {
        if (k >= e || !kw(k, "SET"))
            refuse(QStringLiteral("ORA-00922: missing or invalid option"));
        static const QSet<QString> known = {QStringLiteral("NLS_DATE_FORMAT"), QStringLiteral("NLS_NUMERIC_CHARACTERS"),
                                            QStringLiteral("NLS_LANGUAGE"), QStringLiteral("NLS_TERRITORY")};
        QString cases;
        k = nextSig(k + 1, e);
        if (k >= e)
            refuse(QStringLiteral("ORA-00922: missing or invalid option"));
        while (k < e) {
            const int eq = nextSig(k + 1, e);
            const int value = eq < e ? nextSig(eq + 1, e) : e;
            if (m_toks[k].kind != TokenKind::Ident)
                refuse(QStringLiteral("ORA-00922: missing or invalid option"));
            const QString name = upper(k);
            if (eq >= e || !op(eq, "="))
                refuse(QStringLiteral("ORA-00922: missing or invalid option"), name);
            if (!known.contains(name) || value >= e || m_toks[value].kind != TokenKind::String)
                refuse(QStringLiteral("ORA-02248: invalid option for ALTER SESSION"), name);
            const QString v = text(value).mid(1, text(value).size() - 2).toString().replace(QLatin1String("''"), QLatin1String("'"));
            if (name == QLatin1String("NLS_NUMERIC_CHARACTERS")
                && (v.size() != 2 || v.at(0) == v.at(1) || v.at(0).isDigit() || v.at(1).isDigit()))
                refuse(QStringLiteral("ORA-12705: Cannot access NLS data files or invalid environment specified"), name);
            cases += QStringLiteral(" WHEN '%1' THEN %2").arg(name, quoteText(v));
            k = nextSig(value + 1, e);
        }
        return QStringLiteral("UPDATE %1.NLS_SESSION_PARAMETERS SET VALUE = CASE PARAMETER%2 ELSE VALUE END").arg(tempSchema(), cases);
    }

    QString setRole(int b, int e)
    {
        // SET ROLE is no PL/SQL; on the server a block would carry the password
        // in a statement's text.
        if (m_pg && m_inBlock)
            refusePlsql(m_toks[size_t(nextSig(b, e) < e ? nextSig(b, e) : b - 1)].pos, QStringLiteral("ROLE"));
        const int r = nextSig(b, e);
        if (r >= e)
            return QStringLiteral("SELECT ORA_SET_ROLE(NULL, NULL)");
        const QString role = quoteText(identValue(r));
        if (m_pg) {
            Translation::RoleChange rc;
            rc.role = identValue(r);
            m_roleChange = rc;
        }
        QString password = QStringLiteral("NULL");
        const int id = nextSig(r + 1, e);
        if (id < e && kw(id, "IDENTIFIED")) {
            const int by = nextSig(id + 1, e);
            const int p = by < e ? nextSig(by + 1, e) : e;
            if (p < e) {
                // Passwords keep their case, quoted or not, as Oracle's do.
                switch (m_toks[p].kind) {
                case TokenKind::Param:
                case TokenKind::String:
                    password = text(p).toString();
                    break;
                case TokenKind::Ident:
                    password = quoteText(text(p).toString());
                    break;
                case TokenKind::QuotedIdent:
                    password = quoteText(identValue(p));
                    break;
                default:
                    refuse(QStringLiteral("ORA-00988: missing or invalid password(s)"));
                }
                if (m_roleChange) {
                    m_roleChange->hasPassword = true;
                    if (m_toks[p].kind == TokenKind::Param) {
                        m_roleChange->passwordParam = text(p).startsWith(QLatin1Char('?')) ? text(p).mid(1).toInt() : 0;
                        if (m_roleChange->passwordParam <= 0)
                            m_roleChange.reset(); // a named mark: no value to bind here
                    } else {
                        m_roleChange->password = m_toks[p].kind == TokenKind::String
                                                     ? text(p).mid(1, text(p).size() - 2).toString().replace(
                                                           QLatin1String("''"), QLatin1String("'"))
                                                     : m_toks[p].kind == TokenKind::Ident ? text(p).toString()
                                                                                           : identValue(p);
                        password = QStringLiteral("NULL"); // the backend binds it
                    }
                }
            }
        }
        return QStringLiteral("SELECT ORA_SET_ROLE(%1, %2)").arg(role, password);
    }

    // A dotted name starting at j; j ends on its last part. Unquoted parts upper-cased.
    QStringList chain(int &j) const
    {
        QStringList parts;
        parts << partText(j);
        const int e = int(m_toks.size());
        while (j + 2 < e && op(j + 1, ".")
               && (m_toks[j + 2].kind == TokenKind::Ident || m_toks[j + 2].kind == TokenKind::QuotedIdent
                   || op(j + 2, "*"))) {
            j += 2;
            parts << partText(j);
        }
        return parts;
    }
    QString partText(int i) const
    {
        if (m_toks[i].kind == TokenKind::Ident)
            return upper(i);
        const QString t = text(i).toString();
        // The server keeps unquoted names in lower case: "NAME" is name there.
        if (m_pg && m_toks[i].kind == TokenKind::QuotedIdent && t == t.toUpper())
            return t.toLower();
        return t;
    }

    // The function that stands for dotted stored code. SQLite: the parts
    // joined by "__" (ORVEX__PKG__F); the server: the schema, then the rest
    // joined by "__" (orvex.pkg__f), in the server's lower case.
    QString storedCallName(const QStringList &parts, bool bare = true) const
    {
        QStringList b;
        for (const QString &p : parts) {
            const bool quoted = p.startsWith(QLatin1Char('"'));
            const QString name = quoted && (bare || m_pg) ? p.mid(1, p.size() - 2) : p;
            b << (m_pg && name == name.toUpper() ? name.toLower() : name);
        }
        if (!m_pg || b.size() < 2)
            return b.join(QStringLiteral("__"));
        const QString schema = b.takeFirst();
        return schema + QLatin1Char('.') + b.join(QStringLiteral("__"));
    }

    // Arguments of a call; k at '('. close receives the index of ')'.
    QStringList args(int k, int e, int &close)
    {
        close = matchParen(k, e);
        QStringList out;
        if (nextSig(k + 1, close) >= close)
            return out;
        for (auto [ab, ae] : split(k + 1, close, ","))
            out << expr(ab, ae).trimmed();
        return out;
    }

    QString function(const QString &name, const QStringList &a, int open)
    {
        // Without a mask the session's formats decide.
        if (a.size() == 1 && name == QLatin1String("TO_CHAR") && m_implicit.count(open))
            return implicitText(open, a[0]);
        // A bound value alone: its bound type (a date or a number) decides, as for ||.
        if (a.size() == 1 && name == QLatin1String("TO_CHAR") && open >= 0) {
            const int arg = nextSig(open + 1, int(m_toks.size()));
            if (arg < int(m_toks.size()) && m_toks[size_t(arg)].kind == TokenKind::Param && a[0].trimmed() == text(arg))
                return implicitText(arg, a[0]);
        }
        // A bound value in a literal mask is the same on every row: once per execution.
        if (a.size() == 2 && name == QLatin1String("TO_CHAR") && m_pg && open >= 0) {
            static const QRegularExpression literal(QStringLiteral("^'(?:[^']|'')*'$"));
            const int arg = nextSig(open + 1, int(m_toks.size()));
            if (arg < int(m_toks.size()) && m_toks[size_t(arg)].kind == TokenKind::Param && a[0].trimmed() == text(arg)
                && literal.match(a[1].trimmed()).hasMatch())
                return once(QStringLiteral("ORA_TO_CHAR(%1, %2)").arg(a[0], a[1]));
        }
        if (a.size() == 2 && name == QLatin1String("TO_CHAR") && !m_pg)
            return QStringLiteral("ORA_TO_CHAR(%1, %2, %3)").arg(a[0], a[1], nls("NLS_NUMERIC_CHARACTERS"));
        if (a.size() == 1 && name == QLatin1String("TO_DATE"))
            return QStringLiteral("ORA_TO_DATE_NLS(%1, %2)").arg(a[0], nls("NLS_DATE_FORMAT"));
        if (a.size() == 1 && name == QLatin1String("TO_NUMBER"))
            return QStringLiteral("ORA_TO_NUMBER_NLS(%1, %2)").arg(a[0], nls("NLS_NUMERIC_CHARACTERS"));
        if (name == QLatin1String("DECODE") && a.size() >= 3) {
            const qsizetype pairs = (a.size() - 1) / 2;
            if (a[0].contains(QLatin1Char('('))) {
                // A computed subject (a call, a nested DECODE) is written once:
                // repeated per search value, nesting would double it per level.
                // No parentheses around the CASE: the engine's parser nests
                // only so deep.
                QStringList searches{a[0]};
                for (qsizetype p = 0; p < pairs; ++p)
                    searches << a[1 + 2 * p];
                QString s = QStringLiteral("CASE ORA_DECODE(%1)").arg(searches.join(QStringLiteral(", ")));
                for (qsizetype p = 0; p < pairs; ++p)
                    s += QStringLiteral(" WHEN %1 THEN %2").arg(p + 1).arg(a[2 + 2 * p]);
                if ((a.size() - 1) % 2)
                    s += QStringLiteral(" ELSE ") + a.last();
                return s + QStringLiteral(" END");
            }
            QString s = QStringLiteral("(CASE");
            // NULL matches NULL.
            const QString same = m_pg ? QStringLiteral(" WHEN (%1) IS NOT DISTINCT FROM (%2) THEN %3")
                                      : QStringLiteral(" WHEN (%1) IS (%2) THEN %3");
            for (qsizetype p = 0; p < pairs; ++p)
                s += same.arg(a[0], a[1 + 2 * p], a[2 + 2 * p]);
            if ((a.size() - 1) % 2)
                s += QStringLiteral(" ELSE ") + a.last();
            return s + QStringLiteral(" END)");
        }
        if (name == QLatin1String("SUM") && a.size() == 1 && !m_pg)
            return QStringLiteral("ORA_SUM(") + a[0] + QLatin1Char(')'); // decimal, see oracle_decimal.h
        if (name == QLatin1String("NVL") && a.size() == 2)
            return QStringLiteral("%1(%2, %3)").arg(m_pg ? QStringLiteral("COALESCE") : QStringLiteral("IFNULL"), a[0], a[1]);
        if (name == QLatin1String("NVL2") && a.size() == 3)
            return QStringLiteral("(CASE WHEN (%1) IS NOT NULL THEN %2 ELSE %3 END)").arg(a[0], a[1], a[2]);
        if (textCalls().contains(name))
            return textCall(name, a, open);
        const QString joined = a.join(QStringLiteral(", "));
        if (m_pg)
            return serverFunction(name, a, joined);
        if (oracleFunctions().contains(name))
            return QStringLiteral("ORA_") + name + QLatin1Char('(') + joined + QLatin1Char(')');
        return name + QLatin1Char('(') + joined + QLatin1Char(')');
    }

    // The text built-ins whose rendering differs by more than a prefix.
    static const QSet<QString> &textCalls()
    {
        static const QSet<QString> names = {
            QStringLiteral("REGEXP_LIKE"), QStringLiteral("REGEXP_SUBSTR"), QStringLiteral("REGEXP_INSTR"),
            QStringLiteral("REGEXP_REPLACE"), QStringLiteral("REGEXP_COUNT"), QStringLiteral("CONCAT"),
            QStringLiteral("LTRIM"), QStringLiteral("RTRIM"), QStringLiteral("ASCII"), QStringLiteral("CHR"),
            QStringLiteral("SYS_CONTEXT"),
        };
        return names;
    }

    // On the server a text argument that may be a number or a date is made
    // text as Oracle converts it (ORA_TO_CHAR of text is the text).
    QString asText(const QString &arg) const { return m_pg ? QStringLiteral("ORA_TO_CHAR(%1)").arg(arg) : arg; }

    QString textCall(const QString &name, QStringList a, int open)
    {
        static const std::map<QString, std::pair<int, int>> arity = {
            {QStringLiteral("REGEXP_LIKE"), {2, 3}},   {QStringLiteral("REGEXP_SUBSTR"), {2, 6}},
            {QStringLiteral("REGEXP_INSTR"), {2, 7}},  {QStringLiteral("REGEXP_REPLACE"), {2, 6}},
            {QStringLiteral("REGEXP_COUNT"), {2, 4}},  {QStringLiteral("CONCAT"), {2, 2}},
            {QStringLiteral("LTRIM"), {1, 2}},         {QStringLiteral("RTRIM"), {1, 2}},
            {QStringLiteral("ASCII"), {1, 1}},         {QStringLiteral("CHR"), {1, 1}},
            {QStringLiteral("SYS_CONTEXT"), {2, 3}},
        };
        const auto [least, most] = arity.at(name);
        if (a.size() < least || a.size() > most)
            refuse(QStringLiteral("ORA-00909: invalid number of arguments"), name);
        if (name == QLatin1String("SYS_CONTEXT"))
            return sysContext(a);
        if (name == QLatin1String("CONCAT")) {
            if (m_pg)
                return QStringLiteral("NULLIF(CONCAT(%1, %2), '')").arg(asText(a[0]), asText(a[1]));
            // A date or a bound value as || writes it (a date is a day number here).
            const auto parts = split(open + 1, matchParen(open, int(m_toks.size())), ",");
            for (size_t k = 0; k < parts.size() && k < 2; ++k)
                a[qsizetype(k)] = implicitText(nextSig(parts[k].first, parts[k].second), a[qsizetype(k)]);
            return QStringLiteral("ORA_CONCAT(%1, %2)").arg(a[0], a[1]);
        }
        if (name == QLatin1String("LTRIM") || name == QLatin1String("RTRIM")) {
            const QString set = a.size() > 1 ? a[1] : QStringLiteral("' '");
            if (m_pg)
                return QStringLiteral("NULLIF(%1(%2, %3), '')").arg(name, asText(a[0]), asText(set));
            a[0] = implicitText(nextSig(open + 1, int(m_toks.size())), a[0]);
            return QStringLiteral("ORA_TRIM('%1', %2, %3)").arg(name == QLatin1String("LTRIM") ? QStringLiteral("L") : QStringLiteral("T"), set, a[0]);
        }
        if (name != QLatin1String("CHR"))
            a[0] = m_pg ? asText(a[0]) : implicitText(nextSig(open + 1, int(m_toks.size())), a[0]);
        if (name == QLatin1String("REGEXP_REPLACE") && a.size() > 2)
            a[2] = asText(a[2]); // a number as the replacement
        return QStringLiteral("ORA_") + name + QLatin1Char('(') + a.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    // A string literal's value (token k), quotes undone.
    QString stringValue(int k) const
    {
        return text(k).mid(1, text(k).size() - 2).toString().replace(QLatin1String("''"), QLatin1String("'"));
    }

    // SYS_CONTEXT('USERENV', parameter): what Oracle answers for the session.
    // The user, the schema (Oracle's default, the user's own) and the NLS
    // settings are the session's; the terminal and host are this machine's,
    // where the client runs; another namespace holds no values here.
    QString sysContext(const QStringList &a)
    {
        auto literal = [](const QString &x) -> QString {
            if (x.size() < 2 || !x.startsWith(QLatin1Char('\'')) || !x.endsWith(QLatin1Char('\'')))
                return {};
            return x.mid(1, x.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
        };
        const QString ns = literal(a[0]).trimmed().toUpper(), param = literal(a[1]).trimmed().toUpper();
        if (ns.isEmpty() || param.isEmpty())
            refuse(QStringLiteral("ORA-03001: unimplemented feature"), QStringLiteral("SYS_CONTEXT of names that are no literals"));
        const QString none = m_pg ? QStringLiteral("CAST(NULL AS text)") : QStringLiteral("NULL");
        if (ns != QLatin1String("USERENV"))
            return none;
        const QString user = m_pg ? QStringLiteral("ORA_USER()") : QStringLiteral("?%1").arg(kUserSlot);
        if (param == QLatin1String("SESSION_USER") || param == QLatin1String("CURRENT_USER")
            || param == QLatin1String("CURRENT_SCHEMA") || param == QLatin1String("AUTHENTICATED_IDENTITY"))
            return user;
        if (param == QLatin1String("NLS_DATE_FORMAT") || param == QLatin1String("NLS_TERRITORY"))
            return nls(param == QLatin1String("NLS_TERRITORY") ? "NLS_TERRITORY" : "NLS_DATE_FORMAT");
        if (param == QLatin1String("NLS_DATE_LANGUAGE"))
            return nls("NLS_LANGUAGE");
        if (param == QLatin1String("LANGUAGE")) {
            const QString l = nls("NLS_LANGUAGE"), t = nls("NLS_TERRITORY");
            return m_pg ? QStringLiteral("(%1 || '_' || %2 || '.AL32UTF8')").arg(l, t)
                        : QStringLiteral("ORA_CONCAT(%1, '_', %2, '.AL32UTF8')").arg(l, t);
        }
        if (param == QLatin1String("LANG")) {
            // Oracle's abbreviations of the languages.
            return QStringLiteral("(CASE %1 WHEN 'AMERICAN' THEN 'US' WHEN 'ENGLISH' THEN 'GB' WHEN 'BRAZILIAN PORTUGUESE' "
                                  "THEN 'PTB' WHEN 'PORTUGUESE' THEN 'PT' WHEN 'LATIN AMERICAN SPANISH' THEN 'ESA' "
                                  "WHEN 'SPANISH' THEN 'E' WHEN 'GERMAN' THEN 'D' WHEN 'FRENCH' THEN 'F' "
                                  "WHEN 'ITALIAN' THEN 'I' ELSE %1 END)")
                .arg(nls("NLS_LANGUAGE"));
        }
        if (param == QLatin1String("DB_NAME"))
            return m_pg ? QStringLiteral("UPPER(CAST(current_database() AS text))") : QStringLiteral("ORA_DB_NAME()");
        if (param == QLatin1String("TERMINAL") || param == QLatin1String("HOST"))
            return quoteText(QSysInfo::machineHostName());
        refuse(QStringLiteral("ORA-02003: invalid USERENV parameter"), param);
    }

    // TRIM([[LEADING | TRAILING | BOTH] [character] FROM] source) at '(' open;
    // i moves past its ')'.
    QString trim(int open, int e, int &i)
    {
        const int close = matchParen(open, e);
        i = close < e ? close + 1 : e;
        int from = -1;
        for (int k = open + 1; k < close && from < 0; ++k) {
            if (kw(k, "FROM"))
                from = k;
            else if (m_pair[size_t(k)] > k)
                k = m_pair[size_t(k)];
        }
        QChar mode = QLatin1Char('B');
        QString set = QStringLiteral("' '"), source;
        if (from < 0) {
            source = expr(open + 1, close).trimmed();
        } else {
            int k = nextSig(open + 1, from);
            if (k < from && (kw(k, "LEADING") || kw(k, "TRAILING") || kw(k, "BOTH"))) {
                mode = upper(k).at(0);
                k = nextSig(k + 1, from);
            }
            if (k < from)
                set = expr(k, from).trimmed();
            source = expr(from + 1, close).trimmed();
        }
        if (source.isEmpty())
            refuse(QStringLiteral("ORA-00936: missing expression"), QStringLiteral("TRIM"));
        if (m_pg)
            return QStringLiteral("ORA_TRIM('%1', %2, %3)").arg(mode, asText(set), asText(source));
        return QStringLiteral("ORA_TRIM('%1', %2, %3, 1)").arg(mode, set, source);
    }

    // TIMESTAMP 'YYYY-MM-DD HH24:MI:SS[.FF]' at its string (token s).
    QString timestampLiteral(int s, int &i)
    {
        i = s + 1;
        const DateLiteral d = readDateLiteral(stringValue(s), true);
        if (!d.error.isEmpty())
            refuse(d.error, text(s).toString());
        const QString whole = QStringLiteral("%1-%2-%3 %4:%5:%6")
                                  .arg(d.y, 4, 10, QLatin1Char('0'))
                                  .arg(d.mo, 2, 10, QLatin1Char('0'))
                                  .arg(d.d, 2, 10, QLatin1Char('0'))
                                  .arg(d.h, 2, 10, QLatin1Char('0'))
                                  .arg(d.mi, 2, 10, QLatin1Char('0'))
                                  .arg(d.s, 2, 10, QLatin1Char('0'));
        const bool fraction = !d.fraction.isEmpty() && d.fraction.toLongLong() != 0;
        if (m_pg)
            return QStringLiteral("CAST('%1%2' AS timestamp)").arg(whole, fraction ? QLatin1Char('.') + d.fraction : QString());
        const QString at = QStringLiteral("ORA_TO_DATE('%1', 'YYYY-MM-DD HH24:MI:SS')").arg(whole);
        return fraction ? QStringLiteral("ORA_ADD(%1, ORA_DIV(0.%2, 86400))").arg(at, d.fraction) : at;
    }

    // INTERVAL 'value' unit[(n)] [TO unit[(n)]] at its string (token s); i
    // moves past the units. Days to seconds are a number of days (the
    // server's own interval there); years and months are a count of months
    // that only DATE + and - take (see arithmetic).
    QString intervalLiteral(int s, int e, int &i)
    {
        auto unitAt = [&](int k, QString &name, int &precision) {
            if (k >= e || m_toks[size_t(k)].kind != TokenKind::Ident)
                refuse(QStringLiteral("ORA-00923: FROM keyword not found where expected"), QStringLiteral("INTERVAL"));
            name = upper(k);
            precision = -1;
            int n = nextSig(k + 1, e);
            if (n < e && op(n, "(")) {
                const int close = matchParen(n, e);
                const int digits = nextSig(n + 1, close);
                if (digits < close && m_toks[size_t(digits)].kind == TokenKind::Number)
                    precision = text(digits).toInt();
                n = close < e ? nextSig(close + 1, e) : e;
            }
            return n;
        };
        QString leading, trailing;
        int precision = -1, ignored = -1;
        int k = unitAt(nextSig(s + 1, e), leading, precision);
        if (k < e && kw(k, "TO"))
            k = unitAt(nextSig(k + 1, e), trailing, ignored);
        i = k;
        const IntervalLiteral v = readIntervalLiteral(stringValue(s), leading, precision, trailing);
        if (!v.error.isEmpty())
            refuse(v.error, text(s).toString());
        m_intervals = true;
        const QString sign = v.negative ? QStringLiteral("-") : QString();
        if (v.months)
            return QStringLiteral("ORA_INTERVAL_YM(%1%2)").arg(sign).arg(v.count);
        return QStringLiteral("ORA_INTERVAL_DS(%1%2)")
            .arg(sign, QString::number(v.count) + (v.fraction.isEmpty() ? QString() : QLatin1Char('.') + v.fraction));
    }

    // DATE + or - an interval literal (left or right of a +). Months go to the
    // same day of the target month, which must exist there (ORA-01839), unlike
    // ADD_MONTHS; days to seconds are a fraction of days (the server's own
    // interval there). Empty when neither operand is an interval.
    QString intervalArithmetic(char op, const QString &left, const QString &right) const
    {
        static const QRegularExpression marker(QStringLiteral("^\\(*ORA_INTERVAL_(YM|DS)\\((-?[0-9.]+)\\)\\)*$"));
        QRegularExpressionMatch m = marker.match(right.trimmed());
        QString date = left;
        if (!m.hasMatch() && op == '+') {
            m = marker.match(left.trimmed()); // INTERVAL ... + DATE
            date = right;
        }
        if (!m.hasMatch())
            return {};
        QString amount = m.captured(2);
        const bool negative = amount.startsWith(QLatin1Char('-')) != (op == '-' && date == left);
        if (amount.startsWith(QLatin1Char('-')))
            amount = amount.mid(1);
        const QString sign = negative ? QStringLiteral("-") : QString();
        if (m.captured(1) == QLatin1String("YM"))
            return QStringLiteral("ORA_ADD_YM(%1, %2%3)").arg(date, sign, amount);
        if (m_pg)
            return QStringLiteral("%1 + CAST('%2%3 seconds' AS interval)").arg(date, sign, amount);
        return QStringLiteral("ORA_ADD(%1, ORA_DIV(%2%3, 86400))").arg(date, sign, amount);
    }

    // An interval literal is a value only in DATE arithmetic here; elsewhere
    // (alone, compared, multiplied) it is refused rather than shown as what
    // it is not.
    void refuseLoneIntervals(const QString &sql) const
    {
        if (m_intervals && sql.contains(QLatin1String("ORA_INTERVAL_")))
            refuse(QStringLiteral("ORA-03001: unimplemented feature"),
                   QStringLiteral("an INTERVAL value other than added to or taken from a date"));
    }

    // An Oracle function on the server: its own where the meaning is Oracle's,
    // else the compatibility schema's ORA_<name> (see postgres_compat.h).
    QString serverFunction(const QString &name, const QStringList &a, const QString &joined) const
    {
        static const QSet<QString> compat = {
            QStringLiteral("TO_CHAR"), QStringLiteral("TO_DATE"), QStringLiteral("SUBSTR"), QStringLiteral("INSTR"),
            QStringLiteral("ADD_MONTHS"), QStringLiteral("LAST_DAY"), QStringLiteral("MONTHS_BETWEEN"),
            QStringLiteral("NEXT_DAY"), QStringLiteral("TRUNC"), QStringLiteral("ROUND"), QStringLiteral("LPAD"),
            QStringLiteral("RPAD"), QStringLiteral("LENGTH"), QStringLiteral("TO_NUMBER"),
        };
        if ((name == QLatin1String("GREATEST") || name == QLatin1String("LEAST")) && a.size() > 1) {
            // Oracle's are NULL when any argument is; the server's skip NULLs.
            QStringList nulls;
            for (const QString &x : a)
                nulls << QStringLiteral("(%1) IS NULL").arg(x);
            return QStringLiteral("(CASE WHEN %1 THEN NULL ELSE %2(%3) END)").arg(nulls.join(QStringLiteral(" OR ")), name, joined);
        }
        if (name == QLatin1String("REPLACE") && (a.size() == 2 || a.size() == 3))
            return QStringLiteral("REPLACE(%1, %2, COALESCE(%3, ''))").arg(a[0], a[1], a.size() == 3 ? a[2] : QStringLiteral("NULL"));
        if (compat.contains(name))
            return QStringLiteral("ORA_") + name + QLatin1Char('(') + joined + QLatin1Char(')');
        return name + QLatin1Char('(') + joined + QLatin1Char(')');
    }

    // What a query block [b, e) holds at its own level.
    struct BlockShape {
        bool query = false;     // it starts with SELECT
        bool grouped = false;   // GROUP BY or HAVING, or an aggregate in its select list
        bool distinct = false;  // SELECT DISTINCT or UNIQUE
        bool ordered = false;   // ORDER BY
        bool compound = false;  // UNION, INTERSECT, MINUS
        bool limited = false;   // a row-limiting clause
    };
    BlockShape blockShape(int b, int e) const
    {
        BlockShape shape;
        const int s = nextSig(b, e);
        if (s >= e || !kw(s, "SELECT"))
            return shape;
        shape.query = true;
        const int d = nextSig(s + 1, e);
        shape.distinct = d < e && (kw(d, "DISTINCT") || kw(d, "UNIQUE"));
        static const QSet<QString> aggregates = {
            QStringLiteral("COUNT"), QStringLiteral("SUM"),    QStringLiteral("MIN"),      QStringLiteral("MAX"),
            QStringLiteral("AVG"),   QStringLiteral("LISTAGG"), QStringLiteral("STDDEV"), QStringLiteral("VARIANCE"),
        };
        bool selectList = true;
        for (int k = s + 1; k < e; ++k) {
            if (op(k, "(") && m_pair[size_t(k)] > k) {
                k = std::min(m_pair[size_t(k)], e);
                continue;
            }
            if (m_toks[size_t(k)].kind != TokenKind::Ident)
                continue;
            if (kw(k, "FROM"))
                selectList = false;
            else if (kw(k, "GROUP") || kw(k, "HAVING"))
                shape.grouped = true;
            else if (kw(k, "ORDER"))
                shape.ordered = true;
            else if (kw(k, "UNION") || kw(k, "INTERSECT") || kw(k, "MINUS") || kw(k, "EXCEPT"))
                shape.compound = true;
            else if ((kw(k, "FETCH") || kw(k, "OFFSET")) && rowLimitAt(k, e))
                shape.limited = true;
            else if (selectList && aggregates.contains(upper(k))) {
                // An aggregate, unless OVER makes it an analytic function.
                const int open = nextSig(k + 1, e);
                if (open < e && op(open, "(")) {
                    const int over = nextSig(matchParen(open, e) + 1, e);
                    if (over >= e || !kw(over, "OVER"))
                        shape.grouped = true;
                }
            }
        }
        return shape;
    }

    // A grouped query's select list names only grouped columns (Oracle's
    // ORA-00979, ORA-00937 without GROUP BY), at every level of [b, e). Only
    // the columns the schema places in the level's own tables count: an outer
    // query's column is a constant there, and one of a table it cannot see
    // is left to the database.
    // The table an INSERT INTO or UPDATE at s writes, for the backend's checks
    // of the row (see Translation::writeTables).
    void noteWrite(int s, int e)
    {
        if (s >= e)
            return;
        if (kw(s, "CREATE") || kw(s, "ALTER") || kw(s, "DROP"))
            m_changesSchema = true;
        int k = nextSig(s + 1, e);
        if (kw(s, "INSERT") && k < e && kw(k, "INTO"))
            k = nextSig(k + 1, e);
        else if (!kw(s, "UPDATE"))
            return;
        if (k >= e || (m_toks[size_t(k)].kind != TokenKind::Ident && m_toks[size_t(k)].kind != TokenKind::QuotedIdent))
            return;
        int j = k;
        QStringList parts = sessionMapped(chain(j));
        for (QString &p : parts)
            if (p.startsWith(QLatin1Char('"')))
                p = p.mid(1, p.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        if (parts.size() == 1)
            m_writes.emplace_back(QString(), parts[0]);
        else if (parts.size() == 2)
            m_writes.emplace_back(parts[0], parts[1]);
    }

    // A sequence's name as the target names it: SQLite's ORA_ functions take
    // schema and name (schema empty: the first schema holding it); the
    // server's take the name as regclass text, in its case.
    QString sequenceName(const QStringList &parts, bool pgText) const
    {
        auto bare = [](const QString &p) {
            return p.startsWith(QLatin1Char('"')) ? p.mid(1, p.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\"")) : p;
        };
        if (pgText) {
            QStringList names;
            for (const QString &p : parts)
                names << (p.startsWith(QLatin1Char('"')) ? p : p.toLower());
            return quoteText(names.join(QLatin1Char('.')));
        }
        return parts.size() > 1 ? QStringLiteral("%1, %2").arg(quoteText(bare(parts[0])), quoteText(bare(parts[1])))
                                : QStringLiteral("'', %1").arg(quoteText(bare(parts[0])));
    }

    // seq.NEXTVAL or seq.CURRVAL (parts end with it). Oracle takes one number
    // per row whatever the number of references: the statement's first
    // reference to a sequence whose NEXTVAL it asks for takes the number, the
    // others read it as CURRVAL.
    QString sequenceRef(QStringList parts)
    {
        const bool next = parts.takeLast() == QLatin1String("NEXTVAL");
        const QString key = parts.join(QLatin1Char('.')).toUpper();
        if (!m_nextvalOf) {
            m_nextvalOf.emplace();
            for (int k = std::max(2, m_statementRange.first); k < m_statementRange.second; ++k) {
                if (!kw(k, "NEXTVAL") || !op(k - 1, "."))
                    continue;
                int b = k - 2;
                while (b >= 2 && op(b - 1, ".")
                       && (m_toks[size_t(b - 2)].kind == TokenKind::Ident || m_toks[size_t(b - 2)].kind == TokenKind::QuotedIdent))
                    b -= 2;
                m_nextvalOf->insert(QStringView(m_src).mid(m_toks[size_t(b)].pos, m_toks[size_t(k - 1)].pos - m_toks[size_t(b)].pos)
                                        .toString()
                                        .toUpper());
            }
        }
        const bool takes = (next || m_nextvalOf->contains(key)) && !m_sequenceDone.contains(key);
        if (takes)
            m_sequenceDone.insert(key);
        const QString fn = takes ? QStringLiteral("ORA_NEXTVAL") : QStringLiteral("ORA_CURRVAL");
        return QStringLiteral("%1(%2)").arg(fn, sequenceName(parts, m_pg));
    }

    // CREATE SEQUENCE name [options] / DROP SEQUENCE name; k at the name.
    QString sequenceDdl(bool create, int k, int e)
    {
        if (k >= e || (m_toks[size_t(k)].kind != TokenKind::Ident && m_toks[size_t(k)].kind != TokenKind::QuotedIdent))
            refuse(QStringLiteral("ORA-02277: invalid sequence name"));
        int j = k;
        const QStringList parts = chain(j);
        if (parts.size() > 2)
            refuse(QStringLiteral("ORA-02277: invalid sequence name"));
        k = nextSig(j + 1, e);
        if (!create) {
            if (k < e)
                refuse(QStringLiteral("ORA-00933: SQL command not properly ended"));
            if (m_pg)
                return QStringLiteral("DROP SEQUENCE %1").arg(sessionMapped(parts).join(QLatin1Char('.')));
            return QStringLiteral("SELECT ORA_DROP_SEQUENCE(%1)").arg(sequenceName(parts, false));
        }
        // Oracle's defaults: ascending from 1 without end, descending from -1.
        std::optional<qint64> start, increment, min, max;
        bool cycle = false;
        auto number = [&](int &at) -> qint64 {
            at = nextSig(at + 1, e);
            QString t;
            if (at < e && isSign(at)) {
                t = text(at).toString();
                at = nextSig(at + 1, e);
            }
            bool ok = false;
            const qint64 v = at < e && m_toks[size_t(at)].kind == TokenKind::Number ? (t + text(at).toString()).toLongLong(&ok) : 0;
            if (!ok)
                refuse(QStringLiteral("ORA-01722: invalid number"), QStringLiteral("CREATE SEQUENCE"));
            return v;
        };
        while (k < e) {
            const QString w = m_toks[size_t(k)].kind == TokenKind::Ident ? upper(k) : QString();
            if ((w == QLatin1String("START") || w == QLatin1String("INCREMENT")) && nextSig(k + 1, e) < e
                && (kw(nextSig(k + 1, e), "WITH") || kw(nextSig(k + 1, e), "BY"))) {
                k = nextSig(k + 1, e);
                (w == QLatin1String("START") ? start : increment) = number(k);
            } else if (w == QLatin1String("MINVALUE")) {
                min = number(k);
            } else if (w == QLatin1String("MAXVALUE")) {
                max = number(k);
            } else if (w == QLatin1String("CACHE")) {
                number(k); // numbers come one at a time on both backends
            } else if (w == QLatin1String("CYCLE") || w == QLatin1String("NOCYCLE")) {
                cycle = w == QLatin1String("CYCLE");
            } else if (w != QLatin1String("NOCACHE") && w != QLatin1String("NOMINVALUE") && w != QLatin1String("NOMAXVALUE")
                       && w != QLatin1String("ORDER") && w != QLatin1String("NOORDER")) {
                refuse(QStringLiteral("ORA-00933: SQL command not properly ended"), text(k).toString());
            }
            k = nextSig(k + 1, e);
        }
        const qint64 inc = increment.value_or(1);
        const qint64 lo = min.value_or(inc > 0 ? 1 : std::numeric_limits<qint64>::min() + 1);
        const qint64 hi = max.value_or(inc > 0 ? std::numeric_limits<qint64>::max() : -1);
        const qint64 first = start.value_or(inc > 0 ? lo : hi);
        if (m_pg) {
            if (inc == 0)
                refuse(QStringLiteral("ORA-04002: INCREMENT must be a non-zero integer"));
            if (lo >= hi)
                refuse(QStringLiteral("ORA-04004: MINVALUE must be less than MAXVALUE"));
            if (first < lo)
                refuse(QStringLiteral("ORA-04006: START WITH cannot be less than MINVALUE"));
            if (first > hi)
                refuse(QStringLiteral("ORA-04008: START WITH cannot be more than MAXVALUE"));
            return QStringLiteral("CREATE SEQUENCE %1 START WITH %2 INCREMENT BY %3 MINVALUE %4 MAXVALUE %5 %6 CACHE 1")
                .arg(sessionMapped(parts).join(QLatin1Char('.')))
                .arg(first)
                .arg(inc)
                .arg(lo)
                .arg(hi)
                .arg(cycle ? QStringLiteral("CYCLE") : QStringLiteral("NO CYCLE"));
        }
        // Unqualified, the session user's schema.
        const QString name = parts.size() > 1 ? sequenceName(parts, false)
                                              : QStringLiteral("?%1, %2").arg(kUserSlot).arg(sequenceName(parts, false).mid(4));
        return QStringLiteral("SELECT ORA_CREATE_SEQUENCE(%1, %2, %3, %4, %5, %6)")
            .arg(name)
            .arg(first)
            .arg(inc)
            .arg(lo)
            .arg(hi)
            .arg(cycle ? 1 : 0);
    }

    // CAST(value AS type) at '(' open, i moving past its ')': to a NUMBER as
    // Oracle rounds (half away from zero to the scale, ORA-01438 past the
    // precision; INTEGER is NUMBER(38)), and Oracle's type names on the
    // server. Empty for the casts the database takes as they are written.
    QString cast(int open, int e, int &i)
    {
        const int close = matchParen(open, e);
        int as = -1;
        for (int k = open + 1; k < close; k = std::max(k, m_pair[size_t(k)]) + 1)
            if (kw(k, "AS"))
                as = k;
        const int type = as < 0 ? close : nextSig(as + 1, close);
        if (type >= close || m_toks[size_t(type)].kind != TokenKind::Ident)
            return {};
        const QString name = upper(type);
        const int args = nextSig(type + 1, close);
        QStringList numbers;
        if (args < close && op(args, "(")) {
            for (auto [ab, ae] : split(args + 1, matchParen(args, close), ","))
                numbers << QStringView(m_src).mid(m_toks[size_t(nextSig(ab, ae))].pos, m_toks[size_t(ae - 1)].pos + m_toks[size_t(ae - 1)].len
                                                                                   - m_toks[size_t(nextSig(ab, ae))].pos).toString().trimmed();
        }
        static const QSet<QString> numeric = {QStringLiteral("NUMBER"), QStringLiteral("NUMERIC"), QStringLiteral("DECIMAL"),
                                              QStringLiteral("DEC")};
        static const QSet<QString> integer = {QStringLiteral("INTEGER"), QStringLiteral("INT"), QStringLiteral("SMALLINT")};
        QString precision = QStringLiteral("NULL"), scale = QStringLiteral("NULL");
        if (integer.contains(name)) {
            precision = QStringLiteral("38");
            scale = QStringLiteral("0");
        } else if (numeric.contains(name)) {
            bool ok = true;
            for (const QString &n : numbers)
                if (n != QLatin1String("*"))
                    n.toInt(&ok);
            if (!ok || numbers.size() > 2)
                return {};
            if (!numbers.isEmpty()) {
                precision = numbers[0] == QLatin1String("*") ? QStringLiteral("38") : numbers[0];
                scale = numbers.size() > 1 ? numbers[1] : QStringLiteral("0");
            }
        } else if (name == QLatin1String("DATE")) {
            // Text read in the session's date format, as Oracle reads it.
            const QString value = expr(open + 1, as).trimmed();
            i = close < e ? close + 1 : e;
            return QStringLiteral("ORA_TO_DATE_NLS(%1, %2)").arg(value, nls("NLS_DATE_FORMAT"));
        } else if (name == QLatin1String("VARCHAR2") || name == QLatin1String("NVARCHAR2") || name == QLatin1String("VARCHAR")) {
            // A date or a number as the session writes it (0.5 is .5).
            const QString value = expr(open + 1, as).trimmed();
            i = close < e ? close + 1 : e;
            const QString converted = m_implicit.count(open) ? implicitText(open, value) : value;
            if (m_pg)
                return QStringLiteral("CAST(%1 AS varchar%2)")
                    .arg(converted, numbers.isEmpty() ? QString() : QStringLiteral("(%1)").arg(numbers[0]));
            return QStringLiteral("CAST(%1 AS TEXT)").arg(converted);
        } else {
            return {};
        }
        const QString value = expr(open + 1, as).trimmed();
        i = close < e ? close + 1 : e;
        return QStringLiteral("ORA_CAST_NUMBER(%1, %2, %3)").arg(value, precision, scale);
    }

    // A scalar subquery (SELECT item FROM ...) at first..close: the embedded
    // database takes its first row, Oracle fails on a second (ORA-01427). The
    // item is wrapped so a second row fails: in an aggregate that takes one
    // row, or beside the count of the groups. A query that aggregates without
    // GROUP BY has one row; DISTINCT, compound and windowed items are left as
    // they are. Nothing here runs per row beyond the one call.
    void markSingleRow(int first, int close, int before)
    {
        if (before < 0)
            return;
        // Only where a value stands: after an operator or a clause word that
        // takes one, or as a function's argument.
        bool scalar = false;
        if (m_toks[size_t(before)].kind == TokenKind::Op) {
            if (op(before, "(")) {
                // A function's argument, or a value of VALUES (...); never the
                // query of INSERT INTO t (...) or CREATE TABLE t (...).
                int name = before - 1;
                while (name >= 0 && !significant(name))
                    --name;
                scalar = name >= 0 && m_toks[size_t(name)].kind == TokenKind::Ident && !keywords().contains(upper(name));
                if (name >= 0 && kw(name, "VALUES"))
                    scalar = true;
                int owner = name;
                while (owner >= 2 && op(owner - 1, "."))
                    owner -= 2;
                --owner;
                while (owner >= 0 && !significant(owner))
                    --owner;
                if (scalar && owner >= 0
                    && (kw(owner, "INTO") || kw(owner, "TABLE") || kw(owner, "VIEW") || kw(owner, "FROM") || kw(owner, "JOIN")
                        || kw(owner, "UPDATE")))
                    scalar = false;
            } else {
                scalar = !op(before, ")") && !op(before, ";");
            }
        } else if (m_toks[size_t(before)].kind == TokenKind::Ident) {
            static const QSet<QString> takesValue = {
                QStringLiteral("SELECT"), QStringLiteral("WHEN"), QStringLiteral("THEN"), QStringLiteral("ELSE"),
                QStringLiteral("CASE"), QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("BETWEEN"),
                QStringLiteral("NOT"), QStringLiteral("LIKE"), QStringLiteral("RETURN"), QStringLiteral("WHERE"),
                QStringLiteral("HAVING"), QStringLiteral("ON"),
            };
            scalar = takesValue.contains(upper(before));
        }
        if (!scalar)
            return;
        const int item = nextSig(first + 1, close);
        if (item >= close || op(item, "*") || kw(item, "DISTINCT") || kw(item, "UNIQUE") || kw(item, "ALL"))
            return;
        int from = -1;
        bool grouped = false;
        for (int k = item; k < close; k = std::max(k, m_pair[size_t(k)]) + 1) {
            if (!significant(k))
                continue;
            if (from < 0 && (op(k, ",") || kw(k, "OVER")))
                return; // several items, or a window
            if (kw(k, "UNION") || kw(k, "INTERSECT") || kw(k, "MINUS") || kw(k, "EXCEPT") || kw(k, "HAVING")
                || kw(k, "CONNECT") || kw(k, "START"))
                return;
            if (from < 0 && kw(k, "FROM"))
                from = k;
            if (kw(k, "GROUP"))
                grouped = true;
        }
        if (from < 0)
            return;
        // An aggregate in the item without GROUP BY: one row whatever the rows.
        static const QSet<QString> aggregates = {
            QStringLiteral("COUNT"), QStringLiteral("SUM"),     QStringLiteral("MAX"),      QStringLiteral("MIN"),
            QStringLiteral("AVG"),   QStringLiteral("LISTAGG"), QStringLiteral("STDDEV"),   QStringLiteral("VARIANCE"),
            QStringLiteral("MEDIAN"),
        };
        for (int k = item; k < from; ++k) {
            if (op(k, "(") && nextSig(k + 1, from) < from && kw(nextSig(k + 1, from), "SELECT")) {
                k = std::max(k, m_pair[size_t(k)]);
                continue;
            }
            if (kw(k, "OVER"))
                return;
            if (!grouped && m_toks[size_t(k)].kind == TokenKind::Ident && aggregates.contains(upper(k))
                && nextSig(k + 1, from) < from && op(nextSig(k + 1, from), "("))
                return;
        }
        // The item's alias stays outside the wrapper.
        int end = from;
        int last = from - 1;
        while (last > item && !significant(last))
            --last;
        if (last > item && (m_toks[size_t(last)].kind == TokenKind::QuotedIdent
                            || (m_toks[size_t(last)].kind == TokenKind::Ident && !keywords().contains(upper(last))))) {
            int prev = last - 1;
            while (prev > item && !significant(prev))
                --prev;
            if (kw(prev, "AS"))
                end = prev;
            else if (op(prev, ")") || (m_toks[size_t(prev)].kind != TokenKind::Op && !keywords().contains(upper(prev))) || kw(prev, "END"))
                end = last;
        }
        m_textBefore[item] += grouped ? QStringLiteral("ORA_ONE_ROW(") : QStringLiteral("ORA_SINGLE(");
        m_textBefore[end] = (grouped ? QStringLiteral(", COUNT(*) OVER ()) ") : QStringLiteral(") ")) + m_textBefore[end];
    }

    // ROWNUM (i just past it). In a select list the number of the row as the
    // rows come, before the query's own ORDER BY; in a WHERE as a condition
    // ANDed to the others, ROWNUM < n, <= n or = 1: the first rows that pass
    // the other conditions (a LIMIT of that query; the rewrite before the
    // walk gave a grouped, sorted or compound one an inline view to cut).
    // Other uses would need Oracle's row-by-row meaning and are refused.
    QString rownum(int &i, int e, Ctx &ctx)
    {
        auto unsupported = [this](const char *what) {
            refuse(QStringLiteral("ORA-03001: unimplemented feature"), QLatin1String(what));
        };
        // The query ROWNUM stands in: the innermost level that is one.
        int level = int(m_levelStart.size()) - 1;
        while (level >= 0 && !blockShape(m_levelStart[size_t(level)], m_levelEnd[size_t(level)]).query)
            --level;
        if (level < 0)
            unsupported("ROWNUM in a statement that is no query");
        const int qb = m_levelStart[size_t(level)];
        const BlockShape shape = blockShape(qb, m_levelEnd[size_t(level)]);
        if (ctx.selectList) {
            if (shape.grouped || shape.distinct)
                unsupported("ROWNUM in the select list of a grouped or DISTINCT query");
            return QStringLiteral("ROW_NUMBER() OVER ()");
        }
        const int before = [&] {
            int k = i - 2;
            while (k >= 0 && !significant(k))
                --k;
            return k;
        }();
        const int cmp = nextSig(i, e);
        int value = cmp < e ? nextSig(cmp + 1, e) : e;
        // A signed number: ROWNUM <= -1.
        const int sign = value < e && isSign(value) && nextSig(value + 1, e) < e
                                 && m_toks[size_t(nextSig(value + 1, e))].kind == TokenKind::Number
                             ? value
                             : -1;
        if (sign >= 0)
            value = nextSig(value + 1, e);
        const int next = value < e ? nextSig(value + 1, e) : e;
        if (before < 0 || !(kw(before, "WHERE") || kw(before, "AND")) || value >= e
            || !(m_toks[value].kind == TokenKind::Number || m_toks[value].kind == TokenKind::Param)
            || !(next >= e || kw(next, "AND")) || !(op(cmp, "<") || op(cmp, "<=") || op(cmp, "=")))
            unsupported("ROWNUM other than ANDed as ROWNUM < n, ROWNUM <= n or ROWNUM = 1");
        if (size_t(level) + 1 != m_levelStart.size() || shape.grouped || shape.distinct || shape.ordered || shape.compound
            || shape.limited || m_levelLimit.count(qb))
            unsupported("ROWNUM in the WHERE of a join that is grouped, sorted or compound");
        const QString v = (sign >= 0 ? text(sign).toString() : QString()) + text(value).toString();
        // ROWNUM <= 2.5 keeps 2 rows, ROWNUM < 2.5 also 2, ROWNUM < 0 or
        // <= NULL none (a negative LIMIT would be no limit at all).
        const QString rows = op(cmp, "<=") ? (m_pg ? QStringLiteral("FLOOR(CAST(%1 AS numeric))") : QStringLiteral("ORA_FLOOR(%1)"))
                                           : (m_pg ? QStringLiteral("CEIL(CAST(%1 AS numeric)) - 1") : QStringLiteral("ORA_CEIL(%1) - 1"));
        if (op(cmp, "="))
            m_levelLimit[qb] = v == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
        else
            m_levelLimit[qb] = QStringLiteral("(CASE WHEN %1 > 0 THEN CAST(%1 AS %2) ELSE 0 END)")
                                   .arg(rows.arg(v), m_pg ? QStringLiteral("bigint") : QStringLiteral("INTEGER"));
        i = value + 1;
        return QStringLiteral("1 = 1");
    }

    // EXTRACT(unit FROM date) at '(' open; i moves past its ')'.
    QString extract(int open, int e, int &i)
    {
        const int close = matchParen(open, e);
        i = close < e ? close + 1 : e;
        const int u = nextSig(open + 1, close);
        const int from = u < close ? nextSig(u + 1, close) : close;
        if (u >= close || m_toks[u].kind != TokenKind::Ident || from >= close || !kw(from, "FROM"))
            refuse(QStringLiteral("ORA-00907: missing right parenthesis"), QStringLiteral("EXTRACT(unit FROM date)"));
        static const QSet<QString> units = {QStringLiteral("YEAR"), QStringLiteral("MONTH"), QStringLiteral("DAY")};
        if (!units.contains(upper(u)))
            refuse(QStringLiteral("ORA-30076: invalid extract field for extract source"), upper(u));
        if (m_pg)
            return QStringLiteral("EXTRACT(%1 FROM %2)").arg(upper(u), expr(from + 1, close).trimmed());
        return QStringLiteral("ORA_EXTRACT('%1', %2)").arg(upper(u), expr(from + 1, close).trimmed());
    }

    // LISTAGG(value[, separator]) [WITHIN GROUP (ORDER BY key [ASC|DESC], ...)];
    // i is past the call's ')' and moves past the WITHIN GROUP clause.
    QString listagg(const QStringList &a, int &i, int e)
    {
        if (a.isEmpty() || a.size() > 2)
            refuse(QStringLiteral("ORA-00909: invalid number of arguments"), QStringLiteral("LISTAGG"));
        const QString separator = a.size() > 1 ? a[1] : QStringLiteral("NULL");
        const int within = nextSig(i, e);
        if (within >= e || !kw(within, "WITHIN"))
            return m_pg ? QStringLiteral("ORA_LISTAGG_CHECK(STRING_AGG(CAST(%1 AS text), COALESCE(%2, '')))").arg(a[0], separator)
                        : QStringLiteral("ORA_LISTAGG(%1, %2)").arg(a[0], separator);
        const int group = nextSig(within + 1, e);
        const int open = group < e ? nextSig(group + 1, e) : e;
        if (group >= e || !kw(group, "GROUP") || open >= e || !op(open, "("))
            refuse(QStringLiteral("ORA-00924: missing BY keyword"), QStringLiteral("LISTAGG ... WITHIN GROUP (ORDER BY ...)"));
        const int close = matchParen(open, e);
        const int order = nextSig(open + 1, close);
        const int by = order < close ? nextSig(order + 1, close) : close;
        if (order >= close || !kw(order, "ORDER") || by >= close || !kw(by, "BY"))
            refuse(QStringLiteral("ORA-00924: missing BY keyword"), QStringLiteral("LISTAGG ... WITHIN GROUP (ORDER BY ...)"));
        // Each key, ASC or DESC, NULLS FIRST or LAST.
        QString keys;
        for (auto [kb, ke] : split(by + 1, close, ",")) {
            const SortKey key = sortKey(kb, ke);
            if (nextSig(kb, key.end) >= key.end)
                refuse(QStringLiteral("ORA-00936: missing expression"), QStringLiteral("LISTAGG ... ORDER BY"));
            const bool nullsFirst = key.nulls == SortKey::First || (key.nulls == SortKey::Default && key.descending);
            if (m_pg)
                keys += (keys.isEmpty() ? QStringLiteral(" ORDER BY ") : QStringLiteral(", ")) + expr(kb, key.end).trimmed()
                        + (key.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"))
                        + (nullsFirst ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST"));
            else
                keys += QStringLiteral(", ") + expr(kb, key.end).trimmed()
                        + QStringLiteral(", %1").arg((key.descending ? 1 : 0) + (nullsFirst != key.descending ? 2 : 0));
        }
        i = close < e ? close + 1 : e;
        if (m_pg)
            return QStringLiteral("ORA_LISTAGG_CHECK(STRING_AGG(CAST(%1 AS text), COALESCE(%2, '')%3))").arg(a[0], separator, keys);
        return QStringLiteral("ORA_LISTAGG(%1, %2%3)").arg(a[0], separator, keys);
    }

    // A sort key [b, e): its expression ends at end, before ASC/DESC and
    // NULLS FIRST/LAST.
    struct SortKey {
        enum Nulls { Default, First, Last };
        int end;
        bool descending = false;
        bool written = false; // ASC or DESC was written
        Nulls nulls = Default;
    };
    SortKey sortKey(int b, int e) const
    {
        auto lastSig = [&](int before) {
            int k = before - 1;
            while (k >= b && !significant(k))
                --k;
            return k;
        };
        SortKey key{e};
        int last = lastSig(e);
        if (last >= b && (kw(last, "FIRST") || kw(last, "LAST"))) {
            const int nulls = lastSig(last);
            if (nulls >= b && kw(nulls, "NULLS")) {
                key.nulls = kw(last, "FIRST") ? SortKey::First : SortKey::Last;
                key.end = nulls;
                last = lastSig(nulls);
            }
        }
        if (last >= b && (kw(last, "ASC") || kw(last, "DESC"))) {
            key.descending = kw(last, "DESC");
            key.written = true;
            key.end = last;
        }
        return key;
    }

    // The first token at or after k (up to e, outside parentheses) that ends
    // an ORDER BY clause: a row-limiting clause, a window frame, FOR UPDATE.
    int orderByEnd(int k, int e) const
    {
        for (; k < e; ++k) {
            if (m_pair[size_t(k)] > k && op(k, "(")) {
                k = m_pair[size_t(k)];
                continue;
            }
            if (op(k, ";") || kw(k, "ROWS") || kw(k, "RANGE") || kw(k, "GROUPS") || kw(k, "FOR") || kw(k, "LIMIT")
                || ((kw(k, "OFFSET") || kw(k, "FETCH")) && rowLimitAt(k, e)))
                break;
        }
        return k;
    }

    // ORDER BY at order (by: its BY); i moves past the clause and any
    // row-limiting clause after it. The embedded database sorts NULLs first
    // ascending; Oracle sorts them last ascending and first descending, so each
    // key without NULLS FIRST/LAST gets Oracle's. The server's default is Oracle's.
    QString orderBy(int order, int by, int e, int &i)
    {
        const int end = orderByEnd(by + 1, e);
        QString out = QStringLiteral("ORDER BY");
        std::vector<std::pair<int, int>> keyRanges;
        bool firstKey = true;
        for (auto [kb, ke] : split(by + 1, end, ",")) {
            const SortKey key = sortKey(kb, ke);
            if (nextSig(kb, key.end) >= key.end)
                refuse(QStringLiteral("ORA-00936: missing expression"), QStringLiteral("ORDER BY"));
            keyRanges.emplace_back(kb, ke);
            if (!firstKey)
                out += QLatin1Char(',');
            firstKey = false;
            // The spacing before the key as written.
            out += expr(kb, key.end).trimmed().prepend(QLatin1Char(' '));
            if (key.written)
                out += key.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
            if (key.nulls != SortKey::Default)
                out += key.nulls == SortKey::First ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
            else if (!m_pg)
                out += key.descending ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
        }
        i = end;
        const int next = nextSig(end, e);
        if (next < e && (kw(next, "OFFSET") || kw(next, "FETCH")) && rowLimitAt(next, e))
            return out + QLatin1Char(' ') + rowLimit(next, e, i, order, &keyRanges);
        return out + QLatin1Char(' ');
    }

    // OFFSET or FETCH at k starts Oracle's row-limiting clause.
    bool rowLimitAt(int k, int e) const
    {
        const int n = nextSig(k + 1, e);
        if (n >= e)
            return false;
        if (kw(k, "FETCH"))
            return kw(n, "FIRST") || kw(n, "NEXT");
        return kw(k, "OFFSET");
    }

    // The select item of [b, e) without its alias, and the alias (upper-cased
    // unless quoted; empty when none).
    std::pair<int, QString> selectItem(int b, int e) const
    {
        int last = e - 1;
        while (last >= b && !significant(last))
            --last;
        if (last < b || !(m_toks[last].kind == TokenKind::Ident || m_toks[last].kind == TokenKind::QuotedIdent)
            || (m_toks[last].kind == TokenKind::Ident && keywords().contains(upper(last))))
            return {e, QString()};
        int before = last - 1;
        while (before >= b && !significant(before))
            --before;
        if (before < b || op(before, "."))
            return {e, QString()};
        const bool as = kw(before, "AS");
        if (!as && m_toks[before].kind == TokenKind::Op && !op(before, ")"))
            return {e, QString()};
        return {as ? before : last, identValue(last)};
    }

    // OFFSET n ROWS and/or FETCH FIRST|NEXT [n [PERCENT]] ROWS ONLY|WITH TIES
    // at k; i moves past it. order is the query's ORDER token (-1: none) and
    // keys its sort keys. Oracle truncates a fraction, takes a negative offset
    // as 0, a negative count as 0 rows, and no rows for a NULL; PERCENT is of
    // all the query's rows, rounded up; WITH TIES adds the rows that sort equal
    // to the last one (without ORDER BY, none).
    QString rowLimit(int k, int e, int &i, int order, const std::vector<std::pair<int, int>> *keys)
    {
        auto bad = [this](const char *what) {
            refuse(QStringLiteral("ORA-00933: SQL command not properly ended"), QLatin1String(what));
        };
        auto until = [&](int from, std::initializer_list<const char *> words) {
            for (int j = from; j < e; ++j) {
                if (op(j, "(") && m_pair[size_t(j)] > j) {
                    j = m_pair[size_t(j)];
                    continue;
                }
                for (const char *w : words)
                    if (kw(j, w))
                        return j;
            }
            return e;
        };
        const int clauseStart = k;
        QString offset, count, percent;
        bool ties = false;
        if (kw(k, "OFFSET")) {
            const int rows = until(k + 1, {"ROW", "ROWS"});
            if (rows >= e || nextSig(k + 1, rows) >= rows)
                bad("OFFSET n ROWS");
            offset = expr(k + 1, rows).trimmed();
            k = nextSig(rows + 1, e);
        }
        if (k < e && kw(k, "FETCH")) {
            const int first = nextSig(k + 1, e);
            if (first >= e || !(kw(first, "FIRST") || kw(first, "NEXT")))
                bad("FETCH FIRST n ROWS ONLY");
            const int rows = until(first + 1, {"ROW", "ROWS", "PERCENT"});
            if (rows >= e)
                bad("FETCH FIRST n ROWS ONLY");
            count = nextSig(first + 1, rows) < rows ? expr(first + 1, rows).trimmed() : QStringLiteral("1");
            int w = rows;
            if (kw(rows, "PERCENT")) {
                percent = count;
                w = nextSig(rows + 1, e);
                if (w >= e || !(kw(w, "ROW") || kw(w, "ROWS")))
                    bad("FETCH FIRST n PERCENT ROWS ONLY");
            }
            const int how = nextSig(w + 1, e);
            if (how < e && kw(how, "ONLY")) {
                k = how + 1;
            } else if (how < e && kw(how, "WITH") && nextSig(how + 1, e) < e && kw(nextSig(how + 1, e), "TIES")) {
                ties = order >= 0;
                k = nextSig(how + 1, e) + 1;
            } else {
                bad("FETCH FIRST n ROWS ONLY or WITH TIES");
            }
        }
        i = k;
        const int levelStart = m_levelStart.empty() ? 0 : m_levelStart.back();
        // The query the clause limits, without its ORDER BY.
        const int blockEnd = order >= 0 ? order : clauseStart;
        // The offset as a whole number of rows, 0 for a negative one; NULL
        // when it is NULL (no rows).
        const QString off = offset.isEmpty() ? QStringLiteral("0")
                                             : m_pg ? QStringLiteral("GREATEST(0, TRUNC(CAST(%1 AS numeric)))").arg(offset)
                                                    : QStringLiteral("(CASE WHEN CAST(%1 AS INTEGER) < 0 THEN 0 ELSE CAST(%1 AS INTEGER) END)").arg(offset);
        const QString offsetNull = offset.isEmpty() ? QString() : QStringLiteral("(%1) IS NULL").arg(offset);
        // The number of rows asked for: whole rows, or PERCENT of all the rows rounded up.
        QString n;
        if (!percent.isEmpty()) {
            const QString all = expr(levelStart, blockEnd).trimmed();
            n = m_pg ? QStringLiteral("(SELECT CEIL(COUNT(*) * CAST(%1 AS numeric) / 100) FROM (%2) ORA_P)").arg(percent, all)
                     : QStringLiteral("(SELECT CAST(ORA_CEIL(ORA_DIV(ORA_MUL(COUNT(*), %1), ORA_DIVISOR(100))) AS INTEGER) FROM (%2))")
                           .arg(percent, all);
        } else if (!count.isEmpty()) {
            n = m_pg ? QStringLiteral("TRUNC(CAST(%1 AS numeric))").arg(count) : QStringLiteral("CAST(%1 AS INTEGER)").arg(count);
        }
        if (m_pg) {
            QString out;
            if (!offset.isEmpty())
                out += QStringLiteral("OFFSET COALESCE(%1, 0) ROWS ").arg(off);
            if (!n.isEmpty() || !offsetNull.isEmpty()) {
                QString rows = n.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("GREATEST(0, COALESCE(%1, 0))").arg(n);
                if (!offsetNull.isEmpty())
                    rows = QStringLiteral("CASE WHEN %1 THEN 0 ELSE %2 END").arg(offsetNull, rows);
                if (n.isEmpty())
                    rows = QStringLiteral("CASE WHEN %1 THEN 0 END").arg(offsetNull);
                out += QStringLiteral("FETCH FIRST (%1) ROWS %2 ").arg(rows, ties ? QStringLiteral("WITH TIES") : QStringLiteral("ONLY"));
            }
            return out;
        }
        // The embedded database has LIMIT and OFFSET only. WITH TIES: as many
        // rows as rank within offset + n, counted over the query's own rows
        // (RANK() by the same keys), less the offset.
        QString limit = n.isEmpty() ? QStringLiteral("-1") : QStringLiteral("IFNULL(%1, 0)").arg(n);
        if (ties) {
            const int select = nextSig(levelStart, e);
            int from = -1;
            for (int j = select + 1; j < order; ++j) {
                if (op(j, "(") && m_pair[size_t(j)] > j) {
                    j = m_pair[size_t(j)];
                    continue;
                }
                if (kw(j, "UNION") || kw(j, "INTERSECT") || kw(j, "MINUS") || kw(j, "EXCEPT") || kw(j, "DISTINCT")
                    || kw(j, "UNIQUE"))
                    refuse(QStringLiteral("ORA-03001: unimplemented feature"),
                           QStringLiteral("FETCH ... WITH TIES on a compound or DISTINCT query"));
                if (from < 0 && kw(j, "FROM"))
                    from = j;
            }
            if (select >= e || !kw(select, "SELECT") || from < 0)
                refuse(QStringLiteral("ORA-03001: unimplemented feature"), QStringLiteral("FETCH ... WITH TIES here"));
            const auto items = split(select + 1, from, ",");
            QString rankKeys;
            for (auto [kb, ke] : *keys) {
                const SortKey key = sortKey(kb, ke);
                int xb = kb, xe = key.end;
                const int only = nextSig(kb, key.end);
                const bool single = only < key.end && nextSig(only + 1, key.end) >= key.end;
                // A key by position or by alias sorts by that item's expression.
                if (single && m_toks[only].kind == TokenKind::Number) {
                    const int pos = text(only).toInt();
                    if (pos < 1 || pos > int(items.size()))
                        refuse(QStringLiteral("ORA-01785: ORDER BY item must be the number of a SELECT-list expression"));
                    xb = items[size_t(pos - 1)].first;
                    xe = selectItem(items[size_t(pos - 1)].first, items[size_t(pos - 1)].second).first;
                } else if (single && (m_toks[only].kind == TokenKind::Ident || m_toks[only].kind == TokenKind::QuotedIdent)) {
                    for (auto [ib, ie] : items) {
                        const auto [itemEnd, alias] = selectItem(ib, ie);
                        if (!alias.isEmpty() && alias == identValue(only)) {
                            xb = ib;
                            xe = itemEnd;
                            break;
                        }
                    }
                }
                const bool nullsFirst = key.nulls == SortKey::First || (key.nulls == SortKey::Default && key.descending);
                rankKeys += (rankKeys.isEmpty() ? QString() : QStringLiteral(", ")) + expr(xb, xe).trimmed()
                            + (key.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"))
                            + (nullsFirst ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST"));
            }
            limit = QStringLiteral("(SELECT COUNT(*) FROM (SELECT RANK() OVER (ORDER BY %1) AS ORA_RK %2) WHERE ORA_RK <= %3 + %4) - %3")
                        .arg(rankKeys, expr(from, order).trimmed(), off, limit);
        }
        if (!n.isEmpty())
            limit = QStringLiteral("(CASE WHEN %1 < 0 THEN 0 ELSE %1 END)").arg(limit);
        if (!offsetNull.isEmpty())
            limit = QStringLiteral("(CASE WHEN %1 THEN 0 ELSE %2 END)").arg(offsetNull, limit);
        return QStringLiteral("LIMIT %1 OFFSET %2 ").arg(limit, offset.isEmpty() ? QStringLiteral("0") : QStringLiteral("IFNULL(%1, 0)").arg(off));
    }

    // One unit at significant token i: a primary (operand) or a keyword/operator.
    QString unit(int &i, int e, bool &primary, Ctx &ctx)
    {
        primary = false;
        // Only the unit right after FROM, INTO, UPDATE ... is a table name.
        const bool tableName = ctx.tableNext;
        ctx.tableNext = false;
        const Token &t = m_toks[i];
        switch (t.kind) {
        case TokenKind::String: {
            primary = true;
            const int at = i++;
            if (t.len == 2)
                return QStringLiteral("NULL");
            if (text(at).toUtf8().size() - 2 > kMaxSqlText)
                refuse(QStringLiteral("ORA-01704: string literal too long"));
            if (m_dateText.count(at))
                return QStringLiteral("ORA_TO_DATE_NLS(%1, %2)").arg(text(at), nls("NLS_DATE_FORMAT"));
            // Text in arithmetic is converted as Oracle converts it: '5' + 1 is
            // 6 and 'abc' + 1 fails (ORA-01722), never 1.
            auto arithmetic = [this](int k) { return k >= 0 && k < int(m_toks.size()) && (op(k, "+") || op(k, "-") || op(k, "*") || op(k, "/")); };
            int before = at - 1;
            while (before >= 0 && !significant(before))
                --before;
            if (arithmetic(before) || arithmetic(nextSig(i, e)))
                return QStringLiteral("ORA_TO_NUMBER_NLS(%1, %2)").arg(text(at), nls("NLS_NUMERIC_CHARACTERS"));
            return text(at).toString();
        }
        case TokenKind::Number:
        case TokenKind::Param:
            primary = true;
            ++i;
            return text(i - 1).toString();
        case TokenKind::Op:
            if (op(i, "(")) {
                const int close = matchParen(i, e);
                const int plus = nextSig(i + 1, close);
                if (plus < close && op(plus, "+") && nextSig(plus + 1, close) >= close)
                    refuse(QStringLiteral("ORA-03001: unimplemented feature"),
                           QStringLiteral("the (+) outer join outside a query's WHERE"));
                int before = i - 1;
                while (before >= 0 && !significant(before))
                    --before;
                const int first = nextSig(i + 1, close);
                const bool derived = (tableName || (ctx.fromList && before >= 0 && op(before, ",")))
                                     && first < close && (kw(first, "SELECT") || kw(first, "WITH") || op(first, "("));
                if (!m_pg && !derived && first < close && kw(first, "SELECT"))
                    markSingleRow(first, close, before);
                const QString inner = expr(i + 1, close);
                i = close < e ? close + 1 : e;
                primary = true;
                // The server wants a name for every query in FROM; Oracle does not.
                if (m_pg && derived) {
                    const int after = nextSig(i, e);
                    const bool named = after < e
                                       && (kw(after, "AS") || (m_toks[after].kind == TokenKind::Ident && !keywords().contains(upper(after)))
                                           || m_toks[after].kind == TokenKind::QuotedIdent);
                    if (!named)
                        return QStringLiteral("(%1) ORA_D%2 ").arg(inner).arg(i);
                }
                return QLatin1Char('(') + inner + QLatin1Char(')');
            }
            ++i;
            return text(i - 1).toString();
        case TokenKind::Ident:
        case TokenKind::QuotedIdent:
            break;
        default:
            ++i;
            return text(i - 1).toString();
        }

        int j = i;
        const QStringList parts = chain(j);
        const QString first = parts.first();
        const bool single = parts.size() == 1 && t.kind == TokenKind::Ident;
        const int after = nextSig(j + 1, e);
        const bool isCall = after < e && op(after, "(");

        if (m_pg && m_ddl && single) {
            // The server's types for Oracle's: a DATE holds its time of day.
            static const std::map<QString, QString> types = {
                {QStringLiteral("VARCHAR2"), QStringLiteral("varchar")}, {QStringLiteral("NVARCHAR2"), QStringLiteral("varchar")},
                {QStringLiteral("NUMBER"), QStringLiteral("numeric")},   {QStringLiteral("DATE"), QStringLiteral("timestamp(0)")},
                {QStringLiteral("BLOB"), QStringLiteral("bytea")},       {QStringLiteral("RAW"), QStringLiteral("bytea")},
                {QStringLiteral("CLOB"), QStringLiteral("text")},
            };
            const auto type = types.find(first);
            if (type != types.end() && !(first == QLatin1String("DATE") && after < e && m_toks[after].kind == TokenKind::String)) {
                i = j + 1;
                primary = true;
                return type->second;
            }
        }
        if (single && ((first == QLatin1String("CONNECT") && after < e && kw(after, "BY")) || first == QLatin1String("PRIOR")))
            refuse(QStringLiteral("ORA-03001: unimplemented feature"), QStringLiteral("CONNECT BY"));
        if (single && first == QLatin1String("LIMIT") && after < e
            && (m_toks[after].kind == TokenKind::Number || m_toks[after].kind == TokenKind::Param))
            refuse(QStringLiteral("ORA-00933: SQL command not properly ended"), QStringLiteral("LIMIT"));
        if (isCall) {
            const int plus = nextSig(after + 1, int(m_toks.size()));
            if (plus < int(m_toks.size()) && op(plus, "+") && m_pair[size_t(after)] == nextSig(plus + 1, int(m_toks.size())))
                refuse(QStringLiteral("ORA-03001: unimplemented feature"),
                           QStringLiteral("the (+) outer join outside a query's WHERE"));
        }
        if (single && (t.len == 5 || t.len == 6)) {
            if (first == QLatin1String("ORDER") && after < e && kw(after, "BY"))
                return orderBy(i, after, e, i);
            if ((first == QLatin1String("OFFSET") || first == QLatin1String("FETCH")) && rowLimitAt(i, e))
                return rowLimit(i, e, i, -1, nullptr);
        }
        if (single && keywords().contains(first)) {
            i = j + 1;
            if (first == QLatin1String("CASE")) {
                const int k = matchParen(j, e);
                const QString inner = expr(i, k);
                i = k < e ? k + 1 : e;
                primary = true;
                return QStringLiteral("CASE") + inner + QStringLiteral("END");
            }
            static const QSet<QString> endsFrom = {
                QStringLiteral("WHERE"), QStringLiteral("GROUP"), QStringLiteral("ORDER"), QStringLiteral("HAVING"),
                QStringLiteral("UNION"), QStringLiteral("INTERSECT"), QStringLiteral("MINUS"), QStringLiteral("EXCEPT"),
                QStringLiteral("ON"), QStringLiteral("USING"),
            };
            if (endsFrom.contains(first))
                ctx.fromList = false;
            if (first == QLatin1String("SELECT"))
                ctx.selectList = true;
            else if (first == QLatin1String("FROM")) {
                ctx.selectList = false;
                ctx.tableNext = true;
                ctx.fromList = true;
            } else if (first == QLatin1String("INTO") || first == QLatin1String("UPDATE")
                       || first == QLatin1String("JOIN") || first == QLatin1String("TABLE"))
                ctx.tableNext = true;
            else if (first == QLatin1String("DELETE")) {
                int before = i - 2;
                while (before >= 0 && !significant(before))
                    --before;
                if (before >= 0 && kw(before, "THEN"))
                    return first; // a MERGE's WHEN MATCHED ... THEN DELETE
                if (after >= e || !kw(after, "FROM")) {
                    ctx.tableNext = true;
                    return QStringLiteral("DELETE FROM");
                }
            } else if (first == QLatin1String("MINUS"))
                return QStringLiteral("EXCEPT");
            else if (first == QLatin1String("NULL"))
                primary = true;
            else if (first == QLatin1String("DATE") && after < e && m_toks[after].kind == TokenKind::String) {
                i = after + 1;
                primary = true;
                if (const DateLiteral d = readDateLiteral(stringValue(after), false); !d.error.isEmpty())
                    refuse(d.error, text(after).toString());
                return m_pg ? QStringLiteral("CAST(%1 AS timestamp(0))").arg(text(after))
                            : QStringLiteral("ORA_TO_DATE(%1, 'YYYY-MM-DD')").arg(text(after));
            }
            return first;
        }

        primary = true;
        i = j + 1;
        // The embedded database's catalog, pragma tables and own functions are
        // no Oracle objects, in whatever case or quotes they are written.
        for (qsizetype n = 0; n < parts.size(); ++n) {
            QString bare = parts[n];
            if (bare.startsWith(QLatin1Char('"')))
                bare = bare.mid(1, bare.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
            bare = bare.toUpper();
            const bool engineTable = bare.startsWith(QLatin1String("SQLITE_")) || bare.startsWith(QLatin1String("PRAGMA_"))
                                     || bare == QLatin1String("JSON_EACH") || bare == QLatin1String("JSON_TREE");
            const bool call = isCall && !tableName && n == parts.size() - 1;
            if (engineTable || (call && parts.size() == 1 && isEngineFunction(bare)))
                refuse(call ? QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(bare)
                            : QStringLiteral("ORA-00942: table or view does not exist"),
                       bare);
        }
        if (tableName)
            return sessionMapped(parts).join(QLatin1Char('.'));
        if (single && !isCall && after < e && m_toks[after].kind == TokenKind::String
            && (first == QLatin1String("INTERVAL") || first == QLatin1String("TIMESTAMP")))
            return first == QLatin1String("INTERVAL") ? intervalLiteral(after, e, i) : timestampLiteral(after, i);
        if (single && isCall && first == QLatin1String("TRIM"))
            return trim(after, e, i);
        if (single && !isCall) {
            // The server's clock at the statement's start, in whole seconds,
            // and its session user as Oracle shows it.
            if (first == QLatin1String("SYSDATE"))
                return m_pg ? once(QStringLiteral("CAST(statement_timestamp() AS timestamp(0))")) : QStringLiteral("?%1").arg(kSysdateSlot);
            if (first == QLatin1String("USER"))
                return m_pg ? once(QStringLiteral("ORA_USER()")) : QStringLiteral("?%1").arg(kUserSlot);
        }
        if ((parts.size() == 2 || parts.size() == 3) && !isCall
            && (parts.last() == QLatin1String("NEXTVAL") || parts.last() == QLatin1String("CURRVAL"))) {
            const QString ref = sequenceRef(parts);
            i = j + 1;
            if (ctx.selectList && (after >= e || op(after, ",") || kw(after, "FROM")))
                return ref + QStringLiteral(" AS \"%1\"").arg(parts.last());
            return ref;
        }
        if (single && isCall && first == QLatin1String("CAST")) {
            const QString c = cast(after, e, i);
            if (!c.isEmpty())
                return c;
        }
        const QString dotted = parts.join(QLatin1Char('.'));
        if (parts.size() > 1 && (isCall || isStoredName(dotted)) && !parts.contains(QStringLiteral("*"))) {
            const QString name = storedCallName(parts);
            if (!isCall)
                return name + QStringLiteral("()");
            int close = 0;
            const QStringList a = args(after, e, close);
            i = close < e ? close + 1 : e;
            return name + QLatin1Char('(') + a.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        if (single && isCall && first == QLatin1String("EXTRACT"))
            return extract(after, e, i);
        if (single && isCall) {
            int close = 0;
            const QStringList a = args(after, e, close);
            i = close < e ? close + 1 : e;
            if (first == QLatin1String("LISTAGG"))
                return listagg(a, i, e);
            return function(first, a, after);
        }
        if (single && first == QLatin1String("ROWNUM"))
            return rownum(i, e, ctx);
        // The embedded database's own clauses and operators are no Oracle: they
        // would run with a meaning of their own.
        if (single && t.kind == TokenKind::Ident && after < e) {
            const TokenKind next = m_toks[after].kind;
            if ((first == QLatin1String("GLOB") || first == QLatin1String("REGEXP") || first == QLatin1String("MATCH"))
                && (next == TokenKind::String || next == TokenKind::Param))
                refuse(QStringLiteral("ORA-00920: invalid relational operator"), first);
        }
        if (single && isStoredName(first))
            return first + QStringLiteral("()");
        QString ref = sessionMapped(parts).join(QLatin1Char('.'));
        if (m_pg && parts.last() == QLatin1String("ROWID")) {
            // The row's place on the server, as text as Oracle's ROWID reads.
            QStringList place = sessionMapped(parts);
            place.last() = QStringLiteral("ctid");
            ref = QStringLiteral("CAST(%1 AS text)").arg(place.join(QLatin1Char('.')));
        }
        if (parts.last() == QLatin1String("ROWID") && ctx.selectList
            && (after >= e || op(after, ",") || kw(after, "FROM")))
            return ref + QStringLiteral(" AS ROWID");
        return ref;
    }

    // SCHEMA.TABLE of a session table of this connection names its private
    // copy in the connection's temp schema: temp.TABLE (columns follow).
    QStringList sessionMapped(const QStringList &parts) const
    {
        if (!m_sessionTables || m_sessionTables->isEmpty() || parts.size() < 2)
            return parts;
        auto bare = [](const QString &p) { return p.startsWith(QLatin1Char('"')) ? p.mid(1, p.size() - 2) : p; };
        if (!m_sessionTables->contains(bare(parts[0]) + QLatin1Char('.') + bare(parts[1])))
            return parts;
        QStringList out = parts;
        out[0] = tempSchema();
        return out;
    }

    bool isSign(int i) const { return op(i, "-") || op(i, "+"); }

    // Token k can start an operand (1 + FROM is left to the database's own error).
    bool startsOperand(int k) const
    {
        switch (m_toks[k].kind) {
        case TokenKind::Op:
            return op(k, "(") || isSign(k);
        case TokenKind::Ident: {
            const QString w = upper(k);
            return !keywords().contains(w) || w == QLatin1String("CASE") || w == QLatin1String("NULL")
                   || w == QLatin1String("DATE") || w == QLatin1String("PRIOR");
        }
        default:
            return true;
        }
    }

    // Signs and one unit: the operand of a division.
    QString signedUnit(int &k, int e, Ctx &ctx)
    {
        QString out;
        while (k < e && isSign(k)) {
            out += text(k);
            k = nextSig(k + 1, e);
        }
        if (k >= e)
            return out;
        bool prim = false;
        return out + unit(k, e, prim, ctx);
    }

    // NUMBER arithmetic in decimal (see oracle_decimal.h); the divisor is
    // checked for zero and for text that is no number.
    QString arithmetic(char op, const QString &left, const QString &right) const
    {
        const QString l = left.trimmed();
        if (m_intervals && (op == '+' || op == '-'))
            if (const QString dated = intervalArithmetic(op, l, right); !dated.isEmpty())
                return dated;
        // The server's numeric is exact: only its integer division differs,
        // and its range (a product or quotient past NUMBER's is ORA-01426).
        if (m_pg)
            return op == '/'   ? QStringLiteral("ORA_NUM(CAST(%1 AS numeric) / %2)").arg(l, right)
                   : op == '*' ? QStringLiteral("ORA_NUM(%1 * %2)").arg(l, right)
                               : QStringLiteral("%1 %2 %3").arg(l, QString(QLatin1Char(op)), right);
        switch (op) {
        case '+':
            return QStringLiteral("ORA_ADD(%1, %2)").arg(l, right);
        case '-':
            return QStringLiteral("ORA_SUB(%1, %2)").arg(l, right);
        case '*':
            return QStringLiteral("ORA_MUL(%1, %2)").arg(l, right);
        default:
            return QStringLiteral("ORA_DIV(%1, ORA_DIVISOR(%2))").arg(l, right);
        }
    }

    // A multiplicative term (Oracle's * and / bind tighter than ||).
    QString mulTerm(int &k, int e, Ctx &ctx)
    {
        QString out = signedUnit(k, e, ctx);
        for (;;) {
            const int m = nextSig(k, e);
            if (m >= e || !(op(m, "*") || op(m, "/")))
                return out;
            const bool divide = op(m, "/");
            int n = nextSig(m + 1, e);
            if (n >= e)
                return out;
            const QString rhs = signedUnit(n, e, ctx);
            out = arithmetic(divide ? '/' : '*', out, rhs);
            k = n;
        }
    }

    QString expr(int b, int e)
    {
        // pairUp bounds the nesting; this bounds the recursion whatever path it takes.
        struct Level {
            int &d;
            std::vector<int> &starts;
            std::vector<int> &ends;
            Level(int &depth, std::vector<int> &s, std::vector<int> &en, int b, int e) : d(depth), starts(s), ends(en)
            {
                ++d;
                starts.push_back(b);
                ends.push_back(e);
            }
            ~Level()
            {
                --d;
                starts.pop_back();
                ends.pop_back();
            }
        } level(m_depth, m_levelStart, m_levelEnd, b, e);
        if (m_depth > 2 * kMaxNesting + 8)
            tooDeep();
        QString out;
        // Start in out of the multiplicative term being written (-1: none), the
        // left operand of a following ||.
        qsizetype termStart = -1;
        int termToken = -1;    // the token the term starts at
        bool termOpen = false; // the last token was * / or a sign: the term goes on
        Ctx ctx;
        int i = b;
        while (i < e) {
            const Token &t = m_toks[i];
            if (!m_nameAt.empty()) {
                const auto name = m_nameAt.find(i);
                if (name != m_nameAt.end()) {
                    QString quoted = name->second;
                    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
                    out += QStringLiteral(" AS \"") + quoted + QStringLiteral("\" ");
                    m_nameAt.erase(name);
                }
            }
            if (!m_textBefore.empty()) {
                const auto before = m_textBefore.find(i);
                if (before != m_textBefore.end()) {
                    out += before->second;
                    m_textBefore.erase(before);
                }
            }
            if (t.kind == TokenKind::Space) {
                out += text(i);
                ++i;
                continue;
            }
            if (t.kind == TokenKind::Comment) {
                out += QLatin1Char(' ');
                ++i;
                continue;
            }
            if (op(i, "||") && termStart >= 0 && !termOpen) {
                QStringList operands;
                operands << implicitText(termToken, out.mid(termStart).trimmed());
                out.truncate(termStart);
                int j = i;
                for (;;) {
                    int k = nextSig(j + 1, e);
                    if (k >= e)
                        break;
                    const int operandToken = k;
                    operands << implicitText(operandToken, mulTerm(k, e, ctx));
                    j = k;
                    const int m = nextSig(j, e);
                    if (m < e && op(m, "||")) {
                        j = m;
                        continue;
                    }
                    break;
                }
                if (operands.size() < 2) // "x ||" with nothing after it
                    refuse(QStringLiteral("ORA-00936: missing expression"), QStringLiteral("||"));
                // SQLite caps a call's arguments: a long chain nests calls. The
                // server's concat skips NULLs; all of them NULL is '', Oracle's NULL.
                constexpr qsizetype kChunk = 64;
                QString concat;
                for (qsizetype from = 0; from < operands.size(); from += kChunk) {
                    QStringList part = operands.mid(from, kChunk);
                    if (!concat.isEmpty())
                        part.prepend(concat);
                    concat = m_pg ? QStringLiteral("NULLIF(CONCAT(") + part.join(QStringLiteral(", ")) + QStringLiteral("), '')")
                                  : QStringLiteral("ORA_CONCAT(") + part.join(QStringLiteral(", ")) + QLatin1Char(')');
                }
                out += concat;
                i = j;
                continue;
            }
            if (op(i, "=") && i + 1 < e && op(i + 1, "="))
                refuse(QStringLiteral("ORA-00936: missing expression"), QStringLiteral("=="));
            if (op(i, "/")) {
                int k = nextSig(i + 1, e);
                if (k < e) {
                    const QString divisor = signedUnit(k, e, ctx);
                    if (termStart >= 0) {
                        const QString left = out.mid(termStart);
                        out.truncate(termStart);
                        out += arithmetic('/', left, divisor);
                    } else {
                        out += m_pg ? QStringLiteral(" * 1.0 / ") + divisor
                                    : QStringLiteral(" * 1.0 / ORA_DIVISOR(") + divisor + QLatin1Char(')');
                    }
                    i = k;
                    continue;
                }
            }
            // Binary * + -: the term so far is the left operand (a sign with
            // nothing before it is unary, below).
            if ((op(i, "*") || isSign(i)) && termStart >= 0 && !termOpen) {
                int k = nextSig(i + 1, e);
                if (k < e && startsOperand(k)) {
                    const char o = text(i).at(0).toLatin1();
                    const QString right = o == '*' ? signedUnit(k, e, ctx) : mulTerm(k, e, ctx);
                    const QString left = out.mid(termStart);
                    out.truncate(termStart);
                    out += arithmetic(o, left, right);
                    i = k;
                    continue;
                }
            }
            if (op(i, "*") && termStart >= 0 && !termOpen) {
                out += text(i);
                ++i;
                termOpen = true;
                continue;
            }
            if (isSign(i) && (termStart < 0 || termOpen)) {
                // A unary sign starts (or continues) a term.
                if (termStart < 0) {
                    termStart = out.size();
                    termToken = i;
                }
                out += text(i);
                ++i;
                termOpen = true;
                continue;
            }
            bool prim = false;
            const qsizetype at = out.size();
            const int unitToken = i;
            out += unit(i, e, prim, ctx);
            if (prim) {
                if (!termOpen) {
                    termStart = at;
                    termToken = unitToken;
                }
            } else {
                termStart = -1;
            }
            termOpen = false;
        }
        if (!m_levelLimit.empty()) {
            const auto limit = m_levelLimit.find(b);
            if (limit != m_levelLimit.end()) {
                // OFFSET 0 keeps the embedded database from merging the query
                // into an outer one, which drops the order of a view it reads.
                out += QStringLiteral(" LIMIT ") + limit->second + (m_pg ? QString() : QStringLiteral(" OFFSET 0"));
                m_levelLimit.erase(limit);
            }
        }
        return out;
    }
};

} // namespace

Translation translate(const QString &oracleSql, const SessionTables *sessionTables, const SchemaLookup &schema,
                      Target target)
{
    QString sql;
    try {
        sql = rewriteOuterJoins(rewriteConnectBy(rewriteMerge(oracleSql, target), schema, target), schema);
    } catch (const RewriteRefusal &r) {
        Translator(oracleSql, oracleSql, sessionTables, schema, target).refuse(r.oracleText, r.detail);
    }
    Translator walk(sql, oracleSql, sessionTables, schema, target);
    // The rewrites of ROLLUP/CUBE/GROUPING SETS (the server groups so itself)
    // and of ROWNUM, only for a statement whose words ask for them: the walk's
    // tokens tell at no cost of their own.
    const bool grouping = target == Target::Sqlite && walk.mentions({"ROLLUP", "CUBE", "GROUPING"});
    const bool rownum = walk.mentions({"ROWNUM"});
    if (!grouping && !rownum)
        return walk.run();
    QString rewritten = sql;
    try {
        if (grouping)
            rewritten = rewriteGroupingSets(rewritten);
        if (rownum)
            rewritten = rewriteRownum(rewritten);
    } catch (const RewriteRefusal &r) {
        Translator(oracleSql, oracleSql, sessionTables, schema, target).refuse(r.oracleText, r.detail);
    }
    if (rewritten == sql)
        return walk.run();
    return Translator(rewritten, oracleSql, sessionTables, schema, target).run();
}

void registerStoredName(const QString &dottedName)
{
    std::lock_guard<std::mutex> lock(g_namesMutex);
    storedNames().insert(dottedName.trimmed().toUpper());
}

bool isStoredName(const QString &dottedUpper)
{
    std::lock_guard<std::mutex> lock(g_namesMutex);
    return storedNames().contains(dottedUpper);
}

namespace {

// Where role passwords stand in sql, found on its tokens so that comments and
// line breaks between the words change nothing: the text after IDENTIFIED BY
// (up to the next blank, comment or ';') and the second argument of a
// translated ORA_SET_ROLE(...) call.
std::vector<Token> secretTokens(const QString &sql)
{
    const std::vector<Token> toks = tokenize(sql);
    const int n = int(toks.size());
    auto sig = [&](int i) {
        while (i < n && (toks[size_t(i)].kind == TokenKind::Space || toks[size_t(i)].kind == TokenKind::Comment))
            ++i;
        return i;
    };
    auto word = [&](int i, const char *w) {
        return i < n && (toks[size_t(i)].kind == TokenKind::Ident || toks[size_t(i)].kind == TokenKind::Op)
               && QStringView(sql).mid(toks[size_t(i)].pos, toks[size_t(i)].len).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    std::vector<Token> out;
    for (int i = 0; i < n; ++i) {
        int p = -1;
        if (word(i, "IDENTIFIED") && word(sig(i + 1), "BY")) {
            p = sig(sig(i + 1) + 1);
        } else if (word(i, "ORA_SET_ROLE") && word(sig(i + 1), "(")) {
            // Skip the role to the first ',' of the call.
            int k = sig(i + 1) + 1;
            while (k < n && !word(k, ",") && !word(k, ")"))
                ++k;
            if (word(k, ","))
                p = sig(k + 1);
        }
        if (p < 0 || p >= n)
            continue;
        Token t = toks[size_t(p)];
        int k = p + 1;
        // An unquoted word may run over several tokens (1abc, pass-word).
        if (t.kind != TokenKind::String && t.kind != TokenKind::QuotedIdent)
            for (; k < n; ++k) {
                const TokenKind kind = toks[size_t(k)].kind;
                if (kind == TokenKind::Space || kind == TokenKind::Comment || word(k, ";") || word(k, ")")
                    || word(k, ","))
                    break;
                t.len = toks[size_t(k)].pos + toks[size_t(k)].len - t.pos;
            }
        out.push_back(t);
        i = k - 1;
    }
    return out;
}

} // namespace

QString redactSecrets(const QString &sql)
{
    QString s = sql;
    const std::vector<Token> secrets = secretTokens(sql);
    for (auto it = secrets.rbegin(); it != secrets.rend(); ++it)
        s.replace(it->pos, it->len, it->kind == TokenKind::String ? QStringLiteral("'***'") : QStringLiteral("***"));
    return s;
}

QString scrubSecrets(const QString &text, const QString &sql)
{
    QString s = text;
    for (const Token &t : secretTokens(sql)) {
        QString raw = sql.mid(t.pos, t.len);
        // A bare word of a few letters would also hit error codes and names.
        if (raw.size() < 4)
            continue;
        s.replace(raw, QStringLiteral("***"));
        // Also the bare password, as a database message may quote it.
        if ((t.kind == TokenKind::String || t.kind == TokenKind::QuotedIdent) && raw.size() > 2) {
            const QChar q = raw.front();
            raw = raw.mid(1, raw.size() - 2);
            raw.replace(QString(2, q), QString(q));
            if (raw.size() >= 4)
                s.replace(raw, QStringLiteral("***"));
        }
    }
    return s;
}

} // namespace oracle
