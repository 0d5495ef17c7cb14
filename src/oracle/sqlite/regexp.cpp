// Regular expressions: REGEXP_LIKE, REGEXP_SUBSTR, REGEXP_INSTR, REGEXP_REPLACE
// and REGEXP_COUNT over PCRE2, on the UTF-8 text as SQLite holds it.
//
// Oracle's patterns are POSIX extended ones with Perl's shorthands (\d \w \s,
// lazy quantifiers, back references); they are rewritten where PCRE2 reads
// them otherwise ([=e=] and [.c.], $ at the very end only, 'x' drops blanks
// only). A pattern is compiled once
// per statement: the compiled form is kept on the pattern argument, which
// SQLite keeps for as long as the argument is the same constant. The match
// runs under step and depth limits, so a pattern that would backtrack for
// ever fails with an error instead of holding the statement.
#include "oracle/sqlite/builtins.h"
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <cmath>
#include <memory>
#include <string>

namespace oracle {

namespace {

// Steps a match may take (the JIT counts calls, the interpreter
// backtracks) and how deep it may nest: far above what any real pattern
// needs on a VARCHAR2, reached within a fraction of a second.
constexpr uint32_t kMatchLimit = 5'000'000;
constexpr uint32_t kDepthLimit = 100'000;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
constexpr size_t kJitStackBytes = 16 * 1024 * 1024;

constexpr const char *kTooComplex =
    "ORA-12733: regular expression too long: matching it against the text takes more steps than allowed";

struct Flags {
    bool caseless = false;
    bool dotAll = false;    // 'n': . matches a newline
    bool multiline = false; // 'm': ^ and $ at each line
    bool blanks = false;    // 'x': blanks in the pattern are ignored
    bool operator==(const Flags &o) const
    {
        return caseless == o.caseless && dotAll == o.dotAll && multiline == o.multiline && blanks == o.blanks;
    }
};

struct Compiled {
    std::string pattern;
    Flags flags;
    pcre2_code *code = nullptr;
    pcre2_match_data *match = nullptr;
    uint32_t groups = 0;
    ~Compiled()
    {
        pcre2_match_data_free(match);
        pcre2_code_free(code);
    }
};

void destroyCompiled(void *p) { delete static_cast<Compiled *>(p); }

pcre2_match_context *matchContext()
{
    thread_local std::unique_ptr<pcre2_match_context, void (*)(pcre2_match_context *)> ctx(
        [] {
            pcre2_match_context *c = pcre2_match_context_create(nullptr);
            pcre2_set_match_limit(c, kMatchLimit);
            pcre2_set_depth_limit(c, kDepthLimit);
            pcre2_set_heap_limit(c, kHeapLimitKiB);
            // The JIT's own stack for the backtracking of a repeated group
            // over a long text (its default 32 KiB stops one of a few thousand
            // characters); it lives as long as the thread.
            static thread_local std::unique_ptr<pcre2_jit_stack, void (*)(pcre2_jit_stack *)> stack(
                pcre2_jit_stack_create(32 * 1024, kJitStackBytes, nullptr), pcre2_jit_stack_free);
            pcre2_jit_stack_assign(c, nullptr, stack.get());
            return c;
        }(),
        pcre2_match_context_free);
    return ctx.get();
}

// The match parameter: i, c, n, m, x in any number; of i and c the last
// counts. NULL is the default. Anything else is Oracle's ORA-01760.
bool parseFlags(sqlite3_context *ctx, sqlite3_value *v, Flags &out)
{
    if (!v || sqlite3_value_type(v) == SQLITE_NULL)
        return true;
    int len = 0;
    const char *s = textOf(v, len);
    for (int i = 0; i < len; ++i) {
        switch (s[i]) {
        case 'i':
            out.caseless = true;
            break;
        case 'c':
            out.caseless = false;
            break;
        case 'n':
            out.dotAll = true;
            break;
        case 'm':
            out.multiline = true;
            break;
        case 'x':
            out.blanks = true;
            break;
        default:
            sqlite3_result_error(ctx, "ORA-01760: illegal argument for function", -1);
            return false;
        }
    }
    return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// One character of a bracket list as PCRE2 takes it literally.
void literalInClass(std::string &out, const char *s, int len)
{
    if (len == 1 && (s[0] == '\\' || s[0] == ']' || s[0] == '[' || s[0] == '^' || s[0] == '-'))
        out += '\\';
    out.append(s, size_t(len));
}

// Oracle's pattern in PCRE2's syntax.
std::string translatePattern(const char *p, int len, const Flags &f)
{
    std::string out;
    out.reserve(size_t(len) + 8);
    int i = 0;
    while (i < len) {
        const char c = p[i];
        if (c == '\\' && i + 1 < len) {
            out.append(p + i, 2);
            i += 2;
            // A multi-byte character after the backslash stays whole.
            while (i < len && (static_cast<unsigned char>(p[i]) & 0xC0) == 0x80)
                out += p[i++];
            continue;
        }
        if (c == '[') {
            out += '[';
            ++i;
            if (i < len && p[i] == '^')
                out += p[i++];
            bool first = true;
            while (i < len && (first || p[i] != ']')) {
                first = false;
                if (p[i] == '[' && i + 1 < len && (p[i + 1] == '=' || p[i + 1] == '.')) {
                    // [=e=] and [.c.]: the character itself.
                    const char kind = p[i + 1];
                    int j = i + 2;
                    while (j + 1 < len && !(p[j] == kind && p[j + 1] == ']'))
                        ++j;
                    if (j + 1 < len) {
                        literalInClass(out, p + i + 2, j - (i + 2));
                        i = j + 2;
                        continue;
                    }
                }
                if (p[i] == '[' && i + 1 < len && p[i + 1] == ':') {
                    // A character class name, as it is.
                    int j = i + 2;
                    while (j + 1 < len && !(p[j] == ':' && p[j + 1] == ']'))
                        ++j;
                    if (j + 1 < len) {
                        out.append(p + i, size_t(j + 2 - i));
                        i = j + 2;
                        continue;
                    }
                }
                if (p[i] == '\\' && i + 1 < len) {
                    // An escape, as the server's engine reads it too.
                    out += p[i++];
                    out += p[i++];
                    continue;
                }
                if (p[i] == '[' || (p[i] == ']' && out.back() == '['))
                    out += '\\';
                out += p[i++];
            }
            if (i < len)
                out += p[i++]; // ']'
            continue;
        }
        if (c == '$' && !f.multiline) {
            out += "\\z";
            ++i;
            continue;
        }
        if (f.blanks && isBlank(c)) {
            ++i;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// PCRE2's compile errors as Oracle's.
const char *compileError(int code)
{
    switch (code) {
    case PCRE2_ERROR_MISSING_SQUARE_BRACKET:
        return "ORA-12726: unmatched bracket in regular expression";
    case PCRE2_ERROR_BAD_SUBPATTERN_REFERENCE:
    case PCRE2_ERROR_BACKSLASH_G_SYNTAX:
        return "ORA-12727: invalid back reference in regular expression";
    case PCRE2_ERROR_CLASS_RANGE_ORDER:
    case PCRE2_ERROR_CLASS_INVALID_RANGE:
        return "ORA-12728: invalid range in regular expression";
    case PCRE2_ERROR_UNKNOWN_POSIX_CLASS:
    case PCRE2_ERROR_POSIX_CLASS_NOT_IN_CLASS:
        return "ORA-12729: invalid character class in regular expression";
    case PCRE2_ERROR_POSIX_NO_SUPPORT_COLLATING:
        return "ORA-12731: invalid collation class in regular expression";
    case PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER:
    case PCRE2_ERROR_QUANTIFIER_TOO_BIG:
        return "ORA-12732: invalid interval value in regular expression";
    case PCRE2_ERROR_PATTERN_TOO_LARGE:
    case PCRE2_ERROR_PATTERN_TOO_COMPLICATED:
    case PCRE2_ERROR_PARENTHESES_NEST_TOO_DEEP:
        return "ORA-12733: regular expression too long";
    default:
        // Unbalanced parentheses, a quantifier with nothing before it and the
        // other malformed patterns.
        return "ORA-12725: unmatched parentheses in regular expression";
    }
}

// The compiled pattern of argument patternArg with flags, from the statement's
// cache or compiled now (and then handed to the cache by the caller through
// keep). Null after setting the error.
Compiled *compiled(sqlite3_context *ctx, sqlite3_value **argv, int patternArg, const Flags &flags,
                   std::unique_ptr<Compiled> &keep)
{
    int len = 0;
    const char *p = textOf(argv[patternArg], len);
    auto *cached = static_cast<Compiled *>(sqlite3_get_auxdata(ctx, patternArg));
    if (cached && cached->flags == flags && cached->pattern.size() == size_t(len)
        && cached->pattern.compare(0, std::string::npos, p, size_t(len)) == 0)
        return cached;
    auto c = std::make_unique<Compiled>();
    c->pattern.assign(p, size_t(len));
    c->flags = flags;
    const std::string translated = translatePattern(p, len, flags);
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_NEVER_BACKSLASH_C;
    if (flags.caseless)
        options |= PCRE2_CASELESS;
    if (flags.dotAll)
        options |= PCRE2_DOTALL;
    if (flags.multiline)
        options |= PCRE2_MULTILINE;
    int err = 0;
    PCRE2_SIZE at = 0;
    c->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(), options, &err, &at, nullptr);
    if (!c->code) {
        sqlite3_result_error(ctx, compileError(err), -1);
        return nullptr;
    }
    pcre2_jit_compile(c->code, PCRE2_JIT_COMPLETE); // the interpreter runs where JIT is not there
    pcre2_pattern_info(c->code, PCRE2_INFO_CAPTURECOUNT, &c->groups);
    c->match = pcre2_match_data_create_from_pattern(c->code, nullptr);
    keep = std::move(c);
    return keep.get();
}

// Hands a pattern compiled for this call to the statement's cache.
void cache(sqlite3_context *ctx, int patternArg, std::unique_ptr<Compiled> &keep)
{
    if (keep)
        sqlite3_set_auxdata(ctx, patternArg, keep.release(), destroyCompiled);
}

// A whole-number argument (position, occurrence ...), truncated as Oracle does.
bool intArg(sqlite3_context *ctx, sqlite3_value *v, qint64 &out)
{
    double d = 0;
    if (!numberArg(ctx, v, d))
        return false;
    if (!std::isfinite(d) || std::fabs(d) > 2e9) {
        sqlite3_result_error(ctx, "ORA-01428: argument is out of range", -1);
        return false;
    }
    out = qint64(std::trunc(d));
    return true;
}

bool outOfRange(sqlite3_context *ctx, qint64 v)
{
    const std::string msg = "ORA-01428: argument '" + std::to_string(v) + "' is out of range";
    sqlite3_result_error(ctx, msg.c_str(), -1);
    return false;
}

// The source text, copied out of the shared buffer a number's text is made in.
struct Source {
    std::string own;
    const char *s = nullptr;
    int len = 0;
    Source() = default;
    explicit Source(sqlite3_value *v) { load(v); }
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;
    void load(sqlite3_value *v)
    {
        s = textOf(v, len);
        if (s == t_buf.data()) {
            own.assign(s, size_t(len));
            s = own.data();
        }
    }
};

// Walks the matches of re in src from byte start. next() finds the following
// one (false: none, or an error set on ctx when ok() is false).
class Matches {
public:
    Matches(sqlite3_context *ctx, Compiled &re, const Source &src, int start)
        : m_ctx(ctx), m_re(re), m_src(src), m_at(size_t(start))
    {
    }
    bool next()
    {
        if (m_done)
            return false;
        const int rc = pcre2_match(m_re.code, reinterpret_cast<PCRE2_SPTR>(m_src.s), size_t(m_src.len), m_at, 0,
                                   m_re.match, matchContext());
        if (rc == PCRE2_ERROR_NOMATCH) {
            m_done = true;
            return false;
        }
        if (rc < 0) {
            m_done = true;
            m_failed = true;
            const bool limit = rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT
                               || rc == PCRE2_ERROR_JIT_STACKLIMIT || rc == PCRE2_ERROR_NOMEMORY;
            sqlite3_result_error(m_ctx, limit ? kTooComplex : "ORA-29275: partial multibyte character", -1);
            return false;
        }
        const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(m_re.match);
        m_begin = ov[0];
        m_end = ov[1];
        // The next search starts after this match; after an empty one, a
        // character further on.
        m_at = m_end;
        if (m_end == m_begin) {
            if (m_at >= size_t(m_src.len))
                m_done = true;
            else {
                ++m_at;
                while (m_at < size_t(m_src.len) && (static_cast<unsigned char>(m_src.s[m_at]) & 0xC0) == 0x80)
                    ++m_at;
            }
        }
        return true;
    }
    bool ok() const { return !m_failed; }
    size_t begin() const { return m_begin; }
    size_t end() const { return m_end; }
    // Byte range of group g of the current match (false: it took no part).
    bool group(uint32_t g, size_t &b, size_t &e) const
    {
        if (g == 0) {
            b = m_begin;
            e = m_end;
            return true;
        }
        if (g > m_re.groups)
            return false;
        const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(m_re.match);
        if (ov[2 * g] == PCRE2_UNSET)
            return false;
        b = ov[2 * g];
        e = ov[2 * g + 1];
        return true;
    }

private:
    sqlite3_context *m_ctx;
    Compiled &m_re;
    const Source &m_src;
    size_t m_at;
    size_t m_begin = 0, m_end = 0;
    bool m_done = false, m_failed = false;
};

// Byte offset of character position pos (from 1) of src, or -1 past its end.
int startByte(const Source &src, qint64 pos)
{
    const int b = utf8Offset(reinterpret_cast<const unsigned char *>(src.s), src.len, pos - 1);
    if (b >= src.len && pos - 1 > utf8Length(reinterpret_cast<const unsigned char *>(src.s), src.len))
        return -1;
    return b;
}

qint64 charPosition(const Source &src, size_t byte)
{
    return utf8Length(reinterpret_cast<const unsigned char *>(src.s), int(byte)) + 1;
}

} // namespace

// REGEXP_LIKE(source, pattern[, match_parameter]): 1 or 0, NULL for a NULL.
void oraRegexpLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    Flags flags;
    if (!parseFlags(ctx, argc > 2 ? argv[2] : nullptr, flags))
        return;
    if (anyNull(argv, 0, 2)) {
        sqlite3_result_null(ctx);
        return;
    }
    std::unique_ptr<Compiled> keep;
    Compiled *re = compiled(ctx, argv, 1, flags, keep);
    if (!re)
        return;
    const Source src(argv[0]);
    Matches m(ctx, *re, src, 0);
    const bool found = m.next();
    if (m.ok())
        sqlite3_result_int(ctx, found ? 1 : 0);
    cache(ctx, 1, keep);
}

// REGEXP_COUNT(source, pattern[, position[, match_parameter]]).
void oraRegexpCount(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    Flags flags;
    if (!parseFlags(ctx, argc > 3 ? argv[3] : nullptr, flags))
        return;
    if (anyNull(argv, 0, std::min(argc, 3))) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 pos = 1;
    if (argc > 2 && !intArg(ctx, argv[2], pos))
        return;
    if (pos < 1) {
        outOfRange(ctx, pos);
        return;
    }
    std::unique_ptr<Compiled> keep;
    Compiled *re = compiled(ctx, argv, 1, flags, keep);
    if (!re)
        return;
    const Source src(argv[0]);
    const int start = startByte(src, pos);
    qint64 n = 0;
    if (start >= 0) {
        Matches m(ctx, *re, src, start);
        while (m.next())
            ++n;
        if (!m.ok()) {
            cache(ctx, 1, keep);
            return;
        }
    }
    sqlite3_result_int64(ctx, n);
    cache(ctx, 1, keep);
}

namespace {

// The shared part of REGEXP_SUBSTR and REGEXP_INSTR: the occurrence-th match
// from position, and the byte range of subexpression sub in it.
enum class Found { Yes, No, Failed };
Found findOccurrence(sqlite3_context *ctx, sqlite3_value **argv, int argc, int flagsArg, int subArg, std::unique_ptr<Compiled> &keep,
                     Source &src, size_t &b, size_t &e, bool &null)
{
    null = false;
    Flags flags;
    if (!parseFlags(ctx, argc > flagsArg ? argv[flagsArg] : nullptr, flags))
        return Found::Failed;
    if (anyNull(argv, 0, std::min(argc, flagsArg)) || (argc > subArg && sqlite3_value_type(argv[subArg]) == SQLITE_NULL)) {
        null = true;
        return Found::No;
    }
    qint64 pos = 1, occ = 1, sub = 0;
    if ((argc > 2 && !intArg(ctx, argv[2], pos)) || (argc > 3 && !intArg(ctx, argv[3], occ))
        || (argc > subArg && !intArg(ctx, argv[subArg], sub)))
        return Found::Failed;
    if (pos < 1 || occ < 1 || sub < 0 || sub > 9) {
        outOfRange(ctx, pos < 1 ? pos : occ < 1 ? occ : sub);
        return Found::Failed;
    }
    Compiled *re = compiled(ctx, argv, 1, flags, keep);
    if (!re)
        return Found::Failed;
    src.load(argv[0]);
    const int start = startByte(src, pos);
    if (start < 0)
        return Found::No;
    Matches m(ctx, *re, src, start);
    for (qint64 k = 0; k < occ; ++k)
        if (!m.next())
            return m.ok() ? Found::No : Found::Failed;
    return m.group(uint32_t(sub), b, e) ? Found::Yes : Found::No;
}

} // namespace

// REGEXP_SUBSTR(source, pattern[, position[, occurrence[, match_parameter[, subexpression]]]]).
void oraRegexpSubstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    std::unique_ptr<Compiled> keep;
    Source src;
    size_t b = 0, e = 0;
    bool null = false;
    const Found f = findOccurrence(ctx, argv, argc, 4, 5, keep, src, b, e, null);
    if (f == Found::Yes)
        resultText(ctx, src.s + b, int(e - b));
    else if (f == Found::No)
        sqlite3_result_null(ctx);
    cache(ctx, 1, keep);
}

// REGEXP_INSTR(source, pattern[, position[, occurrence[, return_option[, match_parameter[, subexpression]]]]]):
// the character position of the match (return_option 0) or of the character after it (1); 0 when none.
void oraRegexpInstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    qint64 after = 0;
    if (argc > 4) {
        if (sqlite3_value_type(argv[4]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        if (!intArg(ctx, argv[4], after))
            return;
        if (after < 0) {
            outOfRange(ctx, after);
            return;
        }
    }
    std::unique_ptr<Compiled> keep;
    Source src;
    size_t b = 0, e = 0;
    bool null = false;
    const Found f = findOccurrence(ctx, argv, argc, 5, 6, keep, src, b, e, null);
    if (f == Found::Yes)
        sqlite3_result_int64(ctx, charPosition(src, after > 0 ? e : b));
    else if (f == Found::No && null)
        sqlite3_result_null(ctx);
    else if (f == Found::No)
        sqlite3_result_int(ctx, 0);
    cache(ctx, 1, keep);
}

// REGEXP_REPLACE(source, pattern[, replacement[, position[, occurrence[, match_parameter]]]]):
// every match from position (occurrence 0, the default) or the occurrence-th
// only; \1 to \9 in the replacement stand for subexpressions, \\ for a backslash.
void oraRegexpReplace(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    Flags flags;
    if (!parseFlags(ctx, argc > 5 ? argv[5] : nullptr, flags))
        return;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || anyNull(argv, 3, std::min(argc, 5))) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_value(ctx, argv[0]); // no pattern: the source as it is
        return;
    }
    qint64 pos = 1, occ = 0;
    if ((argc > 3 && !intArg(ctx, argv[3], pos)) || (argc > 4 && !intArg(ctx, argv[4], occ)))
        return;
    if (pos < 1 || occ < 0) {
        outOfRange(ctx, pos < 1 ? pos : occ);
        return;
    }
    std::unique_ptr<Compiled> keep;
    Compiled *re = compiled(ctx, argv, 1, flags, keep);
    if (!re)
        return;
    std::string with;
    if (argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
        int wlen = 0;
        const char *w = textOf(argv[2], wlen);
        with.assign(w, size_t(wlen));
    }
    const Source src(argv[0]);
    const int start = startByte(src, pos);
    if (start < 0) {
        resultText(ctx, src.s, src.len);
        cache(ctx, 1, keep);
        return;
    }
    std::string out(src.s, size_t(start));
    size_t copied = size_t(start);
    Matches m(ctx, *re, src, start);
    for (qint64 k = 1; m.next(); ++k) {
        if (occ != 0 && k < occ)
            continue;
        out.append(src.s + copied, m.begin() - copied);
        for (size_t i = 0; i < with.size(); ++i) {
            if (with[i] == '\\' && i + 1 < with.size()) {
                const char n = with[i + 1];
                if (n >= '1' && n <= '9') {
                    size_t gb = 0, ge = 0;
                    if (m.group(uint32_t(n - '0'), gb, ge))
                        out.append(src.s + gb, ge - gb);
                    ++i;
                    continue;
                }
                if (n == '\\') {
                    out += '\\';
                    ++i;
                    continue;
                }
            }
            out += with[i];
        }
        copied = m.end();
        if (src.len <= kMaxSqlText && out.size() > size_t(kMaxSqlText)) {
            sqlite3_result_error(ctx, kTooLong, -1);
            cache(ctx, 1, keep);
            return;
        }
        if (occ != 0)
            break;
    }
    if (!m.ok()) {
        cache(ctx, 1, keep);
        return;
    }
    out.append(src.s + copied, size_t(src.len) - copied);
    if (src.len <= kMaxSqlText && out.size() > size_t(kMaxSqlText)) {
        sqlite3_result_error(ctx, kTooLong, -1);
        cache(ctx, 1, keep);
        return;
    }
    resultText(ctx, out.data(), int(out.size()));
    cache(ctx, 1, keep);
}

} // namespace oracle
