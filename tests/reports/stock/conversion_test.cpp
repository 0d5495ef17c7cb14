// Product codes that are no integer: a pasted code too long for one, and a
// lookup result that is no number, end in the platform's conversion error
// (never undefined behaviour, never a silent product 0).
#include "window_fixture.h"

#include "db/database.h"
#include "forms/preview.h"
#include "lookup/dialogs.h"
#include "platform/application.h"
#include "platform/testing.h"
#include "reports/stock/rprodutoestoque.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace stock;
using platform::testing::onNextModal;

namespace {

struct Raised {
    QString message;
    bool convertError;
};

class StockConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Application::instance().setOnException([this](QObject *, const platform::Exception &e) {
            raised.push_back({e.message(), dynamic_cast<const platform::EConvertError *>(&e) != nullptr});
        });
        host = std::make_unique<hostdb::TempHostDb>();
        test::fillStockFixture(*host);
        // A product whose code is no number.
        host->exec(QStringLiteral("INSERT INTO ORVEX_VEN.PRODUTO VALUES (9, 'X9', 'CODIGO ESTRANHO', 1)"));
        conn = host->connect();
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->setHandle(conn.get());
        lookup::createDialogs();
        w = std::make_unique<TF_RProdutoEstoque>();
        w->show();
        activate();
    }
    void TearDown() override
    {
        platform::testing::clearModalActions();
        w.reset();
        lookup::destroyDialogs();
        database.reset();
        conn.reset();
        host.reset();
        platform::Application::instance().clearOnException();
    }
    void activate()
    {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    void leaveProductField()
    {
        w->DBLookupComboBox1->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    std::unique_ptr<hostdb::TempHostDb> host;
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<TF_RProdutoEstoque> w;
    std::vector<Raised> raised;
    platform::testing::ScriptedMessageBoxes boxes;
};

TEST_F(StockConversion, PastedCodeTooLongForAnIntegerIsAConversionError)
{
    const struct {
        const char *pasted;
        bool convertError;
        const char *description;
    } cases[] = {
        {"1234567890123456789012345", true, ""},
        {"9223372036854775808", true, ""}, // one past the largest integer
        {"123", false, "PICANHA"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pasted);
        raised.clear();
        w->Label1->setText(QString());
        activate();
        w->NumEdit1->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        w->NumEdit1->selectAll();
        QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        QTest::keyClick(w->NumEdit1, Qt::Key_V, Qt::ControlModifier);
        leaveProductField();
        if (c.convertError) {
            ASSERT_EQ(raised.size(), 1u);
            EXPECT_TRUE(raised[0].convertError) << raised[0].message.toStdString();
            // A run with that code fails the same way, before any query opens.
            raised.clear();
            onNextModal([](QWidget *modal) { modal->close(); });
            QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
            EXPECT_EQ(platform::testing::pendingModalActions(), 1); // no preview came up
            platform::testing::clearModalActions();
            ASSERT_FALSE(raised.empty());
            EXPECT_TRUE(raised.back().convertError) << raised.back().message.toStdString();
            EXPECT_FALSE(w->Q_Relatorio.active());
        } else {
            EXPECT_TRUE(raised.empty());
        }
        EXPECT_EQ(w->Label1->text(), QString::fromLatin1(c.description));
    }
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(StockConversion, LookupResultThatIsNoNumberIsAConversionError)
{
    w->NumEdit1->SetValue(123);
    w->Label1->setText(QStringLiteral("PICANHA"));
    onNextModal([](QWidget *modal) {
        auto *dlg = qobject_cast<lookup::TF_PesquisaGlobal5 *>(modal);
        ASSERT_NE(dlg, nullptr);
        const int rows = dlg->query().fetchAll();
        for (int r = 0; r < rows; ++r)
            if (dlg->query().cell(r, 0).asString() == QLatin1String("X9"))
                dlg->setCurrentRow(r);
        dlg->B_OKClick();
    });
    QTest::mouseClick(w->SpeedButton4, Qt::LeftButton);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_TRUE(raised[0].convertError) << raised[0].message.toStdString();
    // Not product 0 ("<Todos>"): the field and its description stay.
    EXPECT_EQ(w->NumEdit1->Value(), 123);
    EXPECT_EQ(w->Label1->text(), QStringLiteral("PICANHA"));
}

} // namespace
