/*
 * Holds the error handler's text rules and database steps: a case-sensitive marker test, three
 * fixed SQL texts, a wording lookup, a runner for statements with no rows, and two pure text
 * helpers for the memo and the clipboard. The lookup and the runner each make their own query on
 * "Data_Base", held by unique_ptr so it is released on return or when a database error is thrown.
 */
#include "errors/messages.h"
#include "db/query.h"
#include <QRegularExpression>
#include <memory>

namespace errors {

bool isAccountingError(const QString &message)
{
    return message.contains(QLatin1String(kAccountingMarker), Qt::CaseSensitive);
}

QString messageLookupSql()
{
    // The alias "mensagem" must match the field name that lookupMessage reads back.
    return QStringLiteral("select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual");
}

// The blocks are joined without line breaks: the statement stays one SQL line.
QString recordInconsistenciesSql()
{
    return QStringLiteral("BEGIN") + QStringLiteral("  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
        + QStringLiteral("END;");
}

QString clearInconsistenciesSql()
{
    // The package call runs before the delete, inside one anonymous block, so both steps go to the
    // database as a single statement.
    return QStringLiteral("BEGIN") + QStringLiteral("  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
        + QStringLiteral("  DELETE ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;");
}

QString lookupMessage(const QString &raw)
{
    auto q = std::make_unique<db::Query>(QStringLiteral("Data_Base"));
    q->setSql({messageLookupSql()});
    // Whole and unchanged: the wording rules live in the database.
    q->paramByName(QStringLiteral("1")).setAsString(raw);
    q->open();
    // The select from dual yields one row, so the field is read straight after open with no row
    // navigation.
    return q->fieldByName(QStringLiteral("mensagem")).asString();
}

void runStatement(const QString &sql)
{
    auto q = std::make_unique<db::Query>(QStringLiteral("Data_Base"));
    q->setSql({sql});
    q->execSQL();
}

QStringList memoLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    // "\r\n" is tried first, so a CR LF pair counts as one break and not two. Example: "a\r\nb\n"
    // splits to "a", "b", "" and the trailing empty entry is then dropped, giving "a", "b".
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    // The size check keeps one line for a text that is only a break: "\n" gives "", "" and ends as
    // a single empty line.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

QString technicalInfoText(const QStringList &shownLines, const QString &raw)
{
    const QString crlf = QStringLiteral("\r\n");
    QString shown;
    for (const QString &l : shownLines)
        shown += l + crlf;
    // Each shown line already ends in CR LF, and the loop below adds one after "shown" and one
    // after the empty item. Example: for the lines "x" the result has "x" followed by three CR LF,
    // that is two empty lines.
    const QStringList items = {QStringLiteral("****** Mensagem Exibida ******"), shown, QString(),
                               QStringLiteral("****** Mensagem Técnica ******"), raw};
    QString out;
    for (const QString &item : items)
        out += item + crlf;
    return out;
}

} // namespace errors
