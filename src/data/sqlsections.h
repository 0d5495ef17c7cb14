#pragma once
// Text rewriting of SQL statements: plain replacement and the switching of
// tagged optional sections. Pure text, no database (fuzzed on its own).
//
// A section of tag T is on between "/*T(I)*/" and "/*T(F)*/" (live SQL) and off
// between "/*T(R)" and "T(R)*/" (one comment, every colon doubled so that its
// parameter marks read "::name" and leave the parameter list).
#include <QString>
#include <QStringList>

namespace data {

// Replaces every occurrence of Procura in Texto by Troca, scanning from the
// left without overlaps and never rescanning replaced text. An empty Procura
// returns Texto unchanged.
QString SubstituiTexto(const QString &Texto, const QString &Procura, const QString &Troca);

// Switches every section of each tag in sql on (Ativar) or off, tags in list
// order, and returns the new text. A section runs from the first start marker
// in the searched state to the first end marker after it; a start marker
// without an end marker after it leaves the rest of the text of that tag
// unchanged. Ends on any input.
QString AtivaSecoesTexto(const QString &sql, const QStringList &Tags, bool Ativar);

} // namespace data
