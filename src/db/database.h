#pragma once
// Database: a named connection object of a session. It either attaches to a
// handle opened by someone else (never closing it) or connects by itself from
// its parameter list, running afterConnect once on such a connection.
#include "db/connection.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class Query;

class Database {
public:
    explicit Database(const QString &databaseName = {}, const QString &sessionName = QStringLiteral("Default"));
    ~Database(); // closes its datasets; drops an attached handle, closes its own connection
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    QString databaseName() const { return m_name; }
    void setDatabaseName(const QString &name);
    QString sessionName() const { return m_session; }
    QString driverName() const { return m_driver; }
    void setDriverName(const QString &d) { m_driver = d; }
    bool loginPrompt() const { return m_loginPrompt; }
    void setLoginPrompt(bool on) { m_loginPrompt = on; }

    QStringList params() const { return m_params; }
    void setParams(const QStringList &lines) { m_params = lines; }
    QString param(const QString &name) const { return paramValue(m_params, name); }

    // Runs after a connection of its own is made; an exception leaves the connection open.
    std::function<void(Database &)> afterConnect;

    // Attaches to a handle opened elsewhere (afterConnect does not run).
    // nullptr detaches: the handle is given up, not closed.
    void setHandle(EngineHandle h);
    EngineHandle handle() const { return m_handle; }
    bool connected() const { return m_handle != nullptr; }
    bool ownsConnection() const { return m_own != nullptr; }

    void open();  // connects by itself when not connected
    void close(); // closes every dataset on it, then disconnects
    // The live connection, connecting by itself first when needed.
    Connection &connection();

    void registerDataSet(Query *q);
    void unregisterDataSet(Query *q);
    void closeDataSets();

private:
    QString m_name;
    QString m_session;
    QString m_driver = QStringLiteral("ORACLE");
    bool m_loginPrompt = false;
    QStringList m_params;
    EngineHandle m_handle = nullptr;
    std::unique_ptr<Connection> m_own;
    std::vector<Query *> m_dataSets;
};

// A session keeps its databases by name, matched without regard to case.
class Session {
public:
    static Session &defaultSession();
    static Session &named(const QString &name); // "Default" is defaultSession()
    Database *findDatabase(const QString &name) const;
    // Throws EDatabaseError naming the database when there is none.
    Database &database(const QString &name) const;

private:
    friend class Database;
    void add(Database *d);
    void remove(Database *d);
    std::vector<Database *> m_databases;
};

} // namespace db
