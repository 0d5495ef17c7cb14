// Reports from a streaming standby: both layouts of orvex-estoque and the
// report window's statements read there exactly as on the primary, writes are
// refused with ORA-16000, and with both servers in the address (libpq's host
// list) a run after the primary stopped reads from the standby.
#include "cluster.h"
#include "programs.h"

#include "data/sqlsections.h"
#include "db/sql_params.h"
#include "hostdb/hostdb.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "reports/stock/stock_sql.h"

#include <QTemporaryDir>
#include <QFile>

namespace {

using db::Value;

QStringList estoqueArgs(const QString &address, const QString &csv)
{
    return {"--db", address, "--empresa", "1", "--de", "01/01/2000", "--ate", "31/12/2099", "--csv", csv};
}

QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
}

// Rows as "a|b;c|d", or the error's Oracle code.
QString rowsOf(db::Connection &c, const QString &sql, const std::vector<Value> &params = {})
{
    try {
        auto cur = c.execute(sql, params);
        QStringList rows;
        while (cur->next()) {
            QStringList row;
            for (int i = 0; i < cur->columnCount(); ++i)
                row << cur->value(i).asString();
            rows << row.join(QLatin1Char('|'));
        }
        return rows.join(QLatin1Char(';'));
    } catch (const platform::EDatabaseError &e) {
        return e.databaseText().left(9);
    }
}

hostdb::Options demo(int labels)
{
    hostdb::registerStoredCode();
    hostdb::Options opts;
    opts.labels = labels;
    opts.seed = 11;
    opts.rolePassword = QStringLiteral("R0LEPASSW0RD9");
    return opts;
}

QStringList params(const QString &address, const QString &password, bool own = false)
{
    QStringList p{QStringLiteral("SERVER NAME=") + address, QStringLiteral("USER NAME=orvex_test"), QStringLiteral("PASSWORD=") + password};
    if (own)
        p << QStringLiteral("SQL DIALECT=PostgreSQL");
    return p;
}

class Standby : public pgtest::PgDatabaseTest {};

TEST_F(Standby, ReportsAndTheWindowsStatementsReadAsOnThePrimaryAndWritesAreRefused)
{
    hostdb::createOnServer(serverParams(), demo(3000));
    pgtest::ExtraCluster standby(pgtest::cluster().dir);
    ASSERT_EQ(standby.failure.toStdString(), "");
    const QString onStandby = QStringLiteral("host=%1 dbname=%2 user=orvex_test").arg(standby.socket, dbName);
    {
        auto replica = db::connect(QStringLiteral("ORACLE"), params(onStandby, standby.password, true));
        ASSERT_TRUE(pgtest::caughtUp(*conn, *replica));
    }

    QTemporaryDir tmp;
    for (const char *layout : {"analytical", "synthetic"}) {
        SCOPED_TRACE(layout);
        const QStringList more = qstrcmp(layout, "synthetic") == 0 ? QStringList{"--sintetico"} : QStringList{};
        const QString a = tmp.filePath(QStringLiteral("primary.csv")), b = tmp.filePath(QStringLiteral("standby.csv"));
        const pgtest::Outcome p = pgtest::runProgram(pgtest::estoqueProgram(), estoqueArgs(address() + QStringLiteral(" user=orvex_test"), a) + more, standby.password);
        ASSERT_EQ(p.code, 0) << p.err.toStdString();
        const pgtest::Outcome s = pgtest::runProgram(
            pgtest::estoqueProgram(), estoqueArgs(onStandby, b) + more + QStringList{"--pdf", tmp.filePath("standby.pdf")},
            standby.password);
        ASSERT_EQ(s.code, 0) << s.err.toStdString();
        EXPECT_GT(fileText(a).count(QLatin1Char('\n')), 10);
        EXPECT_EQ(fileText(b).toStdString(), fileText(a).toStdString());
    }

    // The window's statements, with the window's company set first.
    auto primary = db::connect(QStringLiteral("ORACLE"), serverParams());
    auto replica = db::connect(QStringLiteral("ORACLE"), params(onStandby, standby.password));
    const std::map<QString, Value> values = {
        {QStringLiteral("P_CODIGO_EMPRESA"), Value::fromFloat(1)}, {QStringLiteral("P_PRODUTO"), Value::fromFloat(100)},
        {QStringLiteral("P_LINHA"), Value::fromFloat(10)},
        {QStringLiteral("P_DATA_INICIAL"), Value::fromDateTime(platform::Date() - 400)},
        {QStringLiteral("P_DATA_FINAL"), Value::fromDateTime(platform::Date())},
    };
    const struct {
        const char *what;
        QStringList lines;
        bool on;
    } statements[] = {
        {"set the company", {QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:P_CODIGO_EMPRESA); END;")}, false},
        {"current company", {QStringLiteral("select ORVEX.PKG_ORVEX.Get_Empresa EMPRESA from dual")}, false},
        {"company list", stock::companyListStatement(), true},
        {"line lookup", {QStringLiteral("select codigo_linha, descricao from orvex_ven.linha order by 1")}, false},
        {"analytical, conditions on", stock::analyticalStatement(), true},
        {"analytical, conditions off", stock::analyticalStatement(), false},
        {"synthetic, conditions on", stock::syntheticStatement(), true},
        {"synthetic, conditions off", stock::syntheticStatement(), false},
    };
    for (const auto &s : statements) {
        SCOPED_TRACE(s.what);
        const db::ParsedSql parsed = db::parseSqlParams(
            data::AtivaSecoesTexto(s.lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), stock::conditionTags(), s.on));
        std::vector<Value> bound;
        for (const QString &name : parsed.names)
            bound.push_back(values.at(name.toUpper()));
        const QString there = rowsOf(*primary, parsed.text, bound);
        EXPECT_FALSE(there.startsWith(QLatin1String("ORA-"))) << there.toStdString();
        EXPECT_EQ(rowsOf(*replica, parsed.text, bound).toStdString(), there.toStdString());
    }
    for (const char *write : {"UPDATE ORVEX_VEN.LINHA SET DESCRICAO = DESCRICAO",
                              "INSERT INTO ORVEX.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES ('X', 1)",
                              "BEGIN DELETE FROM ORVEX_VEN.LINHA; END;"}) {
        SCOPED_TRACE(write);
        EXPECT_EQ(rowsOf(*replica, QString::fromLatin1(write)), QStringLiteral("ORA-16000"));
    }
}

TEST_F(Standby, WithBothServersInTheAddressARunAfterThePrimaryStoppedReadsFromTheStandby)
{
    pgtest::ExtraCluster primary;
    ASSERT_EQ(primary.failure.toStdString(), "");
    {
        auto admin = db::connect(QStringLiteral("ORACLE"),
                                 params(QStringLiteral("host=%1 dbname=postgres").arg(primary.socket), primary.password, true));
        admin->execute(QStringLiteral("CREATE DATABASE orvex"), {});
    }
    hostdb::createOnServer(params(QStringLiteral("host=%1 dbname=orvex").arg(primary.socket), primary.password), demo(2000));
    pgtest::ExtraCluster standby(primary.dir);
    ASSERT_EQ(standby.failure.toStdString(), "");
    {
        auto p = db::connect(QStringLiteral("ORACLE"), params(QStringLiteral("host=%1 dbname=orvex").arg(primary.socket), primary.password, true));
        auto s = db::connect(QStringLiteral("ORACLE"), params(QStringLiteral("host=%1 dbname=orvex").arg(standby.socket), primary.password, true));
        ASSERT_TRUE(pgtest::caughtUp(*p, *s));
    }

    const QString both = QStringLiteral("host=%1,%2 dbname=orvex user=orvex_test target_session_attrs=any").arg(primary.socket, standby.socket);
    QTemporaryDir tmp;
    const QString before = tmp.filePath(QStringLiteral("before.csv")), after = tmp.filePath(QStringLiteral("after.csv"));
    pgtest::Outcome r = pgtest::runProgram(pgtest::estoqueProgram(), estoqueArgs(both, before), primary.password);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    ASSERT_EQ(primary.stop().toStdString(), "");
    r = pgtest::runProgram(pgtest::estoqueProgram(), estoqueArgs(both, after), primary.password);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_GT(fileText(before).count(QLatin1Char('\n')), 10);
    EXPECT_EQ(fileText(after).toStdString(), fileText(before).toStdString());
}

} // namespace
