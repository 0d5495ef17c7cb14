#pragma once
// A small host database per test: five schema files with the few tables the
// statements read, stored code as SQLite functions, a fixed server clock and a
// Database "Data_Base" connecting by itself to it.
#include "db/database.h"
#include "db/query.h"
#include "db/sqlite_backend.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace dbtest {

// 2024-03-15 10:30:00, the fixed server clock of the fixture.
platform::TDateTime serverNow();
// Midnight of the day `daysBefore` days before the server's date.
platform::TDateTime daysAgo(int daysBefore);

// Runs SQLite statements on a schema file directly (no translation).
void execFile(const QString &path, const char *sql);

// Installs the fixture's stored code once per process.
void installStoredCode();

// How often SET_NLS_PARAMETERS ran on any connection.
int nlsCalls();

class HostDb : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs one statement through a Query and returns it open.
    std::unique_ptr<db::Query> open(const QStringList &sql);
    // A statement's rows as text, their values joined by sep (NULL as null).
    QStringList rowsOf(const QString &sql, QChar sep, const QString &null);
    QString dir() const { return m_dir.path(); }
    QStringList params() const;

    QTemporaryDir m_dir;
    std::unique_ptr<db::Database> m_db;
};

// Prints the database's text and statement when a statement fails in a test.
#define EXPECT_NO_DB_ERROR(stmt)                                                                   \
    try {                                                                                          \
        stmt;                                                                                      \
    } catch (const platform::EDatabaseError &e) {                                                  \
        ADD_FAILURE() << "EDatabaseError: " << e.message().toStdString();                          \
    }

} // namespace dbtest
