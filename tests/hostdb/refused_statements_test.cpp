// Statements that are not Oracle, or not whole, refused through
// `orvex-hostdb sql` with Oracle's error, and nothing created or changed on
// disk: the embedded database's own commands never reach it.
#include "support.h"

#include "hostdb/cli.h"

#include <QDirIterator>
#include <QTemporaryDir>

using namespace hostdb;
using namespace hostdb::test;

namespace {

// Every file under dir (and beside it, in its parent) with its bytes.
QByteArray treeFingerprint(const QString &dir)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    files.sort();
    for (const QString &f : files) {
        h.addData(f.toUtf8());
        QFile file(f);
        if (file.open(QIODevice::ReadOnly))
            h.addData(file.readAll());
    }
    return h.result();
}

} // namespace

TEST(HostDbRefusedStatements, NotOracleOrNotWholeIsAnErrorAndChangesNothing)
{
    TempHostDb host(20);
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.path() + QStringLiteral("/x.sqlite");
    const QByteArray before = treeFingerprint(host.dir());
    const QByteArray outsideBefore = treeFingerprint(elsewhere.path());
    const struct {
        QString sql;
        const char *error; // Oracle's code and text, as the message starts
    } cases[] = {
        {QStringLiteral("ATTACH DATABASE '%1' AS X").arg(outside), "ORA-00900: invalid SQL statement"},
        {QStringLiteral("attach '%1' as x").arg(outside), "ORA-00900: invalid SQL statement"},
        {QStringLiteral("VACUUM ORVEX INTO '%1'").arg(outside), "ORA-00900: invalid SQL statement"},
        {QStringLiteral("VACUUM"), "ORA-00900: invalid SQL statement"},
        {QStringLiteral("PRAGMA ORVEX.journal_mode=WAL"), "ORA-00900: invalid SQL statement"},
        {QStringLiteral("  pragma writable_schema=ON;"), "ORA-00900: invalid SQL statement"},
        {QStringLiteral("/* why */ PRAGMA ORVEX_PCP.user_version = 7"), "ORA-00900: invalid SQL statement"},
        {QStringLiteral("DETACH ORVEX"), "ORA-00900: invalid SQL statement"},
        {QStringLiteral("REINDEX"), "ORA-00900: invalid SQL statement"},
        {QStringLiteral("ANALYZE"), "ORA-00900: invalid SQL statement"},
        {QStringLiteral("EXPLAIN QUERY PLAN select 1 from dual"), "ORA-00900: invalid SQL statement"},
        {QStringLiteral("REPLACE INTO orvex_fis.empresa (codigo_empresa) values (1)"), "ORA-00900: invalid SQL statement"},
        {QStringLiteral("RELEASE x"), "ORA-00900: invalid SQL statement"},
        {QStringLiteral("END"), "ORA-00900: invalid SQL statement"},
        {QStringLiteral("INSERT OR REPLACE INTO orvex_fis.empresa (codigo_empresa) values (1)"), "ORA-00925: missing INTO keyword"},
        {QStringLiteral("CREATE TEMP TABLE t (a NUMBER)"), "ORA-00901: invalid CREATE command"},
        {QStringLiteral("CREATE TRIGGER t AFTER INSERT ON orvex_fis.empresa BEGIN SELECT 1; END"), "ORA-00901: invalid CREATE command"},
        {QStringLiteral("CREATE VIRTUAL TABLE orvex.t USING fts5(a)"), "ORA-00901: invalid CREATE command"},
        {QStringLiteral("DROP TRIGGER t"), "ORA-00950: invalid DROP option"},
        {QStringLiteral("select name from sqlite_master"), "ORA-00942: table or view does not exist"},
        {QStringLiteral("select name from orvex.sqlite_schema"), "ORA-00942: table or view does not exist"},
        {QStringLiteral("select * from pragma_table_info('EMPRESA')"), "ORA-00942: table or view does not exist"},
        // The engine's tables and functions in any case, quoted or schema-qualified.
        {QStringLiteral("select name from orvex.\"sqlite_master\""), "ORA-00942: table or view does not exist"},
        {QStringLiteral("select * from \"pragma_compile_options\""), "ORA-00942: table or view does not exist"},
        {QStringLiteral("select * from \"PRAGMA_TABLE_INFO\"('EMPRESA')"), "ORA-00942: table or view does not exist"},
        {QStringLiteral("delete from orvex_pcp.\"sqlite_stat1\""), "ORA-00942: table or view does not exist"},
        {QStringLiteral("update \"ORVEX\".\"SQLITE_SEQUENCE\" set seq = 0"), "ORA-00942: table or view does not exist"},
        {QStringLiteral("select \"SQLITE_VERSION\"() from dual"), "ORA-00904: \"SQLITE_VERSION\": invalid identifier"},
        {QStringLiteral("select sqlite_source_id() from dual"), "ORA-00904: \"SQLITE_SOURCE_ID\": invalid identifier"},
        {QStringLiteral("select hex(fts3_tokenizer('simple')) from dual"), "ORA-00904: \"HEX\": invalid identifier"},
        {QStringLiteral("select fts3_tokenizer('evil', x'4141414141414141') from dual"), "ORA-00904"},
        {QStringLiteral("select \"hex\"('a') from dual"), "ORA-00904: \"HEX\": invalid identifier"},
        {QStringLiteral("select length(zeroblob(2000000000)) from dual"), "ORA-00904: \"ZEROBLOB\": invalid identifier"},
        {QStringLiteral("select length(RandomBlob(2000000000)) from dual"), "ORA-00904: \"RANDOMBLOB\": invalid identifier"},
        {QStringLiteral("select printf('%.*c', 2000000000, 'x') from dual"), "ORA-00904: \"PRINTF\": invalid identifier"},
        {QStringLiteral("select load_extension('/tmp/x.so') from dual"), "ORA-00904: \"LOAD_EXTENSION\": invalid identifier"},
        {QStringLiteral("select json_array(1, 2) from dual"), "ORA-00904: \"JSON_ARRAY\": invalid identifier"},
        {QStringLiteral("select * from json_each('[1]')"), "ORA-00942: table or view does not exist"},
        {QStringLiteral("select typeof(1) from dual"), "ORA-00904: \"TYPEOF\": invalid identifier"},
        {QStringLiteral("select date('now') from dual"), "ORA-00904: \"DATE\": invalid identifier"},
        {QStringLiteral("LOCK TABLE orvex_fis.empresa IN EXCLUSIVE MODE"), "ORA-03001: unimplemented feature"},
        // Clauses and operators of the embedded database, and Oracle the engine does not take.
        {QStringLiteral("select uf from orvex_fis.empresa limit 1"), "ORA-00933: SQL command not properly ended"},
        {QStringLiteral("select uf from orvex_fis.empresa where uf glob 'R*'"), "ORA-00920: invalid relational operator"},
        {QStringLiteral("select uf from orvex_fis.empresa where uf == 'RS'"), "ORA-00936: missing expression"},
        {QStringLiteral("select uf from orvex_fis.empresa where rownum > 1"), "ORA-03001: unimplemented feature"},
        {QStringLiteral("select uf from orvex_fis.empresa where rownum <= 2 or uf = 'SC'"), "ORA-03001: unimplemented feature"},
        {QStringLiteral("select e.uf from orvex_fis.empresa e, orvex_mat.almoxarifado a"
                        " where a.codigo_empresa(+) = e.codigo_empresa or e.uf = 'SC'"),
         "ORA-01719: outer join operator (+) not allowed in operand of OR or IN"},
        {QStringLiteral("select e.uf from orvex_fis.empresa e, orvex_mat.almoxarifado a"
                        " connect by prior e.codigo_empresa = a.codigo_empresa"),
         "ORA-03001: unimplemented feature"},
        // Nothing to run, or a statement the text ends inside.
        {QString(), "ORA-00900: invalid SQL statement"},
        {QStringLiteral("   "), "ORA-00900: invalid SQL statement"},
        {QStringLiteral(";"), "ORA-00900: invalid SQL statement"},
        {QStringLiteral("-- only a comment"), "ORA-00900: invalid SQL statement"},
        {QStringLiteral("/* only a comment */ ;"), "ORA-00900: invalid SQL statement"},
        {QStringLiteral("BEGIN"), "ORA-06550: line 1, column 6:\nPLS-00103: Encountered the symbol \"end-of-file\""},
        {QStringLiteral("BEGIN;"), "ORA-06550"},
        {QStringLiteral("BEGIN TRANSACTION"), "ORA-06550"},
        {QStringLiteral("BEGIN IMMEDIATE;"), "ORA-06550"},
        {QStringLiteral("BEGIN END;"), "ORA-06550: line 1, column 7:\nPLS-00103: Encountered the symbol \"END\""},
        {QStringLiteral("BEGIN orvex.set_nls_parameters;"), "ORA-06550"},
        {QStringLiteral("BEGIN ATTACH DATABASE '%1' AS X; END;").arg(outside), "ORA-06550"},
        {QStringLiteral("BEGIN PRAGMA writable_schema=ON; END;"), "ORA-06550"},
        {QStringLiteral("select 1 from dual /* unfinished"), "ORA-01742: comment not terminated properly"},
        {QStringLiteral("select 'abc from dual"), "ORA-01756: quoted string not properly terminated"},
        {QStringLiteral("update orvex_fis.empresa set uf = 'R"), "ORA-01756: quoted string not properly terminated"},
        {QStringLiteral("select \"abc from dual"), "ORA-01740: missing double quote in identifier"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        QString out, err;
        QTextStream o(&out), e(&err);
        const int code = cli::run({QStringLiteral("sql"), host.dir(), c.sql}, o, e);
        e.flush();
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        EXPECT_TRUE(err.startsWith(QStringLiteral("orvex-hostdb: ") + QString::fromUtf8(c.error))) << err.toStdString();
        EXPECT_EQ(treeFingerprint(host.dir()), before);
        EXPECT_EQ(treeFingerprint(elsewhere.path()), outsideBefore);
    }
    // The database still opens read-write as before: no journal mode or schema flag kept.
    QString out, err;
    QTextStream o(&out), e(&err);
    ASSERT_EQ(cli::run({QStringLiteral("sql"), host.dir(), QStringLiteral("select count(*) n from orvex_fis.empresa")}, o, e), 0)
        << err.toStdString();
}

TEST(HostDbRefusedStatements, OracleStatementsStillRun)
{
    TempHostDb host(20);
    const char *const statements[] = {
        "select 1 x from dual;",
        "(select 1 x from dual)",
        "with t as (select 1 x from dual) select x from t",
        "BEGIN NULL; END;",
        "begin orvex.set_nls_parameters; end;",
        "BEGIN orvex.set_nls_parameters; END blk;",
        "update orvex_fis.empresa set uf = uf where 1 = 0",
        "delete orvex_pcp.lote_entrada where 1 = 0",
    };
    for (const char *sql : statements) {
        SCOPED_TRACE(sql);
        QString out, err;
        QTextStream o(&out), e(&err);
        EXPECT_EQ(cli::run({QStringLiteral("sql"), host.dir(), QString::fromUtf8(sql)}, o, e), 0) << err.toStdString();
    }
}
