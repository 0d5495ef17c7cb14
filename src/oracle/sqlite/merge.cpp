// What MERGE's statements on the embedded database call (see oracle/merge.h):
// the check that no target row matches two source rows, and the note of the
// rows DELETE WHERE takes, made before the update changes them and read by the
// DELETE that follows in the same block.
#include "oracle/sqlite/builtins.h"
#include <unordered_set>

namespace oracle {

namespace {

// The rows the last MERGE on a connection noted; the block runs on one thread.
struct Noted {
    sqlite3 *db = nullptr;
    std::unordered_set<sqlite3_int64> rows;
};
thread_local Noted t_noted;

} // namespace

// ORA_MERGE_STABLE(most matches of one target row).
void oraMergeStable(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_int64(argv[0]) > 1) {
        sqlite3_result_error(ctx, "ORA-30926: unable to get a stable set of rows in the source tables", -1);
        return;
    }
    sqlite3_result_int(ctx, 1);
}

// ORA_MERGE_MARK(rowid): an aggregate whose end replaces the connection's
// noted rows with those it saw (none: none).
void oraMergeMarkStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto **rows = static_cast<std::unordered_set<sqlite3_int64> **>(sqlite3_aggregate_context(ctx, sizeof(void *)));
    if (!rows) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (!*rows)
        *rows = new std::unordered_set<sqlite3_int64>;
    (*rows)->insert(sqlite3_value_int64(argv[0]));
}

void oraMergeMarkFinal(sqlite3_context *ctx)
{
    auto **rows = static_cast<std::unordered_set<sqlite3_int64> **>(sqlite3_aggregate_context(ctx, 0));
    t_noted.db = sqlite3_context_db_handle(ctx);
    t_noted.rows.clear();
    if (rows && *rows) {
        t_noted.rows.swap(**rows);
        delete *rows;
    }
    sqlite3_result_int(ctx, 1);
}

// ORA_MERGE_MARKED(rowid): whether the connection's last MERGE noted it.
void oraMergeMarked(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_int(ctx, t_noted.db == sqlite3_context_db_handle(ctx) && t_noted.rows.count(sqlite3_value_int64(argv[0])) > 0);
}

} // namespace oracle
