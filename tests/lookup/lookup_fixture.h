#pragma once
// A host database in a temporary directory with a small table of items, the
// module's "Data_Base" attached to it, recorded message boxes and a recorder
// for exceptions that reach the application's handler.
#include "qt_print.h"
#include "db/database.h"
#include "hostdb/testing.h"
#include "platform/application.h"
#include "platform/testing.h"
#include <QApplication>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace lookup::test {

// CODIGO, DESCRICAO, ATIVO; the descriptions hold quotes, percent signs,
// colons, comment markers and accented letters.
struct ItemRow {
    int codigo;
    const char *descricao;
    int ativo;
};
inline const ItemRow kItems[] = {
    {1, "Alcatra", 1},
    {2, "Picanha", 1},
    {3, "Maminha", 0},
    {4, "Coxão mole", 1},
    {5, "D'Ávila 50%", 1},
    {6, "Hora: 10::30 :codigo", 1},
    {7, "Corte -- fim /* nota */", 0},
    {8, "Picanha argentina", 1},
};

class LookupDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Application::instance().setOnException(
            [this](QObject *, const platform::Exception &e) { errors << e.message(); });
        host = std::make_unique<hostdb::TempHostDb>();
        host->exec(QStringLiteral("CREATE TABLE ORVEX_VEN.ITEM_LK (CODIGO NUMBER(6) NOT NULL, "
                                  "DESCRICAO VARCHAR2(60), ATIVO NUMBER(1) NOT NULL)"));
        for (const ItemRow &r : kItems)
            host->exec(QStringLiteral("INSERT INTO ORVEX_VEN.ITEM_LK VALUES (?1, ?2, ?3)"),
                       {db::Value::fromInteger(r.codigo), db::Value::fromString(QString::fromUtf8(r.descricao)),
                        db::Value::fromInteger(r.ativo)});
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

    std::unique_ptr<hostdb::TempHostDb> host;
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::Database> database;
    platform::testing::ScriptedMessageBoxes boxes;
    QStringList errors;
};

inline const QString kItemSql =
    QStringLiteral("select codigo \"Código\", descricao \"Descrição\" from orvex_ven.item_lk");

} // namespace lookup::test

namespace lookup::test {

// Runs action on the next modal dialog from inside its loop. When the dialog
// is still up afterwards it is cancelled, and stayedOpen tells so.
struct WhileOpen {
    bool ran = false;
    bool stayedOpen = false;
};

template <class Dialog, class Fn>
std::shared_ptr<WhileOpen> whileOpen(Dialog *dlg, Fn action)
{
    auto state = std::make_shared<WhileOpen>();
    platform::testing::onNextModal([dlg, action, state](QWidget *) {
        state->ran = true;
        action();
        if (dlg->isVisible()) {
            state->stayedOpen = true;
            dlg->done(platform::mrCancel);
        }
    });
    return state;
}

} // namespace lookup::test
