#pragma once
// NUMBER arithmetic in decimal: ORA_ADD, ORA_SUB, ORA_MUL and ORA_DIV compute
// the exact decimal result of operands that are integers or decimals of up to
// 15 significant digits (0.1 is one tenth, not the binary value nearest it),
// then give the integer, or the double nearest that exact result. So
// 0.1 + 0.2 is the same value as 0.3, 1.1 * 1.1 as 1.21 and 0.3 / 0.1 as 3,
// and comparisons of such results with literals hold as in Oracle. Integers
// stay exact to 18 digits. An operand the engine computed in binary (more
// than 15 significant digits, such as 1/3 or a date with seconds) takes the
// double arithmetic it always had. ORA_SUM, the aggregate and window SUM,
// adds the same way.
struct sqlite3;

namespace oracle {

// Registers the functions on db; an SQLite result code.
int registerDecimalArithmetic(sqlite3 *db);

} // namespace oracle
