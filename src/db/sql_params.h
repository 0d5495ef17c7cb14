#pragma once
// The parameter rewriter of Query: ":name" marks become ?N marks.
#include <QString>
#include <QStringList>

namespace db {

struct ParsedSql {
    QString text;      // the statement with ?N marks (N counts from 1 over names)
    QStringList names; // parameter names in order of first occurrence
};

// ":" followed by letters, digits or underscores marks a parameter (":1" too);
// "::" is one literal colon; text inside '...' and "..." is left alone (a
// doubled quote stays inside the literal). Comments are not skipped: a
// switched-off section doubles its colons instead. Names match without regard
// to case, and every occurrence of a name gets the same ?N.
ParsedSql parseSqlParams(const QString &sql);

} // namespace db
