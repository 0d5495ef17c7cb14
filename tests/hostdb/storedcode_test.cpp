// The host's stored code: role, NLS settings, current company, permissions,
// error wordings and the accounting-inconsistency procedures.
#include "support.h"

using namespace hostdb;
using namespace hostdb::test;

namespace {

// One value through a raw engine connection (?N parameters), for a second
// session beside the "Data_Base" one.
db::Value scalarOn(db::Connection &c, const QString &text, const std::vector<db::Value> &params = {})
{
    auto cur = c.execute(text, params);
    return cur->next() && cur->columnCount() > 0 ? cur->value(0) : db::Value();
}

QString roles(db::Connection &c)
{
    auto cur = c.execute(QStringLiteral("select role from session_roles order by role"), {});
    QStringList r;
    while (cur->next())
        r << cur->value(0).asString();
    return r.join(QLatin1Char(','));
}

QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const platform::EDatabaseError &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(HostDbStoredCode, RoleNeedsItsPasswordAndKeepsOnlyAHash)
{
    TempHostDb host;
    auto c = host.connect();
    const QString pw = host.rolePassword();
    const auto setRole = [&](const QString &text) { return errorOf([&] { c->execute(text, {}); }); };

    EXPECT_EQ(roles(*c), QString());
    EXPECT_EQ(setRole(QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY ") + pw), QString());
    EXPECT_EQ(roles(*c), QStringLiteral("ORVEX_USER"));
    // Passwords keep their case, quoted or not, as Oracle's do.
    EXPECT_TRUE(setRole(QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY ") + pw.toLower())
                    .startsWith(QStringLiteral("ORA-01979")));
    EXPECT_EQ(setRole(QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY ") + pw), QString());

    // A wrong password fails and leaves the session without the role.
    const QString wrong = setRole(QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY ") + pw + QStringLiteral("X"));
    EXPECT_TRUE(wrong.startsWith(QStringLiteral("ORA-01979"))) << wrong.toStdString();
    EXPECT_FALSE(wrong.contains(pw)) << "the password is shown";
    EXPECT_EQ(roles(*c), QString());
    EXPECT_TRUE(setRole(QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY \"") + pw.toLower() + QStringLiteral("\""))
                    .startsWith(QStringLiteral("ORA-01979")));
    EXPECT_TRUE(setRole(QStringLiteral("SET ROLE ORVEX_USER")).startsWith(QStringLiteral("ORA-01979")));
    EXPECT_TRUE(setRole(QStringLiteral("SET ROLE ORVEX_ADMIN IDENTIFIED BY ") + pw)
                    .startsWith(QStringLiteral("ORA-01919")));

    // Another connection is another session.
    EXPECT_EQ(setRole(QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY ") + pw), QString());
    auto other = host.connect();
    EXPECT_EQ(roles(*other), QString());

    QFile f(schemaFile(host.dir(), QStringLiteral("ORVEX")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains(pw.toUtf8()));
}

TEST(HostDbStoredCode, NlsSettingsAndCompanyBelongToTheSession)
{
    TempHostDb host(0);
    Session s(host);
    const QString nlsDate = QStringLiteral("select value from nls_session_parameters where parameter = 'NLS_DATE_FORMAT'");
    EXPECT_EQ(s.scalar(nlsDate).asString(), QStringLiteral("DD-MON-RR"));
    s.exec(QStringLiteral("BEGIN ORVEX.SET_NLS_PARAMETERS; END;"));
    EXPECT_EQ(s.scalar(nlsDate).asString(), QStringLiteral("DD/MM/YYYY"));

    const QString getEmpresa = QStringLiteral("select ORVEX.PKG_ORVEX.Get_Empresa EMPRESA from dual");
    EXPECT_TRUE(s.scalar(getEmpresa).isNull());
    s.exec(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;"), {{QStringLiteral("empresa"), db::Value::fromFloat(3)}});
    EXPECT_EQ(s.scalar(getEmpresa).type(), db::FieldType::Integer);
    EXPECT_EQ(s.scalar(getEmpresa).asInteger(), 3);

    // A value that is no number fails and leaves the company as it was.
    const QString err = errorOf([&] {
        s.exec(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;"),
               {{QStringLiteral("empresa"), db::Value::fromString(QStringLiteral("abc"))}});
    });
    EXPECT_TRUE(err.startsWith(QStringLiteral("ORA-06502"))) << err.toStdString();
    EXPECT_EQ(s.scalar(getEmpresa).asInteger(), 3);

    auto other = host.connect();
    EXPECT_TRUE(scalarOn(*other, getEmpresa).isNull());
    EXPECT_EQ(scalarOn(*other, nlsDate).asString(), QStringLiteral("DD-MON-RR"));
}

// A directory has no logins: the grants follow the system account, whatever
// user name the connection was given.
TEST(HostDbStoredCode, CompanyPermissionFollowsTheSystemAccountNotTheUserName)
{
    TempHostDb host(0);
    const QString allowed = QStringLiteral(
        "select codigo_empresa from orvex_fis.empresa where orvex.permissao_empresa(empresa.codigo_empresa) = 1 order by 1");
    // The demo data grants company 4 to ORVEX$ADMIN alone, the others to PUBLIC.
    const struct {
        const char *user;
        bool accountGranted; // company 4 granted to the system account before
        const char *companies;
    } cases[] = {
        {"", false, "1,2,3"},
        {"operador", false, "1,2,3"},
        {"orvex$admin", false, "1,2,3"},
        {"\"ORVEX$ADMIN\"", false, "1,2,3"},
        {"orvex$admin", true, "1,2,3,4"},
        {"operador", true, "1,2,3,4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.user) + (c.accountGranted ? ", account granted" : ""));
        host.exec(QStringLiteral("delete from orvex.usuario_empresa where usuario = ?1"),
                  {db::Value::fromString(systemAccount())});
        if (c.accountGranted)
            host.exec(QStringLiteral("insert into orvex.usuario_empresa (usuario, codigo_empresa) values (?1, 4)"),
                      {db::Value::fromString(systemAccount())});
        auto conn = host.connect({QStringLiteral("USER NAME=") + QString::fromUtf8(c.user)});
        auto cur = conn->execute(allowed, {});
        QStringList got;
        while (cur->next())
            got << cur->value(0).asString();
        EXPECT_EQ(got.join(QLatin1Char(',')), QString::fromUtf8(c.companies));
        EXPECT_EQ(scalarOn(*conn, QStringLiteral("select orvex.permissao_empresa(99) from dual")).asInteger(), 0);
        EXPECT_EQ(scalarOn(*conn, QStringLiteral("select orvex.permissao_empresa(null) from dual")).asInteger(), 0);
    }
}

TEST(HostDbStoredCode, ErrorWordings)
{
    TempHostDb host;
    Session s(host);
    const struct {
        const char *raw;
        const char *wording; // empty: the result must keep the raw text
    } cases[] = {
        {"ORA-00001: unique constraint (ORVEX_VEN.UK_PRODUTO_CODIGO) violated", "Registro já cadastrado."},
        {"General SQL error.\nORA-02292: integrity constraint violated - child record found",
         "Registro possui dependentes e não pode ser excluído."},
        {"ORA-01979: missing or invalid password for role 'ORVEX_USER'",
         "Senha inválida para a função de acesso ORVEX_USER."},
        // The first code that has a wording decides.
        {"ORA-06512: at line 1\nORA-01400: cannot insert NULL", "Campo obrigatório não informado."},
        // An application error shows its own text.
        {"ORA-20015: Produto bloqueado para expedição\nORA-06512: at \"ORVEX.PKG_PCP\", line 88",
         "Produto bloqueado para expedição"},
        {"no such table: ORVEX_PCP.ETIQUETA", "Tabela ou visão inexistente."},
        {"Field 'X' not found", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.raw);
        const QString got = s.scalar(QStringLiteral("select orvex.pkg_erro.mensagem_erro(:1) mensagem from dual"),
                                     {{QStringLiteral("1"), db::Value::fromString(QString::fromUtf8(c.raw))}})
                                .asString();
        if (*c.wording)
            EXPECT_EQ(got, QString::fromUtf8(c.wording));
        else
            EXPECT_TRUE(got.contains(QStringLiteral("Erro não previsto")) && got.endsWith(QString::fromUtf8(c.raw)))
                << got.toStdString();
    }
    EXPECT_TRUE(s.scalar(QStringLiteral("select orvex.pkg_erro.mensagem_erro(null) from dual")).isNull());
}

TEST(HostDbStoredCode, InconsistenciesAreListedOnceAndClearedForTheCompany)
{
    TempHostDb host(0);
    Session s(host);
    const QString listed = QStringLiteral("select count(*) from orvex_fis.inconsistencia_contabilizacao");
    const QString pending = QStringLiteral("select count(*) from orvex_fis.inconsistencia_pendente");
    const QString grava = QStringLiteral("BEGIN  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;");
    const QString zera = QStringLiteral("BEGIN  ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
                                        "  DELETE ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO;END;");
    ASSERT_EQ(s.scalar(pending).asInteger(), 5);
    s.exec(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;"), {{QStringLiteral("empresa"), db::Value::fromFloat(1)}});
    s.exec(grava);
    EXPECT_EQ(s.scalar(listed).asInteger(), 4);
    s.exec(grava);
    EXPECT_EQ(s.scalar(listed).asInteger(), 4);
    EXPECT_EQ(s.scalar(QStringLiteral("select count(*) from orvex_fis.inconsistencia_contabilizacao where codigo_empresa <> 1")).asInteger(), 0);
    s.exec(zera);
    EXPECT_EQ(s.scalar(listed).asInteger(), 0);
    EXPECT_EQ(s.scalar(pending).asInteger(), 1); // the other company's row stays
    s.exec(grava);
    EXPECT_EQ(s.scalar(listed).asInteger(), 0);
    // Without a company every company's rows are handled.
    s.exec(QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;"), {{QStringLiteral("empresa"), db::Value::fromFloat(0)}});
    s.exec(grava);
    EXPECT_EQ(s.scalar(listed).asInteger(), 1);
}
