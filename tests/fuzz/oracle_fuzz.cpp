// libFuzzer target for the Oracle-dialect translator: on any input it ends
// (a hang is a finding), and it either translates or refuses with an Oracle
// error (an EDatabaseError whose text starts with "ORA-"); never another
// exception, for either target (SQLite and PostgreSQL). Redacting secrets ends too.
#include "db/oracle_translator.h"
#include "platform/exceptions.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const auto target : {db::sqlite::Target::Sqlite, db::sqlite::Target::Postgres}) {
        try {
            db::sqlite::translate(sql, nullptr, {}, target);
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
