#include "hostdb/testing.h"
#include "hostdb/hostdb.h"

#include "db/sqlite_backend.h"
#include "platform/exceptions.h"

namespace hostdb {

TempHostDb::TempHostDb(qint64 labels, quint64 seed, const QDate &today)
{
    if (!m_tmp.isValid())
        throw platform::Exception(QStringLiteral("no temporary directory: %1").arg(m_tmp.errorString()));
    m_rolePassword = randomRolePassword();
    if (labels < 0) {
        createSchema(dir());
        setRolePassword(dir(), m_rolePassword);
    } else {
        Options o;
        o.labels = labels;
        o.seed = seed;
        o.today = today;
        o.rolePassword = m_rolePassword;
        generate(dir(), o);
    }
    registerStoredCode();
}

TempHostDb::~TempHostDb() = default;

QString TempHostDb::dir() const
{
    return m_tmp.path() + QStringLiteral("/host");
}

QStringList TempHostDb::params() const
{
    return {QStringLiteral("SERVER NAME=") + dir()};
}

std::unique_ptr<db::Connection> TempHostDb::connect(const QStringList &extraParams) const
{
    return db::sqlite::open(dir(), params() + extraParams);
}

void TempHostDb::exec(const QString &oracleSql, const std::vector<db::Value> &params)
{
    if (!m_conn)
        m_conn = connect();
    auto cursor = m_conn->execute(oracleSql, params);
    while (cursor->next()) {
    }
}

} // namespace hostdb
