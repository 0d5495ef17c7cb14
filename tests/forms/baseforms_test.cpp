// The base windows: the Enter rule in each window kind, Escape, the column-title
// ordering of a consultation window.
#include "fixture.h"
#include "forms/global_form5.h"
#include "forms/numedit.h"
#include "forms/print_form5.h"
#include "platform/beep.h"
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QHeaderView>
#include <QTableView>

using namespace forms;
using forms::test::FormsDb;

namespace {

const QString kCorteSql = QStringLiteral("SELECT CODIGO, DESCRICAO, PESO FROM ORVEX_VEN.CORTE_T");

enum class Kind { Single, Consult, Print };
const char *kindName(Kind k)
{
    return k == Kind::Single ? "TF_Single_Form5" : k == Kind::Consult ? "TF_Consult_Form5" : "TF_Print_Form5";
}

// A window of the kind with a row of body controls in tab order.
struct Body {
    std::unique_ptr<platform::TForm> window;
    QLineEdit *first = nullptr;
    QLineEdit *second = nullptr;
    TDBGrid *grid = nullptr;
    QPlainTextEdit *memo = nullptr;
    QTableView *plainGrid = nullptr;
    QLineEdit *last = nullptr;
    std::unique_ptr<db::Query> query;
    std::unique_ptr<QStandardItemModel> plainModel;
};

Body makeBody(Kind k)
{
    Body b;
    switch (k) {
    case Kind::Single: b.window = std::make_unique<TF_Single_Form5>(); break;
    case Kind::Consult: b.window = std::make_unique<TF_Consult_Form5>(); break;
    case Kind::Print: b.window = std::make_unique<TF_Print_Form5>(); break;
    }
    QWidget *w = b.window.get();
    b.first = new QLineEdit(w);
    b.first->setGeometry(8, 45, 60, 21);
    b.second = new QLineEdit(w);
    b.second->setGeometry(72, 45, 60, 21);
    b.query = std::make_unique<db::Query>();
    b.query->setSqlText(kCorteSql);
    b.query->open();
    b.grid = new TDBGrid(w);
    b.grid->setQuery(b.query.get());
    b.grid->setGeometry(8, 70, 180, 80);
    b.memo = new QPlainTextEdit(w);
    b.memo->setGeometry(192, 70, 80, 40);
    b.plainModel = std::make_unique<QStandardItemModel>(2, 3);
    b.plainGrid = new QTableView(w);
    b.plainGrid->setModel(b.plainModel.get());
    b.plainGrid->setGeometry(276, 70, 100, 80);
    b.last = new QLineEdit(w);
    b.last->setGeometry(8, 155, 60, 21);
    return b;
}

} // namespace

TEST_F(FormsDb, EnterRuleInEveryWindowKind)
{
    for (Kind kind : {Kind::Single, Kind::Consult, Kind::Print}) {
        SCOPED_TRACE(kindName(kind));
        Body b = makeBody(kind);
        activate(b.window.get());
        int beeps = 0;
        auto previousBeep = platform::setBeepHandler([&] { ++beeps; });

        // Single-line box: the focus moves on, nothing is typed.
        b.first->setFocus();
        QTest::keyClick(b.first, Qt::Key_Return);
        EXPECT_TRUE(b.second->hasFocus());
        EXPECT_TRUE(b.first->text().isEmpty());

        // Data grid: next column, back to the first after the last; the focus stays.
        b.grid->setFocus();
        b.grid->setSelectedIndex(0);
        QTest::keyClick(b.grid, Qt::Key_Return);
        EXPECT_EQ(b.grid->selectedIndex(), 1);
        b.grid->setSelectedIndex(2);
        QTest::keyClick(b.grid, Qt::Key_Return);
        EXPECT_EQ(b.grid->selectedIndex(), 0);
        EXPECT_TRUE(b.grid->hasFocus());

        // Memo: a line break, the focus stays.
        b.memo->setFocus();
        QTest::keyClicks(b.memo, QStringLiteral("a"));
        QTest::keyClick(b.memo, Qt::Key_Return);
        EXPECT_EQ(b.memo->toPlainText(), QStringLiteral("a\n"));
        EXPECT_TRUE(b.memo->hasFocus());

        // A grid that is no data grid is like any other control.
        b.plainGrid->setFocus();
        QTest::keyClick(b.plainGrid, Qt::Key_Return);
        EXPECT_TRUE(b.last->hasFocus());

        // No active control: the first control in tab order gets the focus.
        b.window->SetActiveControl(nullptr);
        EXPECT_EQ(QApplication::focusWidget(), b.window.get());
        QTest::keyClick(b.window.get(), Qt::Key_Return);
        EXPECT_TRUE(b.first->hasFocus());

        EXPECT_EQ(beeps, 0);
        platform::setBeepHandler(previousBeep);
    }
}

TEST_F(FormsDb, EscapeClosesBaseWindowsThroughTheExitButtonOnly)
{
    for (Kind kind : {Kind::Single, Kind::Consult}) {
        SCOPED_TRACE(kindName(kind));
        Body b = makeBody(kind);
        auto *window = static_cast<TF_Single_Form5 *>(b.window.get());
        auto *numEdit = new TNumEdit(window);
        numEdit->setGeometry(72, 155, 60, 21);
        activate(window);

        // Whatever the exit button carries runs.
        int exits = 0;
        const auto standard = window->B_Sair->OnClick;
        window->B_Sair->OnClick = [&](QObject *sender) {
            EXPECT_EQ(sender, window->B_Sair);
            ++exits;
        };
        b.first->setFocus();
        QTest::keyClick(b.first, Qt::Key_Escape);
        EXPECT_EQ(exits, 1);
        EXPECT_TRUE(window->isVisible());

        // The standard handler closes the window, also from a numeric box,
        // which would otherwise refuse Escape.
        window->B_Sair->OnClick = standard;
        numEdit->setFocus();
        QTest::keyClick(numEdit, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
    }
    // A report window has no Escape.
    Body b = makeBody(Kind::Print);
    activate(b.window.get());
    b.first->setFocus();
    QTest::keyClick(b.first, Qt::Key_Escape);
    EXPECT_TRUE(b.window->isVisible());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST(OrderSqlBy, ReplacesTheOrderingFromTheMarkerOn)
{
    const struct {
        const char *name;
        QStringList sql;
        const char *field;
        QStringList expected;
    } cases[] = {
        {"no marker", {"SELECT A", "FROM T"}, "A",
         {"SELECT A", "FROM T", "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"A\""}},
        {"marker on line 5 of 8",
         {"SELECT A", "FROM T", "WHERE 1 = 1", "/* Clausula WHERE */", "AND A > 0", "  /* Clausula ORDER BY */  ",
          "ORDER BY \"B\"", "-- tail"},
         "C",
         {"SELECT A", "FROM T", "WHERE 1 = 1", "/* Clausula WHERE */", "AND A > 0", "/* Clausula ORDER BY */",
          "ORDER BY \"C\""}},
        {"last of two markers", {"SELECT A", "/* Clausula ORDER BY */", "X", "/* Clausula ORDER BY */", "Y"}, "A",
         {"SELECT A", "/* Clausula ORDER BY */", "X", "/* Clausula ORDER BY */", "ORDER BY \"A\""}},
        {"quote in the name", {"SELECT 1"}, "DE\"SC",
         {"SELECT 1", "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"DE\"\"SC\""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orderSqlBy(c.sql, QString::fromUtf8(c.field)), c.expected);
    }
}

TEST_F(FormsDb, CliqueTituloOrdersTheGridsQuery)
{
    TF_Consult_Form5 window;
    db::Query query;
    // A filter between the markers survives a change of ordering; the third
    // column's name holds a double quote.
    query.setSql({QStringLiteral("SELECT CODIGO, DESCRICAO, PESO AS \"PE\"\"SO\""),
                  QStringLiteral("FROM ORVEX_VEN.CORTE_T"), QStringLiteral("WHERE 1 = 1"),
                  QStringLiteral("/* Clausula WHERE */"), QStringLiteral("AND CODIGO < 4")});
    query.open();
    auto *grid = new TDBGrid(&window);
    grid->setQuery(&query);
    grid->OnTitleClick = [&](const TColumn &c) { window.CliqueTitulo(c); };
    activate(&window);

    const auto column = [&](int col) {
        QStringList out;
        while (grid->model()->canFetchMore({}))
            grid->model()->fetchMore({});
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, col).data().toString();
        return out;
    };
    const struct {
        int section;
        QStringList firstColumn;
    } clicks[] = {
        {1, {"2", "3", "1"}}, // Alcatra, Maminha, Picanha
        {2, {"3", "1", "2"}}, // 0.9, 1.2, 3.4
        {0, {"1", "2", "3"}},
    };
    for (const auto &c : clicks) {
        SCOPED_TRACE(c.section);
        emit grid->horizontalHeader()->sectionClicked(c.section);
        EXPECT_TRUE(query.active());
        EXPECT_EQ(column(0), c.firstColumn);
        EXPECT_EQ(query.sql().size(), 8); // a WHERE marker is added the first time
        EXPECT_EQ(platform::screenCursor(), Qt::ArrowCursor);
    }
    EXPECT_EQ(query.sql().at(4), QStringLiteral("AND CODIGO < 4"));
    EXPECT_EQ(query.sql().at(7), QStringLiteral("ORDER BY \"CODIGO\""));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // A column with no field fails; the failure reaches the application's
    // handler and the cursor is back.
    emit grid->horizontalHeader()->sectionClicked(7);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(platform::screenCursor(), Qt::ArrowCursor);
}
