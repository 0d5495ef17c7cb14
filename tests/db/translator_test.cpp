// Translations whose exact form matters: safety of the role statement, table
// names that are no calls, blocks, stored-code names.
#include "db/oracle_translator.h"
#include "db/sqlite_backend.h"
#include <gtest/gtest.h>

namespace {

TEST(OracleTranslator, RewritesStatementsByTheTable)
{
    db::sqlite::registerStoredName(QStringLiteral("orvex.pkg_teste.valor"));
    const struct {
        const char *oracle;
        const char *sqlite;
    } cases[] = {
        // The role password always travels as one quoted literal (or a bound value).
        {"SET ROLE ORVEX_USER IDENTIFIED BY \"a'b) --\"", "SELECT ORA_SET_ROLE('ORVEX_USER', 'a''b) --')"},
        {"set role orvex_user identified by abc1", "SELECT ORA_SET_ROLE('ORVEX_USER', 'ABC1')"},
        {"SET ROLE ORVEX_USER IDENTIFIED BY ?1", "SELECT ORA_SET_ROLE('ORVEX_USER', ?1)"},
        {"delete orvex.orvex_session where name like '*BDE*%'",
         "DELETE FROM ORVEX.ORVEX_SESSION WHERE NAME LIKE '*BDE*%'"},
        {"BEGIN ORVEX.SET_NLS_PARAMETERS; END;", "SELECT ORVEX__SET_NLS_PARAMETERS()"},
        {"BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(?1); END;", "SELECT ORVEX__PKG_ORVEX__SET_EMPRESA(?1)"},
        {"BEGIN  A.B.c;  DELETE X.Y;END;", "SELECT A__B__C();\nDELETE FROM X.Y"},
        {"select orvex.pkg_teste.valor v from dual", "SELECT ORVEX__PKG_TESTE__VALOR() V FROM DUAL"},
        {"select e.empresa.codigo from x", "SELECT E.EMPRESA.CODIGO FROM X"},
        {"insert into orvex.t (a, b) values (1, '')", "INSERT INTO ORVEX.T (A, B) VALUES (1, NULL)"},
        {"select a /*:x*/ -- c\n from t;", "SELECT A    \n FROM T"},
        {"select * from (select 1 c from dual) where orvex.permissao_empresa(c) = 1",
         "SELECT * FROM (SELECT 1 C FROM DUAL) WHERE ORVEX__PERMISSAO_EMPRESA(C) = 1"},
        {"select rowid, x from t", "SELECT ROWID AS ROWID, X FROM T"},
        {"select a from t where rowid = ?1", "SELECT A FROM T WHERE ROWID = ?1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.oracle);
        EXPECT_EQ(db::sqlite::translateOracle(QString::fromUtf8(c.oracle)).toStdString(), c.sqlite);
    }
}

TEST(OracleTranslator, ErrorTextsMaskTheRolePassword)
{
    for (const char *s : {"SET ROLE ORVEX_USER IDENTIFIED BY \"Segredo 1\"", "set role r identified by Segredo1;",
                          "SELECT ORA_SET_ROLE('ORVEX_USER', 'Segredo1')"}) {
        SCOPED_TRACE(s);
        const QString r = db::sqlite::redactSecrets(QString::fromUtf8(s));
        EXPECT_FALSE(r.contains(QLatin1String("Segredo"))) << r.toStdString();
        EXPECT_TRUE(r.contains(QLatin1String("***")));
    }
}

} // namespace
