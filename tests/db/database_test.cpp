// Database objects: attaching a handle, connecting by itself, names, errors.
#include "fixture.h"

using dbtest::HostDb;
using platform::EDatabaseError;

namespace {

class DatabaseTest : public HostDb {};

TEST_F(DatabaseTest, AttachAndDetachNeverCloseTheHostsHandle)
{
    std::unique_ptr<db::Connection> host = db::sqlite::open(dir(), params());
    int afterConnect = 0;
    m_db->afterConnect = [&](db::Database &) { ++afterConnect; };
    m_db->setHandle(host.get());
    EXPECT_FALSE(m_db->ownsConnection());
    auto q = open({QStringLiteral("select count(*) n from orvex_fis.empresa")});
    EXPECT_EQ(q->fieldByName("N").asInteger(), 3);

    // Detaching closes the module's datasets but leaves the host's connection usable.
    m_db->setHandle(nullptr);
    EXPECT_FALSE(q->active());
    EXPECT_FALSE(m_db->connected());
    auto cursor = host->execute(QStringLiteral("select count(*) from orvex_fis.empresa"), {});
    ASSERT_TRUE(cursor->next());
    EXPECT_EQ(cursor->value(0).asInteger(), 3);
    cursor.reset();

    // Attach again; closing the Database gives the handle up as well.
    m_db->setHandle(host.get());
    m_db->close();
    EXPECT_EQ(host->execute(QStringLiteral("select 1 from dual"), {})->next(), true);
    EXPECT_EQ(afterConnect, 0);
}

TEST_F(DatabaseTest, ConnectsByItselfAndRunsAfterConnectOnce)
{
    int calls = 0;
    const int nlsBefore = dbtest::nlsCalls();
    m_db->afterConnect = [&](db::Database &d) {
        ++calls;
        db::Query q;
        q.setSql({QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY \"Secret-1\"")});
        q.execSQL();
        q.setSql({QStringLiteral("BEGIN ORVEX.SET_NLS_PARAMETERS; END;")});
        q.execSQL();
        q.setSql({QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(:empresa); END;")});
        q.paramByName("empresa").setAsFloat(d.param(QStringLiteral("DEFAULT COMPANY")).toDouble());
        q.execSQL();
    };
    m_db->setParams(params().replaceInStrings(QStringLiteral("DEFAULT COMPANY=1"), QStringLiteral("DEFAULT COMPANY=2")));
    auto a = open({QStringLiteral("select ORVEX.PKG_ORVEX.Get_Empresa EMPRESA from dual")});
    auto b = open({QStringLiteral("select 1 from dual")});
    EXPECT_TRUE(m_db->ownsConnection());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(dbtest::nlsCalls(), nlsBefore + 1);
    EXPECT_EQ(a->fieldByName("EMPRESA").asInteger(), 2);
}

TEST_F(DatabaseTest, AfterConnectFailureLeavesTheConnectionOpen)
{
    int calls = 0;
    m_db->afterConnect = [&](db::Database &) {
        ++calls;
        db::Query q;
        q.setSql({QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY wrong_pw")});
        q.execSQL();
    };
    db::Query q;
    q.setSql({QStringLiteral("select 1 from dual")});
    try {
        q.open();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1String("ORA-01979"))) << e.message().toStdString();
        // The role password never appears in an error.
        EXPECT_FALSE(e.message().contains(QLatin1String("WRONG_PW"), Qt::CaseInsensitive)) << e.message().toStdString();
        EXPECT_FALSE(e.statement().contains(QLatin1String("WRONG_PW"), Qt::CaseInsensitive));
    }
    EXPECT_TRUE(m_db->connected());
    EXPECT_NO_DB_ERROR(q.open());
    EXPECT_EQ(calls, 1);
}

TEST_F(DatabaseTest, NamesMatchWithoutRegardToCase)
{
    EXPECT_EQ(db::Session::defaultSession().findDatabase(QStringLiteral("data_base")), m_db.get());
    EXPECT_EQ(&db::Session::named(QStringLiteral("DEFAULT")), &db::Session::defaultSession());
    db::Query q(QStringLiteral("DATA_BASE"));
    q.setSql({QStringLiteral("select 1 x from dual")});
    EXPECT_NO_DB_ERROR(q.open());
    db::Query missing(QStringLiteral("Other_Base"));
    missing.setSql({QStringLiteral("select 1 x from dual")});
    try {
        missing.open();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("Other_Base")));
    }
}

TEST_F(DatabaseTest, MissingOrEmptyHostDirectoryNamesIt)
{
    QTemporaryDir empty;
    for (const QString &d : {empty.path(), empty.path() + QStringLiteral("/nothing-here")}) {
        SCOPED_TRACE(d.toStdString());
        try {
            db::sqlite::open(d);
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.message().contains(d)) << e.message().toStdString();
        }
    }
}

TEST_F(DatabaseTest, SqlErrorsCarryOraclesCodeTheDatabasesMessageAndStatement)
{
    const struct {
        const char *sql;
        const char *dbText;   // Oracle's code and text
        const char *ownText;  // the embedded database's words, kept in the message
    } cases[] = {
        {"select * from orvex_fis.nao_existe", "ORA-00942: table or view does not exist", "no such table: ORVEX_FIS.NAO_EXISTE"},
        {"select codigo_empresa from orvex_fis.empresa where", "ORA-00936: missing expression", "incomplete input"},
        {"select \"nao_existe\" from dual", "ORA-00904: \"nao_existe\": invalid identifier", "no such column: nao_existe"},
        {"select 1 from dual; delete orvex_fis.empresa", "ORA-00911", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        db::Query q;
        q.setSql({QString::fromUtf8(c.sql)});
        try {
            q.open();
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.databaseText().startsWith(QLatin1String(c.dbText))) << e.databaseText().toStdString();
            EXPECT_TRUE(e.message().startsWith(e.databaseText())) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.ownText))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.sql))) << e.message().toStdString();
            EXPECT_EQ(e.statement(), QString::fromUtf8(c.sql));
        }
        EXPECT_FALSE(q.active());
    }
    // The rejected two-statement text ran nothing.
    auto n = open({QStringLiteral("select count(*) n from orvex_fis.empresa")});
    EXPECT_EQ(n->fieldByName("N").asInteger(), 3);
}

TEST_F(DatabaseTest, ClosingTheDatabaseClosesItsQueries)
{
    auto q = open({QStringLiteral("select * from orvex_fis.empresa")});
    EXPECT_TRUE(q->active());
    m_db->close();
    EXPECT_FALSE(q->active());
    EXPECT_FALSE(m_db->connected());
}

} // namespace
