#include "data/datamodule.h"
#include "data/utilities.h"
#include "hostdb/logo.h"
#include "db/sqlite_backend.h"
#include "hostdb/testing.h"
#include "platform/exceptions.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace data;

namespace {

// A host database with the tables only, and the data module attached to a
// connection of its own, as DBSync leaves it.
class Utilities : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn = host.connect();
        dm.Database1->setHandle(conn.get());
        host.exec("INSERT INTO ORVEX_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, UF) VALUES (1, 'Frigorífico São João ltda', 'SC')");
        host.exec("INSERT INTO ORVEX_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, UF, LOGOTIPO) VALUES (2, 'Dois', 'PR', ?1)",
                  {db::Value::fromBlob(hostdb::makeLogoBmp("DO", QColor(20, 40, 120)))});
        host.exec("INSERT INTO ORVEX_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, UF, LOGOTIPO) VALUES (3, 'Tres', 'PR', ?1)",
                  {db::Value::fromBlob("not a bitmap")});
    }

    QTemporaryDir noTranslations;
    hostdb::TempHostDb host;
    std::unique_ptr<db::Connection> conn;
    TDataModule_Library dm{nullptr, noTranslations.path()};
};

} // namespace

TEST_F(Utilities, NomeEmpresaRaisesOnlyAToZ)
{
    struct Case {
        double code;
        QString expected;
    };
    const Case cases[] = {
        {1, QString::fromUtf8("FRIGORíFICO SãO JOãO LTDA")},
        {2, "DOIS"},
        {99, ""},
        {0, "<Todas>"},
        {-1, "<Todas>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(NomeEmpresa(c.code), c.expected);
    }
    // 0 or less never touches the database.
    dm.Database1->setHandle(nullptr);
    dm.Database1->setParams({});
    EXPECT_EQ(NomeEmpresa(0), "<Todas>");
    EXPECT_THROW(NomeEmpresa(1), platform::EDatabaseError);
}

TEST_F(Utilities, LogotipoEmpresaOfTheCurrentCompany)
{
    struct Case {
        double company;
        bool logo;
    };
    const Case cases[] = {{2, true}, {1, false}, {3, false}, {42, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.company);
        dm.SetEmpresa(c.company);
        EXPECT_EQ(EmpresaAtual().asInteger(), qint64(c.company));
        const std::optional<QImage> logo = LogotipoEmpresa();
        EXPECT_EQ(logo.has_value(), c.logo);
        if (logo)
            EXPECT_EQ(logo->size(), QSize(160, 64));
    }
    // A database failure gives none, never an exception.
    dm.Database1->setHandle(nullptr);
    dm.Database1->setParams({});
    EXPECT_FALSE(LogotipoEmpresa().has_value());
}

TEST_F(Utilities, BuscaCampo)
{
    struct Case {
        const char *name;
        QString filtro;
        QVariant valor;
        db::Value expected;
    };
    const Case cases[] = {
        {"one line", "", QVariant(QStringLiteral("2")), db::Value::fromString("Dois")},
        {"number as value", "", QVariant(2.0), db::Value::fromString("Dois")},
        {"with a filter", "UF = 'PR'", QVariant(QStringLiteral("2")), db::Value::fromString("Dois")},
        {"filtered out", "UF = 'SC'", QVariant(QStringLiteral("2")), db::Value()},
        {"no row", "", QVariant(QStringLiteral("77")), db::Value()},
        {"null value", "", QVariant(), db::Value()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuscaCampo("ORVEX_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", c.filtro, c.valor), c.expected);
    }
    // The type the database gives.
    EXPECT_EQ(BuscaCampo("ORVEX_FIS.EMPRESA", "CODIGO_EMPRESA", "RAZAO_SOCIAL", "", QStringLiteral("Dois")).type(),
              db::FieldType::Integer);
}

TEST_F(Utilities, ParametrosSessaoBDEConsumesThePrefixedRows)
{
    // Written on the connection Data_Base is attached to: session rows are its own.
    conn->execute("INSERT INTO ORVEX.ORVEX_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*LANGUAGE', '2', 3)", {});
    conn->execute("INSERT INTO ORVEX.ORVEX_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*SERVER NAME', 'PRD', 1)", {});
    conn->execute("INSERT INTO ORVEX.ORVEX_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*X*BDE*Y', 'a=b', 2)", {});
    conn->execute("INSERT INTO ORVEX.ORVEX_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('OTHER', 'kept', 0)", {});
    EXPECT_EQ(ParametrosSessaoBDE(), "SERVER NAME=PRD\r\nXY=a=b\r\nLANGUAGE=2\r\n");
    EXPECT_EQ(ParametrosSessaoBDE(), "");

    db::Query left;
    left.setSql({"select name from orvex.orvex_session"});
    left.open();
    ASSERT_FALSE(left.isEmpty());
    EXPECT_EQ(left.fields(0).asString(), "OTHER");
    left.next();
    EXPECT_TRUE(left.eof());
}

TEST_F(Utilities, DataHoraServidorReadsTheServerClock)
{
    const platform::TDateTime at = platform::EncodeDate(2026, 3, 14) + platform::EncodeTime(15, 9, 26);
    db::sqlite::setServerClock([at] { return at; });
    EXPECT_DOUBLE_EQ(DataHoraServidor(), at);
    db::sqlite::setServerClock({});
}
