#pragma once
// Tokens of Oracle-dialect SQL text, as views into the text they came from.
#include <QString>
#include <vector>

namespace db::sqlite {

enum class TokenKind { Space, Comment, String, QuotedIdent, Ident, Number, Param, Op };

struct Token {
    TokenKind kind;
    qsizetype pos;
    qsizetype len;
    bool unclosed = false; // a string, quoted name or /* comment the text ends inside
};

// Splits sql into tokens: blanks, comments (-- and /* */, an unclosed one runs
// to the end and is marked unclosed, as are strings and names), '...' strings and "..." identifiers (doubled quotes inside),
// identifiers (letters, digits, _ $ #), numbers, parameters (?N, :name, @name)
// and operators (two-character ones such as || <= >= <> != := => kept whole).
std::vector<Token> tokenize(const QString &sql);

} // namespace db::sqlite
