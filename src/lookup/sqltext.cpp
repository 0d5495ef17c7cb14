/*
 * Builds the SQL text of the lookup dialogs: a-z case folding and trimming, quoted identifiers,
 * predicates with escaped literals, and edits to statement lines found by two marker comments.
 * filterLine combines quoteIdentifier, the case functions and Predicado. orderByTitle slices a
 * statement whose lines end in CR LF, using the 1-based copy helper. No state is shared between
 * calls.
 */
#include "lookup/sqltext.h"

namespace lookup {

// Code points 0 to 32 count, so CR LF and tabs go too; an all-blank string gives an empty one.
QString trimControl(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= ' ')
        ++b;
    while (e > b && s.at(e - 1).unicode() <= ' ')
        --e;
    return s.mid(b, e - b);
}

QString upperAZ(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return r;
}

QString lowerAZ(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return r;
}

QString quoteIdentifier(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString Predicado(const QString &operador, const QString &valor)
{
    QString v = trimControl(valor);
    // Example: the value " O'Neil " becomes O''Neil. Any operator text other than the three LIKE
    // forms is written as given.
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    if (operador == QLatin1String("Contendo"))
        return QLatin1String("LIKE '%") + v + QLatin1String("%' ");
    if (operador == QLatin1String("Iniciado"))
        return QLatin1String("LIKE '") + v + QLatin1String("%' ");
    if (operador == QLatin1String("Finalizado"))
        return QLatin1String("LIKE '%") + v + QLatin1String("' ");
    return operador + QLatin1String(" '") + v + QLatin1String("' ");
}

QString filterLine(const QString &fieldName, CaseMode mode, const QString &op, const QString &value)
{
    // The chooser lists the names the database reports; quoting them (quotes
    // doubled) keeps any such name one identifier.
    const QString field = quoteIdentifier(fieldName);
    QString expr, v;
    switch (mode) {
    case CaseMode::Upper:
        expr = QLatin1String("Upper(") + field + QLatin1Char(')');
        v = upperAZ(value);
        break;
    case CaseMode::Lower:
        expr = QLatin1String("Lower(") + field + QLatin1Char(')');
        v = lowerAZ(value);
        break;
    case CaseMode::Identical:
        expr = field;
        v = value;
        break;
    }
    // Example: NOME, Upper, Iniciado and ab give WHERE Upper("NOME") LIKE 'AB%' with a trailing
    // space.
    return QLatin1String("WHERE ") + expr + QLatin1Char(' ') + Predicado(op, v);
}

static int lastLineContaining(const QStringList &lines, const QString &marker)
{
    for (int i = int(lines.size()) - 1; i >= 0; --i)
        if (lines.at(i).contains(marker))
            return i;
    return 0;
}

void putFilterLine(QStringList &lines, const QString &filter)
{
    const int w = lastLineContaining(lines, kWhereMarker);
    const int o = lastLineContaining(lines, kOrderMarker);
    // Example: [SELECT, where marker, old filter, order marker, order line] gives w 1 and o 3, so
    // two lines go and the marker and new filter return at 1 and 2. With neither marker both are
    // 0, and the two lines go in at the front.
    if (o > w)
        lines.remove(w, o - w);
    lines.insert(w, kWhereMarker);
    lines.insert(w + 1, filter);
}

void putOrderLine(QStringList &lines, const QString &fieldName)
{
    const int k = lastLineContaining(lines, kOrderMarker);
    if (k < lines.size())
        lines.remove(k, lines.size() - k);
    lines.append(kOrderMarker);
    lines.append(QLatin1String("ORDER BY ") + quoteIdentifier(fieldName));
}

// 1-based substring with a count, empty for a count below one (never "to the end").
static QString copy(const QString &s, qsizetype pos, qsizetype count)
{
    if (count <= 0 || pos > s.size())
        return {};
    return s.mid(pos - 1, count);
}

QString orderByTitle(const QString &s, const QString &fieldName)
{
    const QString lower = s.toLower();
    // Positions are 1-based with 0 for absent, since indexOf gives -1; the lowercased copy matches
    // any letter case.
    const qsizetype w = lower.indexOf(QLatin1String("where")) + 1;
    const qsizetype o = lower.indexOf(QLatin1String("order by")) + 1;
    const qsizetype len = s.size();
    QString head = s, condition, ordering;
    if (w > 0 && o == 0) {
        // w + 6 skips "where" and one space, and the minus 2 drops the final CR LF. Example:
        // select * from t where a=1 plus CR LF is 27 characters and w is 17, so 3 characters from
        // position 23 give a=1.
        condition = copy(s, w + 6, len - (w + 6) + 1 - 2);
        head = s.left(w - 1);
    } else if (o > 0 && w == 0) {
        // o + 9 skips "order by" (8 characters) and its space.
        ordering = copy(s, o + 9, len - (o + 9) + 1 - 2);
        head = s.left(o - 1);
    } else if (w > 0 && o > 0) {
        condition = copy(s, w + 6, (o - 1) - (w + 6) + 1);
        ordering = copy(s, o + 9, len - (o + 9) + 1 - 2);
        head = s.left(w - 1);
    }
    QString result = head;
    if (!condition.isEmpty())
        result += QLatin1String(" where ") + trimControl(condition);
    const QString q = quoteIdentifier(fieldName);
    const QString asc = QStringLiteral(" ASC /* ORDER ASC */");
    const QString desc = QStringLiteral(" DESC /* ORDER DESC */");
    // If the old text has the new column, quoted, followed by the ascending marker, this click
    // gives DESC; otherwise it gives ASC, so clicks cycle ASC, DESC, ASC.
    const bool wasAscending = s.contains(QLatin1String(" order by ")) && s.contains(q + asc);
    if (ordering != q)
        result += QLatin1String(" order by ") + q + (wasAscending ? desc : asc);
    return result;
}

QString wordSearchPattern(const QString &typed, int mode)
{
    // Folding runs before trimming: " ab " in mode 1 gives AB%.
    const QString t = trimControl(upperAZ(typed));
    switch (mode) {
    case 1:
        return t + QLatin1Char('%');
    case 2:
        return QLatin1Char('%') + t;
    default:
        return QLatin1Char('%') + t + QLatin1Char('%');
    }
}

} // namespace lookup
