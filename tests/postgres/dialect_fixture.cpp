// The fixture of the dialect tables (see dialect_fixture.h).
#include "dialect_fixture.h"
#include "oracle/translator.h"
#include "oracle/postgres/compat.h"
#include "db/postgres_backend.h"
#include "db/session.h"
#include "db/sqlite_backend.h"
#include "platform/exceptions.h"
#include <QDateTime>
#include <sqlite3.h>

using db::Value;
using platform::EDatabaseError;

namespace dialecttest {

namespace {

// The tables: name, then columns as "NAME kind" where kind is I(p) (integer
// number), N(p,s) (decimal number), T(n) (text) or D (date).
struct Table {
    const char *schema, *name, *columns, *key;
};
const Table kTables[] = {
    {"ORVEX_VEN", "ITEM", "ID I(10), NOME T(30), PRECO N(12,2), DATA D, OBS T(30)", "ID"},
    {"ORVEX_VEN", "PRODUTO", "SEQUENCIAL_PRODUTO I(10), CODIGO_PRODUTO T(10), DESCRICAO T(60), SEQUENCIAL_LINHA I(10)", nullptr},
    {"ORVEX_VEN", "LINHA", "SEQUENCIAL_LINHA I(10), CODIGO_LINHA T(10), DESCRICAO T(60)", nullptr},
    {"ORVEX_MAT", "ALMOXARIFADO", "CODIGO_ALMOXARIFADO I(10), CODIGO_EMPRESA I(4)", nullptr},
    {"ORVEX_FIS", "EMPRESA", "CODIGO_EMPRESA I(4), RAZAO_SOCIAL T(60), UF T(2)", nullptr},
    {"ORVEX_PCP", "LOTE_ENTRADA",
     "SEQUENCIAL_PRODUTO I(10), CODIGO_ALMOXARIFADO I(10), ID_PALLET I(10), NUMERO_CAIXA I(10), PESO N(12,3), "
     "QUANTIDADE I(10), DATA_PRODUCAO D, DATA_IMPRESSA D, CANCELADO I(1), EXPEDIDO I(1)",
     nullptr},
    {"ORVEX", "VAZIA", "X I(1)", nullptr},
    {"ORVEX_VEN", "GRUPO", "ID I(4), PAI I(4), NOME T(20)", nullptr},
};

// A column kind in each backend's type names.
QString columnType(const QString &kind, bool server)
{
    const QString args = kind.mid(1);
    switch (kind.at(0).toLatin1()) {
    case 'I':
    case 'N':
        return (server ? QStringLiteral("numeric") : QStringLiteral("NUMBER")) + args;
    case 'T':
        return (server ? QStringLiteral("varchar") : QStringLiteral("VARCHAR2")) + args;
    default:
        return server ? QStringLiteral("timestamp(0)") : QStringLiteral("DATE");
    }
}

QString createTable(const Table &t, bool server)
{
    QStringList cols;
    for (const QString &c : QString::fromLatin1(t.columns).split(QStringLiteral(", "))) {
        const QStringList parts = c.split(QLatin1Char(' '));
        cols << parts[0] + QLatin1Char(' ') + columnType(parts[1], server);
    }
    if (t.key)
        cols << QStringLiteral("PRIMARY KEY (%1)").arg(QLatin1String(t.key));
    const QString name = server ? QStringLiteral("%1.%2").arg(QLatin1String(t.schema), QLatin1String(t.name)) : QLatin1String(t.name);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(name, cols.join(QStringLiteral(", ")));
}


// The rows every backend gets, written through it in the Oracle dialect.
struct Insert {
    const char *sql;
    std::vector<Value> values;
};
std::vector<Insert> rowsToInsert()
{
    const Value null;
    auto i = [](qint64 v) { return Value::fromInteger(v); };
    auto f = [](double v) { return Value::fromFloat(v); };
    auto s = [](const char *v) { return Value::fromString(QString::fromUtf8(v)); };
    auto d = [](platform::TDateTime v) { return Value::fromDateTime(v); };
    const char *item = "INSERT INTO ORVEX_VEN.ITEM (ID, NOME, PRECO, DATA, OBS) VALUES (?1, ?2, ?3, ?4, ?5)";
    const char *lote = "INSERT INTO ORVEX_PCP.LOTE_ENTRADA VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 0, 0)";
    const double day = platform::Date();
    return {
        {item, {i(1), s("Alfa"), f(10.5), d(at(2024, 3, 1)), null}},
        {item, {i(2), s("Beta"), i(3), d(at(2024, 3, 10, 12)), s("x")}},
        {item, {i(3), s("Gama"), null, null, s("")}},
        {"INSERT INTO ORVEX_VEN.LINHA VALUES (10, 'L1', 'Linha Um')", {}},
        // Carnes > (Bovinos > Picanha, Alcatra), (Aves > Peito); Outros; a loop.
        {"BEGIN INSERT INTO ORVEX_VEN.GRUPO VALUES (1, NULL, 'Carnes'); INSERT INTO ORVEX_VEN.GRUPO VALUES (2, 1, 'Bovinos');"
         " INSERT INTO ORVEX_VEN.GRUPO VALUES (3, 1, 'Aves'); INSERT INTO ORVEX_VEN.GRUPO VALUES (4, 2, 'Picanha');"
         " INSERT INTO ORVEX_VEN.GRUPO VALUES (5, 2, 'Alcatra'); INSERT INTO ORVEX_VEN.GRUPO VALUES (6, 3, 'Peito');"
         " INSERT INTO ORVEX_VEN.GRUPO VALUES (7, NULL, 'Outros'); INSERT INTO ORVEX_VEN.GRUPO VALUES (8, 9, 'Laco A');"
         " INSERT INTO ORVEX_VEN.GRUPO VALUES (9, 8, 'Laco B'); END;",
         {}},
        {"INSERT INTO ORVEX_VEN.PRODUTO VALUES (100, '0042', 'Queijo', 10)", {}},
        {"INSERT INTO ORVEX_VEN.PRODUTO VALUES (101, '0007', 'Manteiga', 10)", {}},
        {"INSERT INTO ORVEX_MAT.ALMOXARIFADO VALUES (5, 1)", {}},
        {"INSERT INTO ORVEX_FIS.EMPRESA VALUES (1, 'Laticinios Um', 'SP')", {}},
        {"INSERT INTO ORVEX_FIS.EMPRESA VALUES (2, 'Outra', 'RS')", {}},
        {lote, {i(100), i(5), i(1), i(1), f(12.25), i(10), d(day - 3), d(day - 3)}},
        {lote, {i(100), i(5), i(1), i(2), f(12.5), i(10), d(day - 2), d(day - 2)}},
        {lote, {i(100), i(5), i(2), i(3), f(11.125), i(9), d(day - 2), d(day - 2)}},
        {lote, {i(101), i(5), i(3), i(4), f(5), i(20), d(day - 1), d(day - 1)}},
    };
}

// A value as the cases write it: NULL, numbers in their shortest form, dates
// as yyyy-MM-dd hh:mm:ss.
QString cell(const Value &v)
{
    switch (v.type()) {
    case db::FieldType::Unknown:
        return QStringLiteral("NULL");
    case db::FieldType::Integer:
        return QString::number(v.asInteger());
    case db::FieldType::Float:
        return QString::number(v.asFloat(), 'g', 15);
    case db::FieldType::DateTime:
        return platform::toQDateTime(v.asDateTime()).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    default:
        return v.asString();
    }
}



// Stored code of the cases on the embedded backend.
void installEmbeddedCode()
{
    oracle::registerStoredName(QStringLiteral("ORVEX.PKG_TESTE.CONSTANTE"));
    db::registerSessionTable(QStringLiteral("ORVEX.SESSAO"));
    db::sqlite::addConnectionInitializer([](sqlite3 *h, const QString &, const QStringList &) {
        sqlite3_exec(h, "CREATE TEMP TABLE SESSAO (CHAVE VARCHAR2(30), VALOR NUMBER(10))", nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(
            h, "ORVEX__PKG_TESTE__CONSTANTE", 0, SQLITE_UTF8, nullptr,
            [](sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_int(ctx, 42); }, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(
            h, "ORVEX__DOBRO", 1, SQLITE_UTF8, nullptr,
            [](sqlite3_context *ctx, int, sqlite3_value **v) { sqlite3_result_int64(ctx, 2 * sqlite3_value_int64(v[0])); },
            nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(
            h, "ORVEX__PERMISSAO_EMPRESA", 1, SQLITE_UTF8, nullptr,
            [](sqlite3_context *ctx, int, sqlite3_value **v) { sqlite3_result_int(ctx, sqlite3_value_int64(v[0]) == 1); },
            nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(
            h, "ORA_SET_ROLE", 2, SQLITE_UTF8, nullptr,
            [](sqlite3_context *ctx, int, sqlite3_value **v) {
                const auto *pw = reinterpret_cast<const char *>(sqlite3_value_text(v[1]));
                if (!pw || qstrcmp(pw, "Certa") != 0)
                    sqlite3_result_error(ctx, "ORA-01979: missing or invalid password for role", -1);
                else
                    sqlite3_result_int(ctx, 1);
            },
            nullptr, nullptr, nullptr);
    });
}

// The same stored code in PL/pgSQL, under the names the translation calls.
const char kServerCode[] = R"SQL(
CREATE FUNCTION orvex.pkg_teste__constante() RETURNS numeric LANGUAGE sql AS $$ SELECT 42::numeric $$;
CREATE FUNCTION orvex.dobro(x numeric) RETURNS numeric LANGUAGE sql AS $$ SELECT 2 * x $$;
CREATE FUNCTION orvex.permissao_empresa(x numeric) RETURNS numeric LANGUAGE sql AS $$ SELECT CASE WHEN x = 1 THEN 1 ELSE 0 END $$;
CREATE FUNCTION public.ora_set_role(role text, pw text) RETURNS integer LANGUAGE plpgsql AS $$
BEGIN
  IF pw IS DISTINCT FROM 'Certa' THEN
    RAISE EXCEPTION 'ORA-01979: missing or invalid password for role';
  END IF;
  RETURN 1;
END $$;
)SQL";


} // namespace

void execNative(db::Connection &c, const QString &script) { db::postgres::executeScript(&c, script); }

platform::TDateTime at(int y, int mo, int d, int h) { return platform::EncodeDate(y, mo, d) + h / 24.0; }

Outcome run(db::Connection &c, const QString &sql, const std::vector<Value> &params, bool readThrough)
{
    Outcome o;
    try {
        auto cur = readThrough ? c.executeReadThrough(sql, params) : c.execute(sql, params);
        QStringList names, rows;
        for (int i = 0; i < cur->columnCount(); ++i)
            names << cur->columnName(i);
        while (cur->next()) {
            QStringList row;
            for (int i = 0; i < cur->columnCount(); ++i)
                row << cell(cur->value(i));
            rows << row.join(QLatin1Char('|'));
        }
        o.names = names.join(QLatin1Char('|'));
        o.rows = rows.join(QLatin1Char(';'));
    } catch (const EDatabaseError &e) {
        o.error = e.databaseText().left(9);
        o.rows = e.message();
    }
    return o;
}

void DialectCases::SetUpTestSuite()
{
    installEmbeddedCode();
    db::postgres::addConnectionInitializer([](db::Connection &c, const QStringList &) {
        // Not on a server that takes no writes (a standby, a read-only server).
        execNative(c, QStringLiteral("DO $$ BEGIN IF current_setting('transaction_read_only') = 'off' THEN"
                                     " CREATE TEMP TABLE IF NOT EXISTS sessao (chave varchar(30), valor numeric(10));"
                                     " END IF; END $$"));
    });
}

void DialectCases::SetUp()
{
    PgDatabaseTest::SetUp();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(m_dir.isValid());
    platform::setFormatSettings(platform::FormatSettings());
    const QStringList schemas = {"ORVEX", "ORVEX_VEN", "ORVEX_MAT", "ORVEX_FIS", "ORVEX_PCP"};

    // The embedded host database.
    for (const QString &s : schemas) {
        sqlite3 *h = nullptr;
        ASSERT_EQ(sqlite3_open(QStringLiteral("%1/%2.sqlite").arg(m_dir.path(), s).toUtf8().constData(), &h), SQLITE_OK);
        for (const Table &t : kTables)
            if (s == QLatin1String(t.schema))
                ASSERT_EQ(sqlite3_exec(h, createTable(t, false).toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(h);
    }
    embedded = db::sqlite::open(m_dir.path(), {QStringLiteral("SERVER NAME=") + m_dir.path(),
                                               QStringLiteral("USER NAME=orvex_test")});

    // The server database: the compatibility script, the same tables and code.
    QStringList p = serverParams();
    auto setup = db::connect(QStringLiteral("ORACLE"), p << QStringLiteral("SQL DIALECT=PostgreSQL"));
    QString ddl = oracle::postgres::compatibilityScript();
    ddl += oracle::postgres::compatibilityScript(); // it runs again on a database that has it
    for (const QString &s : schemas)
        ddl += QStringLiteral("CREATE SCHEMA %1;").arg(s);
    for (const Table &t : kTables)
        ddl += createTable(t, true) + QLatin1Char(';');
    ddl += QString::fromUtf8(kServerCode);
    execNative(*setup, ddl);
    server = db::connect(QStringLiteral("ORACLE"), serverParams());

    for (const Insert &ins : rowsToInsert())
        for (db::Connection *c : {embedded.get(), server.get()})
            c->execute(QString::fromUtf8(ins.sql), ins.values);
}

void DialectCases::TearDown()
{
    server.reset();
    embedded.reset();
    PgDatabaseTest::TearDown();
}

namespace {

// A query that changes nothing, so it may run again: read as a report reads
// its rows, and with the server putting every part it may into a parallel
// worker.
bool rerunnable(const QString &sql)
{
    const QString s = sql.trimmed().toUpper();
    return (s.startsWith(QLatin1String("SELECT")) || s.startsWith(QLatin1String("WITH")))
           && !s.contains(QLatin1String("NEXTVAL"));
}

void forceParallel(db::Connection &c, bool on)
{
    execNative(c, QStringLiteral("SELECT set_config(CASE WHEN current_setting('server_version_num')::int >= 160000"
                                 " THEN 'debug_parallel_query' ELSE 'force_parallel_mode' END, '%1', false)")
                      .arg(on ? QStringLiteral("on") : QStringLiteral("off")));
}

} // namespace

void DialectCases::expectOnBoth(const std::vector<Case> &cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        for (db::Connection *conn : {embedded.get(), server.get()}) {
            SCOPED_TRACE(conn->backendName().toStdString());
            const Outcome o = run(*conn, QString::fromUtf8(c.sql), c.params);
            // A function labelled safe for a parallel worker that is not (one
            // reading the session's temporary tables, say) fails only there.
            if (conn == server.get() && rerunnable(QString::fromUtf8(c.sql))) {
                const Outcome r = run(*conn, QString::fromUtf8(c.sql), c.params, true);
                EXPECT_EQ(r.error.toStdString(), o.error.toStdString()) << "read through";
                EXPECT_EQ(r.rows.toStdString(), o.rows.toStdString()) << "read through";
                EXPECT_EQ(r.names.toStdString(), o.names.toStdString()) << "read through";
                forceParallel(*conn, true);
                const Outcome p = run(*conn, QString::fromUtf8(c.sql), c.params);
                forceParallel(*conn, false);
                EXPECT_EQ(p.error.toStdString(), o.error.toStdString()) << "in a parallel worker";
                EXPECT_EQ(p.rows.toStdString(), o.rows.toStdString()) << "in a parallel worker";
            }
            const QString expected = QString::fromUtf8(c.rows);
            if (expected.startsWith(QLatin1String("ORA-"))) {
                EXPECT_EQ(o.error.toStdString(), expected.toStdString()) << o.rows.toStdString();
                continue;
            }
            EXPECT_EQ(o.error.toStdString(), "") << o.rows.toStdString();
            if (expected != QLatin1String("*"))
                EXPECT_EQ(o.rows.toStdString(), expected.toStdString());
            if (c.names)
                EXPECT_EQ(o.names.toStdString(), c.names);
        }
    }
}

} // namespace dialecttest
