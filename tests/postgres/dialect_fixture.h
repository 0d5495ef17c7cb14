#pragma once
// The fixture of the dialect tables: an embedded host database (SQLite files)
// and a server database with the compatibility schema, holding the same small
// tables and stored code, and one check that runs a table of statements on both.
#include "cluster.h"
#include "db/connection.h"
#include "db/value.h"
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace dialecttest {

struct Outcome {
    QString names; // column names joined by |
    QString rows;  // rows joined by ;, values by |
    QString error; // the Oracle code (ORA-nnnnn) of a failure
};

// Runs sql on c: rows as text (NULL, numbers in their shortest form, dates as
// yyyy-MM-dd hh:mm:ss), or the Oracle code of its error; readThrough: through
// executeReadThrough, as a report reads its rows.
Outcome run(db::Connection &c, const QString &sql, const std::vector<db::Value> &params = {}, bool readThrough = false);

platform::TDateTime at(int y, int mo, int d, int h = 0);

// A script of the server's own SQL on a server connection.
void execNative(db::Connection &c, const QString &script);

// One statement of a table, as Oracle answers it.
struct Case {
    const char *sql;
    std::vector<db::Value> params;
    const char *rows;            // expected rows (| between values, ; between rows), or an ORA- code, or * for any
    const char *names = nullptr; // expected column names, when given
};

// Tables (their columns as "NAME kind"): ORVEX_VEN.ITEM (ID I(10) key, NOME T(30),
// PRECO N(12,2), DATA D, OBS T(30)) with rows 1 Alfa 10.5 2024-03-01 NULL,
// 2 Beta 3 2024-03-10 12:00 'x', 3 Gama NULL NULL NULL; ORVEX_VEN.PRODUTO,
// LINHA, GRUPO (a tree with a loop), ORVEX_MAT.ALMOXARIFADO, ORVEX_FIS.EMPRESA,
// ORVEX_PCP.LOTE_ENTRADA, ORVEX.VAZIA (empty); see dialect_fixture.cpp.
class DialectCases : public pgtest::PgDatabaseTest {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Every case on both backends: the expected rows or error on each.
    void expectOnBoth(const std::vector<Case> &cases);

    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> embedded, server;
};

} // namespace dialecttest
