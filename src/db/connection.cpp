// Connecting from a parameter list. Whatever the driver name (the module's
// Database1 names ORACLE), "SERVER NAME" decides the backend: a PostgreSQL
// address goes to the server, anything else is an embedded host database
// directory.
#include "db/connection.h"
#include "db/postgres_backend.h"
#include "db/sqlite_backend.h"

namespace db {

std::unique_ptr<Connection> connect(const QString &driverName, const QStringList &params)
{
    Q_UNUSED(driverName);
    const QString server = paramValue(params, QStringLiteral("SERVER NAME"));
    if (postgres::isServerAddress(server))
        return std::make_unique<PostgresConnection>(server.trimmed(), params);
    return sqlite::open(server, params);
}

TargetDescription describeTarget(const QString &serverName)
{
    // Masked whatever the kind: a name that merely looks like an address
    // shows no password either.
    return {postgres::isServerAddress(serverName) ? TargetKind::Server : TargetKind::Directory,
            postgres::redactedServerName(serverName)};
}

bool isServerAddress(const QString &serverName)
{
    return postgres::isServerAddress(serverName);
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
