/*
 * Keeps one process-wide set of session table names, trimmed and upper-cased when added; one mutex
 * guards it, and readers get a copy.
 */
#include "db/session.h"
#include <mutex>

namespace db {

namespace {
std::mutex g_mutex;
QSet<QString> &names()
{
    static QSet<QString> n;
    return n;
}
} // namespace

void registerSessionTable(const QString &dottedName)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    names().insert(dottedName.trimmed().toUpper());
}

QSet<QString> registeredSessionTables()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return names();
}

} // namespace db
