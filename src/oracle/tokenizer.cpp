/*
 * Cuts SQL text into tokens that hold only a position and length into it, then pairs parentheses
 * and answers keyword, operator and name tests over those tokens. tokenize picks a branch by the
 * current character, and each branch moves i at least one past the token's start, so the tokens
 * cover the text end to end without gaps. TokenView owns its tokens and pair table and shares the
 * tests of TokenAccess, which reads through references to them.
 */
#include "oracle/tokenizer.h"

namespace oracle {

static bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
static bool identPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}
static bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

std::vector<Token> tokenize(const QString &sql)
{
    std::vector<Token> out;
    const qsizetype n = sql.size();
    // A null QChar past the end lets lookahead skip bounds checks, since it matches no character
    // tested.
    auto at = [&](qsizetype i) { return i < n ? sql.at(i) : QChar(); };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        const qsizetype start = i;
        TokenKind kind;
        bool unclosed = false;
        if (c.isSpace()) {
            while (i < n && sql.at(i).isSpace())
                ++i;
            kind = TokenKind::Space;
        } else if (c == QLatin1Char('-') && at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            kind = TokenKind::Comment;
        } else if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            unclosed = end < 0;
            kind = TokenKind::Comment;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++i;
            unclosed = true;
            while (i < n) {
                if (sql.at(i) == c) {
                    // A doubled quote is an escaped quote, so 'it''s' stays one token; a lone one
                    // closes it.
                    if (at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    unclosed = false;
                    break;
                }
                ++i;
            }
            kind = c == QLatin1Char('\'') ? TokenKind::String : TokenKind::QuotedIdent;
        } else if (isDigit(c) || (c == QLatin1Char('.') && isDigit(at(i + 1)))) {
            while (i < n && isDigit(sql.at(i)))
                ++i;
            if (at(i) == QLatin1Char('.')) {
                ++i;
                while (i < n && isDigit(sql.at(i)))
                    ++i;
            }
            // The exponent is taken only when a digit follows, after an optional sign: 1.5E+3 is
            // one number, while in 2ex the 'e' starts an identifier.
            if ((at(i) == QLatin1Char('e') || at(i) == QLatin1Char('E'))
                && (isDigit(at(i + 1)) || ((at(i + 1) == QLatin1Char('+') || at(i + 1) == QLatin1Char('-')) && isDigit(at(i + 2))))) {
                i += 2;
                while (i < n && isDigit(sql.at(i)))
                    ++i;
            }
            kind = TokenKind::Number;
        } else if (identStart(c)) {
            while (i < n && identPart(sql.at(i)))
                ++i;
            kind = TokenKind::Ident;
        } else if (c == QLatin1Char('?') && isDigit(at(i + 1))) {
            ++i;
            while (i < n && isDigit(sql.at(i)))
                ++i;
            kind = TokenKind::Param;
        } else if ((c == QLatin1Char(':') || c == QLatin1Char('@')) && identPart(at(i + 1))) {
            ++i;
            while (i < n && identPart(sql.at(i)))
                ++i;
            kind = TokenKind::Param;
        } else {
            static const char *const twoChar[] = {"||", "<=", ">=", "<>", "!=", ":=", "=>", "**", "^="};
            kind = TokenKind::Op;
            // Assume one character, and widen to two only when the pair is in twoChar.
            i += 1;
            for (const char *op : twoChar)
                if (c == QLatin1Char(op[0]) && at(start + 1) == QLatin1Char(op[1])) {
                    i = start + 2;
                    break;
                }
        }
        out.push_back({kind, start, i - start, unclosed});
    }
    return out;
}

} // namespace oracle

namespace oracle {

// TokenStore is a base listed first, so its vectors exist before TokenAccess binds references to
// them; m_ownPair is filled in the body and is seen through that reference.
TokenView::TokenView(const QString &sql) : TokenStore{tokenize(sql), {}}, TokenAccess(sql, m_ownToks, m_ownPair)
{
    m_ownPair.assign(m_ownToks.size(), -1);
    std::vector<int> open;
    for (int k = 0; k < n(); ++k) {
        if (m_ownToks[size_t(k)].unclosed)
            m_broken = true;
        if (op(k, "(")) {
            open.push_back(k);
        } else if (op(k, ")") && !open.empty()) {
            m_ownPair[size_t(open.back())] = k;
            open.pop_back();
        }
    }
    m_broken = m_broken || !open.empty();
}

bool TokenAccess::kw(int i, const char *w) const
{
    // The range check lets callers test i-1 or i+1 freely at either end of the statement.
    return i >= 0 && i < n() && kind(i) == TokenKind::Ident &&
           text(i).compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

bool TokenAccess::op(int i, const char *o) const
{
    return i >= 0 && i < n() && kind(i) == TokenKind::Op && text(i) == QLatin1String(o);
}

QString TokenAccess::ident(int i) const
{
    if (kind(i) == TokenKind::QuotedIdent)
        return text(i).mid(1, text(i).size() - 2).toString().replace(QLatin1String("\"\""), QLatin1String("\""));
    return text(i).toString().toUpper();
}

int TokenAccess::nextSig(int i, int e) const
{
    if (e < 0)
        e = n();
    while (i < e && !significant(i))
        ++i;
    return i;
}

int TokenAccess::prevSig(int i) const
{
    --i;
    while (i >= 0 && !significant(i))
        --i;
    return i;
}

} // namespace oracle
