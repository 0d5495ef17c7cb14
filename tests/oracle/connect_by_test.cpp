// Hierarchical queries with Oracle's meaning: the START WITH rows are the
// roots (every row without it), PRIOR names the parent's column, LEVEL is the
// depth, rows come depth first with siblings in the ORDER SIBLINGS BY order,
// WHERE filters after the hierarchy is built (a filtered row's children
// stay), and a row that is its own ancestor fails unless NOCYCLE.
#include "db/fixture.h"

using dbtest::HostDb;

namespace {

class OracleConnectBy : public HostDb {
protected:
    void SetUp() override
    {
        HostDb::SetUp();
        // Carnes > (Bovinos > Picanha, Alcatra), (Aves > Peito); Outros.
        dbtest::execFile(dir() + QStringLiteral("/ORVEX_VEN.sqlite"),
                         "CREATE TABLE GRUPO (ID NUMBER(4), PAI NUMBER(4), NOME VARCHAR2(20));"
                         "INSERT INTO GRUPO VALUES (1, NULL, 'Carnes'), (2, 1, 'Bovinos'), (3, 1, 'Aves'),"
                         " (4, 2, 'Picanha'), (5, 2, 'Alcatra'), (6, 3, 'Peito'), (7, NULL, 'Outros'),"
                         " (8, 9, 'Laco A'), (9, 8, 'Laco B');");
    }
    QString rows(const QString &sql) { return rowsOf(sql, QLatin1Char(':'), QString()).join(QLatin1Char(' ')); }
};

TEST_F(OracleConnectBy, WalksTheTreeDepthFirst)
{
    const char *tree = "select nome, level from orvex_ven.grupo g where id < 8 start with pai is null"
                       " connect by prior id = pai";
    const struct {
        QString sql;
        const char *rows;
    } cases[] = {
        {QString::fromUtf8(tree) + " order siblings by nome",
         "Carnes:1 Aves:2 Peito:3 Bovinos:2 Alcatra:3 Picanha:3 Outros:1"},
        {QString::fromUtf8(tree) + " order siblings by g.nome desc",
         "Outros:1 Carnes:1 Bovinos:2 Picanha:3 Alcatra:3 Aves:2 Peito:3"},
        // PRIOR on either side; a filter keeps the children of what it drops.
        {"select nome from orvex_ven.grupo where nome <> 'Bovinos' start with id = 1 connect by pai = prior id"
         " order siblings by nome",
         "Carnes Aves Peito Alcatra Picanha"},
        {"select nome, level from orvex_ven.grupo start with id = 2 connect by prior id = pai order siblings by nome",
         "Bovinos:1 Alcatra:2 Picanha:2"},
        {"select nome from orvex_ven.grupo start with id = 1 connect by prior id = pai and level <= 2"
         " order siblings by nome",
         "Carnes Aves Bovinos"},
        // ORDER BY sorts the result as in any query.
        {QString::fromUtf8(tree) + " order by level desc, nome", "Alcatra:3 Peito:3 Picanha:3 Aves:2 Bovinos:2 Carnes:1 Outros:1"},
        // Every START WITH row is a root: each row once per ancestor it has, plus once.
        {"select count(*) from orvex_ven.grupo start with id < 8 connect by prior id = pai", "15"},
        {"select max(level), count(*) from orvex_ven.grupo g start with pai is null connect by prior g.id = g.pai", "3:7"},
        // The row generator.
        {"select level from dual connect by level <= 3", "1 2 3"},
        // * is the table's columns only.
        {"select * from orvex_ven.grupo start with id = 3 connect by prior id = pai", "3:1:Aves 6:3:Peito"},
        {"select g.*, level from orvex_ven.grupo g start with id = 3 connect by prior id = pai", "3:1:Aves:1 6:3:Peito:2"},
        {"select level, grupo.* from orvex_ven.grupo start with id = 3 connect by prior id = pai", "1:3:1:Aves 2:6:3:Peito"},
        {"select nome, level from orvex_ven.grupo start with id = 8 connect by nocycle prior id = pai", "Laco A:1 Laco B:2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        try {
            EXPECT_EQ(rows(c.sql).toStdString(), c.rows);
        } catch (const platform::EDatabaseError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

TEST_F(OracleConnectBy, LoopsAndFormsNotTakenAreRefused)
{
    const struct {
        const char *sql;
        const char *error;
    } cases[] = {
        {"select nome from orvex_ven.grupo start with id = 8 connect by prior id = pai",
         "ORA-01436: CONNECT BY loop in user data"},
        // WHERE filters after the walk: the loop is still walked.
        {"select count(*) from orvex_ven.grupo where id < 8 connect by prior id = pai",
         "ORA-01436: CONNECT BY loop in user data"},
        {"select g.nome from orvex_ven.grupo g, orvex_ven.linha l connect by prior g.id = g.pai",
         "ORA-03001: unimplemented feature"},
        {"select sys_connect_by_path(nome, '/') from orvex_ven.grupo connect by prior id = pai",
         "ORA-03001: unimplemented feature"},
        {"select nome from (select * from orvex_ven.grupo) connect by prior id = pai", "ORA-03001: unimplemented feature"},
        {"select 1 from dual where 1 in (select level from dual connect by level <= 2)", "ORA-03001: unimplemented feature"},
        {"select nome from orvex_ven.grupo start with prior id = 1 connect by prior id = pai",
         "ORA-03001: unimplemented feature"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            rows(QString::fromUtf8(c.sql)); // a loop shows while the rows are read
            ADD_FAILURE() << "no error, expected " << c.error;
        } catch (const platform::EDatabaseError &e) {
            EXPECT_TRUE(e.databaseText().startsWith(QLatin1String(c.error))) << e.databaseText().toStdString();
        }
    }
}

} // namespace
