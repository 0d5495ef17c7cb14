// Oracle's (+) outer join. In a query block whose WHERE says a.x = b.y(+),
// every row of a is kept, with b's columns NULL where no row of b meets all
// of b's (+) conditions. That is what
//   FROM a LEFT JOIN b ON (a.x = b.y AND <b's other (+) conditions>)
// means, with the conditions without (+) left in the WHERE. The tables that
// are outer-joined go after the others, each after the table it is joined
// to; the comma joins before them are unchanged.
#include "oracle/outer_join.h"
#include "oracle/tokenizer.h"
#include "oracle/translator.h"
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <set>

namespace oracle {

namespace {

[[noreturn]] void refuse(const char *oracleText, const QString &detail)
{
    throw RewriteRefusal{QString::fromLatin1(oracleText), detail};
}

// Words that are no column inside a condition.
const QSet<QString> &notColumns()
{
    static const QSet<QString> k = {
        QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("NULL"),
        QStringLiteral("IS"), QStringLiteral("LIKE"), QStringLiteral("BETWEEN"), QStringLiteral("ESCAPE"),
        QStringLiteral("CASE"), QStringLiteral("WHEN"), QStringLiteral("THEN"), QStringLiteral("ELSE"),
        QStringLiteral("END"), QStringLiteral("SYSDATE"), QStringLiteral("USER"), QStringLiteral("ROWNUM"),
        QStringLiteral("LEVEL"), QStringLiteral("DATE"), QStringLiteral("TIMESTAMP"), QStringLiteral("INTERVAL"),
        QStringLiteral("PRIOR"), QStringLiteral("IN"), QStringLiteral("EXISTS"), QStringLiteral("ANY"),
        QStringLiteral("SOME"), QStringLiteral("ALL"), QStringLiteral("CURRENT_DATE"), QStringLiteral("SYSTIMESTAMP"),
        QStringLiteral("UID"),
    };
    return k;
}

struct Item {
    int b = 0, e = 0;           // tokens of the FROM item
    QStringList qualifiers;     // names a column can be qualified with
    const TableColumns *columns = nullptr; // nullptr: not known (an inline view)
    bool outer = false;
    int parent = -1;
    std::set<int> parents;
    QStringList on;             // its (+) conditions, (+) removed
};

class Rewriter : private TokenView {
public:
    Rewriter(const QString &sql, const SchemaLookup &schema) : TokenView(sql), m_schema(schema) {}

    int markers() const
    {
        int count = 0;
        for (int k = 0; k < n(); ++k)
            count += marker(k);
        return count;
    }

    // The text with the first query block that holds a (+) in its WHERE
    // rewritten; a null string when there is none (or the text is broken:
    // the translator reports that).
    QString step()
    {
        if (m_broken)
            return {};
        for (int k = 0; k < n(); ++k)
            if (marker(k)) {
                QString out = rewriteBlockOf(k);
                if (!out.isNull())
                    return out;
            }
        return {};
    }

private:
    const SchemaLookup &m_schema;

    // '(' '+' ')' at k.
    bool marker(int k) const
    {
        if (!op(k, "(") || m_pair[size_t(k)] < 0)
            return false;
        const int close = m_pair[size_t(k)];
        const int plus = nextSig(k + 1, close);
        return plus < close && op(plus, "+") && nextSig(plus + 1, close) == close;
    }
    // A '(' that opens a query.
    bool subquery(int k) const
    {
        if (!op(k, "(") || m_pair[size_t(k)] < 0)
            return false;
        const int first = nextSig(k + 1, m_pair[size_t(k)]);
        return first < m_pair[size_t(k)] && (kw(first, "SELECT") || kw(first, "WITH") || op(first, "("));
    }
    // True when [b, e) holds a (+) of its own query block (subqueries apart).
    bool hasMarker(int b, int e) const
    {
        for (int k = b; k < e; ++k) {
            if (subquery(k))
                k = skip(k);
            else if (marker(k))
                return true;
        }
        return false;
    }
    // Tokens [b, e) as text, comments as blanks and (+) dropped.
    QString textOf(int b, int e, bool dropMarkers) const
    {
        QString s;
        for (int k = b; k < e; ++k) {
            if (dropMarkers && marker(k)) {
                k = m_pair[size_t(k)];
                continue;
            }
            if (dropMarkers && subquery(k)) {
                // A subquery keeps its own (+) for its own rewrite: copied as it stands.
                const int close = skip(k);
                s += textOf(k, close + 1, false);
                k = close;
                continue;
            }
            s += kind(k) == TokenKind::Comment ? QStringLiteral(" ") : text(k).toString();
        }
        return s.trimmed();
    }

    QString rewriteBlockOf(int m)
    {
        // The query the (+) belongs to: the innermost enclosing subquery, or the statement.
        int rb = 0, re = n(), top = m;
        for (int j = m - 1; j >= 0; --j)
            if (op(j, "(") && m_pair[size_t(j)] > m) {
                if (subquery(j)) {
                    rb = j + 1;
                    re = m_pair[size_t(j)];
                    break;
                }
                top = j;
            }
        int sel = -1;
        for (int j = rb; j < top; j = skip(j) + 1)
            if (kw(j, "SELECT"))
                sel = j;
        if (sel < 0)
            return {};
        int from = -1, where = -1, whereEnd = re;
        for (int j = sel + 1; j < re; j = skip(j) + 1) {
            if (!significant(j))
                continue;
            if (from < 0) {
                if (kw(j, "FROM"))
                    from = j;
                continue;
            }
            if (where < 0) {
                if (kw(j, "WHERE"))
                    where = j;
                else if (kw(j, "GROUP") || kw(j, "HAVING") || kw(j, "ORDER") || kw(j, "UNION") || kw(j, "MINUS")
                         || kw(j, "INTERSECT") || kw(j, "EXCEPT") || kw(j, "CONNECT") || kw(j, "START") || op(j, ";"))
                    break;
                continue;
            }
            if (kw(j, "GROUP") || kw(j, "HAVING") || kw(j, "ORDER") || kw(j, "UNION") || kw(j, "MINUS")
                || kw(j, "INTERSECT") || kw(j, "EXCEPT") || kw(j, "CONNECT") || kw(j, "START") || kw(j, "FOR")
                || op(j, ";")) {
                whereEnd = j;
                break;
            }
        }
        if (from < 0 || where < 0 || top <= where || top >= whereEnd)
            return {}; // a (+) outside a WHERE: the translator refuses it
        return rewriteBlock(sel, from, where, whereEnd);
    }

    std::vector<Item> items(int b, int e) const
    {
        std::vector<Item> out;
        int start = b;
        for (int k = b; k <= e; ++k) {
            if (k < e && !op(k, ",")) {
                if (kw(k, "JOIN"))
                    refuse("ORA-25156: old style outer join (+) cannot be used with ANSI joins", {});
                k = skip(k);
                continue;
            }
            Item it;
            it.b = start;
            it.e = k;
            start = k + 1;
            int f = nextSig(it.b, it.e);
            if (f >= it.e)
                refuse("ORA-00903: invalid table name", {});
            int after;
            QStringList parts;
            if (op(f, "(")) {
                after = nextSig(skip(f) + 1, it.e);
            } else {
                int last = f;
                parts << ident(f);
                while (last + 2 < it.e && op(last + 1, ".") && isName(last + 2)) {
                    last += 2;
                    parts << ident(last);
                }
                after = nextSig(last + 1, it.e);
                if (m_schema)
                    it.columns = m_schema(parts.size() > 1 ? parts[parts.size() - 2] : QString(), parts.last());
            }
            if (after < it.e && kw(after, "AS"))
                after = nextSig(after + 1, it.e);
            if (after < it.e && isName(after)) {
                it.qualifiers << ident(after);
            } else if (!parts.isEmpty()) {
                it.qualifiers << parts.last();
                if (parts.size() > 1)
                    it.qualifiers << parts.mid(parts.size() - 2).join(QLatin1Char('.'));
            }
            out.push_back(std::move(it));
        }
        return out;
    }

    // The conditions ANDed in [b, e), a parenthesised group that holds a (+)
    // split in turn; BETWEEN's AND stays with it.
    void conjuncts(int b, int e, std::vector<std::pair<int, int>> &out) const
    {
        int start = b;
        bool between = false;
        for (int k = b; k <= e; ++k) {
            if (k < e) {
                if (kw(k, "BETWEEN"))
                    between = true;
                const bool split = kw(k, "AND") && !between;
                if (kw(k, "AND"))
                    between = false;
                if (!split) {
                    k = skip(k);
                    continue;
                }
            }
            const int f = nextSig(start, k);
            int l = prevSig(k);
            if (f < k && op(f, "(") && skip(f) == l && !subquery(f) && hasMarker(f, l))
                conjuncts(f + 1, l, out);
            else
                out.emplace_back(start, k);
            start = k + 1;
        }
    }

    // Index of the item a column of [parts] belongs to; -1 when it is no
    // column of this block (an outer query's), -2 when it cannot be told.
    int owner(const std::vector<Item> &its, const QStringList &parts) const
    {
        if (parts.size() > 1) {
            const QString q = parts.mid(0, parts.size() - 1).join(QLatin1Char('.'));
            for (size_t i = 0; i < its.size(); ++i)
                if (its[i].qualifiers.contains(q))
                    return int(i);
            return -1;
        }
        int found = -1;
        bool allKnown = true;
        for (size_t i = 0; i < its.size(); ++i) {
            if (!its[i].columns) {
                allKnown = false;
                continue;
            }
            for (const auto &c : *its[i].columns)
                if (c.first.compare(parts[0], Qt::CaseInsensitive) == 0) {
                    if (found >= 0)
                        refuse("ORA-00918: column ambiguously defined", parts[0]);
                    found = int(i);
                    break;
                }
        }
        return found >= 0 ? found : allKnown ? -1 : -2;
    }

    // One (+) condition: the item it outer-joins, its other tables noted as
    // that item's parents.
    void condition(int b, int e, std::vector<Item> &its) const
    {
        int outer = -1;
        std::vector<std::pair<int, QString>> others;
        for (int k = b; k < e; ++k) {
            if (!significant(k) || marker(k))
                continue;
            if (subquery(k))
                refuse("ORA-01799: a column may not be outer-joined to a subquery", {});
            if (kw(k, "OR") || kw(k, "IN"))
                refuse("ORA-01719: outer join operator (+) not allowed in operand of OR or IN", {});
            if (!isName(k) || (kind(k) == TokenKind::Ident && notColumns().contains(ident(k))))
                continue;
            QStringList parts{ident(k)};
            int last = k;
            while (last + 2 < e && op(last + 1, ".") && isName(last + 2)) {
                last += 2;
                parts << ident(last);
            }
            const int after = nextSig(last + 1, e);
            const bool marked = after < e && marker(after);
            const bool call = after < e && op(after, "(") && !marked;
            if (call || (parts.size() == 1 && kind(k) == TokenKind::Ident && isStoredName(parts[0]))) {
                k = last;
                continue;
            }
            if (parts.size() > 1 && isStoredName(parts.join(QLatin1Char('.')))) {
                k = last;
                continue;
            }
            const QString name = parts.join(QLatin1Char('.'));
            const int at = owner(its, parts);
            if (marked) {
                if (at == -1)
                    refuse("ORA-01705: an outer join cannot be specified on a correlation column", name);
                if (at == -2)
                    refuse("ORA-03001: unimplemented feature", QStringLiteral("(+) on %1, whose table is not known").arg(name));
                if (outer >= 0 && outer != at)
                    refuse("ORA-01468: a predicate may reference only one outer-joined table", {});
                outer = at;
            } else {
                others.emplace_back(at, name);
            }
            k = last;
        }
        if (outer < 0)
            refuse("ORA-03001: unimplemented feature", QStringLiteral("(+) after something that is no column"));
        for (const auto &[at, name] : others) {
            if (at == -2)
                refuse("ORA-03001: unimplemented feature",
                       QStringLiteral("a (+) condition on %1, whose table is not known").arg(name));
            if (at == outer)
                refuse("ORA-03001: unimplemented feature",
                       QStringLiteral("a (+) condition naming %1 also without (+)").arg(name));
            if (at >= 0)
                its[size_t(outer)].parents.insert(at);
        }
        its[size_t(outer)].outer = true;
        its[size_t(outer)].on << QLatin1Char('(') + textOf(b, e, true) + QLatin1Char(')');
    }

    QString rewriteBlock(int sel, int from, int where, int whereEnd)
    {
        std::vector<Item> its = items(from + 1, where);
        std::vector<std::pair<int, int>> conds;
        conjuncts(where + 1, whereEnd, conds);
        QStringList rest;
        for (auto [cb, ce] : conds) {
            if (hasMarker(cb, ce))
                condition(cb, ce, its);
            else
                rest << textOf(cb, ce, false);
        }
        for (Item &it : its) {
            if (!it.outer)
                continue;
            if (it.parents.size() > 1)
                refuse("ORA-01417: a table may be outer joined to at most one other table", it.qualifiers.value(0));
            if (it.parents.empty())
                refuse("ORA-03001: unimplemented feature",
                       QStringLiteral("%1 outer-joined by conditions on constants only").arg(it.qualifiers.value(0)));
            it.parent = *it.parents.begin();
        }
        // A chain of parents that comes back to its start.
        for (size_t i = 0; i < its.size(); ++i) {
            int p = int(i);
            for (size_t steps = 0; p >= 0 && its[size_t(p)].outer; ++steps) {
                p = its[size_t(p)].parent;
                if (p == int(i) || steps > its.size())
                    refuse("ORA-01416: two tables cannot be outer-joined to each other", {});
            }
        }
        // The inner tables in their order, then each outer one after its parent.
        std::vector<int> order;
        std::vector<bool> placed(its.size(), false);
        for (size_t i = 0; i < its.size(); ++i)
            if (!its[i].outer) {
                order.push_back(int(i));
                placed[i] = true;
            }
        while (order.size() < its.size())
            for (size_t i = 0; i < its.size(); ++i)
                if (!placed[i] && placed[size_t(its[i].parent)]) {
                    order.push_back(int(i));
                    placed[i] = true;
                }
        if (!std::is_sorted(order.begin(), order.end()) && starSelected(sel + 1, from))
            refuse("ORA-03001: unimplemented feature", QStringLiteral("SELECT * over an outer-joined table listed first"));
        QString fromText;
        for (int i : order) {
            const Item &it = its[size_t(i)];
            if (!it.outer)
                fromText += (fromText.isEmpty() ? QString() : QStringLiteral(", ")) + textOf(it.b, it.e, false);
            else
                fromText += QStringLiteral(" LEFT JOIN ") + textOf(it.b, it.e, false) + QStringLiteral(" ON ")
                            + it.on.join(QStringLiteral(" AND "));
        }
        QString out = m_src.left(m_toks[size_t(from)].pos + m_toks[size_t(from)].len);
        out += QLatin1Char(' ') + fromText;
        if (!rest.isEmpty())
            out += QStringLiteral(" WHERE ") + rest.join(QStringLiteral(" AND "));
        out += QLatin1Char(' ');
        if (whereEnd < n())
            out += m_src.mid(m_toks[size_t(whereEnd)].pos);
        return out;
    }

    // A bare * in the select list [b, e): its columns follow the FROM order.
    bool starSelected(int b, int e) const
    {
        for (int k = b; k < e; k = skip(k) + 1)
            if (op(k, "*")) {
                const int p = prevSig(k);
                if (p >= 0 && (op(p, ",") || kw(p, "SELECT") || kw(p, "DISTINCT") || kw(p, "UNIQUE") || kw(p, "ALL")))
                    return true;
            }
        return false;
    }
};

} // namespace

QString rewriteOuterJoins(const QString &sql, const SchemaLookup &schema)
{
    // Most statements have no '(' '+' ')' at all: they pass untokenized.
    bool any = false;
    for (qsizetype at = sql.indexOf(QLatin1Char('+')); at >= 0 && !any; at = sql.indexOf(QLatin1Char('+'), at + 1)) {
        qsizetype l = at - 1, r = at + 1;
        while (l >= 0 && sql.at(l).isSpace())
            --l;
        while (r < sql.size() && sql.at(r).isSpace())
            ++r;
        any = l >= 0 && r < sql.size() && sql.at(l) == QLatin1Char('(') && sql.at(r) == QLatin1Char(')');
    }
    if (!any)
        return sql;
    QString text = sql;
    int left = Rewriter(text, schema).markers();
    // Each step rewrites one query block and so drops its (+); one that
    // drops none (a form the rewrite does not take) ends the walk, and the
    // translator refuses what is left.
    for (;;) {
        QString next = Rewriter(text, schema).step();
        if (next.isNull())
            return text;
        const int now = Rewriter(next, schema).markers();
        if (now >= left)
            return text;
        left = now;
        text = std::move(next);
    }
}

} // namespace oracle
