#pragma once
// Database utility routines. Each makes its own query on "Data_Base", runs one
// statement (ParametrosSessaoBDE: a read and a deletion), reads what it needs
// and frees the query; database errors reach the caller (LogotipoEmpresa never
// raises). Company codes are floating-point numbers; 0 or less means all.
#include "data/sqlsections.h"
#include "db/query.h"
#include "db/value.h"
#include "platform/format.h"
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace data {

// The company's name with a..z raised (accented letters unchanged); "<Todas>"
// for 0 or less without touching the database; empty text without a row.
QString NomeEmpresa(double empresa);

// The current company's logo (a Windows bitmap in the database); none when
// there is no row, no logo, unreadable content or any error.
std::optional<QImage> LogotipoEmpresa();

// The column Campo of the first row of Tabela whose Chave equals Valor (as
// text; null gives empty text), with Filtro as an extra condition when given.
// Tabela, Campo, Chave and Filtro are fixed texts of the calling code, never
// user input. A null Value when there is no row.
db::Value BuscaCampo(const QString &Tabela, const QString &Campo, const QString &Chave, const QString &Filtro,
                     const QVariant &Valor);

// The session's current company (an integer Value).
db::Value EmpresaAtual();

// The database server's date and time (SYSDATE), in days.
platform::TDateTime DataHoraServidor();

// Switches the tagged sections of Query's SQL on (Ativar) or off; parameters
// whose names remain keep their values (see AtivaSecoesTexto).
void AtivaSecoesSQL(db::Query &Query, const QStringList &Tags, bool Ativar);

// Reads the session parameter rows the host wrote ("*BDE*" names, by n_value)
// as "NAME=VALUE" lines ended by CR LF, "*BDE*" removed from the names, then
// deletes those rows (also when there were none).
QString ParametrosSessaoBDE();

} // namespace data
