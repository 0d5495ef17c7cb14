// The host database on the server: made with the same rows as an embedded one
// of the same options, the stored code answering as the embedded one does,
// whole or not at all, and orvex-hostdb on a server address.
#include "cluster.h"

#include "hostdb/cli.h"
#include "hostdb/hostdb.h"
#include "hostdb/schema_ddl.h"

#include "db/connection.h"
#include "db/postgres_backend.h"
#include "hostdb/password.h"
#include "hostdb/testing.h"
#include "platform/exceptions.h"

#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <libpq-fe.h>
#include <unistd.h>

namespace {

const QDate kToday(2024, 6, 28);
const QString kRolePassword = QStringLiteral("R0le_Pw-test");

hostdb::Options options(qint64 labels)
{
    hostdb::Options o;
    o.labels = labels;
    o.seed = 11;
    o.today = kToday;
    o.rolePassword = kRolePassword;
    return o;
}

// Rows as the sql command prints them; an error as its Oracle code.
QString outcome(db::Connection &c, const QString &sql, const std::vector<db::Value> &params = {}, bool rows = true)
{
    try {
        auto cur = c.execute(sql, params);
        QStringList out;
        while (rows && cur->next()) {
            QStringList cells;
            for (int i = 0; i < cur->columnCount(); ++i)
                cells << hostdb::cli::cellText(cur->value(i));
            out << cells.join(QLatin1Char(','));
        }
        return out.join(QLatin1Char(';'));
    } catch (const platform::EDatabaseError &e) {
        return e.message().left(9);
    }
}

struct Outcome {
    int code = -1;
    QString out, err;
};

Outcome hostdbProgram(const QStringList &args, const QStringList &env = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove(QStringLiteral("ORVEX_ROLE_PASSWORD"));
    e.remove(QStringLiteral("PGPASSWORD"));
    e.insert(QStringLiteral("ORVEX_DB_PASSWORD"), pgtest::cluster().password);
    for (const QString &kv : env)
        e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(ORVEX_BINARY_DIR "/hostdb/orvex-hostdb"), args);
    if (!p.waitForFinished(300000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A database of its own on the test cluster, dropped at the end.
class HostDbServer : public pgtest::PgDatabaseTest {
protected:
    void SetUp() override
    {
        pgtest::PgDatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        hostdb::registerStoredCode();
    }
    void TearDown() override
    {
        // Logins go after the database that holds their rights.
        dropDatabase();
        for (const QString &login : logins) {
            try {
                conn->execute(QStringLiteral("DROP ROLE IF EXISTS ") + login, {});
            } catch (const std::exception &) {
            }
        }
        pgtest::PgDatabaseTest::TearDown();
    }
    std::unique_ptr<db::Connection> server() const { return db::connect(QStringLiteral("ORACLE"), serverParams()); }
    // The host schemas (and the server-side support) the database holds.
    QString schemasThere()
    {
        auto c = db::connect(QStringLiteral("ORACLE"), serverParams());
        return outcome(*c, QStringLiteral("select nspname from pg_catalog.pg_namespace where nspname like 'orvex%' order by 1"));
    }
    // A desktop's login as an administrator makes it: the host's schemas, no table.
    std::unique_ptr<db::Connection> desktop()
    {
        const QString login = QStringLiteral("hdb_desk_%1_%2").arg(getpid()).arg(logins.size());
        const QString pw = hostdb::randomRolePassword(); // letters and digits
        logins << login;
        conn->execute(QStringLiteral("DROP ROLE IF EXISTS ") + login, {});
        conn->execute(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(login, pw), {});
        auto admin = db::connect(QStringLiteral("ORACLE"), serverParams() << QStringLiteral("SQL DIALECT=PostgreSQL"));
        admin->execute(QStringLiteral("GRANT USAGE ON SCHEMA orvex, orvex_ora TO ") + login, {});
        return db::connect(QStringLiteral("ORACLE"), {QStringLiteral("SERVER NAME=") + address(),
                                                      QStringLiteral("USER NAME=") + login, QStringLiteral("PASSWORD=") + pw});
    }
    QStringList logins; // made by the test, dropped after its database
};

TEST_F(HostDbServer, HoldsTheSameRowsTypesAndIndexesAsAnEmbeddedOneOfTheSameOptions)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("host"));
    hostdb::generate(dir, options(3000));
    hostdb::createOnServer(serverParams(), options(3000));
    auto embedded = db::connect(QStringLiteral("ORACLE"), {QStringLiteral("SERVER NAME=") + dir});
    auto srv = server();
    QStringList indexes;
    for (const auto &s : hostdb::ddl::schemas()) {
        for (const QString &create : s.tables) {
            const QString table = create.section(QLatin1Char(' '), 2, 2);
            SCOPED_TRACE((s.name + QLatin1Char('.') + table).toStdString());
            // The role's hash has a salt of its own in each.
            const QString columns = table == QLatin1String("SENHA_PAPEL") ? QStringLiteral("PAPEL, ITERACOES")
                                                                           : QStringLiteral("*");
            const QString sql = QStringLiteral("SELECT %1 FROM %2.%3 ORDER BY 1, 2").arg(columns, s.name, table);
            auto a = embedded->execute(sql, {});
            auto b = srv->execute(sql, {});
            ASSERT_EQ(a->columnCount(), b->columnCount());
            for (int i = 0; i < a->columnCount(); ++i) {
                EXPECT_EQ(a->columnName(i).toUpper(), b->columnName(i).toUpper());
                EXPECT_EQ(a->columnType(i), b->columnType(i)) << a->columnName(i).toStdString();
            }
            qint64 n = 0;
            for (; a->next(); ++n) {
                ASSERT_TRUE(b->next()) << "the server has fewer rows: " << n;
                for (int i = 0; i < a->columnCount(); ++i)
                    ASSERT_EQ(hostdb::cli::cellText(a->value(i)), hostdb::cli::cellText(b->value(i)))
                        << "row " << n << ", " << a->columnName(i).toStdString();
            }
            EXPECT_FALSE(b->next()) << "the server has more rows than " << n;
            if (table == QLatin1String("LOTE_ENTRADA"))
                EXPECT_EQ(n, 3000);
        }
        for (const QString &create : s.indexes)
            indexes << s.name.toLower() + QLatin1Char('.') + create.section(QLatin1String(" ON "), 0, 0).section(QLatin1Char(' '), -1).toLower();
    }
    // A row given no key is numbered after the highest, as SQLite numbers it.
    for (db::Connection *c : {embedded.get(), srv.get()}) {
        SCOPED_TRACE(c->backendName().toStdString());
        EXPECT_EQ(outcome(*c, QStringLiteral("INSERT INTO ORVEX_PCP.LOTE_ENTRADA (SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO,"
                                             " NUMERO_CAIXA, PESO, QUANTIDADE, DATA_IMPRESSA) VALUES (1, 101, 9999999, 1.5, 1, SYSDATE)"),
                          {}, false),
                  QString());
        EXPECT_EQ(outcome(*c, QStringLiteral("select max(sequencial_lote_entrada) from orvex_pcp.lote_entrada")),
                  QStringLiteral("3001"));
    }
    indexes.sort();
    EXPECT_EQ(outcome(*srv, QStringLiteral("select schemaname || '.' || indexname from pg_indexes where schemaname like 'orvex%'"
                                          " and indexname not like '%pkey' order by 1"))
                  .replace(QLatin1Char(';'), QLatin1Char(',')),
              indexes.join(QLatin1Char(',')));
}

TEST_F(HostDbServer, StoredCodeAnswersAsTheEmbeddedOne)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("host"));
    hostdb::generate(dir, options(0));
    hostdb::createOnServer(serverParams(), options(0));
    const auto text = [](const char *s) { return db::Value::fromString(QString::fromUtf8(s)); };
    struct Step {
        const char *sql;
        std::vector<db::Value> params;
        const char *expected; // rows as outcome() gives them, "" for none, or an ORA- code
        bool rows = true;
    };
    const QString setRole = QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY ");
    const struct {
        const char *name;
        std::vector<Step> steps;
    } cases[] = {
        {"error wordings",
         {{"select orvex.pkg_erro.mensagem_erro(?1) from dual", {text("ORA-00001: unique constraint (X.Y) violated")},
           "Registro já cadastrado."},
          {"select orvex.pkg_erro.mensagem_erro(?1) from dual", {text("ORA-06512: at line 1\nORA-01400: cannot insert NULL")},
           "Campo obrigatório não informado."},
          {"select orvex.pkg_erro.mensagem_erro(?1) from dual",
           {text("ORA-20015: Produto bloqueado para expedição\nORA-06512: at \"ORVEX.PKG_PCP\", line 88")},
           "Produto bloqueado para expedição"},
          {"select orvex.pkg_erro.mensagem_erro(?1) from dual", {text("General SQL error: UNIQUE constraint failed")},
           "Registro já cadastrado."},
          {"select orvex.pkg_erro.mensagem_erro(?1) from dual", {text("Field 'X' not found")},
           "Erro não previsto. Informe o suporte técnico com o texto abaixo:\\nField 'X' not found"},
          {"select orvex.pkg_erro.mensagem_erro(null) from dual", {}, ""}}},
        {"the session's company",
         {{"select ORVEX.PKG_ORVEX.GET_EMPRESA from dual", {}, ""},
          {"BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(?1); END;", {db::Value::fromFloat(3)}, "", false},
          {"select ORVEX.PKG_ORVEX.GET_EMPRESA from dual", {}, "3"},
          {"BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(?1); END;", {text("abc")}, "ORA-06502", false},
          {"select ORVEX.PKG_ORVEX.GET_EMPRESA from dual", {}, "3"},
          {"BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(?1); END;", {text(" 2")}, "", false},
          {"select ORVEX.PKG_ORVEX.GET_EMPRESA + 1 from dual", {}, "3"}}},
        {"company permissions",
         {{"select codigo_empresa from orvex_fis.empresa where orvex.permissao_empresa(codigo_empresa) = 1 order by 1",
           {}, "1;2;3"},
          {"select orvex.permissao_empresa(99), orvex.permissao_empresa(null), orvex.permissao_empresa(?1) from dual",
           {text("2")}, "0,0,1"}}},
        {"the role",
         {{"select count(*) from session_roles", {}, "0"},
          {"SET ROLE ORVEX_USER IDENTIFIED BY wrong", {}, "ORA-01979", false},
          {"SET ROLE ORVEX_USER IDENTIFIED BY \"R0le_Pw-test\"", {}, "", false},
          {"select role from session_roles", {}, "ORVEX_USER"},
          {"SET ROLE ORVEX_USER IDENTIFIED BY \"r0le_pw-test\"", {}, "ORA-01979", false},
          {"select count(*) from session_roles", {}, "0"}, // a failed attempt drops the role
          {"SET ROLE ORVEX_ADMIN IDENTIFIED BY x", {}, "ORA-01919", false},
          {"SET ROLE ORVEX_USER IDENTIFIED BY \"R0le_Pw-test\"", {}, "", false},
          {"SET ROLE NONE", {}, "", false},
          {"select count(*) from session_roles", {}, "0"}}},
        {"NLS settings",
         {{"select value from nls_session_parameters where parameter = 'NLS_DATE_FORMAT'", {}, "DD-MON-RR"},
          {"BEGIN ORVEX.SET_NLS_PARAMETERS; END;", {}, "", false},
          {"select value from nls_session_parameters where parameter in ('NLS_DATE_FORMAT', 'NLS_LANGUAGE') order by 1",
           {}, "BRAZILIAN PORTUGUESE;DD/MM/YYYY"}}},
        {"accounting inconsistencies",
         {{"BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(1); END;", {}, "", false},
          {"BEGIN ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA; END;", {}, "", false},
          {"BEGIN ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA; END;", {}, "", false},
          {"select count(*), min(codigo_empresa) from orvex_fis.inconsistencia_contabilizacao", {}, "4,1"},
          {"BEGIN ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA; END;", {}, "", false},
          {"select count(*) from orvex_fis.inconsistencia_pendente", {}, "1"},
          {"BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(0); END;", {}, "", false},
          {"BEGIN ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA; END;", {}, "", false},
          {"select count(*) from orvex_fis.inconsistencia_contabilizacao", {}, "5"}}},
        {"session rows",
         {{"INSERT INTO ORVEX.ORVEX_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*LANGUAGE', '2', 1)", {}, "", false},
          {"select name, c_value, n_value from orvex.orvex_session", {}, "*BDE*LANGUAGE,2,1"}}},
    };
    const std::pair<const char *, std::function<std::unique_ptr<db::Connection>()>> backends[] = {
        {"embedded", [&] { return db::connect(QStringLiteral("ORACLE"), {QStringLiteral("SERVER NAME=") + dir,
                                                                           QStringLiteral("USER NAME=orvex_test")}); }},
        {"server", [&] { return server(); }},
    };
    for (const auto &[backend, open] : backends) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(backend) + ": " + c.name);
            auto session = open(); // a session of its own: the company, the role, the rows
            for (const Step &s : c.steps) {
                SCOPED_TRACE(s.sql);
                EXPECT_EQ(outcome(*session, QString::fromUtf8(s.sql), s.params, s.rows).replace(QLatin1Char('\n'), QLatin1String("\\n")),
                          QString::fromUtf8(s.expected));
            }
        }
        // What one session set, another does not see.
        SCOPED_TRACE(backend);
        auto a = open(), b = open();
        outcome(*a, QStringLiteral("INSERT INTO ORVEX.ORVEX_SESSION (NAME) VALUES ('X')"), {}, false);
        outcome(*a, setRole + QStringLiteral("\"R0le_Pw-test\""), {}, false);
        outcome(*a, QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(2); END;"), {}, false);
        EXPECT_EQ(outcome(*b, QStringLiteral("select count(*) from orvex.orvex_session")), QStringLiteral("0"));
        EXPECT_EQ(outcome(*b, QStringLiteral("select count(*) from session_roles")), QStringLiteral("0"));
        EXPECT_EQ(outcome(*b, QStringLiteral("select ORVEX.PKG_ORVEX.GET_EMPRESA from dual")), QString());
        EXPECT_EQ(outcome(*a, QStringLiteral("select count(*) from session_roles")), QStringLiteral("1"));
    }
}

TEST_F(HostDbServer, IsWholeOrNothing)
{
    // A creation that fails on the way (here the labels take longer than the
    // database lets a statement run) leaves no schema behind ...
    conn->execute(QStringLiteral("ALTER DATABASE %1 SET statement_timeout = '1s'").arg(dbName), {});
    try {
        hostdb::createOnServer(serverParams(), options(1500000));
        ADD_FAILURE() << "created in spite of the time limit";
    } catch (const platform::Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("lote_entrada"), Qt::CaseInsensitive)) << e.message().toStdString();
    }
    EXPECT_EQ(schemasThere(), QString());
    conn->execute(QStringLiteral("ALTER DATABASE %1 RESET statement_timeout").arg(dbName), {});

    // ... so the next one starts afresh; a database holding a host database is
    // refused and kept as it is.
    hostdb::createOnServer(serverParams(), options(10));
    const QString made = schemasThere();
    EXPECT_EQ(made, QStringLiteral("orvex;orvex_crypto;orvex_fis;orvex_mat;orvex_ora;orvex_pcp;orvex_ven"));
    EXPECT_THROW(hostdb::createOnServer(serverParams(), options(10)), hostdb::HostDatabaseExists);
    auto srv = server();
    EXPECT_EQ(outcome(*srv, QStringLiteral("select count(*) from orvex_pcp.lote_entrada")), QStringLiteral("10"));
}

TEST_F(HostDbServer, AnotherLoginEnablesTheRoleWithoutReadingTheHashes)
{
    hostdb::createOnServer(serverParams(), options(0));
    auto desk = desktop(); // what an administrator grants it: the schemas, no table
    const QString hashes = outcome(*desk, QStringLiteral("select count(*) from orvex.senha_papel"));
    EXPECT_NE(hashes, QStringLiteral("1")) << "the hashes are readable"; // refused (permission denied)
    EXPECT_EQ(outcome(*desk, QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY wrong"), {}, false), QStringLiteral("ORA-01979"));
    EXPECT_EQ(outcome(*desk, QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY \"R0le_Pw-test\""), {}, false), QString());
    EXPECT_EQ(outcome(*desk, QStringLiteral("select role from session_roles")), QStringLiteral("ORVEX_USER"));
}

TEST_F(HostDbServer, TheProgramOnAServerAddress)
{
    const QString roleEnv = QStringLiteral("ORVEX_ROLE_PASSWORD=") + kRolePassword;
    const QString missing = QStringLiteral("host=%1 dbname=no_such_db_%2").arg(pgtest::cluster().socket).arg(getpid());
    const QString wrongPw = QStringLiteral("Wr0ng-db-pw");
    const struct {
        const char *name;
        QStringList args;
        QStringList env;
        int code;
        const char *out; // the start of standard output (empty: nothing there)
        const char *err; // a text standard error holds
    } cases[] = {
        {"no role password", {"create", address(), "--user", "orvex_test"}, {}, 2, "", "ORVEX_ROLE_PASSWORD"},
        {"create", {"create", address(), "--user", "orvex_test", "--labels", "50"}, {roleEnv}, 0,
         "created host=", ""},
        {"again", {"create", address(), "--user", "orvex_test"}, {roleEnv}, 2, "", "holds a host database already"},
        {"sql", {"sql", address(), "--user", "orvex_test", "--param", "l=20",
                 "select codigo_linha, descricao, ORVEX.PERMISSAO_EMPRESA(1) p from orvex_ven.linha where codigo_linha <= :l order by 1"},
         {}, 0, "CODIGO_LINHA\tDESCRICAO\tP\n10\tCORTES DE FRANGO\t1\n20\tMIÚDOS\t1\n", ""},
        {"stored code's error", {"sql", address(), "--user", "orvex_test", "SET ROLE ORVEX_USER IDENTIFIED BY nope"}, {}, 1,
         "", "ORA-01979"},
        {"no such database", {"sql", missing, "--user", "orvex_test", "select 1 from dual"}, {}, 1, "",
         "The database must exist"},
        {"wrong password", {"sql", address(), "--user", "orvex_test", "select 1 from dual"},
         {QStringLiteral("ORVEX_DB_PASSWORD=") + wrongPw}, 1, "", "ORA-01017"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = hostdbProgram(c.args, c.env);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(*c.out ? r.out.startsWith(QString::fromUtf8(c.out)) : r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
        for (const QString &secret : {pgtest::cluster().password, kRolePassword, wrongPw})
            EXPECT_FALSE(r.out.contains(secret) || r.err.contains(secret)) << "a password is shown";
    }
}

// A server that logs every statement with its bound values (and the
// statements of errors, as by default) holds no role password, salt or hash
// after the creation and after wrong and right SET ROLEs of a desktop's login
// and of the owner.
TEST_F(HostDbServer, NoRolePasswordSaltOrHashReachesTheServerLog)
{
    for (const char *setting : {"log_statement = 'all'", "log_min_duration_statement = 0"})
        conn->execute(QStringLiteral("ALTER DATABASE %1 SET %2").arg(dbName, QLatin1String(setting)), {});
    hostdb::createOnServer(serverParams(), options(0));
    const QString wrong = QStringLiteral("Wr0ng-R0le_pw");
    auto desk = desktop();
    auto owner = server();
    for (db::Connection *c : {desk.get(), owner.get()}) {
        EXPECT_EQ(outcome(*c, QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY \"%1\"").arg(wrong), {}, false),
                  QStringLiteral("ORA-01979"));
        EXPECT_EQ(outcome(*c, QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY ?1"), {db::Value::fromString(wrong)}, false),
                  QStringLiteral("ORA-01979"));
        EXPECT_EQ(outcome(*c, QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY \"%1\"").arg(kRolePassword), {}, false), QString());
        EXPECT_EQ(outcome(*c, QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY ?1"), {db::Value::fromString(kRolePassword)}, false),
                  QString());
        EXPECT_EQ(outcome(*c, QStringLiteral("select role from session_roles")), QStringLiteral("ORVEX_USER"));
    }
    const QString marker = QStringLiteral("log-marker-%1").arg(getpid());
    outcome(*owner, QStringLiteral("select '%1' from dual").arg(marker));
    const QString stored = outcome(*owner, QStringLiteral("select hash from orvex.senha_papel"));
    const QString salt = outcome(*owner, QStringLiteral("select salt from orvex.senha_papel"));
    QStringList secrets{kRolePassword, wrong, stored};
    if (!salt.isEmpty())
        secrets << salt;
    if (stored.startsWith(QLatin1String("$2a$")))
        secrets << stored.mid(7, 22) << stored.mid(29); // bcrypt's salt, then its hash
    QFile log(pgtest::cluster().dir + QStringLiteral("/server.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.errorString().toStdString();
    const QString text = QString::fromUtf8(log.readAll());
    ASSERT_TRUE(text.contains(marker)) << "the server logs no statement";
    for (const QString &secret : secrets)
        EXPECT_FALSE(text.contains(secret)) << secret.toStdString() << " is in the server's log";
}

// The enabled role is a state only ORA_SET_ROLE with the password sets: a
// login that tries any other way (the former flag, another session's lock
// seen in pg_locks, the key's function, secret or hashes) stays without it.
TEST_F(HostDbServer, ALoginCannotEnableTheRoleWithoutItsPassword)
{
    hostdb::createOnServer(serverParams(), options(0));
    auto other = desktop();
    ASSERT_EQ(outcome(*other, QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY \"R0le_Pw-test\""), {}, false), QString());
    const QString otherPid = outcome(*other, QStringLiteral("select pg_backend_pid() from dual"));
    auto desk = desktop();
    PGconn *raw = db::postgres::nativeHandle(desk.get());
    ASSERT_NE(raw, nullptr);
    const QString lockOf = QStringLiteral(
        "SELECT %1(l.classid::text::int8::bit(32)::int, l.objid::text::int8::bit(32)::int) FROM pg_catalog.pg_locks l"
        " WHERE l.locktype = 'advisory' AND l.objsubid = 2 AND l.pid = %2");
    const struct {
        const char *name;
        QString sql;
    } cases[] = {
        {"the former flag", QStringLiteral("SELECT pg_advisory_lock_shared(1330795077, 1)")},
        {"another session's lock", lockOf.arg(QLatin1String("pg_advisory_lock_shared"), otherPid)},
        {"another session's lock, exclusive", lockOf.arg(QLatin1String("pg_try_advisory_lock"), otherPid)},
        {"the key's function", QStringLiteral("SELECT orvex.chave_sessao('ORVEX_USER')")},
        {"the key's secret", QStringLiteral("SELECT chave FROM orvex.chave_papel")},
        {"a secret of its own", QStringLiteral("UPDATE orvex.chave_papel SET chave = '\\x00'")},
        {"a hash of its own", QStringLiteral("UPDATE orvex.senha_papel SET hash = 'x'")},
        {"the session's tag", QStringLiteral("SELECT set_config('orvex.sessao', 'x', false)")},
        {"the list of roles", QStringLiteral("SELECT orvex.papeis_sessao()")},
        {"the role's function without a password", QStringLiteral("SELECT orvex_ora.ora_set_role('ORVEX_USER', NULL)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PQclear(PQexec(raw, c.sql.toUtf8().constData()));
        EXPECT_EQ(outcome(*desk, QStringLiteral("select count(*) from session_roles")), QStringLiteral("0"));
    }
    EXPECT_EQ(outcome(*other, QStringLiteral("select role from session_roles")), QStringLiteral("ORVEX_USER"));
}

// The stored forms check on the server as on the embedded database (the
// same table of forms as its test), whichever made them.
TEST_F(HostDbServer, EveryStoredFormChecksThePassword)
{
    hostdb::createOnServer(serverParams(), options(0));
    auto owner = server();
    EXPECT_TRUE(outcome(*owner, QStringLiteral("select hash from orvex.senha_papel")).startsWith(QLatin1String("$2a$12$")));
    auto desk = desktop();
    for (const hostdb::StoredFormCase &f : hostdb::storedFormCases(kRolePassword)) {
        SCOPED_TRACE(f.name);
        owner->execute(QStringLiteral("update orvex.senha_papel set hash = ?1, salt = ?2, iteracoes = ?3"),
                       {db::Value::fromString(f.hash), f.salt.isEmpty() ? db::Value() : db::Value::fromString(f.salt),
                        f.iterations ? db::Value::fromInteger(f.iterations) : db::Value()});
        for (const QString &given : {kRolePassword, kRolePassword.toLower()}) {
            const bool enables = f.matches && given == kRolePassword;
            EXPECT_EQ(outcome(*desk, QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY \"%1\"").arg(given), {}, false),
                      enables ? QString() : QStringLiteral("ORA-01979"));
            EXPECT_EQ(outcome(*desk, QStringLiteral("select count(*) from session_roles")),
                      enables ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
}

} // namespace
