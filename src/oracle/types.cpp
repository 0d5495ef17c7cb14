// Type inference over the tokens of an Oracle query. It reads only what typing
// needs: the select list, the FROM sources (tables, inline views, WITH
// queries), set operations, and the conditions for number/text comparisons;
// whatever it cannot tell stays Unknown and the database's own answer decides.
#include "oracle/types.h"
#include "oracle/translator.h"
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <set>

namespace oracle {

namespace {

// One FROM source of a branch: a schema table, an inline view or a WITH query. Its alias defaults
// to the table's own name and is replaced by an alias written after it.
struct Source {
    QString alias;                  // the name the statement refers to it by
    QString table;                  // a schema table's own name
    const TableColumns *columns = nullptr;
    TableColumns derived;           // an inline view's or WITH query's columns
    // Schema columns when the lookup returned a pointer, otherwise the columns typed from the view
    // or WITH query. A table the lookup could not find yields an empty list, so its names resolve
    // to Unknown.
    const TableColumns &cols() const { return columns ? *columns : derived; }
};

// The sources of one SELECT branch, linked to the branch that encloses it. resolve() and
// checkQuotedNames() walk outward along outer, so a correlated subquery finds the outer query's
// columns.
struct Scope {
    std::vector<Source> sources;
    const Scope *outer = nullptr;
};

// Words that end an operand, separate clauses or start another construct. isReserved() compares an
// identifier's upper-cased text against them, so none is taken as a table alias, column alias or
// column name.
const QSet<QString> &reserved()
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
        QStringLiteral("ASC"), QStringLiteral("DESC"), QStringLiteral("EXISTS"), QStringLiteral("INTERSECT"),
        QStringLiteral("EXCEPT"), QStringLiteral("MINUS"), QStringLiteral("CASE"), QStringLiteral("PRIOR"),
        QStringLiteral("CONNECT"), QStringLiteral("START"), QStringLiteral("NULL"), QStringLiteral("UNIQUE"),
        QStringLiteral("OVER"), QStringLiteral("WITHIN"), QStringLiteral("FETCH"), QStringLiteral("OFFSET"),
    };
    return k;
}

// Functions typed Date whatever their arguments. function() checks them before CAST and the text
// and number lists.
const QSet<QString> &dateFunctions()
{
    static const QSet<QString> f = {QStringLiteral("TO_DATE"), QStringLiteral("ADD_MONTHS"), QStringLiteral("LAST_DAY"),
                                    QStringLiteral("NEXT_DAY"), QStringLiteral("TO_TIMESTAMP"), QStringLiteral("NEW_TIME")};
    return f;
}
// Functions whose result takes the type of their first typed argument.
const QSet<QString> &argumentTyped()
{
    static const QSet<QString> f = {
        QStringLiteral("NVL"), QStringLiteral("COALESCE"), QStringLiteral("GREATEST"), QStringLiteral("LEAST"),
        QStringLiteral("MIN"), QStringLiteral("MAX"), QStringLiteral("NULLIF"), QStringLiteral("FIRST_VALUE"),
        QStringLiteral("LAST_VALUE"), QStringLiteral("LAG"), QStringLiteral("LEAD"), QStringLiteral("MEDIAN"),
        QStringLiteral("ANY_VALUE"),
    };
    return f;
}
// Functions typed Text whatever their arguments. Some first have their first argument noted as an
// implicit conversion.
const QSet<QString> &textFunctions()
{
    static const QSet<QString> f = {
        QStringLiteral("TO_CHAR"), QStringLiteral("SUBSTR"), QStringLiteral("UPPER"), QStringLiteral("LOWER"),
        QStringLiteral("INITCAP"), QStringLiteral("LPAD"), QStringLiteral("RPAD"), QStringLiteral("LTRIM"),
        QStringLiteral("RTRIM"), QStringLiteral("TRIM"), QStringLiteral("REPLACE"), QStringLiteral("TRANSLATE"),
        QStringLiteral("CONCAT"), QStringLiteral("LISTAGG"), QStringLiteral("CHR"), QStringLiteral("SYS_CONTEXT"),
        QStringLiteral("REGEXP_SUBSTR"), QStringLiteral("REGEXP_REPLACE"), QStringLiteral("DUMP"),
    };
    return f;
}
// Functions typed Number whatever their arguments. TRUNC and ROUND are absent because their type
// follows their first argument.
const QSet<QString> &numberFunctions()
{
    static const QSet<QString> f = {
        QStringLiteral("TO_NUMBER"), QStringLiteral("COUNT"), QStringLiteral("SUM"), QStringLiteral("AVG"),
        QStringLiteral("LENGTH"), QStringLiteral("INSTR"), QStringLiteral("MOD"), QStringLiteral("CEIL"),
        QStringLiteral("FLOOR"), QStringLiteral("ABS"), QStringLiteral("SIGN"), QStringLiteral("MONTHS_BETWEEN"),
        QStringLiteral("EXTRACT"), QStringLiteral("POWER"), QStringLiteral("SQRT"), QStringLiteral("ASCII"),
        QStringLiteral("ROW_NUMBER"), QStringLiteral("RANK"), QStringLiteral("DENSE_RANK"), QStringLiteral("STDDEV"),
        QStringLiteral("VARIANCE"), QStringLiteral("EXP"), QStringLiteral("LN"), QStringLiteral("LOG"),
        QStringLiteral("REMAINDER"), QStringLiteral("REGEXP_INSTR"), QStringLiteral("REGEXP_COUNT"),
    };
    return f;
}

// The first entry that is not Unknown, in the order given, or Unknown when every entry is. NVL2
// passes its two result arguments.
OraType firstKnown(std::initializer_list<OraType> types)
{
    for (OraType t : types)
        if (t != OraType::Unknown)
            return t;
    return OraType::Unknown;
}

// Walks the token range of one statement and accumulates its findings across every branch and
// subquery. These are the WITH columns, the first bad text and quoted name, implicit conversions,
// date-compared literals and select-item aliases. A new instance is made for each call of
// inferQuery() and inferViewColumns().
class Inference : private TokenAccess {
public:
    Inference(const QString &sql, const std::vector<Token> &toks, const std::vector<int> &pair, const SchemaLookup &schema)
        : TokenAccess(sql, toks, pair), m_schema(schema)
    {
    }

    // Types the query in [b, e) with no enclosing scope, then gathers the findings the walk
    // accumulated. Columns and the per-item details come back in select-list order.
    Inferred run(int b, int e)
    {
        Inferred out;
        query(b, e, nullptr, &out.columns);
        out.textComparedAsNumber = m_badText;
        out.quotedNameInOtherCase = m_badName;
        out.implicitText = std::move(m_implicit);
        out.textComparedAsDate = std::move(m_dateText);
        return out;
    }

private:
    // Held by reference. Both entry points build the Inference as a temporary within the call, so
    // the lookup outlives it.
    const SchemaLookup &m_schema;
    // The columns of each WITH query by name. sources() consults it only for one-part names.
    // Entries stay for the rest of the run, so a later WITH query can read an earlier one.
    QHash<QString, TableColumns> m_with;
    // The first string literal compared with a NUMBER that cannot be read as a number, quotes
    // included. Only the first is kept because checkConditions() tests for emptiness.
    QString m_badText;
    // The first quoted name that matches a source column only in another case, wrapped in double
    // quotes. While it is set, no further quoted-name checks run.
    QString m_badName;
    // Token index to Date or Number, for each operand the statement turns into text implicitly.
    // For || operands and CONCAT arguments the key is the operand's first token. For TO_CHAR and
    // CAST it is the call's opening parenthesis.
    std::map<int, OraType> m_implicit;
    std::set<int> m_dateText; // see Inferred::textComparedAsDate
    std::set<int> m_aliasTokens; // tokens that name a select item
    QSet<QString> m_aliases;     // the names select items take

    // Only Date and Number need a conversion note; text and Unknown operands are ignored. A later
    // note on the same token overwrites the earlier one.
    void noteImplicit(int at, OraType t)
    {
        if (t == OraType::Date || t == OraType::Number)
            m_implicit[at] = t;
    }

    // The nearest significant token before i. When none lies at or after b, the result is below b,
    // and callers test that with >= b.
    int prevSig(int i, int b) const
    {
        --i;
        while (i >= b && !significant(i))
            --i;
        return i;
    }
    // The end of the unit at i: its closer for '(' and CASE, i otherwise.
    int jump(int i, int e) const
    {
        // m_pair holds the matching ) or END for an opener and no later index for other tokens.
        // Example: with pair[3] = 7, jump(3, 10) is 7, but jump(3, 7) stays 3 because the closer
        // must lie before e.
        const int m = m_pair[size_t(i)];
        return m > i && m < e ? m : i;
    }
    bool isReserved(int i) const { return kind(i) == TokenKind::Ident && reserved().contains(text(i).toString().toUpper()); }
    // A name, not a reserved word.
    bool isName(int i) const { return (kind(i) == TokenKind::Ident && !isReserved(i)) || kind(i) == TokenKind::QuotedIdent; }
    // A dotted name from i; last receives the index of its last part.
    QStringList chain(int i, int e, int &last) const
    {
        // Takes a further part only when the dot and the part immediately follow, with no blank
        // between them. A trailing * stands as its own part. "S.T.C" gives three parts with last
        // at C.
        QStringList parts{ident(i)};
        last = i;
        while (last + 2 < e && op(last + 1, ".")
               && (kind(last + 2) == TokenKind::Ident || kind(last + 2) == TokenKind::QuotedIdent || op(last + 2, "*"))) {
            last += 2;
            parts << (op(last, "*") ? QStringLiteral("*") : ident(last));
        }
        return parts;
    }

    // Splits [b, e) at each top-level sep, stepping over parenthesised and CASE units whole. "a,
    // f(b, c), d" gives three ranges. There is always at least one range, and a range may be
    // empty, so callers check for emptiness.
    std::vector<std::pair<int, int>> splitTop(int b, int e, const char *sep) const
    {
        std::vector<std::pair<int, int>> parts;
        int start = b;
        for (int k = b; k < e; ++k) {
            if (op(k, sep)) {
                parts.emplace_back(start, k);
                start = k + 1;
            } else {
                k = jump(k, e);
            }
        }
        parts.emplace_back(start, e);
        return parts;
    }

    // A query (WITH, set operations, parentheses) in [b, e): its columns.
    TableColumns query(int b, int e, const Scope *outer, std::vector<ResultColumn> *items)
    {
        // An empty or blank range is no query and has no columns.
        b = nextSig(b, e);
        if (b >= e)
            return {};
        // withClause() records each named query in m_with and returns the token where the main
        // query starts.
        if (kw(b, "WITH"))
            b = withClause(b, e, outer);
        // Splits at top-level set operators. An ALL after one is stepped over. Parentheses are
        // jumped, so a subquery's own UNION stays inside it.
        std::vector<std::pair<int, int>> branches;
        int start = b;
        for (int k = b; k < e; ++k) {
            if (!significant(k))
                continue;
            if (kw(k, "UNION") || kw(k, "INTERSECT") || kw(k, "MINUS") || kw(k, "EXCEPT")) {
                branches.emplace_back(start, k);
                int n = nextSig(k + 1, e);
                if (n < e && kw(n, "ALL"))
                    k = n;
                start = k + 1;
                continue;
            }
            k = jump(k, e);
        }
        branches.emplace_back(start, e);
        // The first branch gives the names and the item details. Example: SELECT NULL FROM t UNION
        // SELECT 1 FROM u types its column Number from the second branch.
        TableColumns cols = branch(branches[0].first, branches[0].second, outer, items);
        for (size_t i = 1; i < branches.size(); ++i) {
            // Later branches type what the first leaves open (a NULL column, say).
            const TableColumns more = branch(branches[i].first, branches[i].second, outer, nullptr);
            // Pairs columns only up to the shorter branch, so a branch with more or fewer columns
            // does not read past either list.
            for (size_t c = 0; c < cols.size() && c < more.size(); ++c)
                if (cols[c].second == OraType::Unknown) {
                    cols[c].second = more[c].second;
                    if (items && c < items->size())
                        (*items)[c].type = more[c].second;
                }
        }
        return cols;
    }

    // b is the WITH token. Each entry has the form name [(columns)] AS (query). The result is the
    // token after the last entry, or the token where an entry fails to match, and the caller
    // treats it as the main query's start.
    int withClause(int b, int e, const Scope *outer)
    {
        int k = nextSig(b + 1, e);
        while (k < e && isName(k)) {
            const QString name = ident(k);
            int n = nextSig(k + 1, e);
            QStringList renamed;
            // A column list renames the query's columns by position.
            if (n < e && op(n, "(")) {
                const int close = jump(n, e);
                for (auto [cb, ce] : splitTop(n + 1, close, ",")) {
                    const int c = nextSig(cb, ce);
                    if (c < ce)
                        renamed << ident(c);
                }
                n = nextSig(close + 1, e);
            }
            if (n >= e || !kw(n, "AS"))
                return n;
            const int open = nextSig(n + 1, e);
            if (open >= e || !op(open, "("))
                return open;
            const int close = jump(open, e);
            // Typed with the enclosing scope. Earlier entries are already in m_with, so this query
            // can select from them.
            TableColumns cols = query(open + 1, close, outer, nullptr);
            // Extra names or extra columns beyond the shorter list are left as they are.
            for (int c = 0; c < renamed.size() && c < int(cols.size()); ++c)
                cols[size_t(c)].first = renamed[c];
            m_with.insert(name, cols);
            k = nextSig(close + 1, e);
            // A comma continues with another entry. Anything else ends the WITH clause at k.
            if (k < e && op(k, ","))
                k = nextSig(k + 1, e);
            else
                break;
        }
        return k;
    }

    // One SELECT between set operators. It returns the branch's columns and adds its items when
    // items is given.
    TableColumns branch(int b, int e, const Scope *outer, std::vector<ResultColumn> *items)
    {
        b = nextSig(b, e);
        if (b >= e)
            return {};
        // A parenthesised branch is recursed into only when the parenthesis spans the whole
        // branch.
        if (op(b, "(")) {
            const int close = jump(b, e);
            if (close != b && nextSig(close + 1, e) >= e)
                return query(b + 1, close, outer, items);
        }
        // A branch that is not a SELECT yields no columns.
        if (!kw(b, "SELECT"))
            return {};
        int from = -1, fromEnd = e;
        // Finds the top-level FROM and the first clause word after it. [from + 1, fromEnd) is then
        // the source list, joins and their ON conditions included.
        for (int k = b + 1; k < e; ++k) {
            if (!significant(k))
                continue;
            if (from < 0 && kw(k, "FROM")) {
                from = k;
            } else if (from >= 0
                       && (kw(k, "WHERE") || kw(k, "GROUP") || kw(k, "ORDER") || kw(k, "HAVING") || kw(k, "CONNECT")
                           || kw(k, "START"))) {
                fromEnd = k;
                break;
            }
            k = jump(k, e);
        }
        Scope sc;
        sc.outer = outer;
        // The sources are given the enclosing scope, not this one, so an inline view cannot see
        // its sibling sources.
        if (from >= 0)
            sources(from + 1, fromEnd, outer, sc);
        // Checks WHERE, GROUP BY, HAVING, ORDER BY and the clauses after them. Without a FROM,
        // fromEnd is e and nothing is checked.
        checkConditions(fromEnd, e, sc);

        int first = nextSig(b + 1, e);
        if (first < e && (kw(first, "DISTINCT") || kw(first, "ALL") || kw(first, "UNIQUE")))
            first = nextSig(first + 1, e);
        TableColumns cols;
        // Each top-level comma-separated item between the select word and FROM, or the branch end
        // when there is no FROM.
        for (auto [ib, ie] : splitTop(first, from < 0 ? e : from, ","))
            item(ib, ie, sc, cols, items);
        // Runs after the items so that their aliases are known. It covers the select list and the
        // clauses after the sources.
        if (m_badName.isEmpty()) {
            checkQuotedNames(first, from < 0 ? e : from, sc);
            if (from >= 0)
                checkQuotedNames(fromEnd, e, sc);
        }
        return cols;
    }

    // A quoted name is the column of exactly that name: "codigo" is no
    // column CODIGO. The first reference in [b, e) that matches a column of
    // the sources only in another case is noted (ORA-00904).
    void checkQuotedNames(int b, int e, const Scope &sc)
    {
        // Stops at the first bad name.
        for (int k = b; k < e && m_badName.isEmpty(); ++k) {
            // A subquery is jumped. Other parentheses are not jumped, so the names inside them are
            // still scanned.
            if (op(k, "(")) {
                const int inner = nextSig(k + 1, e);
                if (inner < e && (kw(inner, "SELECT") || kw(inner, "WITH")))
                    k = jump(k, e); // a subquery is checked with its own sources
                continue;
            }
            // Aliases are not column references.
            if (kind(k) != TokenKind::QuotedIdent || m_aliasTokens.count(k))
                continue;
            const int next = nextSig(k + 1, e);
            if (next < e && (op(next, ".") || op(next, "(")))
                continue; // a qualifier or a call
            const QString name = ident(k);
            if (m_aliases.contains(name))
                continue; // ORDER BY "Total", say
            QString qualifier;
            const int dot = prevSig(k, b);
            // A preceding "q." qualifies the name. A dot with no token before it inside the range
            // is skipped.
            if (dot >= b && op(dot, ".")) {
                const int q = prevSig(dot, b);
                if (q < b)
                    continue;
                qualifier = ident(q);
            }
            bool exact = false, other = false;
            // Searches outward and stops at the first scope holding an exact match. The qualifier
            // is compared with alias or table in its exact case here. Example: with a column
            // CODIGO, "codigo" sets other but not exact, so m_badName becomes "\"codigo\"".
            for (const Scope *s = &sc; s && !exact; s = s->outer)
                for (const Source &src : s->sources) {
                    if (!qualifier.isEmpty() && src.alias != qualifier && src.table != qualifier)
                        continue;
                    for (const auto &c : src.cols()) {
                        if (c.first == name)
                            exact = true;
                        else if (c.first.compare(name, Qt::CaseInsensitive) == 0)
                            other = true;
                    }
                }
            if (other && !exact)
                m_badName = QLatin1Char('"') + name + QLatin1Char('"');
        }
    }

    // Reads the FROM list in [b, e) into sc. After a source, tokens are skipped until a comma or
    // JOIN starts the next one, so ON conditions and USING lists are stepped over.
    void sources(int b, int e, const Scope *outer, Scope &sc)
    {
        bool expect = true;
        for (int k = nextSig(b, e); k < e; k = nextSig(k + 1, e)) {
            if (!expect) {
                if (op(k, ",") || kw(k, "JOIN"))
                    expect = true;
                else
                    k = jump(k, e);
                continue;
            }
            Source s;
            int n;
            // An inline view is typed with the enclosing scope. Its alias stays empty unless one
            // is written.
            if (op(k, "(")) {
                const int close = jump(k, e);
                s.derived = query(k + 1, close, outer, nullptr);
                n = nextSig(close + 1, e);
            } else if (kind(k) == TokenKind::Ident || kind(k) == TokenKind::QuotedIdent) {
                // Join words such as LEFT or OUTER come before JOIN while a source is still
                // expected.
                if (isReserved(k))
                    continue; // LEFT, OUTER ... before JOIN
                int last = k;
                const QStringList parts = chain(k, e, last);
                s.table = parts.last();
                s.alias = s.table;
                // A one-part name that names a WITH query takes its columns. Otherwise the schema
                // lookup runs, when one is given, with the part before the table as schema or an
                // empty schema.
                if (parts.size() == 1 && m_with.contains(s.table))
                    s.derived = m_with.value(s.table);
                else if (m_schema)
                    s.columns = m_schema(parts.size() > 1 ? parts[parts.size() - 2] : QString(), s.table);
                n = nextSig(last + 1, e);
            } else {
                continue;
            }
            // An optional AS and then a name give the alias.
            if (n < e && kw(n, "AS"))
                n = nextSig(n + 1, e);
            if (n < e && isName(n)) {
                s.alias = ident(n);
                n = nextSig(n + 1, e);
            }
            sc.sources.push_back(std::move(s));
            expect = false;
            // n - 1 because the loop steps to the next significant token from k + 1, so the next
            // pass looks at n.
            k = n - 1;
        }
    }

    // Types one select item and appends its column, or every column for * and X.*. When items is
    // given, the same item is appended there with its Oracle name.
    void item(int b, int e, const Scope &sc, TableColumns &cols, std::vector<ResultColumn> *items)
    {
        const int first = nextSig(b, e);
        int last = prevSig(e, b);
        if (first >= e || last < first)
            return;
        // * and X.*: every column of the sources.
        if (op(last, "*") && (last == first || op(prevSig(last, b), "."))) {
            const QString qualifier = last == first ? QString() : ident(prevSig(prevSig(last, b), b));
            for (const Source &s : sc.sources)
                if (qualifier.isEmpty() || s.alias.compare(qualifier, Qt::CaseInsensitive) == 0)
                    for (const auto &c : s.cols()) {
                        cols.push_back(c);
                        if (items)
                            items->push_back({c.second, {}, e});
                    }
            return;
        }
        QString alias;
        int exprEnd = last + 1;
        // A trailing name is an alias after AS, or after a token that can end an operand. Example:
        // "SAL * 12 ANNUAL" takes ANNUAL after the number 12. "a + b" and "t.col" take none.
        if (last > first && isName(last)) {
            const int prev = prevSig(last, b);
            const bool operandEnd = op(prev, ")") || kind(prev) == TokenKind::Number || kind(prev) == TokenKind::String
                                    || kind(prev) == TokenKind::Param || kind(prev) == TokenKind::QuotedIdent
                                    || (kind(prev) == TokenKind::Ident && (!isReserved(prev) || kw(prev, "END") || kw(prev, "NULL")));
            if (kw(prev, "AS")) {
                alias = ident(last);
                exprEnd = prev;
            } else if (operandEnd) {
                alias = ident(last);
                exprEnd = last;
            }
            if (!alias.isEmpty()) {
                m_aliasTokens.insert(last);
                m_aliases.insert(alias);
            }
        }
        const OraType type = typeOf(first, exprEnd, sc);
        QString name = alias;
        bool plainColumn = false;
        // An unaliased item that is one dotted name is named by its last part. Example: "e.ENAME"
        // gives ENAME. This does not apply to a pseudo column, a registered stored name or a name
        // followed by more tokens.
        if (name.isEmpty() && (kind(first) == TokenKind::Ident || kind(first) == TokenKind::QuotedIdent)) {
            int chainEnd = first;
            const QStringList parts = chain(first, exprEnd, chainEnd);
            static const QSet<QString> pseudo = {QStringLiteral("SYSDATE"), QStringLiteral("USER"),
                                                 QStringLiteral("ROWNUM"), QStringLiteral("LEVEL"),
                                                 QStringLiteral("SYSTIMESTAMP"), QStringLiteral("CURRENT_DATE"),
                                                 QStringLiteral("UID")};
            plainColumn = nextSig(chainEnd + 1, exprEnd) >= exprEnd && !isReserved(first)
                          && !(parts.size() == 1 && kind(first) == TokenKind::Ident && pseudo.contains(parts[0]))
                          && !isStoredName(parts.join(QLatin1Char('.')));
            if (plainColumn)
                name = parts.last();
        }
        // An expression left open (1 + FROM) keeps the database's own error.
        const int tail = prevSig(exprEnd, first);
        const bool whole = tail >= first && (kind(tail) != TokenKind::Op || op(tail, ")"));
        const QString oracle = alias.isEmpty() && !plainColumn && whole ? oracleName(first, exprEnd) : QString();
        // The alias or column name when there is one, otherwise the Oracle name, which may be
        // empty.
        cols.emplace_back(name.isEmpty() ? oracle : name, type);
        if (items)
            items->push_back({type, oracle, e});
    }

    // An unaliased expression's name as Oracle gives it: its text with
    // identifiers, keywords and literals upper-cased, blanks and comments gone.
    QString oracleName(int b, int e) const
    {
        // Quoted names keep their text and everything else is upper-cased, joined without blanks.
        // Example: "nvl(a, 0)" gives "NVL(A,0)". The result is cut to its first 128 characters.
        QString s;
        for (int k = b; k < e; ++k) {
            if (!significant(k))
                continue;
            if (kind(k) == TokenKind::QuotedIdent)
                s += text(k);
            else
                s += text(k).toString().toUpper();
        }
        return s.left(128);
    }

    // Walks from the innermost scope outward. It takes the first source whose alias or table
    // matches the qualifier without regard to case, and the first column of that name without
    // regard to case. It returns Unknown when none matches.
    OraType resolve(const QStringList &parts, const Scope &sc) const
    {
        const QString column = parts.last();
        const QString qualifier = parts.size() > 1 ? parts[parts.size() - 2] : QString();
        for (const Scope *s = &sc; s; s = s->outer)
            for (const Source &src : s->sources) {
                if (!qualifier.isEmpty() && src.alias.compare(qualifier, Qt::CaseInsensitive) != 0
                    && src.table.compare(qualifier, Qt::CaseInsensitive) != 0)
                    continue;
                for (const auto &c : src.cols())
                    if (c.first.compare(column, Qt::CaseInsensitive) == 0)
                        return c.second;
            }
        return OraType::Unknown;
    }

    OraType typeOf(int b, int e, const Scope &sc)
    {
        b = nextSig(b, e);
        // Trims [b, e) to its first and last significant tokens.
        e = prevSig(e, b) + 1;
        if (b >= e)
            return OraType::Unknown;
        struct Op {
            int at;
            char kind; // '|', '+', '-', '*'
        };
        std::vector<Op> ops;
        bool expect = true, leadingSign = false;
        // Alternates between operand and operator at top level. Operands, parentheses and CASE
        // included, are jumped whole. A + or - where an operand is expected is a sign. Any other
        // token in operator position is jumped without ending the operand.
        for (int k = b; k < e; k = nextSig(k + 1, e)) {
            if (expect) {
                if (op(k, "+") || op(k, "-")) {
                    leadingSign = leadingSign || k == b;
                    continue;
                }
                k = jump(k, e);
                expect = false;
                continue;
            }
            if (op(k, "||"))
                ops.push_back({k, '|'});
            else if (op(k, "+") || op(k, "-"))
                ops.push_back({k, op(k, "+") ? '+' : '-'});
            else if (op(k, "*") || op(k, "/"))
                ops.push_back({k, '*'});
            else {
                k = jump(k, e);
                continue;
            }
            expect = true;
        }
        bool additive = false, multiplicative = false;
        // Any top-level || makes the whole expression Text. The terms beside each || are split at
        // +, - and ||, with * and / kept inside, and each is typed and noted. Example: NAME ||
        // HIREDATE notes HIREDATE as Date.
        if (std::any_of(ops.begin(), ops.end(), [](const Op &o) { return o.kind == '|'; })) {
            // Each operand of || is a multiplicative term (|| binds as + and -).
            int start = b;
            for (size_t i = 0; i <= ops.size(); ++i) {
                if (i < ops.size() && ops[i].kind == '*')
                    continue;
                const int end = i < ops.size() ? ops[i].at : e;
                const bool nextConcat = i < ops.size() && ops[i].kind == '|';
                const bool prevConcat = start != b && op(start - 1, "||");
                if (nextConcat || prevConcat)
                    noteImplicit(nextSig(start, end), typeOf(start, end, sc));
                if (i < ops.size())
                    start = ops[i].at + 1;
            }
            return OraType::Text;
        }
        for (const Op &o : ops) {
            additive = additive || o.kind == '+' || o.kind == '-';
            multiplicative = multiplicative || o.kind == '*';
        }
        // Folds the terms left to right. Date - Date gives Number, Date ± n gives Date, n + Date
        // gives Date, and otherwise Number when either side is known. Example: SYSDATE - HIREDATE
        // gives Number, while HIREDATE + 30 and 30 + HIREDATE give Date.
        if (additive) {
            int start = b;
            char pending = 0;
            OraType acc = OraType::Unknown;
            for (size_t i = 0; i <= ops.size(); ++i) {
                if (i < ops.size() && ops[i].kind == '*')
                    continue;
                const int end = i < ops.size() ? ops[i].at : e;
                const OraType t = typeOf(start, end, sc);
                if (!pending)
                    acc = t;
                else if (acc == OraType::Date)
                    acc = pending == '-' && t == OraType::Date ? OraType::Number : OraType::Date;
                else if (t == OraType::Date && pending == '+')
                    acc = OraType::Date;
                else if (acc != OraType::Unknown || t != OraType::Unknown)
                    acc = OraType::Number;
                if (i < ops.size()) {
                    pending = ops[i].kind;
                    start = ops[i].at + 1;
                }
            }
            return acc;
        }
        // With only * and / or a leading sign, the result is Number whatever the operands are.
        if (multiplicative || leadingSign)
            return OraType::Number;
        return primary(b, e, sc);
    }

    OraType primary(int b, int e, const Scope &sc)
    {
        switch (kind(b)) {
        case TokenKind::Number:
            return OraType::Number;
        case TokenKind::String:
            return OraType::Text;
        case TokenKind::Param:
            // A bound parameter's type is not known from the text.
            return OraType::Unknown;
        case TokenKind::Op:
            if (op(b, "(")) {
                const int close = jump(b, e);
                const int inner = nextSig(b + 1, close);
                // A scalar subquery takes its first column's type. It is typed with this scope as
                // its outer one, so correlated names resolve.
                if (inner < close && (kw(inner, "SELECT") || kw(inner, "WITH"))) {
                    const TableColumns cols = query(b + 1, close, &sc, nullptr);
                    return cols.empty() ? OraType::Unknown : cols.front().second;
                }
                return typeOf(b + 1, close, sc);
            }
            return OraType::Unknown;
        default:
            break;
        }
        if (kw(b, "CASE"))
            return caseType(b, jump(b, e), sc);
        const int n = nextSig(b + 1, e);
        // DATE '...' and TIMESTAMP '...' literals are Date.
        if ((kw(b, "DATE") || kw(b, "TIMESTAMP")) && n < e && kind(n) == TokenKind::String)
            return OraType::Date;
        if (kw(b, "NULL") || isReserved(b))
            return OraType::Unknown;
        int last = b;
        const QStringList parts = chain(b, e, last);
        const int after = nextSig(last + 1, e);
        // A name followed by a parenthesis is a call. Only an unqualified name is typed by
        // function(), and a dotted call is Unknown.
        if (after < e && op(after, "(")) {
            const int close = jump(after, e);
            // (+) marks an outer join's column, no call.
            const int inner = nextSig(after + 1, close);
            if (!(inner < close && op(inner, "+") && nextSig(inner + 1, close) >= close))
                return parts.size() == 1 ? function(parts[0], after, close, sc) : OraType::Unknown;
        }
        // Pseudo columns are typed before the column lookup, but only when unqualified and
        // unquoted.
        if (parts.size() == 1 && kind(b) == TokenKind::Ident) {
            const QString &w = parts[0];
            if (w == QLatin1String("SYSDATE") || w == QLatin1String("CURRENT_DATE") || w == QLatin1String("SYSTIMESTAMP"))
                return OraType::Date;
            if (w == QLatin1String("USER"))
                return OraType::Text;
            if (w == QLatin1String("ROWNUM") || w == QLatin1String("LEVEL") || w == QLatin1String("UID"))
                return OraType::Number;
        }
        return resolve(parts, sc);
    }

    // Types a call by name, with open and close being its parentheses. Some calls also note their
    // arguments as implicit conversions to text.
    OraType function(const QString &name, int open, int close, const Scope &sc)
    {
        // A view's statement is stored translated: its functions carry our prefix.
        if (name.startsWith(QLatin1String("ORA_")) || name == QLatin1String("IFNULL")) {
            const QString bare = name == QLatin1String("IFNULL") ? QStringLiteral("NVL") : name.mid(4);
            const auto a = splitTop(open + 1, close, ",");
            auto argType = [&](size_t i) { return i < a.size() ? typeOf(a[i].first, a[i].second, sc) : OraType::Unknown; };
            // Same date arithmetic as the additive fold in typeOf().
            if (bare == QLatin1String("ADD") || bare == QLatin1String("SUB")) {
                const OraType l = argType(0), r = argType(1);
                if (l == OraType::Date)
                    return bare == QLatin1String("SUB") && r == OraType::Date ? OraType::Number : OraType::Date;
                if (r == OraType::Date && bare == QLatin1String("ADD"))
                    return OraType::Date;
                return l != OraType::Unknown || r != OraType::Unknown ? OraType::Number : OraType::Unknown;
            }
            static const QSet<QString> numbers = {QStringLiteral("MUL"), QStringLiteral("DIV"), QStringLiteral("DIVISOR"),
                                                  QStringLiteral("TO_NUMBER_NLS")};
            if (numbers.contains(bare))
                return OraType::Number;
            if (bare == QLatin1String("CONCAT") || bare == QLatin1String("NUMBER_TEXT"))
                return OraType::Text;
            if (bare == QLatin1String("TO_DATE_NLS"))
                return OraType::Date;
            if (bare == QLatin1String("SINGLE") || bare == QLatin1String("ONE_ROW")) // a scalar subquery's one row
                return argType(0);
            // Other prefixed names are typed as the function without the prefix.
            return function(bare, open, close, sc);
        }
        if (dateFunctions().contains(name))
            return OraType::Date;
        if (name == QLatin1String("CAST")) {
            // CAST(value AS type): the type's; to text, the value converted
            // as the session writes a date or number.
            int as = -1;
            // Keeps the last top-level AS. Nested parentheses are jumped, so an AS inside a
            // subquery or type argument is skipped.
            for (int k = open + 1; k < close; ++k) {
                if (kind(k) == TokenKind::Op && text(k) == QLatin1String("(")) {
                    k = std::max(k, m_pair[size_t(k)]);
                    continue;
                }
                if (kw(k, "AS"))
                    as = k;
            }
            int t = as + 1;
            while (as >= 0 && t < close && !significant(t))
                ++t;
            if (as < 0 || t >= close || kind(t) != TokenKind::Ident)
                return OraType::Unknown;
            const QString type = text(t).toString().toUpper();
            if (type == QLatin1String("DATE"))
                return OraType::Date;
            static const QSet<QString> texts = {QStringLiteral("VARCHAR2"), QStringLiteral("VARCHAR"), QStringLiteral("CHAR"),
                                                QStringLiteral("NVARCHAR2"), QStringLiteral("NCHAR")};
            // Example: CAST(HIREDATE AS VARCHAR2(20)) is Text, with Date noted at the call's
            // opening parenthesis.
            if (texts.contains(type)) {
                noteImplicit(open, typeOf(open + 1, as, sc));
                return OraType::Text;
            }
            static const QSet<QString> numbers = {QStringLiteral("NUMBER"), QStringLiteral("INTEGER"), QStringLiteral("INT"),
                                                  QStringLiteral("NUMERIC"), QStringLiteral("DECIMAL"), QStringLiteral("SMALLINT")};
            return numbers.contains(type) ? OraType::Number : OraType::Unknown;
        }
        if (name == QLatin1String("TO_CHAR")) {
            const auto a = splitTop(open + 1, close, ",");
            // Only the one-argument form is noted.
            if (a.size() == 1)
                noteImplicit(open, typeOf(a[0].first, a[0].second, sc));
            return OraType::Text;
        }
        if (name == QLatin1String("CONCAT")) {
            // Its operands are made text as those of || are.
            for (const auto &[ab, ae] : splitTop(open + 1, close, ","))
                noteImplicit(nextSig(ab, ae), typeOf(ab, ae, sc));
            return OraType::Text;
        }
        static const QSet<QString> textFirst = {
            QStringLiteral("REGEXP_LIKE"), QStringLiteral("REGEXP_SUBSTR"), QStringLiteral("REGEXP_INSTR"),
            QStringLiteral("REGEXP_REPLACE"), QStringLiteral("REGEXP_COUNT"), QStringLiteral("LTRIM"),
            QStringLiteral("RTRIM"), QStringLiteral("ASCII"),
        };
        // Every name in textFirst starts with R, L or A, so the letter check is a cheap filter
        // before the set lookup. These calls still fall through to the lists below for their own
        // type.
        const QChar initial = name.isEmpty() ? QChar() : name.front();
        if ((initial == u'R' || initial == u'L' || initial == u'A') && textFirst.contains(name)) {
            // The text they read is a date or a number made text as || makes it.
            const auto a = splitTop(open + 1, close, ",");
            if (!a.empty())
                noteImplicit(nextSig(a[0].first, a[0].second), typeOf(a[0].first, a[0].second, sc));
        }
        if (textFunctions().contains(name))
            return OraType::Text;
        if (numberFunctions().contains(name))
            return OraType::Number;
        const auto args = splitTop(open + 1, close, ",");
        auto arg = [&](size_t i) { return i < args.size() ? typeOf(args[i].first, args[i].second, sc) : OraType::Unknown; };
        // Date when the first argument is Date. Otherwise Number, including when the first
        // argument is Unknown.
        if (name == QLatin1String("TRUNC") || name == QLatin1String("ROUND")) {
            const OraType a = arg(0);
            return a == OraType::Date ? OraType::Date : OraType::Number;
        }
        // The first argument whose type is known. Example: NVL(NULL, HIREDATE) is Date, and LAG(c,
        // 1) takes Number from its offset when c is Unknown.
        if (argumentTyped().contains(name)) {
            for (size_t i = 0; i < args.size(); ++i)
                if (OraType t = arg(i); t != OraType::Unknown)
                    return t;
            return OraType::Unknown;
        }
        if (name == QLatin1String("NVL2"))
            return firstKnown({arg(1), arg(2)});
        // The results sit at indexes 2, 4 and so on. With an even count of at least four, the last
        // argument is the default. Example: DECODE(x, 1, 'A', 'B') is Text from 'A'.
        if (name == QLatin1String("DECODE")) {
            for (size_t i = 2; i < args.size(); i += 2)
                if (OraType t = arg(i); t != OraType::Unknown)
                    return t;
            return args.size() >= 4 && args.size() % 2 == 0 ? arg(args.size() - 1) : OraType::Unknown;
        }
        return OraType::Unknown;
    }

    // CASE ... END: the type of its first typed THEN or ELSE result.
    OraType caseType(int b, int end, const Scope &sc)
    {
        // end is the END token. The loop's limit end + 1 lets it reach END, which closes the last
        // result range.
        int resultStart = -1;
        // Each range after THEN or ELSE runs to the next top-level WHEN, THEN, ELSE or END.
        // Example: CASE WHEN a THEN NULL ELSE 0 END skips NULL as Unknown and returns Number.
        for (int k = nextSig(b + 1, end); k <= end; k = nextSig(k + 1, end + 1)) {
            const bool boundary = k == end || kw(k, "WHEN") || kw(k, "ELSE") || kw(k, "THEN");
            if (boundary && resultStart >= 0) {
                if (OraType t = typeOf(resultStart, k, sc); t != OraType::Unknown)
                    return t;
                resultStart = -1;
            }
            if (k == end)
                break;
            if (kw(k, "THEN") || kw(k, "ELSE"))
                resultStart = k + 1;
            else
                k = jump(k, end);
        }
        return OraType::Unknown;
    }

    // Conditions in [b, e): a NUMBER compared with text that is no number, and
    // the subqueries they hold.
    void checkConditions(int b, int e, const Scope &sc)
    {
        // Subqueries are typed with this scope as outer, which runs their own checks. Other
        // parentheses are scanned inside.
        for (int k = b; k < e; ++k) {
            if (!significant(k))
                continue;
            if (op(k, "(")) {
                const int close = jump(k, e);
                const int inner = nextSig(k + 1, close);
                if (inner < close && (kw(inner, "SELECT") || kw(inner, "WITH"))) {
                    query(k + 1, close, &sc, nullptr);
                    k = close;
                }
                continue;
            }
            static const char *const comparisons[] = {"=", "<>", "!=", "^=", "<", ">", "<=", ">="};
            bool comparison = false;
            for (const char *c : comparisons)
                comparison = comparison || op(k, c);
            if (!comparison)
                continue;
            // Only the tokens right beside the comparison are looked at. A comparison at either
            // edge of the range is skipped.
            const int l = prevSig(k, b), r = nextSig(k + 1, e);
            if (l < b || r >= e)
                continue;
            // Text against a NUMBER is read as a number, against a DATE as a
            // date in the session's format.
            const bool textRight = kind(r) == TokenKind::String;
            if (!textRight && kind(l) != TokenKind::String)
                continue;
            // When both sides are literals, the right one is taken as the text.
            const OraType other = textRight ? typeAt(l, b, false, sc) : typeAt(r, e, true, sc);
            if (other == OraType::Number && m_badText.isEmpty())
                noteText(textRight ? r : l, textRight ? e : b);
            else if (other == OraType::Date && text(textRight ? r : l).size() > 2)
                m_dateText.insert(textRight ? r : l);
        }
    }

    // The type of the operand ending (or, forward, starting) at i when it is a
    // number literal or a column.
    OraType typeAt(int i, int limit, bool forward, const Scope &sc) const
    {
        // A number literal or a column reference. Anything else, or a reserved word, is Unknown.
        if (kind(i) == TokenKind::Number)
            return OraType::Number;
        if (kind(i) != TokenKind::Ident && kind(i) != TokenKind::QuotedIdent)
            return OraType::Unknown;
        int start = i;
        // Backward, extends over "q." parts to the start of the dotted name.
        if (!forward)
            while (start - 2 >= limit && op(start - 1, ".")
                   && (kind(start - 2) == TokenKind::Ident || kind(start - 2) == TokenKind::QuotedIdent))
                start -= 2;
        int last = start;
        const QStringList parts = chain(start, int(m_toks.size()), last);
        // Forward, a name followed by ( or . is not a plain column.
        if (forward) {
            const int after = nextSig(last + 1, int(m_toks.size()));
            if (after < int(m_toks.size()) && (op(after, "(") || op(after, ".")))
                return OraType::Unknown;
        }
        if (isReserved(start))
            return OraType::Unknown;
        return resolve(parts, sc);
    }

    // Text Oracle cannot read as a number, noted for ORA-01722.
    void noteText(int s, int)
    {
        // Optional blanks and sign, digits with an optional point or a point and digits, and an
        // optional exponent. Example: ' -3e2 ' is accepted, '1,5' is noted. An empty literal is
        // never noted.
        static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
        QString value = text(s).mid(1, text(s).size() - 2).toString();
        if (!value.isEmpty() && !number.match(value).hasMatch())
            m_badText = text(s).toString();
    }
};

} // namespace

// Tokenizes the view's statement itself and builds the closer table the walk needs. It returns the
// inferred types of the query's columns in order.
std::vector<OraType> inferViewColumns(const QString &createView, const SchemaLookup &schema)
{
    const std::vector<Token> toks = tokenize(createView);
    // A stack pairs each ( with its ) and each CASE with its END. A closer with no open unit is
    // ignored.
    std::vector<int> pair(toks.size(), -1), open;
    auto word = [&](size_t i, const char *w) {
        return toks[i].kind == TokenKind::Ident
               && QStringView(createView).mid(toks[i].pos, toks[i].len).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    };
    auto isOp = [&](size_t i, const char *o) {
        return toks[i].kind == TokenKind::Op && QStringView(createView).mid(toks[i].pos, toks[i].len) == QLatin1String(o);
    };
    int as = -1;
    for (size_t k = 0; k < toks.size(); ++k) {
        if (isOp(k, "(") || word(k, "CASE")) {
            open.push_back(int(k));
        } else if ((isOp(k, ")") || word(k, "END")) && !open.empty()) {
            pair[size_t(open.back())] = int(k);
            open.pop_back();
        } else if (as < 0 && open.empty() && word(k, "AS")) {
            as = int(k); // CREATE VIEW name [(columns)] AS query
        }
    }
    // No AS or an unclosed unit gives no types.
    if (as < 0 || !open.empty())
        return {};
    std::vector<OraType> out;
    for (const ResultColumn &c : Inference(createView, toks, pair, schema).run(as + 1, int(toks.size())).columns)
        out.push_back(c.type);
    return out;
}

// toks and pair must describe sql, with pair holding each opener's closer as inferViewColumns()
// builds it.
Inferred inferQuery(const QString &sql, const std::vector<Token> &toks, const std::vector<int> &pair, int b, int e,
                    const SchemaLookup &schema)
{
    return Inference(sql, toks, pair, schema).run(b, e);
}

} // namespace oracle
