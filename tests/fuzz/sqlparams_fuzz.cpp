// libFuzzer target for the parameter rewriter of queries: it ends on any
// input, and what it returns keeps its promises: the names are distinct
// without regard to case, every ?N mark outside literals names one of them,
// every name is used, and a text without a colon comes back unchanged.
#include "db/sql_params.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

[[noreturn]] void fail(const char *what, const QString &in, const QString &out)
{
    std::fprintf(stderr, "%s\n--- input\n%s\n--- output\n%s\n", what, qPrintable(in), qPrintable(out));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const db::ParsedSql p = db::parseSqlParams(sql);

    std::set<QString> distinct;
    for (const QString &n : p.names) {
        if (n.isEmpty())
            fail("an empty name", sql, p.text);
        if (!distinct.insert(n.toUpper()).second)
            fail("a name listed twice", sql, p.text);
    }
    if (!sql.contains(QLatin1Char(':')) && p.text != sql)
        fail("a text without parameters changed", sql, p.text);

    // The ?N marks the rewriter wrote stand outside quoted literals; count
    // them by walking the output the same way.
    std::set<int> used;
    QChar quote;
    for (qsizetype i = 0; i < p.text.size(); ++i) {
        const QChar c = p.text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (c != QLatin1Char('?') || sql.contains(QLatin1Char('?')))
            continue; // a '?' of the input's own would be ambiguous
        qsizetype j = i + 1;
        int n = 0;
        while (j < p.text.size() && p.text.at(j).isDigit() && n < 100000)
            n = n * 10 + p.text.at(j++).digitValue();
        if (j == i + 1 || n < 1 || n > p.names.size())
            fail("a mark that names no parameter", sql, p.text);
        used.insert(n);
        i = j - 1;
    }
    if (!sql.contains(QLatin1Char('?')) && used.size() != size_t(p.names.size()))
        fail("a parameter without a mark", sql, p.text);
    return 0;
}
