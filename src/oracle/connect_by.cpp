// CONNECT BY as a recursive WITH query. The queue of the recursive query is
// taken deepest level first (ORDER BY "LEVEL" DESC), which walks the tree
// depth first as Oracle returns it; the sibling keys follow the level in that
// ORDER BY. Each row carries the path of ROWIDs from its root, which finds a
// row that comes back among its own ancestors.
//
// The server's recursive queries take no ORDER BY: there each row carries the
// ranks among its siblings from its root down (ORA_ORDER), and the query reads
// the walk sorted by them unless it has an order of its own.
#include "oracle/connect_by.h"
#include "oracle/tokenizer.h"
#include <QStringList>

namespace oracle {

namespace {

[[noreturn]] void refuse(const QString &detail)
{
    throw RewriteRefusal{QStringLiteral("ORA-03001: unimplemented feature"), detail};
}

class Rewriter : private TokenView {
public:
    Rewriter(const QString &sql, const SchemaLookup &schema, Target target)
        : TokenView(sql), m_schema(schema), m_server(target == Target::Postgres)
    {
    }

    QString run()
    {
        if (m_broken)
            return m_src;
        int select = -1, from = -1, where = -1, start = -1, connect = -1, rest = -1, end = n();
        for (int k = 0; k < n(); k = skip(k) + 1) {
            if (!significant(k))
                continue;
            if (select < 0) {
                if (!kw(k, "SELECT"))
                    return m_src; // only a plain top-level query is rewritten
                select = k;
            } else if (kw(k, "FROM") && from < 0) {
                from = k;
            } else if (kw(k, "WHERE") && where < 0 && from >= 0) {
                where = k;
            } else if (kw(k, "START") && kw(nextSig(k + 1), "WITH")) {
                start = k;
            } else if (kw(k, "CONNECT") && kw(nextSig(k + 1), "BY")) {
                connect = k;
            } else if ((kw(k, "GROUP") || kw(k, "HAVING") || kw(k, "ORDER")) && rest < 0) {
                rest = k;
            } else if (kw(k, "UNION") || kw(k, "INTERSECT") || kw(k, "MINUS") || kw(k, "EXCEPT")) {
                if (connect >= 0)
                    refuse(QStringLiteral("CONNECT BY in a compound query"));
                return m_src;
            } else if (op(k, ";")) {
                end = k;
                break;
            }
        }
        if (connect < 0)
            return m_src;
        for (int k = 0; k < n(); ++k)
            if (kw(k, "CONNECT_BY_ROOT") || kw(k, "SYS_CONNECT_BY_PATH") || kw(k, "CONNECT_BY_ISLEAF")
                || kw(k, "CONNECT_BY_ISCYCLE"))
                refuse(text(k).toString().toUpper());
        if (from < 0 || (where >= 0 && (where > connect || (start >= 0 && where > start)))
            || (rest >= 0 && (rest < connect || rest < start)))
            refuse(QStringLiteral("CONNECT BY in this form"));
        const int fromEnd = firstOf({where, start, connect});
        const int whereEnd = where < 0 ? -1 : firstOf({start, connect});
        const int startEnd = start < 0 ? -1 : (connect > start ? connect : rest >= 0 ? rest : end);
        const int connectEnd = start > connect ? start : rest >= 0 ? rest : end;

        // The one table and its name in the statement.
        int t = nextSig(from + 1);
        QStringList parts;
        int last = t;
        if (t >= fromEnd || !isName(t))
            refuse(QStringLiteral("CONNECT BY over an inline view"));
        parts << ident(t);
        while (last + 2 < fromEnd && op(last + 1, ".") && isName(last + 2)) {
            last += 2;
            parts << ident(last);
        }
        const QString table = textOf(t, last + 1);
        m_alias = parts.last();
        m_aliasName = parts.last();
        int a = nextSig(last + 1);
        if (a < fromEnd && kw(a, "AS"))
            a = nextSig(a + 1);
        if (a < fromEnd && isName(a)) {
            m_alias = text(a).toString();
            m_aliasName = ident(a);
            a = nextSig(a + 1);
        }
        if (a < fromEnd)
            refuse(QStringLiteral("CONNECT BY over a join"));
        const QString upperTable = parts.last().toUpper();
        m_columns = m_schema ? m_schema(parts.size() > 1 ? parts[parts.size() - 2] : QString(), parts.last()) : nullptr;

        // CONNECT BY [NOCYCLE] condition.
        int c = nextSig(nextSig(connect + 1) + 1);
        bool nocycle = false;
        if (c < connectEnd && kw(c, "NOCYCLE")) {
            nocycle = true;
            c = nextSig(c + 1);
        }
        if (c >= connectEnd)
            refuse(QStringLiteral("CONNECT BY without a condition"));
        bool prior = false;
        const QString childCondition = condition(c, connectEnd, true, prior);
        const bool pathNeeded = prior;
        if (pathNeeded && (upperTable == QLatin1String("DUAL") || !m_columns))
            refuse(QStringLiteral("CONNECT BY PRIOR over %1, which is no table").arg(table));
        QString rootCondition;
        if (start >= 0) {
            bool p = false;
            rootCondition = condition(nextSig(nextSig(start + 1) + 1), startEnd, false, p);
            if (p)
                refuse(QStringLiteral("PRIOR in START WITH"));
        }

        // ORDER SIBLINGS BY keys go to the walk; any other ORDER BY stays outside.
        QString siblings, outerRest;
        bool outerOrder = false; // the query's own ORDER BY (or grouping) decides its order
        if (rest >= 0) {
            int order = -1;
            for (int k = rest; k < end; k = skip(k) + 1)
                if (kw(k, "ORDER") && kw(nextSig(k + 1), "SIBLINGS"))
                    order = k;
            if (order >= 0) {
                const int by = nextSig(nextSig(order + 1) + 1);
                if (!kw(by, "BY"))
                    refuse(QStringLiteral("ORDER SIBLINGS without BY"));
                siblings = siblingKeys(by + 1, end);
                outerRest = textOf(rest, order);
                outerOrder = order > rest;
            } else {
                outerRest = textOf(rest, end);
                outerOrder = true;
            }
        }
        QString w;
        if (m_server) {
            w = serverWalk(table, rootCondition, childCondition, pathNeeded, nocycle, siblings);
        } else {
            const QString cols = QStringLiteral("%1.*").arg(m_alias);
            const QString loop = pathNeeded ? QStringLiteral("instr(ORA_PRIOR.ORA_PATH, '/' || %1.ROWID || '/')").arg(m_alias)
                                            : QStringLiteral("0");
            w = QStringLiteral("WITH ORA_TREE AS (SELECT %1, 1 AS \"LEVEL\"%2 FROM %3 %4")
                    .arg(cols, pathNeeded ? QStringLiteral(", '/' || %1.ROWID || '/' AS ORA_PATH").arg(m_alias) : QString(),
                         table, m_alias);
            if (!rootCondition.isEmpty())
                w += QStringLiteral(" WHERE ") + rootCondition;
            w += QStringLiteral(" UNION ALL SELECT %1, ORA_PRIOR.\"LEVEL\" + 1%2 FROM ORA_TREE ORA_PRIOR, %3 %4 WHERE (%5)")
                     .arg(cols,
                          pathNeeded ? QStringLiteral(", ORA_PRIOR.ORA_PATH || %1.ROWID || '/'").arg(m_alias) : QString(),
                          table, m_alias, childCondition);
            if (nocycle)
                w += QStringLiteral(" AND %1 = 0").arg(loop);
            w += QStringLiteral(" AND CASE WHEN (%1) THEN ORA_CONNECT_CHECK(%2, ORA_PRIOR.\"LEVEL\") END = 1")
                     .arg(childCondition, nocycle ? QStringLiteral("0") : loop);
            w += QStringLiteral(" ORDER BY \"LEVEL\" DESC") + siblings + QStringLiteral(") ");
        }

        // The query itself over the walk, under the table's name or alias. On
        // the server the walk's rows come in tree order from a sorted subquery
        // that is only filtered (a query of its own order or grouping needs none).
        QString out = w + textOf(select, from);
        out = selectList(out, select, from);
        out += (m_server && !outerOrder ? QStringLiteral(" FROM (SELECT * FROM ORA_TREE ORDER BY ORA_ORDER) ")
                                        : QStringLiteral(" FROM ORA_TREE "))
               + m_alias;
        if (where >= 0)
            out += QLatin1Char(' ') + textOf(where, whereEnd);
        if (!outerRest.isEmpty())
            out += QLatin1Char(' ') + outerRest;
        if (end < n())
            out += QLatin1Char(' ') + textOf(end, n());
        return out;
    }

private:
    const SchemaLookup &m_schema;
    const bool m_server;
    QString m_alias;     // as written
    QString m_aliasName; // as Oracle keeps it ("E" and e are the same name)

    // The walk for the server (see the head of the file).
    QString serverWalk(const QString &table, const QString &rootCondition, const QString &childCondition, bool pathNeeded,
                       bool nocycle, const QString &siblings) const
    {
        const QString rank = QStringLiteral("ROW_NUMBER() OVER (%1ORDER BY %2)");
        QString keys = siblings.mid(2); // ", a DESC, b" without the first ", "
        keys = keys.isEmpty() ? QStringLiteral("1") : keys;
        const QString loop = pathNeeded ? QStringLiteral("CASE WHEN %1.ctid = ANY(ORA_PRIOR.ORA_PATH) THEN 1 ELSE 0 END").arg(m_alias)
                                        : QStringLiteral("0");
        // Row places only where PRIOR can loop (a view such as DUAL has none).
        QString w = QStringLiteral("WITH RECURSIVE ORA_TREE AS (SELECT %1.*, 1 AS \"LEVEL\"%4, ARRAY[%2] AS ORA_ORDER FROM %3 %1")
                        .arg(m_alias, rank.arg(QString(), keys), table,
                             pathNeeded ? QStringLiteral(", ARRAY[%1.ctid] AS ORA_PATH").arg(m_alias) : QString());
        if (!rootCondition.isEmpty())
            w += QStringLiteral(" WHERE ") + rootCondition;
        w += QStringLiteral(" UNION ALL SELECT %1.*, ORA_PRIOR.\"LEVEL\" + 1%5, array_append(ORA_PRIOR.ORA_ORDER, %2)"
                            " FROM ORA_TREE ORA_PRIOR, %3 %1 WHERE (%4)")
                 .arg(m_alias, rank.arg(QStringLiteral("PARTITION BY ORA_PRIOR.ORA_ORDER "), keys), table, childCondition,
                      pathNeeded ? QStringLiteral(", array_append(ORA_PRIOR.ORA_PATH, %1.ctid)").arg(m_alias) : QString());
        if (nocycle)
            w += QStringLiteral(" AND %1 = 0").arg(loop);
        w += QStringLiteral(" AND CASE WHEN (%1) THEN ORA_CONNECT_CHECK(%2, ORA_PRIOR.\"LEVEL\") END = 1) ")
                 .arg(childCondition, nocycle ? QStringLiteral("0") : loop);
        return w;
    }
    const TableColumns *m_columns = nullptr;

    static int firstOf(std::initializer_list<int> ks)
    {
        int best = -1;
        for (int k : ks)
            if (k >= 0 && (best < 0 || k < best))
                best = k;
        return best;
    }
    QString textOf(int b, int e) const
    {
        QString s;
        for (int k = b; k < e && k < n(); ++k)
            s += kind(k) == TokenKind::Comment ? QStringLiteral(" ") : text(k).toString();
        return s.trimmed();
    }
    bool isColumn(const QString &name) const
    {
        if (!m_columns)
            return false;
        for (const auto &c : *m_columns)
            if (c.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    // A condition of the walk: in the child's (recursive) step PRIOR x is the
    // parent's column, LEVEL the child's depth and a bare column the child's;
    // in START WITH, LEVEL is 1.
    QString condition(int b, int e, bool child, bool &prior) const
    {
        QString s;
        for (int k = b; k < e; ++k) {
            if (!significant(k)) {
                s += QLatin1Char(' ');
                continue;
            }
            if (op(k, "(")) {
                const int inner = nextSig(k + 1);
                if (kw(inner, "SELECT") || kw(inner, "WITH"))
                    refuse(QStringLiteral("a subquery in a CONNECT BY query's conditions"));
            }
            const int before = prevSig(k);
            const bool qualified = before >= 0 && op(before, ".");
            if (kind(k) == TokenKind::Ident && !qualified && kw(k, "PRIOR")) {
                if (!child)
                    refuse(QStringLiteral("PRIOR outside CONNECT BY"));
                const int c = nextSig(k + 1);
                int last = c;
                if (c >= e || !isName(c))
                    refuse(QStringLiteral("PRIOR before something that is no column"));
                while (last + 2 < e && op(last + 1, ".") && isName(last + 2))
                    last += 2;
                if (op(nextSig(last + 1), "("))
                    refuse(QStringLiteral("PRIOR before a function"));
                s += QStringLiteral("ORA_PRIOR.") + text(last).toString();
                prior = true;
                k = last;
                continue;
            }
            if (kind(k) == TokenKind::Ident && !qualified && !op(nextSig(k + 1), ".") && !op(nextSig(k + 1), "(")) {
                if (kw(k, "LEVEL")) {
                    s += child ? QStringLiteral("(ORA_PRIOR.\"LEVEL\" + 1)") : QStringLiteral("1");
                    continue;
                }
                if (child && isColumn(text(k).toString())) {
                    s += m_alias + QLatin1Char('.') + text(k).toString();
                    continue;
                }
            }
            s += kind(k) == TokenKind::Comment ? QStringLiteral(" ") : text(k).toString();
        }
        return s.trimmed();
    }

    // ORDER SIBLINGS BY [alias.]column [ASC|DESC], ...: the keys after "LEVEL"
    // in the walk's ORDER BY, which names the walk's own columns.
    QString siblingKeys(int b, int e) const
    {
        QString keys;
        int k = nextSig(b);
        while (k < e) {
            int c = k;
            if (isName(c) && op(nextSig(c + 1), ".")) {
                if (ident(c) != m_aliasName)
                    refuse(QStringLiteral("ORDER SIBLINGS BY a column of another table"));
                c = nextSig(nextSig(c + 1) + 1);
            }
            if (c >= e || !isName(c) || !isColumn(ident(c)))
                refuse(QStringLiteral("ORDER SIBLINGS BY anything but the table's columns"));
            // The server's walk joins the table to itself: the key names its side.
            keys += QStringLiteral(", ") + (m_server ? m_alias + QLatin1Char('.') : QString()) + text(c).toString();
            int next = nextSig(c + 1);
            if (next < e && (kw(next, "ASC") || kw(next, "DESC"))) {
                keys += QLatin1Char(' ') + text(next).toString().toUpper();
                next = nextSig(next + 1);
            }
            if (next < e && !op(next, ","))
                refuse(QStringLiteral("ORDER SIBLINGS BY anything but the table's columns"));
            k = next < e ? nextSig(next + 1) : e;
        }
        return keys;
    }

    // The select list with a bare * and alias.* as the table's own columns
    // (never the walk's LEVEL, path and order).
    QString selectList(const QString &head, int b, int e) const
    {
        QString list;
        int copied = b; // tokens before it are in list already
        for (int k = b + 1; k < e; k = skip(k) + 1) {
            if (!op(k, "*"))
                continue;
            int first = k; // the first token the columns replace
            const int p = prevSig(k);
            if (op(p, ".")) {
                const int name = prevSig(p);
                if (!isName(name) || ident(name) != m_aliasName)
                    continue;
                first = name;
                // SCHEMA.TABLE.* of a table without an alias.
                if (m_alias == m_aliasName && op(prevSig(name), ".") && isName(prevSig(prevSig(name))))
                    first = prevSig(prevSig(name));
            } else if (!(kw(p, "SELECT") || op(p, ",") || kw(p, "DISTINCT") || kw(p, "UNIQUE") || kw(p, "ALL"))) {
                continue;
            }
            if (!m_columns)
                refuse(QStringLiteral("SELECT * over a hierarchy whose columns are not known"));
            QStringList names;
            for (const auto &c : *m_columns)
                names << m_alias + QLatin1Char('.') + c.first;
            list += textOf(copied, first) + QLatin1Char(' ') + names.join(QStringLiteral(", ")) + QLatin1Char(' ');
            copied = k + 1;
        }
        if (copied == b)
            return head;
        list += textOf(copied, e);
        return head.left(head.size() - textOf(b, e).size()) + list;
    }
};

} // namespace

QString rewriteConnectBy(const QString &sql, const SchemaLookup &schema, Target target)
{
    if (!sql.contains(QLatin1String("CONNECT"), Qt::CaseInsensitive))
        return sql;
    return Rewriter(sql, schema, target).run();
}

} // namespace oracle
