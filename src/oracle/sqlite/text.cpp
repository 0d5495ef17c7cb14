// Text built-ins: ||, SUBSTR, UPPER, LOWER, INITCAP, LENGTH, INSTR, LPAD,
// RPAD, REPLACE, TRANSLATE; results held to VARCHAR2's 4000 bytes.
#include "oracle/sqlite/builtins.h"
#include "oracle/decimal.h"
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace oracle {

void oraConcat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The buffer is kept per thread and cleared at each call, so its storage is reused from row to
    // row.
    thread_local std::string out;
    out.clear();
    // VARCHAR2 operands give at most kMaxSqlText bytes, as Oracle's || in SQL;
    // an operand already longer is a CLOB, whose result only the engine's own
    // value limit bounds.
    bool clob = false;
    for (int i = 0; i < argc; ++i)
        clob = clob || (sqlite3_value_type(argv[i]) == SQLITE_TEXT && sqlite3_value_bytes(argv[i]) > kMaxSqlText);
    for (int i = 0; i < argc; ++i) {
        // This check runs before each operand, so appending stops once the text is already over
        // the limit; the check after the loop catches the last operand.
        if (!clob && out.size() > size_t(kMaxSqlText)) {
            sqlite3_result_error(ctx, kTooLong, -1);
            return;
        }
        switch (sqlite3_value_type(argv[i])) {
        // A NULL operand adds nothing, so 'a' || NULL is 'a'.
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER: {
            char buf[32];
            const int n = std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(sqlite3_value_int64(argv[i])));
            out.append(buf, size_t(n));
            break;
        }
        case SQLITE_FLOAT:
            appendOracleNumber(out, sqlite3_value_double(argv[i]));
            break;
        // A blob is written as two upper-case hex digits per byte: bytes 0x0A 0xFF give "0AFF".
        case SQLITE_BLOB: {
            static const char hex[] = "0123456789ABCDEF";
            const auto *b = static_cast<const unsigned char *>(sqlite3_value_blob(argv[i]));
            const int n = sqlite3_value_bytes(argv[i]);
            for (int k = 0; k < n; ++k) {
                out += hex[b[k] >> 4];
                out += hex[b[k] & 15];
            }
            break;
        }
        default:
            out.append(reinterpret_cast<const char *>(sqlite3_value_text(argv[i])), size_t(sqlite3_value_bytes(argv[i])));
        }
    }
    if (!clob && out.size() > size_t(kMaxSqlText)) {
        sqlite3_result_error(ctx, kTooLong, -1);
        return;
    }
    resultText(ctx, out.data(), int(out.size()));
}

// SUBSTR(s, position[, count]): a NULL in any argument gives NULL.
void oraSubstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    int len = 0;
    const auto *s = reinterpret_cast<const unsigned char *>(textOf(argv[0], len));
    std::string keep;
    // textOf may hand back the shared t_buf; the text is copied so that s stays valid while the
    // calls below run.
    if (s == reinterpret_cast<const unsigned char *>(t_buf.data())) {
        keep = t_buf;
        s = reinterpret_cast<const unsigned char *>(keep.data());
    }
    double posD = 0, cntD = 0;
    if (!numberArg(ctx, argv[1], posD))
        return;
    if (argc > 2 && !numberArg(ctx, argv[2], cntD))
        return;
    // Positions count characters. Position 0 counts as 1, and a negative position counts from the
    // end: for a 6-character text, -2 gives start 4, so SUBSTR('abcdef', -2) is 'ef'.
    qint64 pos = qint64(std::trunc(posD));
    const qint64 total = utf8Length(s, len);
    qint64 start;
    if (pos > 0)
        start = pos - 1;
    else if (pos == 0)
        start = 0;
    else
        start = total + pos;
    // A start before the first character or past the last one gives NULL. So does a count below 1
    // after truncation: 1.9 counts as 1, and 0.5 counts as 0.
    if (start < 0 || start >= total) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 count = total - start;
    if (argc > 2) {
        const qint64 c = qint64(std::trunc(cntD));
        if (c < 1) {
            sqlite3_result_null(ctx);
            return;
        }
        count = std::min(count, c);
    }
    // utf8Offset turns character counts into bytes, first for the start and then for count
    // characters from there, so a multi-byte character is never split.
    const int b = utf8Offset(s, len, start);
    const int e = b + utf8Offset(s + b, len - b, count);
    resultText(ctx, reinterpret_cast<const char *>(s + b), e - b);
}

void changeCase(sqlite3_context *ctx, sqlite3_value *v, bool up)
{
    int len = 0;
    const char *s = textOf(v, len);
    if (!s) {
        sqlite3_result_null(ctx);
        return;
    }
    // Pure ASCII text is cased byte by byte in a per-thread buffer; any byte of 0x80 or above
    // sends the whole text through QString for Unicode case rules.
    bool ascii = true;
    for (int i = 0; i < len && ascii; ++i)
        ascii = static_cast<unsigned char>(s[i]) < 0x80;
    if (ascii) {
        thread_local std::string out;
        out.assign(s, size_t(len));
        for (char &c : out)
            c = up ? char(std::toupper(static_cast<unsigned char>(c))) : char(std::tolower(static_cast<unsigned char>(c)));
        resultText(ctx, out.data(), int(out.size()));
        return;
    }
    const QString q = QString::fromUtf8(s, len);
    resultQString(ctx, up ? q.toUpper() : q.toLower());
}

void oraUpper(sqlite3_context *ctx, int, sqlite3_value **argv) { changeCase(ctx, argv[0], true); }

void oraLower(sqlite3_context *ctx, int, sqlite3_value **argv) { changeCase(ctx, argv[0], false); }

// A letter or digit at the start, or after any other character, is upper-cased, and the rest of
// the word is lower-cased: 'hELLO wORLD-2nd' becomes 'Hello World-2nd'.
void oraInitcap(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QString q = qtext(argv[0]);
    bool startWord = true;
    for (QChar &c : q) {
        if (c.isLetterOrNumber()) {
            c = startWord ? c.toUpper() : c.toLower();
            startWord = false;
        } else {
            startWord = true;
        }
    }
    resultQString(ctx, q);
}

void oraLength(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    int len = 0;
    const char *s = textOf(argv[0], len);
    // An empty text counts as NULL, so LENGTH('') is NULL; otherwise the count is of UTF-8
    // characters, not bytes.
    if (!s || !len) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, utf8Length(reinterpret_cast<const unsigned char *>(s), len));
}

void oraInstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    const QString s = qtext(argv[0]);
    const QString sub = qtext(argv[1]);
    const qint64 pos = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    const qint64 occ = argc > 3 ? sqlite3_value_int64(argv[3]) : 1;
    // A position of 0 or an occurrence below 1 finds nothing and gives 0.
    if (pos == 0 || occ < 1) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    qsizetype at = -1;
    if (pos > 0) {
        qsizetype from = qsizetype(pos - 1);
        // Each search resumes one character after the last hit, so occurrences may overlap:
        // INSTR('aaa', 'aa', 1, 2) finds 'aa' at 1 and then at 2.
        for (qint64 k = 0; k < occ; ++k) {
            at = s.indexOf(sub, from);
            if (at < 0)
                break;
            from = at + 1;
        }
    } else {
        // A negative position searches backwards, starting that many characters from the end (-1
        // is the last character); each further occurrence is looked for before the one just found.
        qsizetype from = s.size() + qsizetype(pos);
        for (qint64 k = 0; k < occ && from >= 0; ++k) {
            at = s.lastIndexOf(sub, from);
            if (at < 0)
                break;
            from = at - 1;
        }
    }
    sqlite3_result_int64(ctx, at < 0 ? 0 : at + 1);
}

void padText(sqlite3_context *ctx, int argc, sqlite3_value **argv, bool left)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    const QString s = qtext(argv[0]);
    // Oracle's SQL cuts a padded text at what a VARCHAR2 holds, silently.
    const qint64 n = std::min<qint64>(sqlite3_value_int64(argv[1]), kMaxSqlText);
    const QString padWith = argc > 2 ? qtext(argv[2]) : QStringLiteral(" ");
    if (n <= 0 || padWith.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    // A text already as long as n is cut to n characters instead of padded.
    if (s.size() >= n) {
        const QByteArray out = s.left(qsizetype(n)).toUtf8();
        resultText(ctx, out.constData(), utf8Fit(out.constData(), int(out.size()), kMaxSqlText));
        return;
    }
    // The pad is repeated until it covers the gap and then cut: LPAD('ab', 5, 'xy') needs 3
    // characters, builds 'xyxy', keeps 'xyx' and returns 'xyxab'. utf8Fit then bounds the UTF-8
    // result to kMaxSqlText bytes.
    QString fill;
    while (fill.size() < n - s.size())
        fill += padWith;
    fill.truncate(qsizetype(n - s.size()));
    const QByteArray out = (left ? fill + s : s + fill).toUtf8();
    resultText(ctx, out.constData(), utf8Fit(out.constData(), int(out.size()), kMaxSqlText));
}

void oraLpad(sqlite3_context *ctx, int argc, sqlite3_value **argv) { padText(ctx, argc, argv, true); }

void oraRpad(sqlite3_context *ctx, int argc, sqlite3_value **argv) { padText(ctx, argc, argv, false); }

// REPLACE(s, search[, by]): no search text leaves s whole; no replacement removes it.
void oraReplace(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = qtext(argv[0]);
    const QString search = qtext(argv[1]);
    const QString by = argc > 2 ? qtext(argv[2]) : QString();
    if (!search.isEmpty()) {
        // A text that grows past what a VARCHAR2 holds fails as || does,
        // before the longer text is made.
        const qsizetype inBytes = sqlite3_value_bytes(argv[0]);
        const qint64 grow = qint64(by.toUtf8().size()) - qint64(search.toUtf8().size());
        // Growth is checked only for an input of VARCHAR2 size: 6 occurrences of a 1-byte search
        // replaced by 3 bytes in a 3990-byte text would give 3990 + 6 * 2 = 4002 bytes, which is
        // over 4000 and fails.
        if (grow > 0 && inBytes <= kMaxSqlText && inBytes + qint64(s.count(search)) * grow > kMaxSqlText) {
            sqlite3_result_error(ctx, kTooLong, -1);
            return;
        }
        s.replace(search, by);
    }
    resultQString(ctx, s);
}

// TRANSLATE(s, from, to): each character of from becomes the one at its place
// in to, or goes when to is shorter; NULL when any argument is.
void oraTranslate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    for (int i = 0; i < 3; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
    const QString s = qtext(argv[0]), from = qtext(argv[1]), to = qtext(argv[2]);
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        // A character is looked up by its first place in from, so a repeated one maps by that
        // place: TRANSLATE('abc', 'ab', 'x') maps a to x and drops b, giving 'xc'.
        const qsizetype at = from.indexOf(c);
        if (at < 0)
            out += c;
        else if (at < to.size())
            out += to.at(at);
    }
    resultQString(ctx, out);
}

} // namespace oracle

namespace oracle {

namespace {

// Length in bytes of the UTF-8 character starting with lead byte c.
int utf8CharBytes(unsigned char c) { return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4; }

} // namespace

// ORA_TRIM(mode, set, s): mode 'L', 'T' or 'B' strips the characters of set
// from the start, the end or both. TRIM's set is one character (ORA-30001,
// flagged by a fourth argument); LTRIM and RTRIM take any, a blank without one.
void oraTrim(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // A NULL set or text gives NULL; the mode is the first byte of the first argument.
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    int mlen = 0;
    const char mode = *textOf(argv[0], mlen);
    int setLen = 0;
    const char *setText = textOf(argv[1], setLen);
    const std::string set(setText, size_t(setLen));
    // A fourth argument marks TRIM, whose set must be exactly one UTF-8 character.
    if (argc > 3 && utf8Length(reinterpret_cast<const unsigned char *>(set.data()), int(set.size())) != 1) {
        sqlite3_result_error(ctx, "ORA-30001: trim set should have only one character", -1);
        return;
    }
    int len = 0;
    const char *s = textOf(argv[2], len);
    // The set's characters, each as its bytes.
    auto inSet = [&](const char *c, int n) {
        for (size_t i = 0; i < set.size();) {
            const int k = utf8CharBytes(static_cast<unsigned char>(set[i]));
            if (k == n && set.compare(i, size_t(k), c, size_t(n)) == 0)
                return true;
            i += size_t(k);
        }
        return false;
    };
    // The front is stripped one character at a time while each is in the set. The lead byte gives
    // each character's length, cut short at the end of the text. Mode 'T' skips this step.
    int b = 0, e = len;
    if (mode != 'T')
        while (b < e) {
            const int k = std::min(utf8CharBytes(static_cast<unsigned char>(s[b])), e - b);
            if (!inSet(s + b, k))
                break;
            b += k;
        }
    if (mode != 'L')
        while (e > b) {
            // From the back, k steps over continuation bytes (10xxxxxx) to reach the last
            // character's lead byte: with set 'x', mode 'B' turns 'xxabx' into 'ab'.
            int k = 1;
            while (e - k > b && (static_cast<unsigned char>(s[e - k]) & 0xC0) == 0x80)
                ++k;
            if (!inSet(s + e - k, k))
                break;
            e -= k;
        }
    resultText(ctx, s + b, e - b);
}

// ASCII(s): the first character's code in the database character set
// (AL32UTF8: its UTF-8 bytes read as one number, 233 for é is 50089).
void oraAscii(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    int len = 0;
    const char *s = textOf(argv[0], len);
    if (!s || !len) {
        sqlite3_result_null(ctx);
        return;
    }
    // A lead byte that claims more bytes than the text holds reads only the bytes present.
    const int n = std::min(utf8CharBytes(static_cast<unsigned char>(s[0])), len);
    qint64 code = 0;
    for (int i = 0; i < n; ++i)
        code = code * 256 + static_cast<unsigned char>(s[i]);
    sqlite3_result_int64(ctx, code);
}

// CHR(n): the character whose code in the database character set is n (its
// UTF-8 bytes, as ASCII gives them); a code that is no character is refused.
void oraChr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double d = 0;
    if (!numberArg(ctx, argv[0], d))
        return;
    // The negated test also refuses NaN; codes reach 32 bits because a character's UTF-8 form is
    // at most four bytes.
    if (!(d >= 0 && d < 4294967296.0)) {
        sqlite3_result_error(ctx, "ORA-01428: argument is out of range", -1);
        return;
    }
    quint32 code = quint32(std::trunc(d));
    char bytes[4];
    int n = 0;
    // The code's bytes are taken from the highest one down, with leading zero bytes dropped; a
    // zero code still gives one byte. 50089 is 0xC3A9, so the bytes are C3 A9.
    for (int shift = 24; shift >= 0; shift -= 8)
        if (const char b = char((code >> shift) & 0xFF); b || n || shift == 0)
            bytes[n++] = b;
    const QString q = QString::fromUtf8(bytes, n);
    // Decoding to QString and encoding back must give the same bytes, so a code that is not one
    // well-formed UTF-8 character is refused.
    if (q.size() == 0 || q.contains(QChar::ReplacementCharacter) || q.toUtf8() != QByteArray(bytes, n)) {
        sqlite3_result_error(ctx, "ORA-01428: argument is out of range", -1);
        return;
    }
    sqlite3_result_text(ctx, bytes, n, SQLITE_TRANSIENT);
}

// The database's name: the host database directory's, as the files of its
// schemas lie in it.
void oraDbName(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    QString name;
    // Each attached schema is visited until sqlite3_db_name returns null; a schema whose file name
    // is null or empty is passed over.
    for (int i = 0; const char *schema = sqlite3_db_name(db, i); ++i) {
        const char *file = sqlite3_db_filename(db, schema);
        if (file && *file) {
            const QString path = QString::fromUtf8(file);
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            // The name is the last part of the file's directory: '/srv/xe/users.db' gives 'xe',
            // which is returned as 'XE'. A path with no slash gives an empty name.
            name = path.left(std::max<qsizetype>(slash, 0)).section(QLatin1Char('/'), -1);
            // The loop stops at the first named schema other than main, so an attached schema's
            // directory wins over main's; when main is the only named schema, its name is kept.
            if (!name.isEmpty() && qstrcmp(schema, "main") != 0)
                break;
        }
    }
    resultQString(ctx, name.toUpper());
}

} // namespace oracle
