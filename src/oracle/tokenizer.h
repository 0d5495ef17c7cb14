#pragma once
// Tokens of Oracle-dialect SQL text, as views into the text they came from.
#include <QString>
#include <vector>

namespace oracle {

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

} // namespace oracle

namespace oracle {

// The tests the rewriters and checks share, over a statement's tokens held
// elsewhere (a TokenView's own, or the translator's); pair maps each '(' to
// its ')' (the translator's also CASE to its END), -1 for any other token.
class TokenAccess {
public:
    TokenAccess(const QString &sql, const std::vector<Token> &toks, const std::vector<int> &pair)
        : m_src(sql), m_toks(toks), m_pair(pair)
    {
    }
    TokenAccess(const TokenAccess &) = delete;
    TokenAccess &operator=(const TokenAccess &) = delete;

    int n() const { return int(m_toks.size()); }
    QStringView text(int i) const { return QStringView(m_src).mid(m_toks[size_t(i)].pos, m_toks[size_t(i)].len); }
    TokenKind kind(int i) const { return m_toks[size_t(i)].kind; }
    bool significant(int i) const { return kind(i) != TokenKind::Space && kind(i) != TokenKind::Comment; }
    // The keyword w (any case) at i; false past either end.
    bool kw(int i, const char *w) const;
    // The operator o at i; false past either end.
    bool op(int i, const char *o) const;
    bool isName(int i) const { return kind(i) == TokenKind::Ident || kind(i) == TokenKind::QuotedIdent; }
    // A name as Oracle keeps it: quoted as written (doubled quotes undone), else upper-cased.
    QString ident(int i) const;
    // The first significant token from i on, before e (the end when e < 0); e when none.
    int nextSig(int i, int e = -1) const;
    // The last significant token before i; -1 when none.
    int prevSig(int i) const;
    // The closer of the '(' at i, or i.
    int skip(int i) const { return op(i, "(") && m_pair[size_t(i)] > i ? m_pair[size_t(i)] : i; }

protected:
    const QString &m_src;
    const std::vector<Token> &m_toks;
    const std::vector<int> &m_pair;
};

namespace detail {
struct TokenStore {
    std::vector<Token> m_ownToks;
    std::vector<int> m_ownPair;
    bool m_broken = false;
};
} // namespace detail

// A statement's tokens of its own, parentheses paired once. The text must
// outlive the view.
class TokenView : protected detail::TokenStore, public TokenAccess {
public:
    explicit TokenView(const QString &sql);
    // An unclosed string, name or comment, or unbalanced parentheses.
    bool broken() const { return m_broken; }
};

} // namespace oracle
