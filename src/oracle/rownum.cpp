// ROWNUM of a grouped, sorted or compound query block: its FROM item and WHERE
// move into an inline view, so the condition cuts the rows as they pass the
// WHERE, as Oracle's does, and never the groups or the sorted rows.
#include "oracle/rownum.h"
#include "oracle/tokenizer.h"
#include <QSet>

namespace oracle {

namespace {

class RownumRewriter : private TokenView {
public:
    explicit RownumRewriter(const QString &sql) : TokenView(sql) {}

    // One block rewritten; sql itself when none needs it.
    QString once()
    {
        if (m_broken)
            return m_src;
        std::vector<int> enclosing(size_t(n()), -1); // innermost '(' around each token
        std::vector<int> open;
        for (int k = 0; k < n(); ++k) {
            enclosing[size_t(k)] = open.empty() ? -1 : open.back();
            if (op(k, "("))
                open.push_back(k);
            else if (op(k, ")") && !open.empty())
                open.pop_back();
        }
        for (int i = 0; i < n(); ++i) {
            if (!kw(i, "ROWNUM") || op(prevSig(i), "."))
                continue;
            const int p = prevSig(i);
            if (!(kw(p, "WHERE") || kw(p, "AND")))
                continue;
            const int paren = enclosing[size_t(i)];
            const int b = paren + 1, e = paren < 0 ? n() : skip(paren);
            const QString out = block(b, e, i);
            if (!out.isEmpty())
                return out;
        }
        return m_src;
    }

private:
    QString textOf(int b, int e) const
    {
        return b < e ? m_src.mid(m_toks[size_t(b)].pos, m_toks[size_t(e - 1)].pos + m_toks[size_t(e - 1)].len - m_toks[size_t(b)].pos)
                     : QString();
    }

    // The block of [b, e) holding the ROWNUM at r, rewritten; empty when it
    // is plain (or cannot be).
    QString block(int b, int e, int r) const
    {
        static const QSet<QString> aggregates = {
            QStringLiteral("COUNT"), QStringLiteral("SUM"),    QStringLiteral("MIN"),      QStringLiteral("MAX"),
            QStringLiteral("AVG"),   QStringLiteral("LISTAGG"), QStringLiteral("STDDEV"), QStringLiteral("VARIANCE"),
        };
        int firstSelect = -1, select = -1, from = -1, where = -1, whereEnd = e;
        bool aggregate = false, joined = false;
        for (int k = b; k < e; k = skip(k) + 1) {
            if (!significant(k))
                continue;
            if (k < r) {
                if (kw(k, "SELECT")) {
                    firstSelect = firstSelect < 0 ? k : firstSelect;
                    select = k;
                    from = where = -1;
                    aggregate = joined = false;
                } else if (select >= 0 && from < 0 && kw(k, "FROM")) {
                    from = k;
                } else if (from >= 0 && kw(k, "WHERE")) {
                    where = k;
                } else if (select >= 0 && from < 0 && kind(k) == TokenKind::Ident && aggregates.contains(ident(k))
                           && op(nextSig(k + 1), "(") && !kw(nextSig(skip(nextSig(k + 1)) + 1), "OVER")) {
                    aggregate = true;
                } else if (from >= 0 && where < 0 && (op(k, ",") || kw(k, "JOIN"))) {
                    joined = true;
                }
            } else if (k > r && whereEnd == e
                       && (kw(k, "GROUP") || kw(k, "HAVING") || kw(k, "ORDER") || kw(k, "UNION") || kw(k, "INTERSECT")
                           || kw(k, "MINUS") || kw(k, "EXCEPT") || kw(k, "CONNECT") || kw(k, "START") || kw(k, "FETCH")
                           || kw(k, "OFFSET") || op(k, ";"))) {
                whereEnd = k;
            }
        }
        if (select < 0 || from < 0 || where < 0 || joined)
            return {};
        const int d = nextSig(select + 1);
        const bool distinct = kw(d, "DISTINCT") || kw(d, "UNIQUE");
        if (select == firstSelect && whereEnd == e && !distinct && !aggregate)
            return {}; // plain: the translator's LIMIT
        // The item: a name (dotted) or a parenthesised query, and its alias.
        const int item = nextSig(from + 1);
        int last = item;
        if (op(item, "(")) {
            last = skip(item);
        } else {
            if (!isName(item))
                return {};
            while (op(nextSig(last + 1), ".") && isName(nextSig(nextSig(last + 1) + 1)))
                last = nextSig(nextSig(last + 1) + 1);
        }
        int alias = nextSig(last + 1);
        if (kw(alias, "AS"))
            alias = nextSig(alias + 1);
        QString name;
        if (alias < where && isName(alias))
            name = textOf(alias, alias + 1);
        else if (alias < where)
            return {}; // something else in the FROM item (a sample, a link)
        else if (!op(item, "("))
            name = textOf(last, last + 1); // the table's name stays usable
        return textOf(0, from) + QStringLiteral("FROM (SELECT * FROM ") + textOf(item, where) + QLatin1Char(' ')
               + textOf(where, whereEnd) + QStringLiteral(") ") + name + QLatin1Char(' ') + textOf(whereEnd, n());
    }
};

} // namespace

QString rewriteRownum(const QString &sql)
{
    QString out = sql;
    // One block per pass; a statement has few.
    for (int pass = 0; pass < 64; ++pass) {
        const QString next = RownumRewriter(out).once();
        if (next == out)
            break;
        out = next;
    }
    return out;
}

} // namespace oracle
