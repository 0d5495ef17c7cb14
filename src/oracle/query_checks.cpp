// Checks of a query's text (see query_checks.h).
#include "oracle/query_checks.h"
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace oracle {

namespace {

// Carries Oracle's error text and the refused name out of any depth of the checks as an exception;
// only queryCheckError catches it and turns it back into return values.
struct Refusal {
    QString text, detail;
};

// Keeps references to the caller's schema lookup and keyword predicate, so an instance must not
// outlive them; queryCheckError builds one for a single run call only.
class QueryChecks : private TokenAccess {
public:
    QueryChecks(const QString &sql, const std::vector<Token> &toks, const std::vector<int> &pair, const SchemaLookup &schema,
                const std::function<bool(const QString &)> &isKeyword)
        : TokenAccess(sql, toks, pair), m_schema(schema), m_keyword(isKeyword)
    {
    }

    // The set-operation check runs first, so a compound query whose column types clash is refused
    // with ORA-01790 before any grouping is read; the first failure throws and ends the run.
    void run(int b, int e) const
    {
        checkSetOperation(b, e);
        checkGrouping(b, e);
    }

private:
    const SchemaLookup &m_schema;
    const std::function<bool(const QString &)> &m_keyword;

    [[noreturn]] static void fail(const QString &text, const QString &detail = {}) { throw Refusal{text, detail}; }

    QString upper(int i) const { return text(i).toString().toUpper(); }
    // Gives the partner of token i from m_pair, clamped to e: no partner (negative) or a partner
    // at or past e both yield e, e.g. a '(' paired with 20 in a range ending at 15 gives 15, so
    // callers never scan past their range.
    int matchParen(int i, int e) const
    {
        const int m = m_pair[size_t(i)];
        return m < 0 || m >= e ? e : m;
    }
    // A dotted name starting at j; j ends on its last part (quoted parts as written).
    QStringList chain(int &j) const
    {
        // Unquoted parts are upper-cased; quoted parts keep their quotes and case, so "Emp" and
        // EMP stay distinct parts.
        auto part = [&](int i) { return m_toks[size_t(i)].kind == TokenKind::Ident ? upper(i) : text(i).toString(); };
        QStringList parts{part(j)};
        // The bound is the whole token list, not a range end, so a chain can reach past the
        // caller's range.
        const int e = int(m_toks.size());
        // For s . t . c starting at j=0, j moves to 2 and then 4, giving [S, T, C].
        while (j + 2 < e && op1(j + 1, '.')
               && (m_toks[size_t(j + 2)].kind == TokenKind::Ident || m_toks[size_t(j + 2)].kind == TokenKind::QuotedIdent)) {
            j += 2;
            parts << part(j);
        }
        return parts;
    }
    // [b, e) split at sep outside parentheses.
    std::vector<std::pair<int, int>> split(int b, int e, const char *sep) const
    {
        // Only sep[0] is compared. The last part is always added, so an empty range yields one
        // empty part, and a , f(x, y) , b yields three parts, with the inner comma left alone.
        std::vector<std::pair<int, int>> parts;
        int depth = 0, start = b;
        for (int k = b; k < e; ++k) {
            if (op1(k, '('))
                ++depth;
            else if (op1(k, ')'))
                --depth;
            else if (depth == 0 && op1(k, sep[0])) {
                parts.emplace_back(start, k);
                start = k + 1;
            }
        }
        parts.emplace_back(start, e);
        return parts;
    }

    // Token k is the one-character operator c (no string compare).
    bool op1(int k, char c) const
    {
        const Token &t = m_toks[size_t(k)];
        return t.kind == TokenKind::Op && t.len == 1 && m_src.at(t.pos) == QLatin1Char(c);
    }

    void checkGrouping(int b, int e) const
    {
        // Most queries neither group nor aggregate: one look at the words finds
        // the GROUPs and aggregate names, and only the levels holding one are read.
        std::vector<int> selects, grouping;
        for (int k = b; k < e; ++k) {
            const Token &t = m_toks[size_t(k)];
            if (t.kind != TokenKind::Ident || t.len < 3 || t.len > 8)
                continue;
            // Clearing bit 0x20 upper-cases an ASCII letter: 's' (0x73) becomes 'S' (0x53).
            const ushort first = m_src.at(t.pos).unicode() & ~ushort(0x20); // ASCII letters upper-cased
            if (t.len == 6 && first == 'S' && kw(k, "SELECT"))
                selects.push_back(k);
            else if (groupingWord(k))
                grouping.push_back(k);
        }
        // No GROUP and no aggregate name anywhere in [b, e): no level can break the grouping
        // rules.
        if (grouping.empty())
            return;
        for (int k : selects) {
            // A query in parentheses ends at its ')'; others at the end.
            int open = k - 1;
            // Steps back over insignificant tokens to the token before SELECT; only a '(' there
            // makes the SELECT a parenthesised query.
            while (open >= b && !significant(open))
                --open;
            const int end = open >= b && op1(open, '(') ? matchParen(open, e) : e;
            // grouping holds ascending positions because it was filled in token order, so
            // lower_bound finds the first grouping word after this SELECT; the level is read only
            // if that word lies before the query's end. A word belonging to a nested query also
            // triggers the outer read.
            const auto g = std::lower_bound(grouping.begin(), grouping.end(), k);
            if (g != grouping.end() && *g < end)
                checkGroupingLevel(k, e); // a level ends at its closing parenthesis
        }
    }

    // GROUP or an aggregate's name, by its length first (no text made).
    bool groupingWord(int k) const
    {
        const ushort first = m_src.at(m_toks[size_t(k)].pos).unicode() & ~ushort(0x20);
        // S, M, A, C, G, L and V are the initials of every name the switch below accepts, so most
        // identifiers are turned away before any text compare.
        if (first != 'S' && first != 'M' && first != 'A' && first != 'C' && first != 'G' && first != 'L' && first != 'V')
            return false;
        switch (m_toks[size_t(k)].len) {
        case 3:
            return kw(k, "SUM") || kw(k, "MAX") || kw(k, "MIN") || kw(k, "AVG");
        case 5:
            return kw(k, "COUNT") || kw(k, "GROUP");
        case 6:
            return kw(k, "STDDEV") || kw(k, "MEDIAN");
        case 7:
            return kw(k, "LISTAGG");
        case 8:
            return kw(k, "VARIANCE");
        default:
            return false;
        }
    }

    // Built once, on first call; looked up with upper-cased text. These are groupingWord's names
    // without GROUP.
    static const QSet<QString> &aggregateNames()
    {
        static const QSet<QString> names = {
            QStringLiteral("COUNT"),  QStringLiteral("SUM"),      QStringLiteral("MAX"),    QStringLiteral("MIN"),
            QStringLiteral("AVG"),    QStringLiteral("LISTAGG"),  QStringLiteral("STDDEV"), QStringLiteral("VARIANCE"),
            QStringLiteral("MEDIAN"),
        };
        return names;
    }

    // Past an aggregate's or analytic call at name k (its arguments, OVER (...),
    // KEEP (...)): the last token, and whether it is analytic.
    int callEnd(int k, int e, bool &analytic) const
    {
        // paren is the '(' after the name and last its partner; the loop then extends last over
        // each OVER, KEEP or WITHIN GROUP suffix that has a parenthesised part.
        const int paren = nextSig(k + 1, e);
        int last = matchParen(paren, e);
        analytic = false;
        for (;;) {
            const int n = last < e ? nextSig(last + 1, e) : e;
            // SUM(x) OVER (PARTITION BY y) ends at the OVER's ')' with analytic set. LISTAGG(x,
            // ',') WITHIN GROUP (ORDER BY x) skips GROUP, ends at its ')' and stays non-analytic,
            // since only OVER makes a call analytic.
            if (n < e && (kw(n, "OVER") || kw(n, "KEEP") || kw(n, "WITHIN"))) {
                analytic = analytic || kw(n, "OVER");
                int p = nextSig(n + 1, e);
                if (p < e && kw(p, "GROUP"))
                    p = nextSig(p + 1, e);
                // A suffix word with no '(' after it is not taken; the call ends where it ended
                // before that word.
                if (p >= e || !op1(p, '('))
                    return last;
                last = matchParen(p, e);
                continue;
            }
            return last;
        }
    }

    void checkGroupingLevel(int sel, int end) const
    {
        int from = -1, group = -1, groupEnd = end, stop = end;
        // Each step jumps past a token's m_pair partner, and std::max keeps k when there is none
        // (-1), so parenthesised spans and CASE…END are crossed whole and only this level's words
        // are seen.
        for (int k = nextSig(sel + 1, end); k < end; k = nextSig(std::max(k, m_pair[size_t(k)]) + 1, end)) {
            if (op1(k, ')')) { // the end of a query in parentheses
                stop = k;
                break;
            }
            // The clause words are 4 to 9 letters long and start so.
            if (m_toks[size_t(k)].kind != TokenKind::Ident || m_toks[size_t(k)].len < 4 || m_toks[size_t(k)].len > 9
                || !QStringView(u"UIMECSFGHOuimecsfgho").contains(m_src.at(m_toks[size_t(k)].pos)))
                continue;
            if (kw(k, "UNION") || kw(k, "INTERSECT") || kw(k, "MINUS") || kw(k, "EXCEPT")) {
                stop = k;
                break;
            }
            // Hierarchical and MODEL queries are left unchecked.
            if (kw(k, "CONNECT") || kw(k, "START") || kw(k, "MODEL"))
                return;
            if (from < 0 && kw(k, "FROM"))
                from = k;
            else if (kw(k, "GROUP") && nextSig(k + 1, end) < end && kw(nextSig(k + 1, end), "BY"))
                group = nextSig(k + 1, end) + 1;
            else if (group >= 0 && groupEnd == end && (kw(k, "HAVING") || kw(k, "ORDER")))
                groupEnd = k;
        }
        if (groupEnd > stop)
            groupEnd = stop;
        // Without FROM, the select list runs to the level's end.
        const int listEnd = from >= 0 ? from : stop;
        int listStart = nextSig(sel + 1, listEnd);
        if (listStart < listEnd && (kw(listStart, "DISTINCT") || kw(listStart, "UNIQUE") || kw(listStart, "ALL")))
            listStart = listStart + 1;
        // True when the select list holds an aggregate call without OVER. Scalar subqueries are
        // skipped, and analytic calls are skipped whole, so names inside them are not mistaken for
        // aggregates.
        auto aggregated = [&] {
            for (int k = listStart; k < listEnd; ++k) {
                if (op1(k, '(') && kw(nextSig(k + 1, listEnd), "SELECT")) {
                    k = matchParen(k, listEnd);
                    continue;
                }
                if (m_toks[size_t(k)].kind == TokenKind::Ident && nextSig(k + 1, listEnd) < listEnd
                    && op1(nextSig(k + 1, listEnd), '(') && aggregateNames().contains(upper(k))) {
                    bool analytic = false;
                    const int last = callEnd(k, listEnd, analytic);
                    if (!analytic)
                        return true;
                    k = last;
                }
            }
            return false;
        };
        // Neither GROUP BY nor a plain aggregate: the level is an ordinary select and its columns
        // may be anything.
        if (group < 0 && !aggregated())
            return;
        // The group expressions, as the words they are written in, and the
        // plain columns among them.
        std::vector<QStringList> groups;
        std::vector<std::pair<QString, QString>> groupColumns;
        auto words = [&](int gb, int ge) {
            QStringList w;
            for (int k = gb; k < ge; ++k)
                if (significant(k))
                    w << upper(k);
            return w;
        };
        // The last two parts with quotes stripped: [S, T, C] gives (T, C), a single part gives an
        // empty qualifier. For FROM names the pair is schema and table.
        auto columnOf = [&](const QStringList &parts) -> std::pair<QString, QString> {
            auto bare = [](const QString &p) {
                return p.startsWith(QLatin1Char('"')) ? p.mid(1, p.size() - 2) : p;
            };
            if (parts.size() == 1)
                return {QString(), bare(parts[0])};
            return {bare(parts[parts.size() - 2]), bare(parts.last())};
        };
        // The level's own tables: name or alias -> declared columns (null:
        // not known, a query in FROM).
        struct Source {
            QString name;
            const TableColumns *columns;
        };
        std::vector<Source> sources;
        if (from >= 0) {
            // The FROM clause ends at this level's first WHERE, GROUP, HAVING or ORDER, or at the
            // level's end.
            int fromEnd = stop;
            for (int k = nextSig(from + 1, stop); k < stop; k = nextSig(std::max(k, m_pair[size_t(k)]) + 1, stop))
                if (kw(k, "WHERE") || kw(k, "GROUP") || kw(k, "HAVING") || kw(k, "ORDER")) {
                    fromEnd = k;
                    break;
                }
            // True at the start and after each comma or JOIN: the next name or '(' there begins a
            // source. Other tokens leave it set, so the name after them is still taken.
            bool atSource = true;
            for (int k = nextSig(from + 1, fromEnd); k < fromEnd; k = nextSig(k + 1, fromEnd)) {
                if (op1(k, ',') || kw(k, "JOIN")) {
                    atSource = true;
                    continue;
                }
                // ON conditions and the like are passed over, parenthesised parts in one step.
                if (!atSource) {
                    k = std::max(k, m_pair[size_t(k)]);
                    continue;
                }
                atSource = false;
                Source src{QString(), nullptr};
                int j = k;
                // A query in FROM contributes only its alias; its columns stay null.
                if (op1(k, '(')) {
                    j = matchParen(k, fromEnd);
                } else if (m_toks[size_t(k)].kind == TokenKind::Ident || m_toks[size_t(k)].kind == TokenKind::QuotedIdent) {
                    const QStringList parts = chain(j);
                    const auto [schema, table] = columnOf(parts);
                    src.name = table;
                    // m_schema may be empty; a qualified name passes its schema, an unqualified
                    // one an empty schema. A null answer means the columns are not known.
                    if (m_schema)
                        src.columns = m_schema(parts.size() > 1 ? schema : QString(), table);
                } else {
                    continue;
                }
                int a = nextSig(j + 1, fromEnd);
                if (a < fromEnd && kw(a, "AS"))
                    a = nextSig(a + 1, fromEnd);
                // An alias is a quoted name or a non-keyword identifier, with or without AS; it
                // replaces the table name as the qualifier to match, e.g. FROM emp e is matched as
                // e.
                if (a < fromEnd && (m_toks[size_t(a)].kind == TokenKind::QuotedIdent
                                    || (m_toks[size_t(a)].kind == TokenKind::Ident && !m_keyword(upper(a))))) {
                    src.name = ident(a);
                    j = a;
                }
                sources.push_back(src);
                k = j;
            }
        }
        // The level's columns once, upper-cased: by name, and by source and name.
        if (std::none_of(sources.begin(), sources.end(), [](const Source &src) { return src.columns != nullptr; }))
            return;
        if (group >= 0) {
            for (auto [gb, ge] : split(group, groupEnd, ",")) {
                const int g = nextSig(gb, ge);
                // ROLLUP, CUBE and GROUPING SETS leave the level unchecked.
                if (g < ge && (kw(g, "ROLLUP") || kw(g, "CUBE") || kw(g, "GROUPING")))
                    return;
                groups.push_back(words(gb, ge));
                int j = g;
                if (g < ge && (m_toks[size_t(g)].kind == TokenKind::Ident || m_toks[size_t(g)].kind == TokenKind::QuotedIdent)) {
                    const QStringList parts = chain(j);
                    // Only an expression that is just a (dotted) name counts as a grouped column:
                    // GROUP BY d.dept_id gives (D, DEPT_ID), GROUP BY x + 1 only its words.
                    if (nextSig(j + 1, ge) >= ge)
                        groupColumns.push_back(columnOf(parts));
                }
            }
        }
        // Compared as written, whatever the case: no text is made per name.
        auto same = [](QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
        auto inColumns = [&](const TableColumns *cols, QStringView n) {
            for (const auto &c : *cols)
                if (same(c.first, n))
                    return true;
            return false;
        };
        // A name is this level's column when some source with known columns declares it and, if it
        // is qualified, that source's name or alias matches the qualifier.
        auto ownColumn = [&](QStringView qualifier, QStringView name) {
            for (const Source &src : sources)
                if (src.columns && (qualifier.isEmpty() || same(src.name, qualifier)) && inColumns(src.columns, name))
                    return true;
            return false;
        };
        // An empty qualifier on either side matches any, so GROUP BY dept covers e.dept and the
        // other way round.
        auto grouped = [&](QStringView qualifier, QStringView name) {
            for (const auto &[gq, gn] : groupColumns)
                if (same(gn, name) && (gq.isEmpty() || qualifier.isEmpty() || same(gq, qualifier)))
                    return true;
            return false;
        };
        auto bare = [&](int k) {
            return m_toks[size_t(k)].kind == TokenKind::QuotedIdent ? text(k).mid(1, text(k).size() - 2) : text(k);
        };
        auto name = [&](int k) {
            return k < end && (m_toks[size_t(k)].kind == TokenKind::Ident || m_toks[size_t(k)].kind == TokenKind::QuotedIdent);
        };
        // The group expression written at k, as its last token (or -1).
        auto groupAt = [&](int k, int ie) {
            for (const QStringList &g : groups) {
                if (g.isEmpty() || m_toks[size_t(k)].len != g[0].size())
                    continue;
                int t = k, n = 0;
                while (n < g.size() && t < ie && text(t).compare(g[n], Qt::CaseInsensitive) == 0) {
                    ++n;
                    t = nextSig(t + 1, ie);
                }
                if (n == g.size() && n > 0) {
                    int last = t - 1;
                    while (last > k && !significant(last))
                        --last;
                    return last;
                }
            }
            return -1;
        };
        for (auto [ib, ie] : split(listStart, listEnd, ",")) {
            // The item's alias names no column.
            int last = ie - 1;
            while (last > ib && !significant(last))
                --last;
            const int firstTok = nextSig(ib, ie);
            if (last > firstTok && (m_toks[size_t(last)].kind == TokenKind::QuotedIdent
                                    || (m_toks[size_t(last)].kind == TokenKind::Ident && !m_keyword(upper(last))))) {
                int prev = last - 1;
                while (prev > ib && !significant(prev))
                    --prev;
                if (kw(prev, "AS"))
                    ie = prev;
                else if (!op1(prev, '.') && (op1(prev, ')') || kw(prev, "END") || m_toks[size_t(prev)].kind != TokenKind::Op)
                         && (kw(prev, "END") || !(m_toks[size_t(prev)].kind == TokenKind::Ident && m_keyword(upper(prev)))))
                    ie = last;
            }
            for (int k = firstTok; k < ie; k = nextSig(k + 1, ie)) {
                const int g = groups.empty() ? -1 : groupAt(k, ie);
                if (g >= 0) {
                    k = g;
                    continue;
                }
                // A scalar subquery is skipped; its own SELECT is checked as its own level.
                if (op1(k, '(') && kw(nextSig(k + 1, ie), "SELECT")) {
                    k = matchParen(k, ie);
                    continue;
                }
                const TokenKind kind = m_toks[size_t(k)].kind;
                if (kind != TokenKind::Ident && kind != TokenKind::QuotedIdent)
                    continue;
                const int next = nextSig(k + 1, ie);
                // Aggregates and ROW_NUMBER, RANK and DENSE_RANK are skipped with their arguments
                // and suffixes. For any other function only the name is skipped, so its arguments
                // are still checked.
                if (kind == TokenKind::Ident && next < ie && op1(next, '(')) {
                    if (aggregateNames().contains(upper(k)) || upper(k) == QLatin1String("ROW_NUMBER")
                        || upper(k) == QLatin1String("RANK") || upper(k) == QLatin1String("DENSE_RANK")) {
                        bool analytic = false;
                        k = callEnd(k, ie, analytic);
                    }
                    continue; // a function's name; its arguments follow
                }
                // A name after '.' is the tail of a chain already read from its first part.
                if (k > 0 && op1(k - 1, '.'))
                    continue;
                // column, table.column or schema.table.column
                int j = k;
                QStringView qualifier, column = bare(k);
                // For schema.table.column the qualifier is the table part, matching how sources
                // are named.
                if (k + 2 < ie && op1(k + 1, '.') && name(k + 2)) {
                    j = k + 2;
                    if (j + 2 < ie && op1(j + 1, '.') && name(j + 2))
                        j += 2;
                    qualifier = bare(j - 2);
                    column = bare(j);
                }
                // Refused only when the name is proven a column of this level and is not grouped.
                // Without GROUP BY groupColumns is empty, so SELECT dept, COUNT(*) FROM emp fails
                // with ORA-00937 and detail dept when emp declares DEPT.
                if (ownColumn(qualifier, column) && !grouped(qualifier, column))
                    fail(group >= 0 ? QStringLiteral("ORA-00979: not a GROUP BY expression")
                                      : QStringLiteral("ORA-00937: not a single-group group function"),
                           (qualifier.isEmpty() ? QString() : qualifier.toString() + QLatin1Char('.')) + column.toString());
                k = j;
            }
        }
    }

    // The branches of a compound query [b, e) give each column one type group
    // (ORA-01790), as the types inferred per branch tell: the embedded
    // database would mix them.
    void checkSetOperation(int b, int e) const
    {
        std::vector<std::pair<int, int>> branches;
        int start = b;
        // Jumping past parenthesised spans means only the top level's set operators split
        // branches.
        for (int k = b; k < e; k = std::max(k, m_pair[size_t(k)]) + 1) {
            const Token &t = m_toks[size_t(k)];
            // Lengths 5, 6 and 9 are those of UNION, MINUS, EXCEPT and INTERSECT, so other
            // identifiers skip the text compares.
            if (t.kind != TokenKind::Ident || t.len < 5 || t.len > 9 || t.len == 7 || t.len == 8
                || !(kw(k, "UNION") || kw(k, "INTERSECT") || kw(k, "MINUS") || kw(k, "EXCEPT")))
                continue;
            branches.emplace_back(start, k);
            // The next branch starts after the operator and after ALL when it follows.
            start = nextSig(k + 1, e);
            if (start < e && kw(start, "ALL"))
                start = start + 1;
        }
        if (branches.empty())
            return;
        branches.emplace_back(start, e);
        std::vector<OraType> first;
        for (auto [bb, be] : branches) {
            bb = nextSig(bb, be);
            // A parenthesised branch is narrowed to the tokens inside its parentheses.
            if (bb < be && op1(bb, '(')) { // a branch in parentheses
                be = matchParen(bb, be);
                ++bb;
            }
            const Inferred branch = inferQuery(m_src, m_toks, m_pair, bb, be, m_schema);
            std::vector<OraType> types;
            for (const ResultColumn &c : branch.columns)
                types.push_back(c.type);
            // The first branch's types are the reference every later branch is compared with.
            if (first.empty()) {
                first = types;
                continue;
            }
            // Only columns present in both are compared. A reference column of Unknown takes the
            // next known type, and Unknown in a later branch is never a clash; so Unknown, then
            // one type, then a different known type fails at the third branch.
            for (size_t c = 0; c < first.size() && c < types.size(); ++c) {
                if (first[c] == OraType::Unknown)
                    first[c] = types[c];
                else if (types[c] != OraType::Unknown && types[c] != first[c])
                    fail(QStringLiteral("ORA-01790: expression must have same datatype as corresponding expression"));
            }
        }
    }

};

} // namespace

// An empty result means the query passed; detail is written only on a refusal and only when
// non-null. Exceptions other than Refusal propagate to the caller.
QString queryCheckError(const QString &sql, const std::vector<Token> &toks, const std::vector<int> &pair, int b, int e,
                        const SchemaLookup &schema, const std::function<bool(const QString &)> &isKeyword, QString *detail)
{
    try {
        QueryChecks(sql, toks, pair, schema, isKeyword).run(b, e);
    } catch (const Refusal &r) {
        if (detail)
            *detail = r.detail;
        return r.text;
    }
    return {};
}

} // namespace oracle
