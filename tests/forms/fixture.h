#pragma once
// Shared by the window tests: a host database in a temporary directory with a
// small table of cuts, "Data_Base" attached to it, exceptions that reach the
// application's handler recorded, message boxes answered from a script.
#include "db/database.h"
#include "hostdb/testing.h"
#include "platform/application.h"
#include "platform/testing.h"
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace forms::test {

class FormsDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Application::instance().setOnException(
            [this](QObject *, const platform::Exception &e) { errors << e.message(); });
        host = std::make_unique<hostdb::TempHostDb>();
        host->exec(QStringLiteral("CREATE TABLE ORVEX_VEN.CORTE_T (CODIGO NUMBER(6) NOT NULL, "
                                  "DESCRICAO VARCHAR2(60), PESO NUMBER(10,3))"));
        const struct {
            int codigo;
            const char *descricao;
            double peso;
        } rows[] = {{1, "Picanha", 1.2}, {2, "Alcatra", 3.4}, {3, "Maminha", 0.9}, {4, "Cupim", 2.5}};
        for (const auto &r : rows)
            host->exec(QStringLiteral("INSERT INTO ORVEX_VEN.CORTE_T VALUES (?1, ?2, ?3)"),
                       {db::Value::fromInteger(r.codigo), db::Value::fromString(QString::fromUtf8(r.descricao)),
                        db::Value::fromFloat(r.peso)});
        conn = host->connect();
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->setHandle(conn.get());
    }
    void TearDown() override
    {
        platform::testing::clearModalActions();
        database.reset();
        conn.reset();
        host.reset();
        platform::Application::instance().clearOnException();
    }

    // Shows a window and makes it the active one (focus events need that).
    static void activate(QWidget *w)
    {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }

    std::unique_ptr<hostdb::TempHostDb> host;
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::Database> database;
    platform::testing::ScriptedMessageBoxes boxes;
    QStringList errors;
};

} // namespace forms::test
