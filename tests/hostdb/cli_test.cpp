// orvex-hostdb's two commands, run in-process.
#include "support.h"

#include "hostdb/cli.h"
#include "hostdb/hostdb.h"

#include <QTemporaryDir>

using namespace hostdb;
using namespace hostdb::test;

namespace {

struct Result {
    int code;
    QString out;
    QString err;
};

Result runCli(const QStringList &args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int code = cli::run(args, o, e);
    return {code, out, err};
}

} // namespace

TEST(HostDbCli, CellsAreWrittenAsOracleWritesThem)
{
    const struct {
        db::Value v;
        const char *text;
    } cases[] = {
        {db::Value::fromInteger(74), "74"},
        {db::Value::fromFloat(74), "74"},
        {db::Value::fromFloat(2.5), "2.5"},
        {db::Value::fromFloat(0.5), ".5"},
        {db::Value::fromFloat(-0.25), "-.25"},
        {db::Value::fromFloat(12.345), "12.345"},
        {db::Value::fromFloat(0.1 + 0.2), ".3"},
        {db::Value::fromFloat(1.0 / 3), ".333333333333333"},
        {db::Value::fromFloat(-1234567.125), "-1234567.125"},
        // Past what a double holds of the digits: zeros, then Oracle's scientific
        // notation past 64 characters, never binary noise.
        {db::Value::fromFloat(1e20), "100000000000000000000"},
        {db::Value::fromFloat(1e126), "1E+126"},
        {db::Value::fromFloat(-2.5e100), "-2.5E+100"},
        {db::Value(), ""},
        {db::Value::fromDateTime(day(2024, 2, 29)), "29/02/2024"},
        {db::Value::fromDateTime(day(2024, 2, 29) + 0.5 + 1.0 / 86400), "29/02/2024 12:00:01"},
        {db::Value::fromString(QStringLiteral("a\tb\nc\\d")), "a\\tb\\nc\\\\d"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cli::cellText(c.v), QString::fromUtf8(c.text));
    }
}

TEST(HostDbCli, ParameterValuesBindByTheirForm)
{
    const struct {
        const char *text;
        db::FieldType type;
    } cases[] = {
        {"01/06/2024", db::FieldType::DateTime},
        {"31/02/2024", db::FieldType::String}, // no such day
        {"1/6/2024", db::FieldType::String},
        {"42", db::FieldType::Integer},
        {"-7", db::FieldType::Integer},
        {"2.5", db::FieldType::Float},
        {".5", db::FieldType::Float},
        {"007", db::FieldType::Integer},
        {"12a", db::FieldType::String},
        {"", db::FieldType::String},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cli::paramValue(QString::fromUtf8(c.text)).type(), c.type);
    }
    EXPECT_EQ(cli::paramValue(QStringLiteral("01/06/2024")).asDateTime(), day(2024, 6, 1));
}

TEST(HostDbCli, CreateMakesANewDatabaseAndRefusesAnUsedDirectory)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QStringLiteral("/db");
    qputenv("ORVEX_ROLE_PASSWORD", "");
    Result r = runCli({QStringLiteral("create"), dir, QStringLiteral("--labels"), QStringLiteral("50"),
                       QStringLiteral("--seed"), QStringLiteral("3")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(isHostDatabase(dir));
    // No password given: a random one, readable by the owner alone, and the path said.
    QFile pw(dir + QStringLiteral("/role-password"));
    ASSERT_TRUE(pw.exists());
    EXPECT_EQ(pw.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_TRUE(r.err.contains(pw.fileName()));
    // Built beside and moved into place: nothing else is left in the parent.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("db")});
    EXPECT_EQ(QFile(dir).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());

    const QByteArray before = fingerprint(dir);
    r = runCli({QStringLiteral("create"), dir});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("not empty"))) << r.err.toStdString();
    EXPECT_EQ(fingerprint(dir), before);

    // An empty directory that exists is fine, and a given password writes no file.
    const QString empty = tmp.path() + QStringLiteral("/empty");
    QDir().mkpath(empty);
    r = runCli({QStringLiteral("create"), empty, QStringLiteral("--labels"), QStringLiteral("0"),
                QStringLiteral("--role-password"), QStringLiteral("S3CRET")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(empty + QStringLiteral("/role-password")));
}

TEST(HostDbCli, SqlPrintsAHeaderAndTabSeparatedRows)
{
    TempHostDb host(100);
    Result r = runCli({QStringLiteral("sql"), host.dir(), QStringLiteral("--param"), QStringLiteral("EMP=2"),
                       QStringLiteral("select codigo_empresa, uf, razao_social from orvex_fis.empresa"
                                      " where codigo_empresa <= :emp order by 1")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("CODIGO_EMPRESA\tUF\tRAZAO_SOCIAL\n"
                                    "1\tRS\tFrigorífico Vale do Taquari Ltda\n"
                                    "2\tPR\tAbatedouro Campos Gerais S.A.\n"));
    host.exec(QStringLiteral("insert into orvex_pcp.lote_entrada (sequencial_produto, codigo_almoxarifado, numero_caixa,"
                             " peso, quantidade, data_impressa) values (1, 1, 1, ?1, 1, ?2)"),
              {db::Value::fromFloat(0.5), db::Value::fromDateTime(day(2024, 6, 1))});
    r = runCli({QStringLiteral("sql"), host.dir(), QStringLiteral("--param"), QStringLiteral("D=01/06/2024"),
                QStringLiteral("select data_impressa data, peso, id_pallet nada from orvex_pcp.lote_entrada"
                               " where data_impressa = :d")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("DATA\tPESO\tNADA\n01/06/2024\t.5\t\n"));
    r = runCli({QStringLiteral("sql"), host.dir(), QStringLiteral("select razao_social from orvex_fis.empresa where 1 = 0")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("RAZAO_SOCIAL\n"));
    // USER is the process's login upper-cased, as the other programs make it:
    // never empty, and not whatever the environment's USER says.
    const bool hadLogin = qEnvironmentVariableIsSet("USER");
    const QByteArray login = qgetenv("USER");
    const char *environments[] = {nullptr, "", "jsilva"};
    for (const char *env : environments) {
        SCOPED_TRACE(env ? env : "(unset)");
        env ? qputenv("USER", env) : qunsetenv("USER");
        r = runCli({QStringLiteral("sql"), host.dir(), QStringLiteral("select user from dual")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("USER\n") + hostdb::systemAccount() + QLatin1Char('\n'));
    }
    hadLogin ? qputenv("USER", login) : qunsetenv("USER");
}

TEST(HostDbCli, BadInputGivesOneErrorAndChangesNothing)
{
    TempHostDb host(100);
    const QByteArray before = fingerprint(host.dir());
    const struct {
        const char *what;
        QStringList args;
        const char *message;
    } cases[] = {
        {"malformed SQL", {QStringLiteral("delete from orvex_pcp.lote_entrada wher 1 = 1")}, "syntax"},
        {"unknown table", {QStringLiteral("delete from orvex_pcp.etiqueta")}, "ETIQUETA"},
        {"unbound parameter", {QStringLiteral("delete from orvex_pcp.lote_entrada where cancelado = :c")}, "'c'"},
        {"parameter not in the statement",
         {QStringLiteral("--param"), QStringLiteral("X=1"), QStringLiteral("select 1 from dual")}, "'X'"},
        {"wrong role password", {QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY WRONG")}, "ORA-01979"},
        {"password after a comment", {QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY /*x*/ 'WRONG_1'")}, "ORA-01979"},
        {"comment line between the words",
         {QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED\n-- why\nBY\tWRONG_2")}, "ORA-01979"},
        {"a password no identifier", {QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY 1WRONG")}, "ORA-00988"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = runCli(QStringList{QStringLiteral("sql"), host.dir()} + c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("orvex-hostdb: "))) << r.err.toStdString();
        EXPECT_EQ(r.err.count(QStringLiteral("orvex-hostdb:")), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("WRONG"))) << "the password is shown";
        EXPECT_EQ(fingerprint(host.dir()), before);
    }

    // sql never creates a database: a missing directory is named.
    const QString missing = host.dir() + QStringLiteral("-missing");
    const Result r = runCli({QStringLiteral("sql"), missing, QStringLiteral("select 1 from dual")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(missing)) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(missing));
}
