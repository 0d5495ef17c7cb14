// Connecting from a parameter list. The embedded SQLite backend serves every
// driver name: the module's Database1 names ORACLE, and here the host database
// is a directory given as "SERVER NAME".
#include "db/connection.h"
#include "db/sqlite_backend.h"

namespace db {

std::unique_ptr<Connection> connect(const QString &driverName, const QStringList &params)
{
    Q_UNUSED(driverName);
    return sqlite::open(paramValue(params, QStringLiteral("SERVER NAME")), params);
}

QString paramValue(const QStringList &params, const QString &name)
{
    for (const QString &line : params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? line : line.left(eq);
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return eq < 0 ? QStringLiteral("") : line.mid(eq + 1);
    }
    return QString();
}

} // namespace db
