// A search from the search box that finds nothing keeps the focus in the box,
// its word selected: the next keys type a new word and Enter searches again,
// instead of going to an empty grid where Enter confirms nothing.
#include "lookup/operatorlookup.h"
#include "lookup/reportlookup.h"
#include "lookup/wordsearchlookup.h"
#include "lookup_fixture.h"
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

using namespace lookup;
using namespace lookup::test;

namespace {

class SearchFocusTest : public LookupDb {};

// Every dialog with a search box, opened on the items, the word typed as a
// user types it. Enter after the second word: the one-row result confirms in
// the dialogs with the single-row rule, the others go to the grid, where a
// second Enter confirms.
TEST_F(SearchFocusTest, NoHitsKeepTheFocusInTheSearchBoxForTheNextWord)
{
    TF_PesquisaGlobal5 g5;
    TF_PesquisaGlobal2 g2;
    TF_PesquisaGlobal word;
    TF_PesquisaGlobal5Report report;
    struct Case {
        const char *name;
        QDialog *dialog;
        QLineEdit *box;
        QWidget *grid;
        bool enterConfirmsOneRow;
        std::function<QVariant()> open;
    } cases[] = {
        {"TF_PesquisaGlobal5", &g5, g5.Word_Search, g5.DBGrid1, true,
         [&] { return g5.Open(kItemSql, 1, 2, 3, pgWordSearch, QString()); }},
        {"TF_PesquisaGlobal2", &g2, g2.Word_Search, g2.DBGrid1, false,
         [&] { return g2.Open(kItemSql, 1, 2, 1, pgWordSearch); }},
        {"TF_PesquisaGlobal", &word, word.Word_Search, word.DBGrid1, false,
         [&] {
             word.query().setSql({QStringLiteral(
                 "select codigo, descricao from orvex_ven.item_lk where upper(descricao) like :WordSearch")});
             word.ResultField = 1;
             word.WordSearch = true;
             return word.Open();
         }},
        {"TF_PesquisaGlobal5Report", &report, report.Word_Search, report.cxGrid1, true,
         [&] {
             report.parametrosPesquisa.Sql = QStringLiteral("select codigo, descricao from orvex_ven.item_lk");
             const std::optional<QStringList> r = report.Open();
             return r && !r->isEmpty() ? QVariant(r->first()) : QVariant();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.box->clear();
        QWidget *focusAfterNone = nullptr;
        QString selectedAfterNone;
        bool openAfterNone = false;
        auto state = whileOpen(c.dialog, [&] {
            c.box->setFocus();
            QTest::keyClicks(c.box, QStringLiteral("fraldinha"));
            QTest::keyClick(c.box, Qt::Key_Return);
            openAfterNone = c.dialog->isVisible();
            focusAfterNone = c.dialog->focusWidget();
            selectedAfterNone = c.box->selectedText();
            // The next keys, where the focus is.
            QWidget *f = c.dialog->focusWidget() ? c.dialog->focusWidget() : c.dialog;
            QTest::keyClicks(f, QStringLiteral("alcatra"));
            QTest::keyClick(f, Qt::Key_Return);
            if (!c.enterConfirmsOneRow && c.dialog->isVisible() && c.dialog->focusWidget() == c.grid)
                QTest::keyClick(c.grid, Qt::Key_Return);
        });
        const QVariant r = c.open();
        EXPECT_TRUE(openAfterNone);
        EXPECT_EQ(focusAfterNone, c.box);
        EXPECT_EQ(selectedAfterNone.toUpper(), QStringLiteral("FRALDINHA"));
        EXPECT_FALSE(state->stayedOpen);
        EXPECT_EQ(r.toString(), QStringLiteral("1")) << "the second word chose Alcatra";
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
