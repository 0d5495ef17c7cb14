// MERGE rewritten for each backend (see merge.h).
#include "oracle/merge.h"
#include "oracle/tokenizer.h"
#include <QSet>
#include <QStringList>
#include <vector>

namespace oracle {

namespace {

struct Assignment {
    QString column; // upper case, unqualified
    QString value;  // the expression's text
};

// A single-use parser over the statement's tokens. run() reads the clauses left to right into the
// members, checks them, then writes the statement for the chosen backend. Every clause scan stops
// at m_end.
class MergeParser : public TokenView {
public:
    MergeParser(const QString &sql, Target target) : TokenView(sql), m_pg(target == Target::Postgres) {}

    QString run()
    {
        // Unbalanced input comes back unchanged, so the later skip() calls always find a closing
        // parenthesis.
        if (broken())
            return m_src; // the translator reports what is unclosed
        int k = nextSig(0);
        if (k >= n() || !kw(k, "MERGE"))
            return m_src;
        m_end = n();
        // Trailing semicolons are left out by moving m_end before them, so the last clause's text
        // does not take them in.
        for (int last = prevSig(n()); last >= 0 && op(last, ";"); last = prevSig(last))
            m_end = last;
        k = nextSig(k + 1, m_end);
        if (!kw(k, "INTO"))
            refuse("ORA-00925: missing INTO keyword");
        // The target: a dotted name, then its alias.
        k = nextSig(k + 1, m_end);
        const int targetStart = k;
        k = dottedName(k);
        if (k == targetStart)
            refuse("ORA-00903: invalid table name");
        m_target = slice(targetStart, k);
        // The last piece of a dotted name, e.g. EMP for HR.EMP, is what a column's qualifier can
        // be compared with.
        m_targetName = ident(prevSig(k));
        k = nextSig(k, m_end);
        // Any name before USING is taken as the target's alias.
        if (k < m_end && isName(k) && !kw(k, "USING")) {
            m_alias = text(k).toString();
            k = nextSig(k + 1, m_end);
        }
        if (!kw(k, "USING"))
            refuse("ORA-00969: missing ON keyword");
        // The source: a query in parentheses or a table, then its alias.
        k = nextSig(k + 1, m_end);
        const int sourceStart = k;
        const bool subquery = op(k, "(");
        // A parenthesized source is taken whole up to its matching parenthesis; otherwise a dotted
        // table name is read.
        k = subquery ? skip(k) + 1 : dottedName(k);
        if (k == sourceStart)
            refuse("ORA-00903: invalid table name");
        m_source = slice(sourceStart, k);
        k = nextSig(k, m_end);
        if (k < m_end && isName(k) && !kw(k, "ON")) {
            m_sourceAlias = text(k).toString();
            k = nextSig(k + 1, m_end);
        } else if (subquery && m_pg) {
            m_sourceAlias = QStringLiteral("ORA_SRC"); // the server names every query in FROM
        }
        if (!kw(k, "ON"))
            refuse("ORA-00969: missing ON keyword");
        k = nextSig(k + 1, m_end);
        if (!op(k, "("))
            refuse("ORA-00969: missing ON keyword");
        // The ON text is stored without its parentheses. Its token range is kept too, for the
        // column check.
        m_on = slice(k + 1, skip(k));
        m_onStart = k + 1;
        m_onEnd = skip(k);
        k = nextSig(skip(k) + 1, m_end);
        // Each WHEN arm returns where the next one starts, or m_end.
        while (k < m_end)
            k = whenClause(k);
        if (!m_matched && !m_notMatched)
            refuse("ORA-00905: missing keyword", QStringLiteral("MERGE without WHEN MATCHED or WHEN NOT MATCHED"));
        // This runs after every arm is read, because it needs the whole SET list.
        checkOnColumns();
        return m_pg ? serverMerge() : embeddedMerge();
    }

private:
    [[noreturn]] void refuse(const char *oracleText, const QString &detail = QStringLiteral("MERGE")) const
    {
        throw RewriteRefusal{QString::fromLatin1(oracleText), detail};
    }

    // The result is the original text from the start of token b to the end of token e-1. Spacing
    // and comments between the tokens are kept as written. It is empty when the range is empty.
    QString slice(int b, int e) const
    {
        if (b >= e)
            return {};
        const qsizetype from = m_toks[size_t(b)].pos;
        const qsizetype to = m_toks[size_t(e - 1)].pos + m_toks[size_t(e - 1)].len;
        return m_src.mid(from, to - from).trimmed();
    }

    // Past a dotted name starting at k (k itself when there is none).
    int dottedName(int k) const
    {
        if (k >= m_end || !isName(k))
            return k;
        // For HR.EMP, k is HR, k+1 the dot and k+2 EMP, so the result is k+3.
        int j = k + 1;
        while (j + 1 < m_end && op(j, ".") && isName(j + 1))
            j += 2;
        return j;
    }

    // Where the clause from k ends: the next of the words at this level (or the end).
    int clauseEnd(int k, std::initializer_list<const char *> words) const
    {
        // A WHEN inside CASE ... END does not end a clause. Parentheses are skipped whole, so
        // words in subqueries do not count either.
        int cases = 0; // CASE ... END has WHEN of its own
        for (; k < m_end; ++k) {
            if (op(k, "(")) {
                k = skip(k);
                continue;
            }
            if (kw(k, "CASE"))
                ++cases;
            else if (kw(k, "END") && cases > 0)
                --cases;
            else if (cases == 0)
                for (const char *w : words)
                    if (kw(k, w))
                        return k;
        }
        return m_end;
    }

    // The unqualified column a SET or INSERT list names at [b, e).
    QString columnOf(int b, int e) const
    {
        // The last token before '=' must be a name, so t.col gives col and an expression is
        // refused.
        int last = prevSig(e);
        if (last < b || !isName(last))
            refuse("ORA-00904: invalid identifier", slice(b, e));
        return ident(last);
    }

    // Reads one WHEN arm starting at k. Each arm kind may appear only once; a second one is
    // refused. The matched arm must be UPDATE and the unmatched arm INSERT.
    int whenClause(int k)
    {
        if (!kw(k, "WHEN"))
            refuse("ORA-00905: missing keyword", text(k).toString());
        k = nextSig(k + 1, m_end);
        const bool notMatched = kw(k, "NOT");
        if (notMatched)
            k = nextSig(k + 1, m_end);
        if (!kw(k, "MATCHED"))
            refuse("ORA-00905: missing keyword", QStringLiteral("WHEN ... MATCHED"));
        k = nextSig(k + 1, m_end);
        if (!kw(k, "THEN"))
            refuse("ORA-00905: missing keyword", QStringLiteral("THEN"));
        k = nextSig(k + 1, m_end);
        if (!notMatched) {
            if (m_matched || !kw(k, "UPDATE"))
                refuse("ORA-00905: missing keyword", QStringLiteral("WHEN MATCHED THEN UPDATE"));
            m_matched = true;
            k = nextSig(k + 1, m_end);
            if (!kw(k, "SET"))
                refuse("ORA-00971: missing SET keyword");
            // The SET list runs to the first top-level WHERE, DELETE or WHEN.
            const int setEnd = clauseEnd(k + 1, {"WHERE", "DELETE", "WHEN"});
            int from = k + 1;
            // The loop runs through setEnd itself, to close the last item, and skips parentheses
            // so commas inside calls do not split. For example, 'a = 1, b = f(x, y)' gives two
            // assignments.
            for (int j = from; j <= setEnd; ++j) {
                if (j < setEnd && op(j, "(")) {
                    j = skip(j);
                    continue;
                }
                if (j == setEnd || op(j, ",")) {
                    int eq = from;
                    while (eq < j && !op(eq, "="))
                        ++eq;
                    // An item needs an '=' and at least one token after it.
                    if (eq >= j || nextSig(eq + 1, j) >= j)
                        refuse("ORA-00927: missing equal sign");
                    m_set.push_back({columnOf(from, eq), slice(eq + 1, j)});
                    from = j + 1;
                }
            }
            k = setEnd;
            if (kw(k, "WHERE")) {
                const int e = clauseEnd(k + 1, {"DELETE", "WHEN"});
                m_updateWhere = slice(k + 1, e);
                k = e;
            }
            if (kw(k, "DELETE")) {
                k = nextSig(k + 1, m_end);
                if (!kw(k, "WHERE"))
                    refuse("ORA-00905: missing keyword", QStringLiteral("DELETE WHERE"));
                const int e = clauseEnd(k + 1, {"WHEN"});
                // DELETE WHERE is kept as a token range, not as text, because deleteOnUpdated
                // rewrites its column references.
                m_deleteStart = k + 1;
                m_deleteEnd = e;
                k = e;
            }
            return k;
        }
        if (m_notMatched || !kw(k, "INSERT"))
            refuse("ORA-00905: missing keyword", QStringLiteral("WHEN NOT MATCHED THEN INSERT"));
        m_notMatched = true;
        k = nextSig(k + 1, m_end);
        // The column list is optional. Without it, the INSERT writes the values in the table's own
        // column order.
        if (op(k, "(")) {
            const int close = skip(k);
            int from = k + 1;
            for (int j = from; j <= close; ++j)
                if (j == close || op(j, ",")) {
                    m_insertColumns << columnOf(from, j);
                    from = j + 1;
                }
            k = nextSig(close + 1, m_end);
        }
        if (!kw(k, "VALUES"))
            refuse("ORA-00926: missing VALUES keyword");
        k = nextSig(k + 1, m_end);
        if (!op(k, "("))
            refuse("ORA-00926: missing VALUES keyword");
        m_values = slice(k + 1, skip(k));
        k = nextSig(skip(k) + 1, m_end);
        if (kw(k, "WHERE")) {
            const int e = clauseEnd(k + 1, {"WHEN"});
            m_insertWhere = slice(k + 1, e);
            k = e;
        }
        return k;
    }

    // The name the target's columns are qualified by.
    QString targetQualifier() const { return m_alias.isEmpty() ? m_targetName : m_alias.toUpper(); }

    // The target column a name at k stands for (empty when none): Q.col with
    // Q the target's alias or name, or a bare col.
    QString targetColumn(int k, int &last) const
    {
        // last reports the final token the name used, so callers can step past a Q.col as one
        // unit.
        last = k;
        if (!isName(k))
            return {};
        // A name after a dot is the tail of a qualified name already looked at.
        if (k > 0 && op(k - 1, "."))
            return {};
        // A qualified name counts only when its qualifier is the alias or the table name. A
        // three-part name does not count.
        if (k + 2 < n() && op(k + 1, ".") && isName(k + 2)) {
            if (ident(k) != targetQualifier() && ident(k) != m_targetName)
                return {};
            if (k + 4 < n() && op(k + 3, "."))
                return {};
            last = k + 2;
            return ident(k + 2);
        }
        // A name followed by '(' is a call. A name followed by a dot with no name after it is not
        // a column.
        if (k + 1 < n() && (op(k + 1, "(") || op(k + 1, ".")))
            return {};
        // An unqualified name is taken as a target column, even when it is also a source column.
        return ident(k);
    }

    // Oracle refuses to update a column the ON condition reads (ORA-38104).
    void checkOnColumns() const
    {
        QSet<QString> set;
        for (const Assignment &a : m_set)
            set.insert(a.column);
        // Stepping k to last treats each Q.col as one reference.
        for (int k = m_onStart; k < m_onEnd; ++k) {
            int last = k;
            const QString c = targetColumn(k, last);
            if (!c.isEmpty() && set.contains(c))
                refuse("ORA-38104: Columns referenced in the ON Clause cannot be updated", c);
            k = last;
        }
    }

    // The DELETE WHERE condition on the updated row: each target column the
    // update sets stands for its new value.
    QString deleteOnUpdated() const
    {
        // Oracle tests DELETE WHERE on the updated row. Each assigned target column is therefore
        // replaced by its new value in parentheses. For example, SET sal = sal*2 with DELETE WHERE
        // sal > 100 gives (sal*2) > 100.
        QString out;
        int copied = m_deleteStart;
        auto pos = [this](int k) { return m_toks[size_t(k)].pos; };
        for (int k = m_deleteStart; k < m_deleteEnd; ++k) {
            int last = k;
            const QString c = targetColumn(k, last);
            if (c.isEmpty()) {
                k = last;
                continue;
            }
            for (const Assignment &a : m_set)
                if (a.column == c) {
                    // The text between replacements is copied from token positions, so it keeps
                    // its original spacing.
                    out += m_src.mid(pos(copied), pos(k) - pos(copied));
                    out += QLatin1Char('(') + a.value + QLatin1Char(')');
                    copied = last + 1;
                    break;
                }
            k = last;
        }
        // The rest of the condition after the last replacement is copied up to the end of its
        // final token.
        const qsizetype end = m_toks[size_t(m_deleteEnd - 1)].pos + m_toks[size_t(m_deleteEnd - 1)].len;
        out += m_src.mid(pos(copied), end - pos(copied));
        return out.trimmed();
    }

    QString assignments() const
    {
        QStringList parts;
        for (const Assignment &a : m_set)
            parts << a.column + QStringLiteral(" = ") + a.value;
        return parts.join(QStringLiteral(", "));
    }

    QString sourceFrom() const { return m_sourceAlias.isEmpty() ? m_source : m_source + QLatin1Char(' ') + m_sourceAlias; }
    QString targetAs() const { return m_target + QLatin1Char(' ') + targetQualifier(); }
    static QString both(const QString &a, const QString &b)
    {
        return b.isEmpty() ? QStringLiteral("(%1)").arg(a) : QStringLiteral("(%1) AND (%2)").arg(a, b);
    }
    QString insertList() const
    {
        return m_insertColumns.isEmpty() ? QString() : QStringLiteral(" (") + m_insertColumns.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    // The statements run in this order. The marks are taken before the UPDATE, and the UPDATE
    // skips marked rows. The INSERT's NOT EXISTS runs while the marked rows still exist, so a
    // source row matched by a deleted row is not inserted. The marked rows are deleted last.
    QString embeddedMerge() const
    {
        QStringList out;
        const QString matched = both(m_on, m_updateWhere);
        const bool deletes = m_deleteStart >= 0;
        const QString q = targetQualifier();
        if (m_matched) {
            // The largest number of source rows joined to any single target row is handed to
            // ORA_MERGE_STABLE.
            out << QStringLiteral("SELECT ORA_MERGE_STABLE(MAX(ORA_N)) FROM (SELECT COUNT(*) ORA_N FROM %1, %2 WHERE %3 GROUP BY %4.ROWID)")
                       .arg(targetAs(), sourceFrom(), matched, q);
            if (deletes)
                out << QStringLiteral("SELECT ORA_MERGE_MARK(%1.ROWID) FROM %2, %3 WHERE %4 AND (%5)")
                           .arg(q, targetAs(), sourceFrom(), matched, deleteOnUpdated());
            out << QStringLiteral("UPDATE %1 AS %2 SET %3 FROM %4 WHERE %5%6")
                       .arg(m_target, q, assignments(), sourceFrom(), matched,
                            deletes ? QStringLiteral(" AND NOT ORA_MERGE_MARKED(%1.ROWID)").arg(q) : QString());
        }
        if (m_notMatched)
            out << QStringLiteral("INSERT INTO %1%2 SELECT %3 FROM %4 WHERE NOT EXISTS (SELECT 1 FROM %5 WHERE %6)%7")
                       .arg(m_target, insertList(), m_values, sourceFrom(), targetAs(), QStringLiteral("(%1)").arg(m_on),
                            m_insertWhere.isEmpty() ? QString() : QStringLiteral(" AND (%1)").arg(m_insertWhere));
        if (deletes)
            out << QStringLiteral("DELETE FROM %1 WHERE ROWID IN (SELECT %2.ROWID FROM %3, %4 WHERE (%5) AND ORA_MERGE_MARKED(%2.ROWID))")
                       .arg(m_target, q, targetAs(), sourceFrom(), m_on);
        // The statements are wrapped in a block.
        return QStringLiteral("BEGIN ") + out.join(QStringLiteral("; ")) + QStringLiteral("; END;");
    }

    QString serverMerge() const
    {
        // The server takes the first WHEN arm whose condition holds. DELETE therefore comes before
        // UPDATE, with the same update condition, so a row that meets the delete condition on its
        // new values is deleted rather than updated.
        QString out = QStringLiteral("MERGE INTO %1 USING %2 ON (%3)").arg(targetAs(), sourceFrom(), m_on);
        const QString when = m_updateWhere.isEmpty() ? QString() : QStringLiteral(" AND (%1)").arg(m_updateWhere);
        if (m_deleteStart >= 0)
            out += QStringLiteral(" WHEN MATCHED%1 AND (%2) THEN DELETE").arg(when, deleteOnUpdated());
        if (m_matched)
            out += QStringLiteral(" WHEN MATCHED%1 THEN UPDATE SET %2").arg(when, assignments());
        if (m_notMatched)
            out += QStringLiteral(" WHEN NOT MATCHED%1 THEN INSERT%2 VALUES (%3)")
                       .arg(m_insertWhere.isEmpty() ? QString() : QStringLiteral(" AND (%1)").arg(m_insertWhere), insertList(), m_values);
        return out;
    }

    const bool m_pg;
    int m_end = 0;
    QString m_target, m_targetName, m_alias, m_source, m_sourceAlias, m_on;
    int m_onStart = 0, m_onEnd = 0;
    bool m_matched = false, m_notMatched = false;
    std::vector<Assignment> m_set;
    QString m_updateWhere, m_values, m_insertWhere;
    QStringList m_insertColumns;
    // -1 means the statement has no DELETE WHERE.
    int m_deleteStart = -1, m_deleteEnd = -1;
};

} // namespace

namespace {

// Whether the statement's first word is MERGE, past blanks and comments: a
// look at its start, whatever its length.
bool startsWithMerge(const QString &sql)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    for (;;) {
        while (i < n && sql.at(i).isSpace())
            ++i;
        if (i + 1 < n && sql.at(i) == QLatin1Char('-') && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (i + 1 < n && sql.at(i) == QLatin1Char('/') && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            if (close < 0)
                return false;
            i = close + 2;
        } else {
            break;
        }
    }
    // MERGE must be a whole word in any letter case: MERGED_T or MERGE1 does not count.
    return QStringView(sql).mid(i, 5).compare(QLatin1String("MERGE"), Qt::CaseInsensitive) == 0
           && (i + 5 >= n || !(sql.at(i + 5).isLetterOrNumber() || sql.at(i + 5) == QLatin1Char('_')));
}

} // namespace

QString rewriteMerge(const QString &sql, Target target)
{
    // This cheap check spares tokenizing any statement that is not a MERGE.
    if (!startsWithMerge(sql))
        return sql;
    return MergeParser(sql, target).run();
}

} // namespace oracle
