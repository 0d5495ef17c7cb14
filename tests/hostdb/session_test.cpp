// The session parameter rows of ORVEX.ORVEX_SESSION belong to the connection
// that writes them, as the rows of an Oracle session table do.
#include "support.h"

#include "data/utilities.h"

#include <QFileInfo>

using namespace hostdb;
using namespace hostdb::test;

namespace {

qint64 count(db::Connection &c, const QString &where = QStringLiteral("1 = 1"))
{
    auto cur = c.execute(QStringLiteral("select count(*) from orvex.orvex_session where ") + where, {});
    return cur->next() ? cur->value(0).asInteger() : -1;
}

void insert(db::Connection &c, const QString &name, const QString &value, int order)
{
    c.execute(QStringLiteral("INSERT INTO ORVEX.ORVEX_SESSION (NAME, C_VALUE, N_VALUE) VALUES (?1, ?2, ?3)"),
              {db::Value::fromString(name), db::Value::fromString(value), db::Value::fromInteger(order)});
}

} // namespace

TEST(HostDbSession, RowsAreSeenOnlyByTheirConnectionAndGoWithIt)
{
    TempHostDb host(0);
    const QByteArray files = fingerprint(host.dir());
    auto a = host.connect();
    auto b = host.connect();
    insert(*a, QStringLiteral("*BDE*SECRET_TOKEN"), QStringLiteral("abc123"), 1);
    insert(*a, QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 2);
    insert(*b, QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1);

    EXPECT_EQ(count(*a), 2);
    EXPECT_EQ(count(*b), 1);
    // b's deletion of every prefixed row leaves a's alone.
    b->execute(QStringLiteral("delete orvex.orvex_session where name like '*BDE*%'"), {});
    EXPECT_EQ(count(*b), 0);
    EXPECT_EQ(count(*a, QStringLiteral("c_value = 'abc123'")), 1);

    // A connection that ends takes its rows along; the files never held them.
    a.reset();
    auto c = host.connect();
    EXPECT_EQ(count(*c), 0);
    EXPECT_EQ(fingerprint(host.dir()), files);
}

TEST(HostDbSession, TheModuleReadsAndDeletesTheRowsOnTheHostsConnection)
{
    TempHostDb host(0);
    auto hostConn = host.connect();
    auto other = host.connect();
    insert(*hostConn, QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 2);
    insert(*hostConn, QStringLiteral("*BDE*SERVER NAME"), QStringLiteral("PRD"), 1);
    insert(*hostConn, QStringLiteral("HOST ROW"), QStringLiteral("kept"), 0);
    insert(*other, QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1);

    // The module's database attached to the host's handle, as DBSync does it.
    db::Database database(QStringLiteral("Data_Base"));
    database.setHandle(hostConn.get());
    EXPECT_EQ(data::ParametrosSessaoBDE(), QStringLiteral("SERVER NAME=PRD\r\nLANGUAGE=2\r\n"));
    EXPECT_EQ(data::ParametrosSessaoBDE(), QString());
    database.setHandle(nullptr);

    EXPECT_EQ(count(*hostConn), 1); // the host's own row stays
    EXPECT_EQ(count(*other), 1);    // another host's row was never touched
}
