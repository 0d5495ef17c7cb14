// Faults of everyday statements with Oracle's codes and texts (its error
// messages manual), as a lookup or a report opening the statement meets them.
#include "db/fixture.h"

using dbtest::HostDb;

namespace {

// The fixture adds nothing to HostDb. Every statement runs against the schemas HostDb provides,
// which these cases read as having an EMPRESA row with CODIGO_EMPRESA 1, another with 12, and
// exactly one with UF 'SP'.
class OracleErrors : public HostDb {};

// Every case must throw. A statement that runs without an error counts as a failure, and a thrown
// error is checked twice: its database text and the message built from it.
TEST_F(OracleErrors, CommonFaultsGiveOraclesCodeAndText)
{
    const struct {
        const char *sql;
        const char *error; // the database text Oracle gives
    } cases[] = {
        // Unknown objects and names.
        {"select * from orvex_fis.nao_existe", "ORA-00942: table or view does not exist"},
        {"select x from nao_existe", "ORA-00942: table or view does not exist"},
        {"select nao_existe from orvex_fis.empresa", "ORA-00904: \"NAO_EXISTE\": invalid identifier"},
        {"select e.nada from orvex_fis.empresa e", "ORA-00904: \"E\".\"NADA\": invalid identifier"},
        {"select nao_existe(1) from dual", "ORA-00904: \"NAO_EXISTE\": invalid identifier"},
        {"select substr('abc') from dual", "ORA-00909: invalid number of arguments"},
        // A quoted name is case sensitive: "uf" is no column UF.
        {"select \"codigo_empresa\" from orvex_fis.empresa", "ORA-00904: \"codigo_empresa\": invalid identifier"},
        {"select e.\"Uf\" from orvex_fis.empresa e", "ORA-00904: \"Uf\": invalid identifier"},
        {"select uf from orvex_fis.empresa where \"uf\" = 'SC'", "ORA-00904: \"uf\": invalid identifier"},
        {"select uf from orvex_fis.empresa e where exists (select 1 from orvex_mat.almoxarifado a"
         " where a.\"codigo_empresa\" = e.codigo_empresa)",
         "ORA-00904: \"codigo_empresa\": invalid identifier"},
        // Syntax.
        {"select from dual", "ORA-00936: missing expression"},
        {"select 1 + from dual", "ORA-00936: missing expression"},
        {"select codigo_empresa from orvex_fis.empresa where", "ORA-00936: missing expression"},
        {"select 1 from dual dual2 dual3", "ORA-00933: SQL command not properly ended"},
        {"select 1 x from dual where 1 = 1 1", "ORA-00933: SQL command not properly ended"},
        {"select (1 from dual", "ORA-00907: missing right parenthesis"},
        // Numbers and dates.
        {"select 1 / 0 from dual", "ORA-01476: divisor is equal to zero"},
        {"select mod(1, 0) / 0 from dual", "ORA-01476: divisor is equal to zero"},
        {"select to_number('1x') from dual", "ORA-01722: invalid number"},
        {"select to_date('15/13/2024', 'DD/MM/YYYY') from dual", "ORA-01843: not a valid month"},
        {"select to_date('32/01/2024', 'DD/MM/YYYY') from dual", "ORA-01847: day of month must be between 1 and last day of month"},
        {"select to_date('29/02/2023', 'DD/MM/YYYY') from dual", "ORA-01839: date not valid for month specified"},
        // Text compared with a NUMBER is converted, and text that is no number fails.
        {"select count(*) from orvex_fis.empresa where codigo_empresa = 'abc'", "ORA-01722: invalid number"},
        {"select 1 from dual where 1 = 'a'", "ORA-01722: invalid number"},
        {"select uf from orvex_fis.empresa e where 'x' < e.codigo_empresa", "ORA-01722: invalid number"},
        {"select 1 from dual where exists (select 1 from orvex_fis.empresa e where e.codigo_empresa <> '1x')",
         "ORA-01722: invalid number"},
        {"select 'abc' + 1 from dual", "ORA-01722: invalid number"},
        {"select 2 * '1x' from dual", "ORA-01722: invalid number"},
        // Keys.
        {"insert into orvex_fis.empresa (codigo_empresa, razao_social) values (1, 'Outra')",
         "ORA-00001: unique constraint (EMPRESA.CODIGO_EMPRESA) violated"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        db::Query q;
        q.setSql({QString::fromUtf8(c.sql)});
        try {
            // The prefix test is case sensitive, so only a lowercase "insert" goes to execSQL.
            // Every other case, including a select whose error appears while it opens, goes
            // through open().
            if (QByteArray(c.sql).startsWith("insert"))
                q.execSQL();
            else
                q.open();
            // This line is reached only when neither execSQL nor open threw, so a statement that
            // wrongly succeeds is reported with the error it should have raised.
            ADD_FAILURE() << "no error, expected " << c.error;
        } catch (const platform::EDatabaseError &e) {
            // The database text must equal Oracle's text exactly, with nothing added after it. The
            // message check below only needs the same text at its start.
            EXPECT_EQ(e.databaseText().toStdString(), c.error);
            // The message the error dialog looks its wording up in starts with the code.
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.error))) << e.message().toStdString();
        }
    }
}

// Each of the three statements must count exactly one row. '12' and ' 12 ' both compare with
// CODIGO_EMPRESA as the number 12, so the surrounding blanks are dropped before conversion. The UF
// comparison stays a comparison of text with text.
TEST_F(OracleErrors, TextThatIsANumberComparesWithANumber)
{
    for (const char *sql : {"select count(*) n from orvex_fis.empresa where codigo_empresa = '12'",
                            "select count(*) n from orvex_fis.empresa where codigo_empresa = ' 12 '",
                            "select count(*) n from orvex_fis.empresa where uf = 'SP'"}) {
        SCOPED_TRACE(sql);
        db::Query q;
        q.setSql({QString::fromUtf8(sql)});
        // A failed open is reported without ending the loop. The query then stays inactive, and
        // the check below keeps its field from being read.
        EXPECT_NO_DB_ERROR(q.open());
        if (q.active())
            EXPECT_EQ(q.fieldByName(QStringLiteral("N")).asInteger(), 1);
    }
}

// These are the counterparts of the quoted-name faults above. A quoted name matches when written
// in the stored upper case, and a quoted alias such as "Estado" or "x" matches when used in the
// same case it was given.
TEST_F(OracleErrors, QuotedNamesInTheirOwnCaseStillMatch)
{
    const char *statements[] = {
        "select \"CODIGO_EMPRESA\" from orvex_fis.empresa",
        "select e.\"UF\" from orvex_fis.empresa e where \"UF\" = 'SC'",
        "select uf \"Estado\" from orvex_fis.empresa order by \"Estado\"",
        "select \"x\".uf from orvex_fis.empresa \"x\"",
    };
    // Only the absence of an error is checked. The rows the statements return are never read.
    for (const char *sql : statements) {
        SCOPED_TRACE(sql);
        db::Query q;
        q.setSql({QString::fromUtf8(sql)});
        EXPECT_NO_DB_ERROR(q.open());
    }
}

} // namespace
