#pragma once
// The printed list of accounting inconsistencies ("Relatorio"): A4 portrait,
// positions in millimetres from each band's top left corner, Arial.
#include "report/layout.h"

namespace errors {

// Names of the elements set before printing.
inline constexpr char kEmpresaLabel[] = "pplbEmpresa";
inline constexpr char kPeriodoLabel[] = "pplbPeriodo";

// Rows carry the columns of Q_Inconsistencia; the memo prints DESCRICAO_ERRO
// whole (not the 250-character DESCRICAO of the grid).
report::Layout inconsistencyLayout();

} // namespace errors
