#pragma once
// Test support for every folder: a host database in a temporary directory,
// removed with the object. Either empty tables (fill them with Oracle-dialect
// inserts through exec) or the demo data with few labels.
#include "db/connection.h"
#include "db/value.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace hostdb {

class TempHostDb {
public:
    // labels < 0: tables only (no rows but the error wordings); otherwise the
    // demo data with that many labels, print dates in the half year before today.
    explicit TempHostDb(qint64 labels = -1, quint64 seed = 1, const QDate &today = QDate::currentDate());
    ~TempHostDb();
    TempHostDb(const TempHostDb &) = delete;
    TempHostDb &operator=(const TempHostDb &) = delete;

    QString dir() const;
    // A random role password made for this database (its hash is stored).
    QString rolePassword() const { return m_rolePassword; }
    // Connection parameters naming this database ("SERVER NAME=dir").
    QStringList params() const;

    // A new engine connection with the stored code installed; the caller owns it.
    std::unique_ptr<db::Connection> connect(const QStringList &extraParams = {}) const;

    // Runs one Oracle-dialect statement (parameters ?1, ?2, ...) on a connection
    // kept by this object; throws EDatabaseError.
    void exec(const QString &oracleSql, const std::vector<db::Value> &params = {});

private:
    QTemporaryDir m_tmp;
    QString m_rolePassword;
    std::unique_ptr<db::Connection> m_conn;
};

// Stored forms of a role's password (see hostdb/password.h), each with
// whether password checks against it: both backends must agree on them.
struct StoredFormCase {
    const char *name;
    QString hash;
    QString salt;          // the older form's column (empty: NULL)
    qint64 iterations = 0; // the older form's column (0: NULL)
    bool matches = false;
};
std::vector<StoredFormCase> storedFormCases(const QString &password);

} // namespace hostdb
