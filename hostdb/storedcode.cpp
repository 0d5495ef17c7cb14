// The host's stored code as SQLite functions, installed on every connection the
// engine opens. Dotted names become functions with "__" for each dot; procedures
// are functions that return NULL. Session state (current company, the system
// account grants are checked for) lives with the connection as the functions'
// user data; the
// enabled roles, the NLS settings and the session parameter rows are temporary
// tables of the connection (SESSION_ROLES, NLS_SESSION_PARAMETERS,
// ORVEX.ORVEX_SESSION), readable as on Oracle. Nothing here writes the schema
// files, so a host runs on a read-only host database.
#include "oracle/translator.h"
#include "hostdb/hostdb.h"
#include "hostdb/password.h"

#include "db/connection.h"
#include "db/postgres_backend.h"
#include "db/sqlite_backend.h"
#include "platform/exceptions.h"

#include <QRegularExpression>

#include <memory>
#include <mutex>
#include <sqlite3.h>

namespace hostdb {

namespace {

struct Session {
    QString grantee;              // the system account: whom company grants name
    sqlite3_int64 companyInt = 0; // current company: null, an integer or a real
    double companyReal = 0;
    int companyType = SQLITE_NULL;
};

using SessionPtr = std::shared_ptr<Session>;

Session &session(sqlite3_context *ctx)
{
    return **static_cast<SessionPtr *>(sqlite3_user_data(ctx));
}

QString argText(sqlite3_value *v)
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return t ? QString::fromUtf8(t, sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

// Runs one statement with text parameters on the function's connection; the
// first column of the first row lands in *out when given. False on an error,
// which is then the function's result.
bool run(sqlite3_context *ctx, const char *sqlText, const QStringList &params = {}, QString *out = nullptr,
         bool *found = nullptr)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sqlText, -1, &st, nullptr) != SQLITE_OK) {
        resultError(ctx, QString::fromUtf8(sqlite3_errmsg(db)));
        return false;
    }
    for (int i = 0; i < params.size(); ++i) {
        const QByteArray u = params[i].toUtf8();
        sqlite3_bind_text(st, i + 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    int rc = sqlite3_step(st);
    if (found)
        *found = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW && out) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        *out = t ? QString::fromUtf8(t, sqlite3_column_bytes(st, 0)) : QString();
    }
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
        resultError(ctx, QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_finalize(st);
        return false;
    }
    sqlite3_finalize(st);
    return true;
}

// ORVEX.SET_NLS_PARAMETERS: the suite's Brazilian language and formats.
void setNlsParameters(sqlite3_context *ctx, int, sqlite3_value **)
{
    if (run(ctx, "UPDATE temp.NLS_SESSION_PARAMETERS SET VALUE = CASE PARAMETER"
                 " WHEN 'NLS_LANGUAGE' THEN 'BRAZILIAN PORTUGUESE' WHEN 'NLS_TERRITORY' THEN 'BRAZIL'"
                 " WHEN 'NLS_DATE_FORMAT' THEN 'DD/MM/YYYY' WHEN 'NLS_NUMERIC_CHARACTERS' THEN ',.'"
                 " ELSE VALUE END"))
        sqlite3_result_null(ctx);
}

// ORVEX.PKG_ORVEX.SET_EMPRESA(codigo): the session's current company.
void setEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    Session &s = session(ctx);
    sqlite3_value *v = argv[0];
    int type = sqlite3_value_type(v);
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        // As Oracle converts a text argument of a NUMBER parameter.
        type = sqlite3_value_numeric_type(v);
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
            resultError(ctx, QStringLiteral("ORA-06502: PL/SQL: numeric or value error: character to number "
                                            "conversion error\nORA-06512: at \"ORVEX.PKG_ORVEX\", line 12"));
            return;
        }
    }
    if (type == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(v);
        if (d == double(sqlite3_int64(d))) {
            type = SQLITE_INTEGER;
            s.companyInt = sqlite3_int64(d);
        } else {
            s.companyReal = d;
        }
    } else if (type == SQLITE_INTEGER) {
        s.companyInt = sqlite3_value_int64(v);
    }
    s.companyType = type;
    sqlite3_result_null(ctx);
}

// ORVEX.PKG_ORVEX.GET_EMPRESA: null until a company was set.
void getEmpresa(sqlite3_context *ctx, int, sqlite3_value **)
{
    const Session &s = session(ctx);
    if (s.companyType == SQLITE_INTEGER)
        sqlite3_result_int64(ctx, s.companyInt);
    else if (s.companyType == SQLITE_FLOAT)
        sqlite3_result_double(ctx, s.companyReal);
    else
        sqlite3_result_null(ctx);
}

// ORVEX.PERMISSAO_EMPRESA(codigo): 1 when the system account (or PUBLIC) was
// granted the company, else 0. Not the connection's "USER NAME": a directory
// has no logins, and a name anyone may type proves nothing.
void permissaoEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    bool found = false;
    if (run(ctx, "SELECT 1 FROM ORVEX.USUARIO_EMPRESA WHERE CODIGO_EMPRESA = ?1 + 0 AND USUARIO IN (?2, 'PUBLIC')",
            {argText(argv[0]), session(ctx).grantee}, nullptr, &found))
        sqlite3_result_int(ctx, found ? 1 : 0);
}

// orvex.pkg_erro.mensagem_erro(texto): the wording to show for a raw error text.
// First an Oracle error code of the text that has a wording, in the order the
// codes appear; then a wording whose key text the error contains; then the text
// of an application error (ORA-20000 to ORA-20999) as raised; else a default
// that keeps the raw text, so nothing the user may need is hidden.
void mensagemErro(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = argText(argv[0]);
    static const QRegularExpression codeRe(QStringLiteral("ORA-(\\d{5})"));
    QString wording;
    bool found = false;
    QString appError;
    for (auto it = codeRe.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (!run(ctx, "SELECT MENSAGEM FROM ORVEX.ERRO_MENSAGEM WHERE CODIGO_ERRO = ?1", {m.captured(0)}, &wording,
                 &found))
            return;
        if (found) {
            resultText(ctx, wording);
            return;
        }
        const int n = m.captured(1).toInt();
        if (appError.isEmpty() && n >= 20000 && n <= 20999) {
            const qsizetype from = m.capturedEnd(0);
            qsizetype to = text.indexOf(QLatin1Char('\n'), from);
            QString rest = text.mid(from, to < 0 ? -1 : to - from).trimmed();
            if (rest.startsWith(QLatin1Char(':')))
                rest = rest.mid(1).trimmed();
            appError = rest;
        }
    }
    if (!run(ctx, "SELECT MENSAGEM FROM ORVEX.ERRO_MENSAGEM WHERE TEXTO_CONTIDO IS NOT NULL"
                  " AND instr(lower(?1), lower(TEXTO_CONTIDO)) > 0 ORDER BY SEQUENCIAL_MENSAGEM",
             {text}, &wording, &found))
        return;
    if (found)
        resultText(ctx, wording);
    else if (!appError.isEmpty())
        resultText(ctx, appError);
    else
        resultText(ctx, QStringLiteral("Erro não previsto. Informe o suporte técnico com o texto abaixo:\n") + text);
}

// The inconsistency procedures work on the session's current company, or on
// every company while none (or 0) is set.
const char *const companyScope =
    "(?1 IS NULL OR ?1 <= 0 OR P.CODIGO_EMPRESA = ?1)";

void bindCompany(sqlite3_stmt *st, const Session &s)
{
    if (s.companyType == SQLITE_INTEGER)
        sqlite3_bind_int64(st, 1, s.companyInt);
    else if (s.companyType == SQLITE_FLOAT)
        sqlite3_bind_double(st, 1, s.companyReal);
}

void runScoped(sqlite3_context *ctx, const QByteArray &sqlText)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sqlText.constData(), -1, &st, nullptr) != SQLITE_OK) {
        resultError(ctx, QString::fromUtf8(sqlite3_errmsg(db)));
        return;
    }
    bindCompany(st, session(ctx));
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        resultError(ctx, QString::fromUtf8(sqlite3_errmsg(db)));
    else
        sqlite3_result_null(ctx);
}

// grava_inconsistencia: lists the pending inconsistencies in
// INCONSISTENCIA_CONTABILIZACAO (once each, however often it runs).
void gravaInconsistencia(sqlite3_context *ctx, int, sqlite3_value **)
{
    runScoped(ctx, QByteArray(
        "INSERT INTO ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO"
        " (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO)"
        " SELECT P.CODIGO_EMPRESA, P.DATA, P.CHAVE, P.ESPECIE, P.DOCUMENTO, P.DESCRICAO_ERRO"
        " FROM ORVEX_FIS.INCONSISTENCIA_PENDENTE P WHERE ") + companyScope +
        " AND NOT EXISTS (SELECT 1 FROM ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO I"
        " WHERE I.CODIGO_EMPRESA = P.CODIGO_EMPRESA AND I.DATA = P.DATA AND I.CHAVE IS P.CHAVE"
        " AND I.ESPECIE IS P.ESPECIE AND I.DOCUMENTO IS P.DOCUMENTO AND I.DESCRICAO_ERRO IS P.DESCRICAO_ERRO)"
        " ORDER BY P.SEQUENCIAL_INCONSISTENCIA");
}

// zera_inconsistencia: the pending inconsistencies were shown; clear them.
void zeraInconsistencia(sqlite3_context *ctx, int, sqlite3_value **)
{
    runScoped(ctx, QByteArray("DELETE FROM ORVEX_FIS.INCONSISTENCIA_PENDENTE AS P WHERE ") + companyScope);
}

// SET ROLE role IDENTIFIED BY password (the engine calls ORA_SET_ROLE). Only
// ORVEX_USER exists; a wrong or missing password leaves the session without it.
// SET ROLE NONE disables every role.
void setRole(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        resultError(ctx, QStringLiteral("ORA-00905: missing keyword"));
        return;
    }
    const QString role = argText(argv[0]).toUpper();
    if (role == QLatin1String("NONE")) {
        if (run(ctx, "DELETE FROM temp.SESSION_ROLES"))
            sqlite3_result_null(ctx);
        return;
    }
    if (role != QLatin1String("ORVEX_USER")) {
        resultError(ctx, QStringLiteral("ORA-01919: role '%1' does not exist").arg(role));
        return;
    }
    QString row;
    bool found = false;
    // The stored form, then the older form's salt and iteration count ('|'
    // is in none of them).
    if (!run(ctx, "SELECT HASH || '|' || CASE WHEN SALT IS NULL THEN '' ELSE SALT END || '|'"
                  " || CASE WHEN ITERACOES IS NULL THEN 0 ELSE ITERACOES END FROM ORVEX.SENHA_PAPEL WHERE PAPEL = ?1",
             {role}, &row, &found))
        return;
    const QStringList parts = row.split(QLatin1Char('|'));
    const bool ok = found && parts.size() == 3 && sqlite3_value_type(argv[1]) != SQLITE_NULL
                    && password::verify(argText(argv[1]), parts[0], parts[1], parts[2].toLongLong());
    if (!run(ctx, "DELETE FROM temp.SESSION_ROLES WHERE ROLE = ?1", {role}))
        return;
    if (!ok) {
        resultError(ctx, QStringLiteral("ORA-01979: missing or invalid password for role '%1'").arg(role));
        return;
    }
    if (run(ctx, "INSERT INTO temp.SESSION_ROLES (ROLE) VALUES (?1)", {role}))
        sqlite3_result_null(ctx);
}

struct Function {
    const char *dotted; // as the statements name it; empty: not a dotted name
    const char *sqlName;
    int args;
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
};

const Function functions[] = {
    {"ORVEX.SET_NLS_PARAMETERS", "ORVEX__SET_NLS_PARAMETERS", 0, setNlsParameters},
    {"ORVEX.PKG_ORVEX.SET_EMPRESA", "ORVEX__PKG_ORVEX__SET_EMPRESA", 1, setEmpresa},
    {"ORVEX.PKG_ORVEX.GET_EMPRESA", "ORVEX__PKG_ORVEX__GET_EMPRESA", 0, getEmpresa},
    {"ORVEX.PERMISSAO_EMPRESA", "ORVEX__PERMISSAO_EMPRESA", 1, permissaoEmpresa},
    {"ORVEX.PKG_ERRO.MENSAGEM_ERRO", "ORVEX__PKG_ERRO__MENSAGEM_ERRO", 1, mensagemErro},
    {"ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA",
     "ORVEX_FIS__PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA", 0, gravaInconsistencia},
    {"ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA",
     "ORVEX_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA", 0, zeraInconsistencia},
    {nullptr, "ORA_SET_ROLE", 2, setRole},
};

void destroySession(void *p)
{
    delete static_cast<SessionPtr *>(p);
}

void install(sqlite3 *db, const QString &, const QStringList &)
{
    auto s = std::make_shared<Session>();
    s->grantee = systemAccount();
    for (const Function &f : functions) {
        const int rc = sqlite3_create_function_v2(db, f.sqlName, f.args, SQLITE_UTF8, new SessionPtr(s), f.fn,
                                                  nullptr, nullptr, destroySession);
        if (rc != SQLITE_OK)
            throw platform::EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    // The report statements sort a few hundred thousand rows: room for the sorts
    // (their limit follows main's cache) and for the label pages they read. A
    // directory without the labels' schema just keeps the defaults. (temp_store
    // must not change here: that drops the temporary objects made before.)
    sqlite3_exec(db, "PRAGMA main.cache_size = -65536", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA ORVEX_PCP.cache_size = -65536", nullptr, nullptr, nullptr);
    char *err = nullptr;
    const int rc = sqlite3_exec(db,
        "CREATE TEMP TABLE IF NOT EXISTS SESSION_ROLES (ROLE VARCHAR2(30) PRIMARY KEY);"
        // ORVEX.ORVEX_SESSION: the host's session parameter rows for the module,
        // private to the connection that writes them and gone with it.
        "CREATE TEMP TABLE IF NOT EXISTS ORVEX_SESSION (NAME VARCHAR2(100) NOT NULL, C_VALUE VARCHAR2(4000),"
        " N_VALUE NUMBER, D_VALUE DATE);"
        "CREATE TEMP TABLE IF NOT EXISTS NLS_SESSION_PARAMETERS (PARAMETER VARCHAR2(30) PRIMARY KEY,"
        " VALUE VARCHAR2(64));"
        "INSERT OR IGNORE INTO temp.NLS_SESSION_PARAMETERS VALUES ('NLS_LANGUAGE', 'AMERICAN'),"
        " ('NLS_TERRITORY', 'AMERICA'), ('NLS_DATE_FORMAT', 'DD-MON-RR'), ('NLS_NUMERIC_CHARACTERS', '.,');",
        nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw platform::EDatabaseError(QString::fromStdString(msg));
    }
}

} // namespace

void registerStoredCode()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const Function &f : functions)
            if (f.dotted)
                oracle::registerStoredName(QString::fromLatin1(f.dotted));
        db::registerSessionTable(QStringLiteral("ORVEX.ORVEX_SESSION"));
        // The session's current company on a server (ORVEX.PKG_ORVEX.SET_EMPRESA).
        db::postgres::registerSessionSetting(QStringLiteral("orvex.empresa"));
        db::sqlite::addConnectionInitializer(install);
        // On a server the stored code and the session set-up are the
        // database's own (server_storedcode.cpp, orvex_ora.on_logon()).
    });
}

} // namespace hostdb
