#pragma once
// Text rules of the lookup dialogs: the case modes, the search predicate, the
// marker lines that carry the filter and the ordering, and the rebuild of a
// statement ordered by a column title. Pure functions, so the dialogs stay thin.
#include <QString>
#include <QStringList>

namespace lookup {

inline const QString kWhereMarker = QStringLiteral("/* Clausula WHERE */");
inline const QString kOrderMarker = QStringLiteral("/* Clausula ORDER BY */");

// Leading and trailing spaces and control characters removed (not other blanks).
QString trimControl(const QString &s);
// Only the letters a to z (A to Z) change; accented letters stay as typed.
QString upperAZ(const QString &s);
QString lowerAZ(const QString &s);
// A name between double quotes, every double quote inside doubled.
QString quoteIdentifier(const QString &name);

// The predicate for an operator text and a user value. The value is trimmed and
// its single quotes doubled, so it always stays one string literal.
QString Predicado(const QString &operador, const QString &valor);

enum class CaseMode { Upper, Lower, Identical };
// The filter line "WHERE <field expression> <predicate>" for the chooser's field.
QString filterLine(const QString &fieldName, CaseMode mode, const QString &op, const QString &value);

// The search step on a statement's lines: the old WHERE marker and filter line
// (if any) go, the marker and the new filter line come back in their place;
// the ORDER BY marker and an order line stay.
void putFilterLine(QStringList &lines, const QString &filter);
// The ordering step: the last ORDER BY marker and everything after it are
// replaced by the marker and "ORDER BY <quoted name>".
void putOrderLine(QStringList &lines, const QString &fieldName);

// Statement text of the word-search dialog ordered by a clicked column name:
// cycles ascending, descending, ascending through the direction markers.
// s is the statement with every line followed by CR LF.
QString orderByTitle(const QString &s, const QString &fieldName);

// Pattern bound to the word-search parameter: mode 0 anywhere, 1 start, 2 end.
QString wordSearchPattern(const QString &typed, int mode);

} // namespace lookup
