#pragma once
// A small host database for the report window and its export: two permitted
// companies and one that is not, a warehouse each, two lines, three products
// and a few labels of today, some in stock, one shipped.
#include "hostdb/testing.h"
#include "platform/format.h"
#include <QString>

namespace stock::test {

struct FixtureProduct {
    int seq;
    const char *code;
    const char *name;
    int lineSeq;
};
inline const FixtureProduct kProducts[] = {
    {1, "123", "PICANHA", 1},
    {2, "456", "LOMBO", 2},
    {3, "789", "ALCATRA", 1},
};

inline void fillStockFixture(hostdb::TempHostDb &host)
{
    const struct {
        int code;
        const char *name;
        bool permitted;
    } companies[] = {{2, "ABATEDOURO SUL", true}, {1, "FRIGORIFICO NORTE", true}, {3, "SEM ACESSO", false}};
    for (const auto &c : companies) {
        host.exec(QStringLiteral("INSERT INTO ORVEX_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, UF) VALUES (?1, ?2, 'MT')"),
                  {db::Value::fromInteger(c.code), db::Value::fromString(QString::fromLatin1(c.name))});
        host.exec(QStringLiteral("INSERT INTO ORVEX_MAT.ALMOXARIFADO VALUES (?1, ?2, 'CAMARA')"),
                  {db::Value::fromInteger(c.code * 10), db::Value::fromInteger(c.code)});
        if (c.permitted)
            host.exec(QStringLiteral("INSERT INTO ORVEX.USUARIO_EMPRESA VALUES ('PUBLIC', ?1)"),
                      {db::Value::fromInteger(c.code)});
    }
    host.exec(QStringLiteral("INSERT INTO ORVEX_VEN.LINHA VALUES (1, 100, 'BOVINOS')"));
    host.exec(QStringLiteral("INSERT INTO ORVEX_VEN.LINHA VALUES (2, 200, 'SUINOS')"));
    for (const FixtureProduct &p : kProducts)
        host.exec(QStringLiteral("INSERT INTO ORVEX_VEN.PRODUTO VALUES (?1, ?2, ?3, ?4)"),
                  {db::Value::fromInteger(p.seq), db::Value::fromString(QString::fromLatin1(p.code)),
                   db::Value::fromString(QString::fromLatin1(p.name)), db::Value::fromInteger(p.lineSeq)});
    // Labels of company 1: products 1 and 2 in stock, product 3 shipped.
    const struct {
        int product;
        int warehouse;
        int expedido;
    } labels[] = {{1, 10, 0}, {1, 10, 0}, {2, 10, 0}, {3, 10, 1}, {2, 20, 0}};
    int box = 0;
    for (const auto &l : labels) {
        ++box;
        host.exec(QStringLiteral("INSERT INTO ORVEX_PCP.LOTE_ENTRADA (SEQUENCIAL_LOTE_ENTRADA, SEQUENCIAL_PRODUTO,"
                                 " CODIGO_ALMOXARIFADO, ID_PALLET, NUMERO_CAIXA, PESO, QUANTIDADE, DATA_IMPRESSA,"
                                 " DATA_PRODUCAO, CANCELADO, EXPEDIDO) VALUES (?1, ?2, ?3, 1, ?1, 20.5, 1, ?4, ?4, 0, ?5)"),
                  {db::Value::fromInteger(box), db::Value::fromInteger(l.product), db::Value::fromInteger(l.warehouse),
                   db::Value::fromDateTime(platform::Date()), db::Value::fromInteger(l.expedido)});
    }
}

} // namespace stock::test
