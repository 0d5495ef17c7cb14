// libFuzzer target for the Oracle-dialect translator: on any input it ends
// (a hang is a finding), and it either translates or refuses with an Oracle
// error (an EDatabaseError whose text starts with "ORA-"); never another
// exception, for either target (SQLite and PostgreSQL). Redacting secrets ends too.
// Every table it names is known, with a few columns of each type, so the
// rewriters that need a table's columns (CONNECT BY, the outer join) are reached.
#include "db/oracle_translator.h"
#include "platform/exceptions.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const db::sqlite::TableColumns kColumns = {
    {QStringLiteral("ID"), db::sqlite::OraType::Number},   {QStringLiteral("PAI"), db::sqlite::OraType::Number},
    {QStringLiteral("NOME"), db::sqlite::OraType::Text},   {QStringLiteral("X"), db::sqlite::OraType::Number},
    {QStringLiteral("D"), db::sqlite::OraType::Date},      {QStringLiteral("PESO"), db::sqlite::OraType::Number},
};

const db::sqlite::TableColumns *anyTable(const QString &, const QString &table)
{
    return table.compare(QLatin1String("DUAL"), Qt::CaseInsensitive) == 0 ? nullptr : &kColumns;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    static const db::sqlite::SchemaLookup schema = anyTable;
    static const db::sqlite::SessionTables session{QStringLiteral("ORVEX.ORVEX_SESSION")};
    for (const auto target : {db::sqlite::Target::Sqlite, db::sqlite::Target::Postgres}) {
        try {
            db::sqlite::translate(sql, &session, schema, target);
        } catch (const platform::EDatabaseError &e) {
            if (!e.message().startsWith(QLatin1String("ORA-"))) {
                std::fprintf(stderr, "refused without an Oracle error: %s\n", e.what());
                std::abort();
            }
        }
    }
    (void)db::sqlite::redactSecrets(sql);
    return 0;
}
