#pragma once
// The stored SQL texts of the product stock report (program 6869), line by line
// exactly as the report window keeps them, and the field types its layouts read.
#include "db/value.h"
#include <QStringList>
#include <utility>
#include <vector>

namespace stock {

// Q_Relatorio: one row per label in stock.
const QStringList &analyticalStatement();
// Q_RelatorioSintetico: per line and product, print dates three to a row.
const QStringList &syntheticStatement();
// Q_Empresa: the companies the connected user may use.
const QStringList &companyListStatement();

// The page header's and footer's values of a run without rows, computed as
// the report statement computes them (binds :E company, :L line key, :P
// product key, :DI and :DF the period).
QStringList emptyRunHeaderStatement(bool synthetic);

// Tags of the optional conditions of both report statements.
const QStringList &conditionTags();

// Result columns whose type the database cannot tell from the statement.
std::vector<std::pair<QString, db::FieldType>> analyticalFieldTypes();
std::vector<std::pair<QString, db::FieldType>> syntheticFieldTypes();

} // namespace stock
