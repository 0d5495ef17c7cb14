// Connecting to the server: the dispatch by server name, the two forms of
// address, and refused logins whose texts never carry the password.
#include "cluster.h"
#include "db/postgres_backend.h"
#include "platform/exceptions.h"
#include <QUrl>

using namespace pgtest;
using platform::EDatabaseError;

namespace {

TEST(PostgresAddress, ServerNamesGoToTheirBackend)
{
    const struct {
        const char *name;
        bool server;
    } cases[] = {
        {"postgresql://orvex@db.plant/orvex", true},
        {"POSTGRES://db/orvex", true},
        {"host=db.plant dbname=orvex", true},
        {"dbname=orvex", true},
        {"/srv/orvex/hostdb", false},
        {"C:\\orvex\\hostdb", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(db::postgres::isServerAddress(QString::fromUtf8(c.name)), c.server);
    }
}

TEST(PostgresAddress, PasswordsAreMaskedInServerNames)
{
    const struct {
        const char *name, *shown;
    } cases[] = {
        {"postgresql://orvex:S3cret@db/orvex", "postgresql://orvex:***@db/orvex"},
        {"postgresql://orvex@db/orvex?password=S3cret&sslmode=require", "postgresql://orvex@db/orvex?password=***&sslmode=require"},
        {"host=db password=S3cret dbname=orvex", "host=db password=*** dbname=orvex"},
        {"host=db password = 'S3 cret' dbname=orvex", "host=db password = *** dbname=orvex"},
        // libpq decodes a URI's keys and values: any spelling of the key is the password.
        {"postgresql://orvex@db/orvex?pass%77ord=S3cret&sslmode=require", "postgresql://orvex@db/orvex?pass%77ord=***&sslmode=require"},
        {"postgresql://orvex@db/orvex?%70%61%73%73%77%6F%72%64=S3cret", "postgresql://orvex@db/orvex?%70%61%73%73%77%6F%72%64=***"},
        {"postgresql://db/orvex?user=orvex&PASS%77ORD=S3cret", "postgresql://db/orvex?user=orvex&PASS%77ORD=***"},
        {"postgresql://orvex:S3%63ret@db/orvex", "postgresql://orvex:***@db/orvex"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(db::postgres::redactedServerName(QString::fromUtf8(c.name)), QString::fromUtf8(c.shown));
    }
}

class PostgresConnect : public PgTest {};

TEST_F(PostgresConnect, ByUriAndByKeyValue)
{
    const QString host = QString::fromUtf8(QUrl::toPercentEncoding(cluster().socket));
    const QString pw = QString::fromUtf8(QUrl::toPercentEncoding(cluster().password));
    const QString pwParam = QStringLiteral("PASSWORD=") + cluster().password;
    const struct {
        QString label;
        QStringList params;
    } cases[] = {
        {QStringLiteral("uri, user and password as settings"),
         {QStringLiteral("SERVER NAME=postgresql:///postgres?host=") + host, QStringLiteral("USER NAME=orvex_test"), pwParam}},
        {QStringLiteral("uri carrying user and password"),
         {QStringLiteral("SERVER NAME=postgres://orvex_test:%1@/postgres?host=%2").arg(pw, host)}},
        {QStringLiteral("key=value"), params()},
        {QStringLiteral("settings override the uri's user"),
         {QStringLiteral("SERVER NAME=postgresql://nobody_here@/postgres?host=") + host, QStringLiteral("USER NAME=orvex_test"), pwParam}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        auto conn = db::connect(QStringLiteral("ORACLE"), c.params);
        EXPECT_EQ(conn->backendName(), QStringLiteral("PostgreSQL"));
        EXPECT_EQ(scalar(*conn, QStringLiteral("SELECT current_user")).asString(), QStringLiteral("orvex_test"));
    }
}

TEST_F(PostgresConnect, RefusedLoginsNameTheFaultButNeverThePassword)
{
    const QString host = QString::fromUtf8(QUrl::toPercentEncoding(cluster().socket));
    const QString wrong = QStringLiteral("Wr0ngPassw0rd");
    const struct {
        QString label;
        QStringList params;
        const char *code;
    } cases[] = {
        {QStringLiteral("wrong password setting"),
         {QStringLiteral("SERVER NAME=") + keyValueServer(), QStringLiteral("USER NAME=orvex_test"), QStringLiteral("PASSWORD=") + wrong},
         "ORA-01017"},
        {QStringLiteral("wrong password in the uri"),
         {QStringLiteral("SERVER NAME=postgresql://orvex_test:%1@/postgres?host=%2").arg(wrong, host)}, "ORA-01017"},
        {QStringLiteral("unknown user"),
         {QStringLiteral("SERVER NAME=") + keyValueServer(), QStringLiteral("USER NAME=nobody_here"), QStringLiteral("PASSWORD=") + wrong},
         "ORA-01017"},
        {QStringLiteral("unknown database"),
         {QStringLiteral("SERVER NAME=host=%1 dbname=no_such_db").arg(cluster().socket), QStringLiteral("USER NAME=orvex_test"),
          QStringLiteral("PASSWORD=") + cluster().password},
         "ORA-12514"},
        {QStringLiteral("no server there"),
         {QStringLiteral("SERVER NAME=host=/nonexistent/dir dbname=postgres"), QStringLiteral("PASSWORD=") + wrong}, "ORA-12541"},
        {QStringLiteral("malformed key=value string"),
         {QStringLiteral("SERVER NAME=host=%1 password=%2 dbname").arg(cluster().socket, wrong)}, "ORA-12154"},
        {QStringLiteral("malformed uri"), {QStringLiteral("SERVER NAME=postgresql://orvex_test:%1@/postgres?bad%%zz").arg(wrong)}, "ORA-12154"},
        {QStringLiteral("wrong password under a percent-encoded key"),
         {QStringLiteral("SERVER NAME=postgresql:///postgres?host=%1&user=orvex_test&pass%77ord=%2").arg(host, wrong)}, "ORA-01017"},
        {QStringLiteral("percent-encoded key, no server there"),
         {QStringLiteral("SERVER NAME=postgresql:///postgres?host=%2Fnonexistent&%70assword=%1").arg(wrong)}, "ORA-12541"},
        {QStringLiteral("percent-encoded password value"),
         {QStringLiteral("SERVER NAME=postgresql:///postgres?host=%2Fnonexistent&password=%1%2521").arg(wrong)}, "ORA-12541"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        try {
            db::connect(QStringLiteral("ORACLE"), c.params);
            ADD_FAILURE() << "connected";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.message().startsWith(QLatin1String(c.code))) << e.message().toStdString();
            EXPECT_TRUE(e.databaseText().startsWith(QLatin1String(c.code)));
            EXPECT_TRUE(e.message().contains(QLatin1String(" ("))) << "the server's own words follow";
            for (const QString &text : {e.message(), e.databaseText(), e.statement()})
                EXPECT_FALSE(text.contains(wrong) || text.contains(QStringLiteral("r0ngPassw0r"))) << text.toStdString();
        }
    }
}

// A server that takes no writes (a standby, or read-only by default) still
// opens: an Oracle session reads, and a write is refused in Oracle's words.
TEST_F(PostgresConnect, AReadOnlyServerOpensForReadingAndRefusesWrites)
{
    const QString schema = scalar(*conn, QStringLiteral("SELECT current_schema()")).asString();
    conn->execute(QStringLiteral("CREATE TABLE ro_t (id int)"), {});
    conn->execute(QStringLiteral("INSERT INTO ro_t VALUES (7)"), {});
    QStringList p = params();
    p[0] += QStringLiteral(" options='-c default_transaction_read_only=on'");
    std::unique_ptr<db::Connection> ro;
    ASSERT_NO_THROW(ro = db::connect(QStringLiteral("ORACLE"), p));
    EXPECT_EQ(scalar(*ro, QStringLiteral("SELECT ID FROM %1.RO_T").arg(schema)).asInteger(), 7);
    try {
        ro->execute(QStringLiteral("INSERT INTO %1.RO_T VALUES (8)").arg(schema), {});
        ADD_FAILURE() << "written";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.databaseText().left(9), QStringLiteral("ORA-16000")) << e.message().toStdString();
    }
}

} // namespace
