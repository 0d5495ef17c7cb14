// GROUP BY ROLLUP / CUBE / GROUPING SETS as a UNION ALL of plain GROUP BYs.
#include "oracle/grouping_sets.h"
#include "oracle/tokenizer.h"
#include <QSet>
#include <QStringList>
#include <vector>

namespace oracle {

namespace {

// Throws a RewriteRefusal with ORA-03001 and the given detail. Nothing catches it in this file, so
// any refusal abandons the whole rewrite and reaches the caller of rewriteGroupingSets.
[[noreturn]] void refuse(const QString &detail)
{
    throw RewriteRefusal{QStringLiteral("ORA-03001: unimplemented feature"), detail};
}

// One grouping expression, its token range trimmed of insignificant tokens at both ends. Sets are
// compared only by key, so spacing, comments and the case of names never make two alike
// expressions count as different.
struct Expr {
    int b, e;    // tokens
    QString key; // its significant tokens, names upper-cased: what tells two alike
};
using Set = std::vector<Expr>;

// Rewrites at most one query block per use: the first GROUP BY whose list holds ROLLUP, CUBE or
// GROUPING SETS becomes an outer SELECT over a UNION ALL of one plain GROUP BY per grouping set,
// and the rest of the text is copied around it.
class GroupingRewriter : private TokenView {
public:
    explicit GroupingRewriter(const QString &sql) : TokenView(sql) {}

    // One block rewritten; sql itself when none needs it.
    QString once()
    {
        // With m_broken set, the text comes back unchanged, which also ends the loop in
        // rewriteGroupingSets.
        if (m_broken)
            return m_src;
        // A stack of the indexes of the '(' still open at k; its top bounds the query block that a
        // GROUP BY found here belongs to.
        std::vector<int> open; // the '(' around the token at hand
        for (int k = 0; k < n(); ++k) {
            if (op(k, "("))
                open.push_back(k);
            else if (op(k, ")") && !open.empty())
                open.pop_back();
            if (!kw(k, "GROUP") || !kw(nextSig(k + 1), "BY"))
                continue;
            const int by = nextSig(k + 1);
            const int paren = open.empty() ? -1 : open.back(); // the innermost '(' around the GROUP BY
            // The block runs from just after the innermost '(' to its matching token, or over the
            // whole text at top level.
            const int b = paren + 1, e = paren < 0 ? n() : skip(paren);
            const int listEnd = clauseEnd(by + 1, e, {"HAVING", "ORDER", "UNION", "INTERSECT", "MINUS", "EXCEPT", "FETCH", "OFFSET"});
            bool special = false;
            // The element is tested by its first significant token. A GROUP BY with only plain
            // elements is passed over, and the scan goes on to later ones.
            for (const auto &[eb, ee] : split(by + 1, listEnd)) {
                const int f = nextSig(eb, ee);
                special = special || (kw(f, "ROLLUP") && op(nextSig(f + 1), "(")) || (kw(f, "CUBE") && op(nextSig(f + 1), "("))
                          || (kw(f, "GROUPING") && kw(nextSig(f + 1), "SETS"));
            }
            // Only the first such block is rewritten; rewriteGroupingSets calls again on the new
            // text for any others.
            if (special)
                return block(b, e, k, by, listEnd);
        }
        return m_src;
    }

private:
    // The source text from the start of token b to the end of token e - 1, so original spacing and
    // comments inside are kept; empty when b >= e.
    QString textOf(int b, int e) const
    {
        return b < e ? m_src.mid(m_toks[size_t(b)].pos, m_toks[size_t(e - 1)].pos + m_toks[size_t(e - 1)].len - m_toks[size_t(b)].pos)
                     : QString();
    }
    // The first token from k (outside parentheses, before e) that is one of words or ';'.
    int clauseEnd(int k, int e, std::initializer_list<const char *> words) const
    {
        // Stepping with skip(k) + 1 keeps the search at the level of k, so a keyword inside
        // parentheses, such as a subquery's ORDER, does not end the clause.
        for (; k < e; k = skip(k) + 1) {
            if (op(k, ";"))
                return k;
            for (const char *w : words)
                if (kw(k, w))
                    return k;
        }
        return e;
    }
    // [b, e) split at its top-level commas.
    std::vector<std::pair<int, int>> split(int b, int e) const
    {
        // Always at least one part, even for an empty range or a trailing comma; "a, (b, c)" gives
        // two parts.
        std::vector<std::pair<int, int>> parts;
        int start = b;
        for (int k = b; k < e; k = skip(k) + 1)
            if (op(k, ",")) {
                parts.emplace_back(start, k);
                start = k + 1;
            }
        parts.emplace_back(start, e);
        return parts;
    }
    QString keyOf(int b, int e) const
    {
        // Only identifiers are upper-cased, so a quoted name or a string literal keeps its case in
        // the key.
        QStringList parts;
        for (int k = b; k < e; ++k)
            if (significant(k))
                parts << (kind(k) == TokenKind::Ident ? text(k).toString().toUpper() : text(k).toString());
        return parts.join(QLatin1Char(' '));
    }
    Expr expr(int b, int e) const
    {
        const int f = nextSig(b, e);
        int l = e - 1;
        while (l > f && !significant(l))
            --l;
        // A part with no significant tokens, as in "GROUP BY a, , b", cannot be grouped on.
        if (f >= e)
            refuse(QStringLiteral("an empty grouping expression"));
        return {f, l + 1, keyOf(f, l + 1)};
    }
    // (a, b) as its expressions, a as itself, () as none.
    Set composite(int b, int e) const
    {
        const int f = nextSig(b, e);
        // Only a parenthesis spanning the whole part is a composite: "(a) + 1" has tokens after
        // the ')' and stays one expression.
        if (op(f, "(") && nextSig(skip(f) + 1, e) >= e) {
            Set s;
            // Empty parentheses give the empty set, the grand total.
            if (nextSig(f + 1, skip(f)) >= skip(f))
                return s;
            for (const auto &[xb, xe] : split(f + 1, skip(f)))
                s.push_back(expr(xb, xe));
            return s;
        }
        return {expr(b, e)};
    }
    // Appends the expressions of from that to lacks, keeping first-seen order; ROLLUP(a, (a, b))
    // therefore yields {a, b}, {a} and {}.
    static void add(Set &to, const Set &from)
    {
        for (const Expr &x : from) {
            bool seen = false;
            for (const Expr &y : to)
                seen = seen || y.key == x.key;
            if (!seen)
                to.push_back(x);
        }
    }
    // The grouping sets of one GROUP BY element.
    std::vector<Set> element(int b, int e) const
    {
        const int f = nextSig(b, e);
        const int open = nextSig(f + 1, e);
        if ((kw(f, "ROLLUP") || kw(f, "CUBE")) && op(open, "(")) {
            std::vector<Set> items;
            for (const auto &[ib, ie] : split(open + 1, skip(open)))
                items.push_back(composite(ib, ie));
            std::vector<Set> sets;
            const size_t m = items.size();
            if (kw(f, "ROLLUP")) {
                for (size_t take = m + 1; take-- > 0;) {
                    Set s;
                    for (size_t i = 0; i < take; ++i)
                        add(s, items[i]);
                    sets.push_back(s);
                }
            } else {
                // CUBE makes 2^m sets, so 8 items give 256, the same cap block applies to the
                // crossed sets.
                if (m > 8)
                    refuse(QStringLiteral("CUBE of more than 8 items"));
                // Every combination, the fullest first.
                for (size_t count = m + 1; count-- > 0;)
                    for (size_t mask = (size_t(1) << m); mask-- > 0;) {
                        // Masks run downward within each size, and item i is bit m - 1 - i, so
                        // earlier items come first: CUBE(a, b) gives masks 3, 2, 1, 0, that is {a,
                        // b}, {a}, {b}, {}.
                        if (size_t(__builtin_popcountll(mask)) != count)
                            continue;
                        Set s;
                        for (size_t i = 0; i < m; ++i)
                            if (mask & (size_t(1) << (m - 1 - i)))
                                add(s, items[i]);
                        sets.push_back(s);
                    }
            }
            return sets;
        }
        // Each listed set is either a nested ROLLUP or CUBE, expanded and added set by set, or a
        // composite or single expression taken as one set.
        if (kw(f, "GROUPING") && kw(open, "SETS")) {
            const int list = nextSig(open + 1, e);
            if (!op(list, "("))
                refuse(QStringLiteral("GROUPING SETS without its list"));
            std::vector<Set> sets;
            for (const auto &[ib, ie] : split(list + 1, skip(list))) {
                const int g = nextSig(ib, ie);
                if ((kw(g, "ROLLUP") || kw(g, "CUBE")) && op(nextSig(g + 1, ie), "(")) {
                    for (const Set &s : element(ib, ie))
                        sets.push_back(s);
                } else {
                    sets.push_back(composite(ib, ie));
                }
            }
            return sets;
        }
        // A plain element is a single grouping set that every branch groups on.
        return {composite(b, e)};
    }

    // The text of [b, e) in the branch of set s: the grouping columns it leaves
    // out are NULL, GROUPING(x) a constant; aggregates' arguments and
    // subqueries stay as written.
    QString substitute(int b, int e, const Set &all, const Set &s) const
    {
        static const QSet<QString> aggregates = {
            QStringLiteral("COUNT"), QStringLiteral("SUM"),    QStringLiteral("MIN"),      QStringLiteral("MAX"),
            QStringLiteral("AVG"),   QStringLiteral("LISTAGG"), QStringLiteral("STDDEV"), QStringLiteral("VARIANCE"),
            QStringLiteral("MEDIAN"),
        };
        // Membership by key, so a column matches however its case and spacing are written.
        auto in = [](const Set &set, const QString &key) {
            for (const Expr &x : set)
                if (x.key == key)
                    return true;
            return false;
        };
        QString out;
        int k = b;
        while (k < e) {
            if (!significant(k)) {
                // A comment becomes one space, so the tokens on either side never run together in
                // the branch text.
                out += kind(k) == TokenKind::Comment ? QStringLiteral(" ") : text(k).toString();
                ++k;
                continue;
            }
            const int next = nextSig(k + 1, e);
            // A name followed by '(' and not after '.' is taken as a function call.
            if (kind(k) == TokenKind::Ident && op(next, "(") && !op(prevSig(k), ".")) {
                const QString name = text(k).toString().toUpper();
                if (name == QLatin1String("GROUPING")) {
                    const QString key = keyOf(next + 1, skip(next));
                    // GROUPING of an expression that no set groups on has no meaning here;
                    // Oracle's error is raised with the key as detail.
                    if (!in(all, key))
                        throw RewriteRefusal{QStringLiteral("ORA-30481: GROUPING function only supported with GROUP BY CUBE or ROLLUP"),
                                             key};
                    out += in(s, key) ? QStringLiteral("0") : QStringLiteral("1");
                    k = skip(next) + 1;
                    continue;
                }
                // An aggregate's arguments range over the group's rows, so a grouping column
                // inside one must not become NULL.
                if (aggregates.contains(name)) {
                    out += textOf(k, skip(next) + 1);
                    k = skip(next) + 1;
                    continue;
                }
            }
            if (op(k, "(") && (kw(next, "SELECT") || kw(next, "WITH"))) {
                out += textOf(k, skip(k) + 1);
                k = skip(k) + 1;
                continue;
            }
            // A grouping column this set leaves out.
            bool replaced = false;
            // Skipped after a '.', so x in t.x is not taken for a grouping column x.
            if (!op(prevSig(k), "."))
                for (const Expr &g : all) {
                    if (in(s, g.key))
                        continue;
                    int j = k, m = g.b;
                    // Walks the candidate and the grouping expression side by side over
                    // significant tokens only, names compared without case.
                    while (j < e && m < g.e) {
                        if (!significant(m)) {
                            ++m;
                            continue;
                        }
                        if (!significant(j)) {
                            ++j;
                            continue;
                        }
                        const bool same = kind(j) == TokenKind::Ident && kind(m) == TokenKind::Ident
                                              ? text(j).compare(text(m), Qt::CaseInsensitive) == 0
                                              : text(j) == text(m);
                        if (!same)
                            break;
                        ++j;
                        ++m;
                    }
                    while (m < g.e && !significant(m))
                        ++m;
                    const int after = nextSig(j, e);
                    // A match needs all of g's tokens consumed and no '.' or '(' next, so column a
                    // does not match the start of a.b or of a(...).
                    if (m >= g.e && !(after < e && (op(after, ".") || op(after, "(")))) {
                        out += QStringLiteral("NULL");
                        k = j;
                        replaced = true;
                        break;
                    }
                }
            if (replaced)
                continue;
            // A parenthesis that is no call is rewritten inside, so (a + 1) * 2 still loses a
            // left-out a.
            if (op(k, "(")) {
                out += QLatin1Char('(') + substitute(k + 1, skip(k), all, s) + QLatin1Char(')');
                k = skip(k) + 1;
                continue;
            }
            out += text(k).toString();
            ++k;
        }
        return out;
    }

    // b and e exclude any alias. name is what the outer query gives the column.
    struct Item {
        int b, e;     // the expression
        QString name; // the result column's name as Oracle gives it
        QString alias;
    };
    Item item(int b, int e) const
    {
        const int f = nextSig(b, e);
        int l = e - 1;
        while (l >= f && !significant(l))
            --l;
        // A star, or an empty item, cannot be spread over the branches' own columns, so it is
        // refused.
        if (f > l || op(l, "*"))
            refuse(QStringLiteral("* in the select list of a ROLLUP, CUBE or GROUPING SETS query"));
        static const QSet<QString> notAlias = {QStringLiteral("END"), QStringLiteral("NULL"), QStringLiteral("SYSDATE"),
                                               QStringLiteral("USER"), QStringLiteral("ROWNUM"), QStringLiteral("LEVEL")};
        // A trailing name is an alias after AS, or after a token that is no operator other than
        // ')': "a + b total" and "COUNT(*) n" have aliases, while "a - b" and "t.x" do not.
        if (l > f && isName(l) && !(kind(l) == TokenKind::Ident && notAlias.contains(ident(l)))) {
            const int before = prevSig(l);
            if (kw(before, "AS"))
                return {f, before, ident(l), ident(l)};
            if (!op(before, ".") && !(kind(before) == TokenKind::Op && !op(before, ")")))
                return {f, before + 1, ident(l), ident(l)};
        }
        // A column by its own name; an expression by its text.
        int c = f;
        // Follows a dotted chain such as s.t.x to its last name, which names the column when it
        // ends the item.
        while (isName(c) && op(nextSig(c + 1, e), ".") && isName(nextSig(nextSig(c + 1, e) + 1, e)))
            c = nextSig(nextSig(c + 1, e) + 1, e);
        if (isName(c) && c == l)
            return {f, l + 1, ident(c), QString()};
        QString name;
        for (int k = f; k <= l; ++k)
            if (significant(k))
                name += kind(k) == TokenKind::QuotedIdent ? text(k).toString() : text(k).toString().toUpper();
        // An expression is named by its significant tokens run together, upper-cased except quoted
        // names, cut to 128 characters: "sum(sal)" is named SUM(SAL).
        return {f, l + 1, name.left(128), QString()};
    }

    // Builds the whole new SQL text, not just the block: everything before SELECT and everything
    // from the end of the ORDER BY onward is copied unchanged around the rewritten query.
    QString block(int b, int e, int group, int by, int listEnd) const
    {
        int select = -1, from = -1;
        for (int k = b; k < group; k = skip(k) + 1) {
            if (kw(k, "UNION") || kw(k, "INTERSECT") || kw(k, "MINUS") || kw(k, "EXCEPT"))
                refuse(QStringLiteral("ROLLUP, CUBE or GROUPING SETS in a compound query"));
            if (select < 0 && kw(k, "SELECT"))
                select = k;
            else if (select >= 0 && from < 0 && kw(k, "FROM"))
                from = k;
        }
        if (select < 0 || from < 0)
            refuse(QStringLiteral("ROLLUP, CUBE or GROUPING SETS here"));
        int listStart = nextSig(select + 1);
        // DISTINCT or UNIQUE is dropped from the branches and applied once in the outer SELECT.
        const bool distinct = kw(listStart, "DISTINCT") || kw(listStart, "UNIQUE");
        if (distinct || kw(listStart, "ALL"))
            ++listStart;
        std::vector<Item> items;
        for (const auto &[ib, ie] : split(listStart, from))
            items.push_back(item(ib, ie));

        // The grouping sets: the elements' sets crossed.
        std::vector<Set> sets{Set{}};
        for (const auto &[eb, ee] : split(by + 1, listEnd)) {
            std::vector<Set> crossed;
            for (const Set &left : sets)
                for (const Set &right : element(eb, ee)) {
                    Set s = left;
                    add(s, right);
                    crossed.push_back(s);
                }
            sets = crossed;
            // Each set is a query of the union, which the database caps.
            if (sets.size() > 256)
                refuse(QStringLiteral("more than 256 grouping sets"));
        }
        // Every expression any set groups on, in first-seen order; its positions number the ORA_K
        // and ORA_G columns.
        Set all;
        for (const Set &s : sets)
            add(all, s);

        int having = -1, order = -1;
        const int havingEnd = clauseEnd(listEnd, e, {"ORDER", "UNION", "INTERSECT", "MINUS", "EXCEPT", "FETCH", "OFFSET"});
        if (kw(listEnd, "HAVING"))
            having = listEnd;
        if (kw(havingEnd, "ORDER") && kw(nextSig(havingEnd + 1), "BY"))
            order = havingEnd;
        // Anything after the HAVING clause other than ORDER, FETCH, OFFSET or ';' is a set
        // operator, which a branch cannot carry.
        if (havingEnd < e && !kw(havingEnd, "ORDER") && !kw(havingEnd, "FETCH") && !kw(havingEnd, "OFFSET") && !op(havingEnd, ";"))
            refuse(QStringLiteral("ROLLUP, CUBE or GROUPING SETS in a compound query"));
        const int orderBy = order >= 0 ? nextSig(order + 1) : -1;
        // Without ORDER BY the copied tail starts where HAVING ends, so a FETCH, OFFSET or ';' is
        // kept after the outer query.
        const int orderEnd = order >= 0 ? clauseEnd(orderBy + 1, e, {"FETCH", "OFFSET"}) : havingEnd;

        QStringList branches;
        // Each branch selects the items under positional names, then a value and a 0/1 flag per
        // grouping column, which give ORDER BY something to refer to outside the union.
        for (const Set &s : sets) {
            QStringList cols;
            for (size_t i = 0; i < items.size(); ++i)
                cols << substitute(items[i].b, items[i].e, all, s).trimmed() + QStringLiteral(" AS ORA_C%1").arg(i + 1);
            for (size_t j = 0; j < all.size(); ++j) {
                bool kept = false;
                for (const Expr &x : s)
                    kept = kept || x.key == all[j].key;
                cols << (kept ? textOf(all[j].b, all[j].e) : QStringLiteral("NULL")) + QStringLiteral(" AS ORA_K%1").arg(j + 1)
                     << (kept ? QStringLiteral("0") : QStringLiteral("1")) + QStringLiteral(" AS ORA_G%1").arg(j + 1);
            }
            // An aggregate in every branch: the grand total is one row, even over no rows.
            cols << QStringLiteral("COUNT(*) AS ORA_N");
            // The FROM and WHERE text is copied as written; the original GROUP BY list is replaced
            // by the set's own expressions.
            QString branch = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QLatin1Char(' ') + textOf(from, group);
            QStringList keys;
            for (const Expr &x : s)
                keys << textOf(x.b, x.e);
            // The empty set has no GROUP BY, which leaves one row over the whole input.
            if (!keys.isEmpty())
                branch += QStringLiteral(" GROUP BY ") + keys.join(QStringLiteral(", "));
            // HAVING goes into each branch with that branch's NULLs and GROUPING constants.
            if (having >= 0)
                branch += QStringLiteral(" HAVING ") + substitute(having + 1, havingEnd, all, s).trimmed();
            branches << branch;
        }

        QStringList outer;
        for (size_t i = 0; i < items.size(); ++i) {
            QString name = items[i].name;
            // Double quotes inside a name are doubled so the quoted identifier stays valid.
            name.replace(QLatin1Char('"'), QLatin1String("\"\""));
            outer << QStringLiteral("ORA_C%1 AS \"%2\"").arg(i + 1).arg(name);
        }
        QString out = textOf(0, select) + QStringLiteral("SELECT ") + (distinct ? QStringLiteral("DISTINCT ") : QString())
                      + outer.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + branches.join(QStringLiteral(" UNION ALL "))
                      + QStringLiteral(") ORA_GS");
        if (order >= 0)
            out += QStringLiteral(" ORDER BY ") + orderKeys(orderBy + 1, orderEnd, items, all);
        return out + QLatin1Char(' ') + textOf(orderEnd, n());
    }

    // The ORDER BY keys over the union's columns.
    QString orderKeys(int b, int e, const std::vector<Item> &items, const Set &all) const
    {
        QStringList keys;
        for (const auto &[kb, ke] : split(b, e)) {
            // The key's expression, before ASC/DESC and NULLS FIRST/LAST.
            int end = ke;
            // Peels trailing ASC, DESC, NULLS, FIRST and LAST off the key and keeps them as its
            // suffix: "2 DESC NULLS LAST" becomes ORA_C2 DESC NULLS LAST.
            for (;;) {
                int l = end - 1;
                while (l >= kb && !significant(l))
                    --l;
                if (l >= kb && (kw(l, "ASC") || kw(l, "DESC") || kw(l, "NULLS") || kw(l, "FIRST") || kw(l, "LAST")))
                    end = l;
                else
                    break;
            }
            const Expr x = expr(kb, end);
            const QString suffix = textOf(end, ke).trimmed();
            QString column;
            const int f = x.b;
            const bool single = nextSig(f + 1, x.e) >= x.e;
            if (single && kind(f) == TokenKind::Number) {
                // A position must be a select-list item; 0 or a number past the item count raises
                // ORA-01785.
                const int pos = text(f).toInt();
                if (pos < 1 || pos > int(items.size()))
                    throw RewriteRefusal{QStringLiteral("ORA-01785: ORDER BY item must be the number of a SELECT-list expression"), {}};
                column = QStringLiteral("ORA_C%1").arg(pos);
            }
            for (size_t i = 0; column.isEmpty() && i < items.size(); ++i)
                if ((single && isName(f) && !items[i].alias.isEmpty() && ident(f) == items[i].alias)
                    || keyOf(items[i].b, items[i].e) == x.key)
                    column = QStringLiteral("ORA_C%1").arg(i + 1);
            for (size_t j = 0; column.isEmpty() && j < all.size(); ++j)
                if (all[j].key == x.key)
                    column = QStringLiteral("ORA_K%1").arg(j + 1);
            if (column.isEmpty() && kw(f, "GROUPING") && op(nextSig(f + 1), "(")) {
                const QString key = keyOf(nextSig(f + 1) + 1, skip(nextSig(f + 1)));
                for (size_t j = 0; column.isEmpty() && j < all.size(); ++j)
                    if (all[j].key == key)
                        column = QStringLiteral("ORA_G%1").arg(j + 1);
            }
            if (column.isEmpty())
                refuse(QStringLiteral("ORDER BY ") + x.key + QStringLiteral(" over ROLLUP, CUBE or GROUPING SETS"));
            keys << (suffix.isEmpty() ? column : column + QLatin1Char(' ') + suffix);
        }
        return keys.join(QStringLiteral(", "));
    }
};

} // namespace

// Each pass tokenizes the current text afresh and rewrites one block, whose branches then hold
// only plain GROUP BYs; it ends when a pass changes nothing or after 64 passes. A RewriteRefusal
// from any pass passes through to the caller.
QString rewriteGroupingSets(const QString &sql)
{
    QString out = sql;
    for (int pass = 0; pass < 64; ++pass) {
        const QString next = GroupingRewriter(out).once();
        if (next == out)
            break;
        out = next;
    }
    return out;
}

} // namespace oracle
