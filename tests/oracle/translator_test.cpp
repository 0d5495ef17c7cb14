// Translations whose exact form matters: safety of the role statement, table
// names that are no calls, blocks, stored-code names.
#include "oracle/translator.h"
#include "db/sqlite_backend.h"
#include "platform/exceptions.h"
#include <gtest/gtest.h>

namespace {

TEST(OracleTranslator, RewritesStatementsByTheTable)
{
    // Registering this name marks it as stored code, so the select case below turns
    // orvex.pkg_teste.valor into the call ORVEX__PKG_TESTE__VALOR(). The unregistered three-part
    // name e.empresa.codigo stays a plain column reference.
    oracle::registerStoredName(QStringLiteral("orvex.pkg_teste.valor"));
    // Each case pairs Oracle input with the exact SQLite text. Role names are upper-cased but
    // passwords never are. A quote inside the password is doubled, so in the first case ") --"
    // stays inside the literal instead of closing the call. A bound ?1 passes through as the
    // second argument.
    const struct {
        const char *oracle;
        // The expected text shows the other rewrites. DELETE gains FROM. A block becomes SELECT
        // calls whose dots turn into double underscores, and several statements are joined by
        // ";\n". An empty literal becomes NULL. Comments vanish, leaving spaces before the line
        // break and no trailing semicolon. A selected ROWID gains an alias, but a ROWID in WHERE
        // does not.
        const char *sqlite;
    } cases[] = {
        // The role password always travels as one quoted literal (or a bound value).
        {"SET ROLE ORVEX_USER IDENTIFIED BY \"a'b) --\"", "SELECT ORA_SET_ROLE('ORVEX_USER', 'a''b) --')"},
        // Passwords keep their case, quoted or not.
        {"set role orvex_user identified by abc1", "SELECT ORA_SET_ROLE('ORVEX_USER', 'abc1')"},
        {"SET ROLE ORVEX_USER IDENTIFIED BY S3cretPw_xyz", "SELECT ORA_SET_ROLE('ORVEX_USER', 'S3cretPw_xyz')"},
        {"SET ROLE ORVEX_USER IDENTIFIED BY \"Abc1\"", "SELECT ORA_SET_ROLE('ORVEX_USER', 'Abc1')"},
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
        // Comparing std::string values makes gtest print both texts whole on a mismatch;
        // SCOPED_TRACE names the input that produced it.
        EXPECT_EQ(db::sqlite::translateOracle(QString::fromUtf8(c.oracle)).toStdString(), c.sqlite);
    }
}

// On the server the role's password stays out of the statement's text: the
// backend passes role and password (or the bound value's number) aside.
TEST(OracleTranslator, ServerRoleChangesCarryThePasswordAside)
{
    // The password comes back unquoted with doubled quotes undone, so 'It''s_1' yields It's_1. A
    // bound ?2 gives passwordParam 2 and an empty password. A quoted role keeps its case while an
    // unquoted one is upper-cased. Without IDENTIFIED BY, hasPassword is false.
    const struct {
        const char *oracle;
        const char *role, *password;
        // param is the bound value's number, or 0 when the password is written in the statement.
        int param;
        bool hasPassword;
    } cases[] = {
        {"SET ROLE ORVEX_USER IDENTIFIED BY \"a'b) --\"", "ORVEX_USER", "a'b) --", 0, true},
        {"set role orvex_user identified by S3cretPw_xyz", "ORVEX_USER", "S3cretPw_xyz", 0, true},
        {"SET ROLE ORVEX_USER IDENTIFIED BY 'It''s_1'", "ORVEX_USER", "It's_1", 0, true},
        {"SET ROLE ORVEX_USER IDENTIFIED BY ?2", "ORVEX_USER", "", 2, true},
        {"SET ROLE \"Gerente\" IDENTIFIED BY x1", "Gerente", "x1", 0, true},
        {"SET ROLE ORVEX_USER", "ORVEX_USER", "", 0, false},
        {"SET ROLE NONE", "NONE", "", 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.oracle);
        // With no session tables, default options and the Postgres target, translate reports the
        // role statement in roleChange rather than leaving it in the SQL text.
        const oracle::Translation t =
            oracle::translate(QString::fromUtf8(c.oracle), nullptr, {}, oracle::Target::Postgres);
        // Every case is a SET ROLE, so roleChange must be present even without a password; ASSERT
        // ends the test before the dereferences below.
        ASSERT_TRUE(t.roleChange.has_value());
        EXPECT_EQ(t.roleChange->role, QString::fromUtf8(c.role));
        EXPECT_EQ(t.roleChange->password, QString::fromUtf8(c.password));
        EXPECT_EQ(t.roleChange->passwordParam, c.param);
        EXPECT_EQ(t.roleChange->hasPassword, c.hasPassword);
        // The check runs only for a non-empty expected password, since an empty string is
        // contained in any text.
        if (*c.password)
            EXPECT_FALSE(t.sql.contains(QString::fromUtf8(c.password))) << t.sql.toStdString();
    }
    // Inside a block the password would be a statement's text: refused there.
    EXPECT_THROW(oracle::translate(QStringLiteral("BEGIN SET ROLE ORVEX_USER IDENTIFIED BY x1; END;"), nullptr, {},
                                       oracle::Target::Postgres),
                 platform::EDatabaseError);
}

TEST(OracleTranslator, ErrorTextsMaskTheRolePassword)
{
    // Whatever stands between the words and the password, it is masked; the
    // rest of the statement stays as typed.
    const struct {
        // statement is the text as typed and masked is redactSecrets' exact result. A
        // double-quoted password loses its quotes along with its text, even with a doubled quote
        // inside. A single-quoted one keeps its quotes around ***, and an unterminated one gains
        // the closing quote. Comments between IDENTIFIED and BY, and the second argument of
        // ORA_SET_ROLE, are handled the same way.
        const char *statement;
        const char *masked;
    } cases[] = {
        {"SET ROLE ORVEX_USER IDENTIFIED BY \"Segredo 1\"", "SET ROLE ORVEX_USER IDENTIFIED BY ***"},
        {"set role r identified by Segredo1;", "set role r identified by ***;"},
        {"SELECT ORA_SET_ROLE('ORVEX_USER', 'Segredo1')", "SELECT ORA_SET_ROLE('ORVEX_USER', '***')"},
        {"SET ROLE ORVEX_USER IDENTIFIED BY /*x*/ 'Segredo_1'", "SET ROLE ORVEX_USER IDENTIFIED BY /*x*/ '***'"},
        {"SET ROLE ORVEX_USER IDENTIFIED\n-- a comment\nBY Segredo_1", "SET ROLE ORVEX_USER IDENTIFIED\n-- a comment\nBY ***"},
        {"SET ROLE ORVEX_USER IDENTIFIED /* BY x */ BY\n\t Segredo_1 -- end", "SET ROLE ORVEX_USER IDENTIFIED /* BY x */ BY\n\t *** -- end"},
        {"SET ROLE ORVEX_USER IDENTIFIED BY 1Segredo", "SET ROLE ORVEX_USER IDENTIFIED BY ***"},
        {"SET ROLE ORVEX_USER identified  by  \"Segredo\"\"x\" ", "SET ROLE ORVEX_USER identified  by  *** "},
        {"SET ROLE ORVEX_USER IDENTIFIED BY 'Segredo", "SET ROLE ORVEX_USER IDENTIFIED BY '***'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statement);
        const QString r = oracle::redactSecrets(QString::fromUtf8(c.statement));
        EXPECT_EQ(r.toStdString(), c.masked);
        // A database message that quotes the password loses it too.
        const QString msg = oracle::scrubSecrets(QStringLiteral("near \"Segredo_1\": error; near \"Segredo 1\""),
                                                     QString::fromUtf8(c.statement));
        // The expectation fails only when the scrubbed message still holds Segredo_1 and the
        // statement held it too. Statements whose password is another word are not required to
        // remove that token from the message.
        EXPECT_FALSE(msg.contains(QLatin1String("Segredo_1")) && QByteArray(c.statement).contains("Segredo_1"))
            << msg.toStdString();
    }
}

TEST(OracleTranslator, NestingAndUnfinishedExpressionsEndWithAnOracleError)
{
    // Builds "SELECT " plus depth openings, the inner text, depth closings and " X FROM DUAL";
    // depth 2 with "(", "1", ")" gives "SELECT ((1)) X FROM DUAL".
    auto nested = [](int depth, const QString &open, const QString &inner, const QString &close) {
        return QStringLiteral("SELECT ") + open.repeated(depth) + inner + close.repeated(depth) + QStringLiteral(" X FROM DUAL");
    };
    // 255 levels translate and 256 fail with ORA-00036, whether the levels are parentheses, NVL
    // calls or CASE expressions. A single unclosed parenthesis gives ORA-00907, but 60,000 of them
    // hit the depth error first.
    const struct {
        const char *what;
        QString sql;
        const char *error; // nullptr: translated
    } cases[] = {
        {"255 parentheses", nested(255, "(", "1", ")"), nullptr},
        {"256 parentheses", nested(256, "(", "1", ")"), "ORA-00036"},
        {"5,000 parentheses", nested(5000, "(", "1", ")"), "ORA-00036"},
        {"calls", nested(3000, "NVL(", "1", ", 0)"), "ORA-00036"},
        {"CASE", nested(3000, "CASE WHEN 1 = 1 THEN ", "1", " END"), "ORA-00036"},
        {"an unclosed parenthesis", QStringLiteral("SELECT (1 FROM DUAL"), "ORA-00907"},
        {"60,000 unclosed", QStringLiteral("SELECT ") + QStringLiteral("(").repeated(60000), "ORA-00036"},
        {"a parenthesis in a string or comment", QStringLiteral("SELECT '(' /* ( */ X FROM DUAL -- ("), nullptr},
        // Found by fuzzing: a trailing "||" looped for ever.
        {"a trailing ||", QStringLiteral("(#)||"), "ORA-00936"},
        {"a trailing || after a comment", QStringLiteral("SELECT 'a' || /* b */"), "ORA-00936"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            oracle::translate(c.sql);
            // Reaching this line means no exception was thrown, which is correct only for cases
            // whose error is nullptr.
            EXPECT_EQ(c.error, nullptr) << "translated";
        } catch (const platform::EDatabaseError &e) {
            ASSERT_NE(c.error, nullptr) << e.message().toStdString();
            // Only the code at the start is checked, so the message may go on with more text;
            // left(200) keeps the failure output short.
            EXPECT_TRUE(e.message().startsWith(QLatin1String(c.error))) << e.message().left(200).toStdString();
            EXPECT_LT(e.message().size(), 1200); // the statement is cut, not repeated whole
        }
    }
}

// Each sort key without NULLS FIRST/LAST gets Oracle's on the embedded
// database (NULLs last ascending, first descending), up to a window frame or a
// row-limiting clause; the server's default is Oracle's, so its text keeps the
// keys as written (and its indexes in use).
TEST(OracleTranslator, SortKeysTakeOraclesNullOrder)
{
    // sqlite is the text with no target given, and server the text for Target::Postgres. Keys with
    // an explicit NULLS order keep it on both targets.
    const struct {
        const char *oracle;
        const char *sqlite;
        const char *server;
    } cases[] = {
        {"select a from t order by a, b desc", "SELECT A FROM T ORDER BY A NULLS LAST, B DESC NULLS FIRST",
         "SELECT A FROM T ORDER BY A, B DESC"},
        {"select a from t order by 1 asc nulls first, b desc nulls last",
         "SELECT A FROM T ORDER BY 1 ASC NULLS FIRST, B DESC NULLS LAST",
         "SELECT A FROM T ORDER BY 1 ASC NULLS FIRST, B DESC NULLS LAST"},
        {"select max(a) over (partition by b order by c rows between unbounded preceding and current row) m from t",
         "SELECT MAX(A) OVER (PARTITION BY B ORDER BY C NULLS LAST ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) M FROM T",
         "SELECT MAX(A) OVER (PARTITION BY B ORDER BY C ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) M FROM T"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.oracle);
        EXPECT_EQ(oracle::translate(QString::fromUtf8(c.oracle)).sql.toStdString(), c.sqlite);
        // The window case shows NULLS LAST placed after the key and before the ROWS frame on the
        // embedded side, while the server text is unchanged.
        EXPECT_EQ(oracle::translate(QString::fromUtf8(c.oracle), nullptr, {}, oracle::Target::Postgres).sql.toStdString(),
                  c.server);
    }
}

TEST(OracleTranslator, SessionTablesNameTheConnectionsOwnCopy)
{
    // With this one table named, translate points it at the connection's temp copy. The match
    // ignores case and quoting, the quotes are kept, and qualified column references are rewritten
    // too. The same table in another schema, or another table in the same schema, keeps its name.
    const oracle::SessionTables tables{QStringLiteral("ORVEX.ORVEX_SESSION")};
    const struct {
        const char *oracle;
        const char *sqlite;
    } cases[] = {
        {"delete orvex.orvex_session where name like '*BDE*%'", "DELETE FROM temp.ORVEX_SESSION WHERE NAME LIKE '*BDE*%'"},
        {"select * from Orvex.\"ORVEX_SESSION\" s order by n_value", "SELECT * FROM temp.\"ORVEX_SESSION\" S ORDER BY N_VALUE NULLS LAST"},
        {"insert into orvex.orvex_session (name) values ('a')", "INSERT INTO temp.ORVEX_SESSION (NAME) VALUES ('a')"},
        {"select orvex.orvex_session.name from orvex.orvex_session", "SELECT temp.ORVEX_SESSION.NAME FROM temp.ORVEX_SESSION"},
        {"select * from orvex_fis.orvex_session", "SELECT * FROM ORVEX_FIS.ORVEX_SESSION"},
        {"select * from orvex.erro_mensagem", "SELECT * FROM ORVEX.ERRO_MENSAGEM"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.oracle);
        // The second argument is where the session tables are passed; the other tests pass nullptr
        // or nothing, so no name is redirected there.
        EXPECT_EQ(oracle::translate(QString::fromUtf8(c.oracle), &tables).sql.toStdString(), c.sqlite);
    }
    // Without the connection's table the name stays as written.
    EXPECT_EQ(db::sqlite::translateOracle(QStringLiteral("delete orvex.orvex_session")).toStdString(),
              "DELETE FROM ORVEX.ORVEX_SESSION");
}

} // namespace
