#include "data/sqlsections.h"

namespace data {

QString SubstituiTexto(const QString &Texto, const QString &Procura, const QString &Troca)
{
    if (Procura.isEmpty())
        return Texto;
    QString out;
    out.reserve(Texto.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = Texto.indexOf(Procura, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        out += QStringView(Texto).mid(from, at - from);
        out += Troca;
        from = at + Procura.size();
    }
    out += QStringView(Texto).mid(from);
    return out;
}

QString AtivaSecoesTexto(const QString &sql, const QStringList &Tags, bool Ativar)
{
    QString s = sql;
    for (const QString &tag : Tags) {
        const QString onStart = QStringLiteral("/*") + tag + QStringLiteral("(I)*/");
        const QString onEnd = QStringLiteral("/*") + tag + QStringLiteral("(F)*/");
        const QString offStart = QStringLiteral("/*") + tag + QStringLiteral("(R)");
        const QString offEnd = tag + QStringLiteral("(R)*/");
        const QString &findStart = Ativar ? offStart : onStart;
        const QString &findEnd = Ativar ? offEnd : onEnd;
        const QString &putStart = Ativar ? onStart : offStart;
        const QString &putEnd = Ativar ? onEnd : offEnd;
        const QString colonFrom = Ativar ? QStringLiteral("::") : QStringLiteral(":");
        const QString colonTo = Ativar ? QStringLiteral(":") : QStringLiteral("::");

        // Each pass consumes original text after the previous section, so the
        // loop ends even where a rewrite could form a new marker.
        qsizetype from = 0;
        for (;;) {
            const qsizetype start = s.indexOf(findStart, from, Qt::CaseSensitive);
            if (start < 0)
                break;
            const qsizetype end = s.indexOf(findEnd, start + findStart.size(), Qt::CaseSensitive);
            if (end < 0)
                break;
            const qsizetype stop = end + findEnd.size();
            QString section = s.mid(start, stop - start);
            section = SubstituiTexto(section, findStart, putStart);
            section = SubstituiTexto(section, findEnd, putEnd);
            section = SubstituiTexto(section, colonFrom, colonTo);
            s = s.left(start) + section + s.mid(stop);
            from = start + section.size();
        }
    }
    return s;
}

} // namespace data
