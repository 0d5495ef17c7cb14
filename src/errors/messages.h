#pragma once
// The text rules and database steps of the error handler, apart from its
// window so they can be tested on their own. Every statement runs on the
// shared database "Data_Base".
#include <QString>
#include <QStringList>

namespace errors {

// Errors of the online accounting integration carry this marker (case-sensitive).
inline constexpr char kAccountingMarker[] = "CTB_ONLINE";
bool isAccountingError(const QString &message);

// The wording lookup: one line, the raw text bound whole as parameter "1".
QString messageLookupSql();
// The two anonymous blocks of the accounting road, each a single line.
QString recordInconsistenciesSql();
QString clearInconsistenciesSql();

// Asks the host database for the wording of a raw exception text. A null
// result gives empty text. Throws the database error when the lookup fails.
QString lookupMessage(const QString &raw);

// Runs one statement that returns no rows on a query of its own.
void runStatement(const QString &sql);

// The lines a memo shows for a text: split at CR LF, CR or LF; a final line
// break ends the last line instead of opening an empty one.
QStringList memoLines(const QString &text);

// The clipboard text of "Copiar informações técnicas": the first header, every
// shown line, two empty lines, the second header and the raw text, each
// followed by CR LF. The raw text keeps its own line breaks.
QString technicalInfoText(const QStringList &shownLines, const QString &raw);

} // namespace errors
