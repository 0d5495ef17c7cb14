/*
 * Tests the report lookup dialog TF_PesquisaGlobal5Report against the fixture's item table. Each
 * test fills parametrosPesquisa, registers actions with whileOpen to run while the dialog is
 * shown, then calls Open(). Open yields the chosen values as an optional list, with nullopt for a
 * cancel or a failure. After every Open the parameters must be back at the defaults that isReset
 * checks, so each case sets its own again. Database errors and message boxes collect in the
 * fixture's errors and boxes.
 */
#include "lookup/reportlookup.h"
#include "lookup_fixture.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

using namespace lookup;
using namespace lookup::test;

namespace {

// The leading "0 sel" column is the check column used in multiple-selection mode, and the ATIVO
// column switches on the active filter. At show, that filter keeps only the active rows, codes 1,
// 2, 4, 5, 6 and 8.
const QString kSelSql =
    QStringLiteral("select 0 sel, codigo, descricao, ativo from orvex_ven.item_lk");

class ReportLookupTest : public LookupDb {
protected:
    // Drains canFetchMore first, because rowCount only covers the rows fetched so far and a lazily
    // filled model would give a short list.
    static QStringList codes(TF_PesquisaGlobal5Report &d, int column)
    {
        while (d.model()->canFetchMore({}))
            d.model()->fetchMore({});
        QStringList out;
        for (int r = 0; r < d.model()->rowCount(); ++r)
            out << d.model()->index(r, column).data().toString();
        return out;
    }
    // Fetches every row first so that the row index exists, then ticks the check column through
    // CheckStateRole as a user click would.
    static void mark(TF_PesquisaGlobal5Report &d, int row)
    {
        codes(d, 0);
        d.model()->setData(d.model()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    }
    // The defaults Open leaves behind whether it confirms, cancels or fails.
    static bool isReset(const TParametrosPesquisa &p)
    {
        return p.Sql.isEmpty() && p.ResultField == 1 && p.DefaultField == 2 && p.DefaultOperator == 3
               && p.nomeCampoAtivo.isEmpty() && p.Style == pgWordSearch && !p.utilizaMultiplasSelecao;
    }
};

TEST_F(ReportLookupTest, ListsOfAConfirmedPick)
{
    // Each case describes one Open: the statement, whether multiple selection is on, which field
    // the list returns, the user actions, and the expected list, where nullopt means cancelled.
    struct Case {
        const char *name;
        QString sql;
        bool multi;
        int resultField;
        std::function<void(TF_PesquisaGlobal5Report &)> act;
        std::optional<QStringList> expected;
    } cases[] = {
        {"single, current row", "select codigo, descricao from orvex_ven.item_lk", false, 1,
         [](auto &d) { d.setCurrentRow(1); d.dispatch([&] { d.B_OKClick(); }); }, QStringList{"2"}},
        {"marked rows in query order", kSelSql, true, 2,
         [](auto &d) { mark(d, 5); mark(d, 0); d.dispatch([&] { d.B_OKClick(); }); },
         QStringList{"Alcatra", "Picanha argentina"}},
        {"double click marks and confirms", kSelSql, true, 1,
         [](auto &d) { mark(d, 1); d.setCurrentRow(3); d.dispatch([&] { d.cxGrid1DBTableView1DblClick(); }); },
         QStringList{"2", "5"}},
        {"select all, invert", kSelSql, true, 1,
         [](auto &d) {
             // Fetches all rows before the selection buttons act on them.
             codes(d, 0);
             d.setCurrentRow(2);
             d.dispatch([&] { d.b_SelecionarTodosClick(); });
             d.dispatch([&] { d.b_InverterSelecaoClick(); });
             // Selecting all and inverting must keep the current row where it was; the result is
             // an empty list, since inverting a full selection marks nothing.
             EXPECT_EQ(d.currentRow(), 2);
             d.dispatch([&] { d.B_OKClick(); });
         },
         QStringList{}},
        {"a search leaving one unmarked row confirms it", kSelSql, true, 1,
         [](auto &d) {
             // "alca" leaves only Alcatra, code 1, unmarked; the search alone confirms it, with no
             // OK click.
             d.Word_Search->setText("alca");
             d.dispatch([&] { d.B_LocalizaClick(); });
         },
         QStringList{"1"}},
        {"one row at show stays open; OK returns it", kSelSql + " where codigo = 8", true, 2,
         [](auto &d) { d.dispatch([&] { d.B_OKClick(); }); }, QStringList{"Picanha argentina"}},
        {"OK on an empty result", kSelSql + " where codigo = 99", true, 1,
         [](auto &d) { d.dispatch([&] { d.B_OKClick(); }); }, QStringList{}},
        {"OK on an empty result without selection", "select codigo, descricao from orvex_ven.item_lk where codigo = 99",
         false, 1, [](auto &d) { d.dispatch([&] { d.B_OKClick(); }); }, QStringList{""}},
        {"cancel", kSelSql, true, 1, [](auto &d) { mark(d, 0); d.dispatch([&] { d.B_CancelaClick(); }); },
         std::nullopt},
        {"close box", kSelSql, true, 1, [](auto &d) { d.close(); }, std::nullopt},
        {"Esc from the grid", kSelSql, true, 1,
         [](auto &d) { d.cxGrid1->setFocus(); QTest::keyClick(d.cxGrid1, Qt::Key_Escape); }, std::nullopt},
    };
    // One dialog serves every case, so anything Open does not reset, such as the search box, must
    // be cleared by hand.
    TF_PesquisaGlobal5Report d;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before every Open, because each Open resets them to the isReset defaults.
        d.parametrosPesquisa.Sql = c.sql;
        d.parametrosPesquisa.utilizaMultiplasSelecao = c.multi;
        d.parametrosPesquisa.ResultField = c.resultField;
        d.Word_Search->clear(); // the value box carries over between uses
        // Registered before Open, which runs the actions while the dialog is shown.
        auto state = whileOpen(&d, [&] { c.act(d); });
        const std::optional<QStringList> list = d.Open();
        // Every case, including cancel and Esc, must end with the dialog closed.
        EXPECT_FALSE(state->stayedOpen);
        EXPECT_EQ(list, c.expected);
        EXPECT_TRUE(isReset(d.parametrosPesquisa));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(ReportLookupTest, ActiveFilter)
{
    // ativos and inativos give the target states of the two boxes, and message tells whether the
    // warning box is expected.
    struct Case {
        const char *name;
        bool ativos, inativos;
        QStringList codes;
        bool message;
    } cases[] = {
        {"only active", true, false, {"1", "2", "4", "5", "6", "8"}, false},
        {"only inactive", false, true, {"3", "7"}, false},
        {"both", true, true, {"1", "2", "3", "4", "5", "6", "7", "8"}, false},
        {"neither", false, false, {"1", "2", "3", "4", "5", "6", "7", "8"}, true}, // the rows before stay
    };
    TF_PesquisaGlobal5Report d;
    std::vector<QStringList> seen;
    QStringList atShow;
    bool panel = false, red = false, black = false, lastLineActive = false;
    d.parametrosPesquisa.Sql = kSelSql;
    d.parametrosPesquisa.utilizaMultiplasSelecao = true;
    // Checked beforehand to prove that showing the dialog turns it back off.
    d.chkInativos->setChecked(true); // the show puts the filter back to "Ativos"
    whileOpen(&d, [&] {
        panel = d.pnlAtivo->isVisible();
        atShow = codes(d, 1);
        // The active filter is the last line of the statement at show.
        lastLineActive = d.query().sql().last() == " AND ATIVO = 1 ";
        for (const Case &c : cases) {
            // One box is clicked into its state; the click searches.
            QCheckBox *clicked = c.inativos != d.chkInativos->isChecked() ? d.chkInativos : d.chkAtivos;
            // Both boxes are forced into their target states, and the clicked one is flipped back.
            // The mouse click then flips it into its target and triggers the search. Example:
            // going from active only to inactive only, the inativos box differs, so it is clicked;
            // it is set false and the click makes it true.
            d.chkAtivos->setChecked(c.ativos);
            d.chkInativos->setChecked(c.inativos);
            clicked->setChecked(!clicked->isChecked());
            QTest::mouseClick(clicked, Qt::LeftButton);
            seen.push_back(codes(d, 1));
            if (c.inativos && !c.ativos) {
                // With only inactive rows, row 1 is code 7, and its description must be red.
                red = d.model()->index(1, 2).data(Qt::ForegroundRole).value<QColor>() == QColor(Qt::red);
            }
        }
        // After "neither" all eight rows remain, and row 0, code 1, is active and black.
        black = d.model()->index(0, 2).data(Qt::ForegroundRole).value<QColor>() == QColor(Qt::black);
    });
    d.Open();
    EXPECT_TRUE(panel);
    EXPECT_TRUE(lastLineActive);
    EXPECT_EQ(atShow, cases[0].codes);
    ASSERT_EQ(seen.size(), std::size(cases));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(seen[i], cases[i].codes);
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(black);
    // Only the "neither" case shows this box, telling the user to pick one of the two states.
    ASSERT_GE(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, "Informe uma das situações, \"Ativo\" ou \"Inativo\" !");
    EXPECT_EQ(boxes.last().type, platform::MsgDlgType::Information);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // "ATIVO" inside another name turns the filter on; the database rejects it.
    d.parametrosPesquisa.Sql = "select codigo, descricao inativos_desc from orvex_ven.item_lk";
    // The panel shows even though the statement then fails, and exactly one database error is
    // logged.
    bool panel2 = false;
    whileOpen(&d, [&] { panel2 = d.pnlAtivo->isVisible(); });
    d.Open();
    EXPECT_TRUE(panel2);
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(ReportLookupTest, FailuresInsideOpenGiveNoListAndReset)
{
    // Both statements fail inside Open before the dialog is shown.
    const char *sqls[] = {
        "select * from orvex_ven.no_such_table",
        "select 1 a, 2 b, 3 c, 4 d, 5 e, 6 f, 7 g, 8 h, 9 i, 10 j, 11 k from dual", // more fields than columns
    };
    TF_PesquisaGlobal5Report d;
    for (const char *sql : sqls) {
        SCOPED_TRACE(sql);
        d.parametrosPesquisa.Sql = QString::fromLatin1(sql);
        // A failure gives nullopt, resets the parameters and never shows the dialog.
        EXPECT_EQ(d.Open(), std::nullopt);
        EXPECT_TRUE(isReset(d.parametrosPesquisa));
        EXPECT_FALSE(d.isVisible());
    }
    // A result field outside the fields: no list either, nothing shown.
    d.parametrosPesquisa.Sql = "select codigo, descricao from orvex_ven.item_lk";
    // The statement has only two fields, so field 5 does not exist.
    d.parametrosPesquisa.ResultField = 5;
    whileOpen(&d, [&] { d.dispatch([&] { d.B_OKClick(); }); });
    EXPECT_EQ(d.Open(), std::nullopt);
    EXPECT_TRUE(isReset(d.parametrosPesquisa));
    EXPECT_TRUE(errors.isEmpty());
    // This failure is silent: no database error and no message box.
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(ReportLookupTest, ColumnsAndWidthFollowTheShownFields)
{
    struct Case {
        const char *sql;
        bool multi;
        // Column 0 is the check column, which is counted apart from these.
        int shown;       // display columns 1.. visible
        // In these cases, auto width holds while the visible columns, check column included,
        // number at most three. Two plus check gives auto; three plus check does not; three
        // without check gives auto; four does not.
        bool autoWidth;
        QString chooser; // the preselected entry
    } cases[] = {
        {"select 0 sel, codigo, descricao from orvex_ven.item_lk", true, 2, true, "DESCRICAO"},
        {"select 0 sel, codigo, descricao, codigo c2 from orvex_ven.item_lk", true, 3, false, "DESCRICAO"},
        {"select codigo, descricao, codigo c2 from orvex_ven.item_lk", false, 3, true, "DESCRICAO"},
        {"select codigo, descricao, codigo c2, descricao d2 from orvex_ven.item_lk", false, 4, false, "DESCRICAO"},
        {"select 0 sel, codigo, descricao, ativo from orvex_ven.item_lk", true, 2, true, "DESCRICAO"},
    };
    TF_PesquisaGlobal5Report d;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        d.parametrosPesquisa.Sql = QString::fromLatin1(c.sql);
        d.parametrosPesquisa.utilizaMultiplasSelecao = c.multi;
        int shown = 0;
        bool checkColumn = false, autoWidth = false, selButtons = false;
        QString chooser;
        QStringList entries;
        whileOpen(&d, [&] {
            // Starts at 1 because column 0, the check column, is checked on its own below.
            for (int col = 1; col < TF_PesquisaGlobal5Report::kColumns; ++col)
                shown += d.cxGrid1->isColumnHidden(col) ? 0 : 1;
            checkColumn = !d.cxGrid1->isColumnHidden(0);
            selButtons = d.pnlMultiplasSelecao->isVisible();
            autoWidth = d.columnAutoWidth();
            // Every case expects DESCRICAO preselected in the field chooser.
            chooser = d.ComboBox1->currentText();
            for (int i = 0; i < d.ComboBox1->count(); ++i)
                entries << d.ComboBox1->itemText(i);
        });
        d.Open();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(checkColumn, c.multi);
        EXPECT_EQ(selButtons, c.multi);
        EXPECT_EQ(autoWidth, c.autoWidth);
        EXPECT_EQ(chooser, c.chooser);
        // The check column and the ATIVO column are never offered as search fields.
        EXPECT_FALSE(entries.contains("SEL"));
        EXPECT_FALSE(entries.contains("ATIVO"));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
