// The (+) outer join of a WHERE clause with Oracle's meaning: every row of the
// other table kept, the outer-joined table's columns NULL where none of its
// rows meets all of its (+) conditions; a condition on it without (+) is a
// plain filter. Statements Oracle refuses are refused with its codes.
#include "db/fixture.h"

using dbtest::HostDb;

namespace {

class OracleOuterJoin : public HostDb {
protected:
    // The rows as "a|b" lines ("-" for NULL).
    QStringList rows(const QString &sql) { return rowsOf(sql, QLatin1Char('|'), QStringLiteral("-")); }
};

// Companies 1, 2, 12; warehouse 1 of company 1, warehouse 2 of company 2.
// Products 100 and 101 in line 10, 200 in line 20; box 7 is product 101's,
// boxes 8 and 9 product 200's in warehouse 2.
TEST_F(OracleOuterJoin, KeepsEveryRowOfTheOtherTable)
{
    const struct {
        const char *sql;
        const char *rows;
    } cases[] = {
        {"select e.codigo_empresa, a.codigo_almoxarifado from orvex_fis.empresa e, orvex_mat.almoxarifado a"
         " where e.codigo_empresa = a.codigo_empresa(+) order by 1",
         "1|1 2|2 12|-"},
        // Written the other way round, with blanks inside the marker.
        {"select e.codigo_empresa, a.codigo_almoxarifado from orvex_mat.almoxarifado a, orvex_fis.empresa e"
         " where a.codigo_empresa ( + ) = e.codigo_empresa order by 1",
         "1|1 2|2 12|-"},
        // A constant condition with (+) belongs to the join...
        {"select e.codigo_empresa, a.codigo_almoxarifado from orvex_fis.empresa e, orvex_mat.almoxarifado a"
         " where e.codigo_empresa = a.codigo_empresa(+) and a.codigo_almoxarifado(+) = 2 order by 1",
         "1|- 2|2 12|-"},
        // ...without it, it filters the joined rows (a plain join's result).
        {"select e.codigo_empresa, a.codigo_almoxarifado from orvex_fis.empresa e, orvex_mat.almoxarifado a"
         " where e.codigo_empresa = a.codigo_empresa(+) and a.codigo_almoxarifado = 2 order by 1",
         "2|2"},
        // An unqualified column, told by the tables' columns; a condition on the kept table.
        {"select e.codigo_empresa, a.codigo_almoxarifado from orvex_fis.empresa e, orvex_mat.almoxarifado a"
         " where e.codigo_empresa = a.codigo_empresa(+) and codigo_almoxarifado(+) > 1 and e.uf <> 'SP' order by 1",
         "1|- 2|2"},
        // Two tables outer-joined to the same one, several conditions each.
        {"select p.sequencial_produto, l.descricao, x.numero_caixa"
         " from orvex_ven.produto p, orvex_ven.linha l, orvex_pcp.lote_entrada x"
         " where p.sequencial_linha = l.sequencial_linha(+) and l.descricao(+) like 'A%'"
         " and p.sequencial_produto = x.sequencial_produto(+) and x.numero_caixa(+) between 7 and 8 order by 1",
         "100|Aves|- 101|Aves|7 200|-|8"},
        // A chain: the warehouse outer-joined to the company, the boxes to the warehouse.
        {"select e.codigo_empresa, a.codigo_almoxarifado, x.numero_caixa"
         " from orvex_pcp.lote_entrada x, orvex_mat.almoxarifado a, orvex_fis.empresa e"
         " where a.codigo_almoxarifado = x.codigo_almoxarifado(+) and x.numero_caixa(+) = 8"
         " and e.codigo_empresa = a.codigo_empresa(+) order by 1",
         "1|1|- 2|2|8 12|-|-"},
        // A function around the outer column; a parenthesised group of conditions.
        {"select e.codigo_empresa, a.codigo_almoxarifado from orvex_fis.empresa e, orvex_mat.almoxarifado a"
         " where (nvl(a.codigo_empresa(+), 0) = e.codigo_empresa and a.codigo_almoxarifado(+) < 2) order by 1",
         "1|1 2|- 12|-"},
        // In a subquery, and beside another table joined plainly.
        {"select count(*), count(c) from (select a.codigo_almoxarifado c from orvex_fis.empresa e,"
         " orvex_mat.almoxarifado a where e.codigo_empresa = a.codigo_empresa(+))",
         "3|2"},
        // An inline view outer-joined, also in parentheses of its own (found by fuzzing: the
        // view's text was copied by calling the copy on itself without end).
        {"select e.codigo_empresa, v.c from orvex_fis.empresa e, (select codigo_empresa, codigo_almoxarifado c"
         " from orvex_mat.almoxarifado where codigo_almoxarifado > 1) v where e.codigo_empresa = v.codigo_empresa(+)"
         " order by 1",
         "1|- 2|2 12|-"},
        {"select e.codigo_empresa, v.c from ((select codigo_empresa, codigo_almoxarifado c from orvex_mat.almoxarifado)) v,"
         " orvex_fis.empresa e where v.codigo_empresa(+) = e.codigo_empresa order by 1",
         "1|1 2|2 12|-"},
        {"select p.sequencial_produto, x.numero_caixa from orvex_ven.linha l, orvex_ven.produto p, orvex_pcp.lote_entrada x"
         " where l.sequencial_linha = p.sequencial_linha and x.sequencial_produto(+) = p.sequencial_produto"
         " and x.numero_caixa(+) = 7 and l.codigo_linha = '1' order by 1",
         "100|- 101|7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            EXPECT_EQ(rows(QString::fromUtf8(c.sql)).join(QLatin1Char(' ')).toStdString(), c.rows);
        } catch (const platform::EDatabaseError &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

TEST_F(OracleOuterJoin, RefusesWhatOracleRefuses)
{
    const char *from = "select e.uf from orvex_fis.empresa e, orvex_mat.almoxarifado a, orvex_ven.produto p where ";
    const struct {
        const char *where;
        const char *error;
    } cases[] = {
        {"a.codigo_empresa(+) = e.codigo_empresa and a.codigo_almoxarifado(+) = p.sequencial_linha",
         "ORA-01417: a table may be outer joined to at most one other table"},
        {"a.codigo_empresa(+) = e.codigo_empresa and e.codigo_empresa(+) = a.codigo_empresa",
         "ORA-01416: two tables cannot be outer-joined to each other"},
        {"a.codigo_empresa(+) = e.codigo_empresa or e.uf = 'SC'",
         "ORA-01719: outer join operator (+) not allowed in operand of OR or IN"},
        {"(a.codigo_empresa(+) = e.codigo_empresa or a.codigo_empresa(+) = 2)",
         "ORA-01719: outer join operator (+) not allowed in operand of OR or IN"},
        {"a.codigo_empresa(+) = e.codigo_empresa and a.codigo_almoxarifado(+) in (1, 2)",
         "ORA-01719: outer join operator (+) not allowed in operand of OR or IN"},
        {"a.codigo_empresa(+) = p.sequencial_linha(+)", "ORA-01468: a predicate may reference only one outer-joined table"},
        {"a.codigo_empresa(+) = (select 1 from dual)", "ORA-01799: a column may not be outer-joined to a subquery"},
        // Not translated: refused by name, never run with another meaning.
        {"a.codigo_empresa(+) = 1", "ORA-03001: unimplemented feature"},
        {"a.codigo_empresa(+) = e.codigo_empresa + a.codigo_almoxarifado", "ORA-03001: unimplemented feature"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        db::Query q;
        q.setSql({QString::fromUtf8(from) + QString::fromUtf8(c.where)});
        try {
            q.open();
            ADD_FAILURE() << "no error, expected " << c.error;
        } catch (const platform::EDatabaseError &e) {
            EXPECT_TRUE(e.databaseText().startsWith(QLatin1String(c.error))) << e.databaseText().toStdString();
        }
    }
    const struct {
        const char *sql;
        const char *error;
    } others[] = {
        {"select e.uf from orvex_fis.empresa e join orvex_mat.almoxarifado a on 1 = 1, orvex_ven.produto p"
         " where p.sequencial_linha(+) = e.codigo_empresa",
         "ORA-25156: old style outer join (+) cannot be used with ANSI joins"},
        // Columns of a table listed before the one it is joined to would come first.
        {"select * from orvex_mat.almoxarifado a, orvex_fis.empresa e where a.codigo_empresa(+) = e.codigo_empresa",
         "ORA-03001: unimplemented feature"},
        {"select a.codigo_empresa(+) from orvex_mat.almoxarifado a", "ORA-03001: unimplemented feature"},
        {"update orvex_mat.almoxarifado a set codigo_empresa = 1 where a.codigo_empresa(+) = 1",
         "ORA-03001: unimplemented feature"},
    };
    for (const auto &c : others) {
        SCOPED_TRACE(c.sql);
        db::Query q;
        q.setSql({QString::fromUtf8(c.sql)});
        try {
            q.open();
            ADD_FAILURE() << "no error, expected " << c.error;
        } catch (const platform::EDatabaseError &e) {
            EXPECT_TRUE(e.databaseText().startsWith(QLatin1String(c.error))) << e.databaseText().toStdString();
        }
    }
}

} // namespace
