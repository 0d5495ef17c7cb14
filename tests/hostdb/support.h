#pragma once
// Shared helpers of the host database tests: an engine session named
// "Data_Base" on a temporary host database, and statements run by name binding.
#include "hostdb/hostdb.h"
#include "hostdb/testing.h"

#include "db/database.h"
#include "db/query.h"
#include "db/sqlite_backend.h"
#include "platform/exceptions.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <map>
#include <utility>
#include <vector>

namespace hostdb::test {

using Row = std::vector<db::Value>;
using Binds = std::vector<std::pair<QString, db::Value>>;

inline double day(int y, int m, int d) { return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))); }

// The database name every query of the module uses, attached to one connection.
class Session {
public:
    explicit Session(const TempHostDb &host, const QStringList &extra = {})
        : m_conn(host.connect(extra)), m_db(QStringLiteral("Data_Base"))
    {
        m_db.setHandle(m_conn.get());
    }
    ~Session() { m_db.setHandle(nullptr); }
    db::Connection *connection() const { return m_conn.get(); }

    // Opens the statement and reads every row; field names land in *names.
    // types: the field types the caller declares, as the report does for
    // columns the database cannot type (MAX of a date, say).
    std::vector<Row> rows(const QString &text, const Binds &binds = {}, QStringList *names = nullptr,
                          const std::vector<std::pair<QString, db::FieldType>> &types = {})
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.setSqlText(text);
        for (const auto &[n, t] : types)
            q.declareField(n, t);
        for (const auto &[n, v] : binds)
            q.paramByName(n).setValue(v);
        q.open();
        if (names) {
            names->clear();
            for (int i = 0; i < q.fieldCount(); ++i)
                *names << q.fields(i).fieldName();
        }
        std::vector<Row> out;
        for (; !q.eof(); q.next()) {
            Row r;
            for (int i = 0; i < q.fieldCount(); ++i)
                r.push_back(q.fields(i).value());
            out.push_back(r);
        }
        return out;
    }

    void exec(const QString &text, const Binds &binds = {})
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.setSqlText(text);
        for (const auto &[n, v] : binds)
            q.paramByName(n).setValue(v);
        q.execSQL();
    }

    db::Value scalar(const QString &text, const Binds &binds = {})
    {
        const auto r = rows(text, binds);
        return r.empty() || r.front().empty() ? db::Value() : r.front().front();
    }

private:
    std::unique_ptr<db::Connection> m_conn;
    db::Database m_db;
};

// A fingerprint of every schema file, to show a failure changed nothing.
inline QByteArray fingerprint(const QString &dir)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString &s : schemaNames()) {
        QFile f(schemaFile(dir, s));
        if (f.open(QIODevice::ReadOnly))
            h.addData(f.readAll());
    }
    return h.result();
}

// Fixes SYSDATE for the life of the object.
class FixedClock {
public:
    explicit FixedClock(double now) { db::sqlite::setServerClock([now] { return now; }); }
    ~FixedClock() { db::sqlite::setServerClock({}); }
};

} // namespace hostdb::test
