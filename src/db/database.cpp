// Database and Session: named connection objects, found by queries through the
// session by a case-insensitive name.
#include "db/database.h"
#include "db/query.h"
#include "platform/exceptions.h"
#include <algorithm>
#include <map>

namespace db {

Database::Database(const QString &databaseName, const QString &sessionName)
    : m_name(databaseName), m_session(sessionName.isEmpty() ? QStringLiteral("Default") : sessionName)
{
    Session::named(m_session).add(this);
}

Database::~Database()
{
    close();
    Session::named(m_session).remove(this);
}

void Database::setDatabaseName(const QString &name)
{
    if (name == m_name)
        return;
    closeDataSets();
    m_name = name;
}

void Database::setHandle(EngineHandle h)
{
    if (h == m_handle)
        return;
    // Datasets hold cursors of the connection being left.
    closeDataSets();
    m_own.reset();
    m_handle = h;
}

void Database::open()
{
    if (m_handle)
        return;
    m_own = db::connect(m_driver, m_params);
    m_handle = m_own.get();
    // Runs once per connection of our own; a failure leaves the connection open
    // and reaches the operation that made us connect.
    if (afterConnect)
        afterConnect(*this);
}

void Database::close()
{
    closeDataSets();
    m_own.reset();
    m_handle = nullptr;
}

Connection &Database::connection()
{
    open();
    return *m_handle;
}

void Database::registerDataSet(Query *q)
{
    if (std::find(m_dataSets.begin(), m_dataSets.end(), q) == m_dataSets.end())
        m_dataSets.push_back(q);
}

void Database::unregisterDataSet(Query *q)
{
    m_dataSets.erase(std::remove(m_dataSets.begin(), m_dataSets.end(), q), m_dataSets.end());
}

void Database::closeDataSets()
{
    // close() unregisters, so work on a copy.
    const std::vector<Query *> sets = m_dataSets;
    for (Query *q : sets)
        q->close();
    m_dataSets.clear();
}

Session &Session::defaultSession()
{
    return named(QStringLiteral("Default"));
}

Session &Session::named(const QString &name)
{
    // Never destroyed: databases held by static owners unregister at exit.
    static auto *sessions = new std::map<QString, std::unique_ptr<Session>>;
    auto &s = (*sessions)[name.toCaseFolded()];
    if (!s)
        s = std::make_unique<Session>();
    return *s;
}

Database *Session::findDatabase(const QString &name) const
{
    // The latest registration wins, so a nested owner of the same name shadows an outer one.
    for (auto it = m_databases.rbegin(); it != m_databases.rend(); ++it)
        if ((*it)->databaseName().compare(name, Qt::CaseInsensitive) == 0)
            return *it;
    return nullptr;
}

Database &Session::database(const QString &name) const
{
    if (Database *d = findDatabase(name))
        return *d;
    throw platform::EDatabaseError(QStringLiteral("Database '%1' not found").arg(name));
}

void Session::add(Database *d)
{
    m_databases.push_back(d);
}

void Session::remove(Database *d)
{
    m_databases.erase(std::remove(m_databases.begin(), m_databases.end(), d), m_databases.end());
}

} // namespace db
