#include "oracle/translator.h"
#include "fixture.h"
#include <sqlite3.h>
#include <atomic>
#include <cstring>

namespace dbtest {

platform::TDateTime serverNow()
{
    return platform::EncodeDate(2024, 3, 15) + platform::EncodeTime(10, 30, 0);
}

platform::TDateTime daysAgo(int daysBefore)
{
    return platform::EncodeDate(2024, 3, 15) - daysBefore;
}

void execFile(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char *err = nullptr;
    sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr); // throw-away files
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << "\n" << sql;
    sqlite3_free(err);
    sqlite3_close(db);
}

namespace {

std::atomic<int> g_nls{0};

struct SessionState {
    qint64 company = 1;
};

SessionState *state(sqlite3_context *ctx) { return static_cast<SessionState *>(sqlite3_user_data(ctx)); }

// STORAGE_CLASS(x): how a value reached the engine (integer, real, text ...),
// for tests of binding; the engine's own typeof is out of a statement's reach.
void storageClass(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    static const char *const names[] = {"", "integer", "real", "text", "blob", "null"};
    sqlite3_result_text(ctx, names[sqlite3_value_type(argv[0])], -1, SQLITE_STATIC);
}

void getEmpresa(sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_int64(ctx, state(ctx)->company); }
void setEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    state(ctx)->company = sqlite3_value_int64(argv[0]);
    sqlite3_result_null(ctx);
}
void setNls(sqlite3_context *ctx, int, sqlite3_value **)
{
    ++g_nls;
    sqlite3_result_null(ctx);
}
void permissao(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_int(ctx, sqlite3_value_int64(argv[0]) == 12 ? 0 : 1);
}
void setRole(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const char *pw = reinterpret_cast<const char *>(sqlite3_value_text(argv[1]));
    if (!pw || std::strcmp(pw, "Secret-1") != 0) {
        sqlite3_result_error(ctx, "ORA-01979: missing or invalid password for role 'ORVEX_USER'", -1);
        return;
    }
    sqlite3_result_null(ctx);
}
void mensagemErro(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const std::string s = std::string("Mensagem: ") + reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    sqlite3_result_text(ctx, s.c_str(), int(s.size()), SQLITE_TRANSIENT);
}
void gravaInconsistencia(sqlite3_context *ctx, int, sqlite3_value **)
{
    char *err = nullptr;
    if (sqlite3_exec(sqlite3_context_db_handle(ctx),
                     "INSERT INTO ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO VALUES (1, 45000, 7, 'NF', '123', 'erro')",
                     nullptr, nullptr, &err) != SQLITE_OK) {
        sqlite3_result_error(ctx, err, -1);
        sqlite3_free(err);
        return;
    }
    sqlite3_result_null(ctx);
}
void zeraInconsistencia(sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_null(ctx); }

} // namespace

int nlsCalls() { return g_nls; }

void installStoredCode()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    oracle::registerStoredName(QStringLiteral("ORVEX.PKG_ORVEX.GET_EMPRESA"));
    db::sqlite::addConnectionInitializer([](sqlite3 *db, const QString &, const QStringList &) {
        auto *st = new SessionState;
        const int flags = SQLITE_UTF8;
        sqlite3_create_function_v2(db, "ORVEX__PKG_ORVEX__GET_EMPRESA", 0, flags, st, getEmpresa, nullptr, nullptr,
                                   [](void *p) { delete static_cast<SessionState *>(p); });
        sqlite3_create_function_v2(db, "ORVEX__PKG_ORVEX__SET_EMPRESA", 1, flags, st, setEmpresa, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "ORVEX__SET_NLS_PARAMETERS", 0, flags, nullptr, setNls, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "ORVEX__PERMISSAO_EMPRESA", 1, flags | SQLITE_DETERMINISTIC, nullptr, permissao,
                                   nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "ORA_SET_ROLE", 2, flags, nullptr, setRole, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "STORAGE_CLASS", 1, flags, nullptr, storageClass, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "ORVEX__PKG_ERRO__MENSAGEM_ERRO", 1, flags, nullptr, mensagemErro, nullptr, nullptr,
                                   nullptr);
        sqlite3_create_function_v2(db, "ORVEX_FIS__PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA", 0, flags, nullptr,
                                   gravaInconsistencia, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "ORVEX_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA", 0, flags, nullptr,
                                   zeraInconsistencia, nullptr, nullptr, nullptr);
    });
}

QStringList HostDb::params() const
{
    return {QStringLiteral("SERVER NAME=") + m_dir.path(), QStringLiteral("USER NAME=orvex$admin"),
            QStringLiteral("PASSWORD=x"), QStringLiteral("DEFAULT COMPANY=1")};
}

void HostDb::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    installStoredCode();
    platform::setFormatSettings(platform::FormatSettings()); // dd/mm/yyyy, '.' decimals
    db::sqlite::setServerClock([] { return serverNow(); });
    const QString d = m_dir.path() + QLatin1Char('/');
    execFile(d + "ORVEX.sqlite",
             "CREATE TABLE ORVEX_SESSION (NAME VARCHAR2(60), C_VALUE VARCHAR2(200), N_VALUE NUMBER);"
             "INSERT INTO ORVEX_SESSION VALUES ('*BDE*LANGUAGE', '2', 2), ('*BDE*SERVER NAME', 'PRD', 1),"
             " ('OTHER', 'x', 0);");
    execFile(d + "ORVEX_FIS.sqlite",
             "CREATE TABLE EMPRESA (CODIGO_EMPRESA NUMBER(4) PRIMARY KEY, RAZAO_SOCIAL VARCHAR2(60), UF VARCHAR2(2),"
             " LOGOTIPO BLOB);"
             "INSERT INTO EMPRESA VALUES (1, 'Frigorífico Alfa', 'SC', NULL), (2, 'Beta Carnes', 'PR', NULL),"
             " (12, 'Gama', 'SP', NULL);"
             "CREATE TABLE INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA NUMBER(4), DATA DATE, CHAVE NUMBER(10),"
             " ESPECIE VARCHAR2(20), DOCUMENTO VARCHAR2(20), DESCRICAO_ERRO VARCHAR2(4000));");
    execFile(d + "ORVEX_VEN.sqlite",
             "CREATE TABLE LINHA (SEQUENCIAL_LINHA NUMBER(10), CODIGO_LINHA VARCHAR2(10), DESCRICAO VARCHAR2(60));"
             "INSERT INTO LINHA VALUES (10, '1', 'Aves'), (20, '2', 'Bovinos');"
             "CREATE TABLE PRODUTO (SEQUENCIAL_PRODUTO NUMBER(10), CODIGO_PRODUTO VARCHAR2(10), DESCRICAO VARCHAR2(60),"
             " SEQUENCIAL_LINHA NUMBER(10));"
             "INSERT INTO PRODUTO VALUES (100, '5', 'Peito', 10), (101, '12', 'Coxa', 10), (200, '7', 'Picanha', 20);");
    execFile(d + "ORVEX_MAT.sqlite",
             "CREATE TABLE ALMOXARIFADO (CODIGO_ALMOXARIFADO NUMBER(10), CODIGO_EMPRESA NUMBER(4));"
             "INSERT INTO ALMOXARIFADO VALUES (1, 1), (2, 2);");
    // Labels: product 100 on four dates (plus a cancelled and a shipped one),
    // product 101 once, product 200 twice in company 2.
    QString labels = QStringLiteral(
        "CREATE TABLE LOTE_ENTRADA (SEQUENCIAL_PRODUTO NUMBER(10), CODIGO_ALMOXARIFADO NUMBER(10), ID_PALLET NUMBER(10),"
        " NUMERO_CAIXA NUMBER(10), PESO NUMBER(12,3), QUANTIDADE NUMBER(10), DATA_IMPRESSA DATE, DATA_PRODUCAO DATE,"
        " CANCELADO NUMBER(1), EXPEDIDO NUMBER(1));"
        "CREATE INDEX LOTE_DATA ON LOTE_ENTRADA (DATA_IMPRESSA);");
    struct L { int prod, wh, box; double peso; int days; int canc, exp; };
    const L rows[] = {{100, 1, 1, 10.5, 10, 0, 0}, {100, 1, 2, 11, 9, 0, 0}, {100, 1, 3, 12, 8, 0, 0},
                      {100, 1, 4, 13, 7, 0, 0},    {100, 1, 5, 99, 10, 1, 0}, {100, 1, 6, 99, 9, 0, 1},
                      {101, 1, 7, 2.5, 5, 0, 0},   {200, 2, 8, 20, 3, 0, 0},  {200, 2, 9, 20, 3, 0, 0}};
    for (const L &r : rows)
        labels += QStringLiteral("INSERT INTO LOTE_ENTRADA VALUES (%1, %2, 1, %3, %4, 2, %5, %5, %6, %7);")
                      .arg(r.prod).arg(r.wh).arg(r.box).arg(r.peso).arg(daysAgo(r.days), 0, 'f', 1).arg(r.canc).arg(r.exp);
    execFile(d + "ORVEX_PCP.sqlite", labels.toUtf8().constData());

    m_db = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
    m_db->setParams(params());
}

void HostDb::TearDown()
{
    m_db.reset();
    db::sqlite::setServerClock({});
}

std::unique_ptr<db::Query> HostDb::open(const QStringList &sql)
{
    auto q = std::make_unique<db::Query>();
    q->setSql(sql);
    q->open();
    return q;
}

QStringList HostDb::rowsOf(const QString &sql, QChar sep, const QString &null)
{
    const std::unique_ptr<db::Query> q = open({sql});
    QStringList out;
    for (; !q->eof(); q->next()) {
        QStringList cells;
        for (int i = 0; i < q->fieldCount(); ++i)
            cells << (q->fields(i).isNull() ? null : q->fields(i).asString());
        out << cells.join(sep);
    }
    return out;
}

} // namespace dbtest
