// libFuzzer target for the Oracle-dialect translator: on any input it ends
// (a hang is a finding), and it either translates or refuses with an Oracle
// error (an EDatabaseError whose text starts with "ORA-"); never another
// exception, for either target (SQLite and PostgreSQL). Redacting secrets ends too.
// Every table it names is known, with a few columns of each type, so the
// rewriters that need a table's columns (CONNECT BY, the outer join) are reached.
#include "oracle/translator.h"
#include "platform/exceptions.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const oracle::TableColumns kColumns = {
    {QStringLiteral("ID"), oracle::OraType::Number},   {QStringLiteral("PAI"), oracle::OraType::Number},
    {QStringLiteral("NOME"), oracle::OraType::Text},   {QStringLiteral("X"), oracle::OraType::Number},
    {QStringLiteral("D"), oracle::OraType::Date},      {QStringLiteral("PESO"), oracle::OraType::Number},
};

const oracle::TableColumns *anyTable(const QString &, const QString &table)
{
    return table.compare(QLatin1String("DUAL"), Qt::CaseInsensitive) == 0 ? nullptr : &kColumns;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    static const oracle::SchemaLookup schema = anyTable;
    static const oracle::SessionTables session{QStringLiteral("ORVEX.ORVEX_SESSION")};
    for (const auto target : {oracle::Target::Sqlite, oracle::Target::Postgres}) {
        try {
            oracle::translate(sql, &session, schema, target);
        } catch (const platform::EDatabaseError &e) {
            if (!e.message().startsWith(QLatin1String("ORA-"))) {
                std::fprintf(stderr, "refused without an Oracle error: %s\n", e.what());
                std::abort();
            }
        }
    }
    (void)oracle::redactSecrets(sql);
    return 0;
}
