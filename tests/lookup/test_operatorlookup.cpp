/*
 * Drives the TF_PesquisaGlobal5 and TF_PesquisaGlobal2 lookup dialogs against the LookupDb item
 * table. Each test queues actions with whileOpen and then calls Open, which shows the dialog
 * modally, runs those actions inside its loop and returns the chosen row's value, invalid when
 * cancelled; a dialog still visible after the actions is cancelled. The checks cover the ways to
 * close, search results and focus, the statement lines a search or title click writes, the
 * operator lists, a hidden rowid, user text searched literally, values kept between uses, recovery
 * from a failed search and which control's keys fire. errors gathers exceptions that reach the
 * application's handler.
 */
#include "lookup/operatorlookup.h"
#include "lookup_fixture.h"
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace lookup;
using namespace lookup::test;

namespace {

class OperatorLookupTest : public LookupDb {
protected:
    // The first column of every row, read as the grid scrolls to the end.
    static QStringList rows(OperatorLookup &d)
    {
        // The model loads rows in batches as the grid scrolls; fetching until canFetchMore is
        // false puts every row in rowCount.
        while (d.model()->canFetchMore({}))
            d.model()->fetchMore({});
        QStringList out;
        for (int r = 0; r < d.model()->rowCount(); ++r)
            out << d.model()->index(r, 0).data().toString();
        return out;
    }
    // mode is one of the three case radios; the operator is chosen by its shown text.
    static void setValue(OperatorLookup &d, const QString &v, QRadioButton *mode, const QString &op)
    {
        d.Word_Search->setText(v);
        mode->setChecked(true);
        d.ComboBox2->setCurrentText(op);
    }
};

TEST_F(OperatorLookupTest, OkCancelAndTheCloseBox)
{
    enum Way { Ok, Cancel, CloseBox, EnterInGrid, EscInGrid };
    // Enter in the grid confirms like OK; Esc in the grid cancels like Cancel and the close box.
    struct Case {
        Way way;
        bool confirmed;
    } cases[] = {{Ok, true}, {Cancel, false}, {CloseBox, false}, {EnterInGrid, true}, {EscInGrid, false}};
    TF_PesquisaGlobal5 g5;
    TF_PesquisaGlobal2 g2;
    for (OperatorLookup *d : {static_cast<OperatorLookup *>(&g5), static_cast<OperatorLookup *>(&g2)}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(d->objectName().toStdString() + " way " + std::to_string(c.way));
            auto state = whileOpen(d, [d, c] {
                // Row 1 is the second row, code 2, which every confirming way returns.
                d->setCurrentRow(1);
                switch (c.way) {
                case Ok: d->dispatch([d] { d->B_OKClick(); }); break;
                case Cancel: d->dispatch([d] { d->B_CancelaClick(); }); break;
                case CloseBox: d->close(); break;
                case EnterInGrid:
                    d->DBGrid1->setFocus();
                    QTest::keyClick(d->DBGrid1, Qt::Key_Return);
                    break;
                case EscInGrid:
                    d->DBGrid1->setFocus();
                    QTest::keyClick(d->DBGrid1, Qt::Key_Escape);
                    break;
                }
            });
            // Only TF_PesquisaGlobal5's Open takes the trailing field argument.
            QVariant r = d == &g5 ? g5.Open(kItemSql, 1, 2, 3, pgWordSearch, QString())
                                  : g2.Open(kItemSql, 1, 2, 3, pgWordSearch);
            EXPECT_TRUE(state->ran);
            EXPECT_FALSE(state->stayedOpen);
            if (c.confirmed)
                EXPECT_EQ(r.toInt(), 2);
            else
                EXPECT_FALSE(r.isValid());
            // Whichever way it closes, the dialog leaves its query closed.
            EXPECT_FALSE(d->query().active());
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(OperatorLookupTest, SearchOutcomesAndWhereTheFocusGoes)
{
    TF_PesquisaGlobal5 d;
    // One row: Enter in the value box closes the dialog with that row.
    auto one = whileOpen(&d, [&] {
        // Upper-case mode with Contendo: only "Picanha argentina", code 8, contains "picanha a",
        // and one row with Enter in the value box closes the dialog with it.
        setValue(d, "picanha a", d.RadioMaiuscula, "Contendo");
        QTest::keyClick(d.Word_Search, Qt::Key_Return);
    });
    EXPECT_EQ(d.Open(kItemSql, 1, 2, 3, pgWordSearch, QString()).toInt(), 8);
    EXPECT_FALSE(one->stayedOpen);

    // Several rows: the first is current, the command ends, the focus stays.
    QStringList several;
    QWidget *focusAfterSeveral = nullptr;
    int currentAfterSeveral = -1;
    // None: the dialog stays open, the grid is empty, the focus stays in the value box.
    int rowsAfterNone = -1;
    QWidget *focusAfterNone = nullptr;
    auto state = whileOpen(&d, [&] {
        // "picanha" matches codes 2 and 8, so the dialog stays; "zzz" then matches none. Open's
        // invalid result comes from whileOpen cancelling the dialog.
        setValue(d, "picanha", d.RadioMaiuscula, "Contendo");
        d.setCurrentRow(0);
        d.Word_Search->setFocus();
        QTest::keyClick(d.Word_Search, Qt::Key_Return);
        several = rows(d);
        focusAfterSeveral = d.focusWidget();
        currentAfterSeveral = d.currentRow();
        d.Word_Search->setText("zzz");
        d.Word_Search->setFocus();
        QTest::keyClick(d.Word_Search, Qt::Key_Return);
        rowsAfterNone = d.model()->rowCount();
        focusAfterNone = d.focusWidget();
    });
    EXPECT_FALSE(d.Open(kItemSql, 1, 2, 3, pgWordSearch, QString()).isValid());
    EXPECT_TRUE(state->stayedOpen);
    EXPECT_EQ(several, (QStringList{"2", "8"}));
    EXPECT_EQ(currentAfterSeveral, 0);
    EXPECT_EQ(focusAfterSeveral, d.Word_Search);
    EXPECT_EQ(rowsAfterNone, 0);
    EXPECT_EQ(focusAfterNone, d.Word_Search);

    // TF_PesquisaGlobal2 shows a one-row result and stays open.
    TF_PesquisaGlobal2 g2;
    int g2rows = -1;
    auto g2state = whileOpen(&g2, [&] {
        // The same one-row search that closes TF_PesquisaGlobal5 leaves this dialog open with the
        // row shown.
        setValue(g2, "picanha a", g2.RadioMaiuscula, "Contendo");
        g2.dispatch([&] { g2.B_LocalizaClick(); });
        g2rows = g2.model()->rowCount();
    });
    g2.Open(kItemSql, 1, 2, 3, pgWordSearch);
    EXPECT_TRUE(g2state->stayedOpen);
    EXPECT_EQ(g2rows, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(OperatorLookupTest, FilterAndOrderLinesComeAndGo)
{
    TF_PesquisaGlobal5 d;
    QStringList afterTwoSearches, afterOrder, afterSearchAgain, rowsAfter;
    auto state = whileOpen(&d, [&] {
        setValue(d, "a", d.RadioMaiuscula, "Contendo");
        d.dispatch([&] { d.B_LocalizaClick(); });
        setValue(d, "i", d.RadioMinuscula, "Contendo");
        d.dispatch([&] { d.B_LocalizaClick(); });
        afterTwoSearches = d.statementLines();
        d.dispatch([&] { d.DBGrid1TitleClick(0); });
        afterOrder = d.statementLines();
        setValue(d, "a", d.RadioIdentico, "Contendo");
        d.dispatch([&] { d.B_LocalizaClick(); });
        afterSearchAgain = d.statementLines();
        rowsAfter = rows(d);
    });
    // The field name arrives padded with spaces and still selects the "Descrição" column, which
    // also gives the first ORDER BY.
    d.Open(kItemSql, 1, 2, 3, pgWordSearch, QStringLiteral("  Descrição "));
    // Every statement keeps the caller's SQL wrapped as a subquery followed by the WHERE marker; a
    // search rewrites the line after it and a title click the line after kOrderMarker, each
    // replacing rather than adding.
    const QString head[] = {"SELECT * FROM (", kItemSql, ")", kWhereMarker};
    // Lower-case mode wraps the column in Lower(); identical mode compares the column as it is.
    EXPECT_EQ(afterTwoSearches, (QStringList{head[0], head[1], head[2], head[3],
                                             "WHERE Lower(\"Descrição\") LIKE '%i%' ", kOrderMarker,
                                             "ORDER BY \"Descrição\""}));
    EXPECT_EQ(afterOrder, (QStringList{head[0], head[1], head[2], head[3],
                                       "WHERE Lower(\"Descrição\") LIKE '%i%' ", kOrderMarker,
                                       "ORDER BY \"Código\""}));
    EXPECT_EQ(afterSearchAgain, (QStringList{head[0], head[1], head[2], head[3],
                                             "WHERE \"Descrição\" LIKE '%a%' ", kOrderMarker,
                                             "ORDER BY \"Código\""}));
    // Identical "a" anywhere: codes 1, 2, 3, 5, 6, 7 and 8; the inactive codes 3 and 7 are not
    // filtered out.
    EXPECT_EQ(rowsAfter, (QStringList{"1", "2", "3", "5", "6", "7", "8"})); // "Coxão mole" has no plain a
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(OperatorLookupTest, OperatorNumberingAndChooserSetup)
{
    TF_PesquisaGlobal5 g5;
    TF_PesquisaGlobal2 g2;
    QStringList ops5, ops2;
    QString op5, op2, field5;
    whileOpen(&g5, [&] {
        for (int i = 0; i < g5.ComboBox2->count(); ++i)
            ops5 << g5.ComboBox2->itemText(i);
        op5 = g5.ComboBox2->currentText();
        field5 = g5.ComboBox1->currentText();
    });
    g5.Open(kItemSql, 1, 2, 3, pgWordSearch, QString());
    whileOpen(&g2, [&] {
        for (int i = 0; i < g2.ComboBox2->count(); ++i)
            ops2 << g2.ComboBox2->itemText(i);
        op2 = g2.ComboBox2->currentText();
    });
    g2.Open(kItemSql, 1, 2, 3, pgWordSearch);
    // The lists order their first three operators differently, and each dialog starts on the third
    // entry: Contendo for one, Finalizado for the other.
    EXPECT_EQ(ops5, (QStringList{"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"}));
    EXPECT_EQ(ops2, (QStringList{"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"}));
    EXPECT_EQ(op5, "Contendo");
    EXPECT_EQ(op2, "Finalizado");
    // With no field given, the chooser starts on "Descrição", the second column.
    EXPECT_EQ(field5, "Descrição");
}

TEST_F(OperatorLookupTest, RowidIsHiddenButReturned)
{
    const QString sql = QStringLiteral("select rowid, codigo, descricao from orvex_ven.item_lk");
    TF_PesquisaGlobal5 g5;
    QStringList entries;
    QString selected;
    bool rowidHidden = false;
    whileOpen(&g5, [&] {
        for (int i = 0; i < g5.ComboBox1->count(); ++i)
            entries << g5.ComboBox1->itemText(i);
        selected = g5.ComboBox1->currentText();
        // TF_PesquisaGlobal5 keeps rowid out of both the grid and the field chooser.
        rowidHidden = g5.DBGrid1->isColumnHidden(0);
        // Every row is loaded before the third is made current.
        rows(g5);
        g5.setCurrentRow(2);
        g5.dispatch([&] { g5.B_OKClick(); });
    });
    const QVariant rowid = g5.Open(sql, 1, 2, 3, pgWordSearch, QString());
    EXPECT_EQ(entries, (QStringList{"CODIGO", "DESCRICAO"}));
    EXPECT_EQ(selected, "CODIGO");
    EXPECT_TRUE(rowidHidden);
    // Open still returns the hidden first column: the third row's rowid, 3.
    EXPECT_EQ(rowid.toInt(), 3);

    TF_PesquisaGlobal2 g2;
    bool shown = false;
    // TF_PesquisaGlobal2 shows rowid as a column and offers it as a third field.
    whileOpen(&g2, [&] { shown = !g2.DBGrid1->isColumnHidden(0) && g2.ComboBox1->count() == 3; });
    g2.Open(sql, 1, 2, 3, pgWordSearch);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(OperatorLookupTest, UserValuesAreSearchedAsText)
{
    struct Case {
        const char *value;
        const char *op;
        int mode; // 0 upper, 1 lower, 2 identical
        // toInt of an invalid result is 0, so expected 0 checks both the cancel and the empty
        // result.
        int expected; // the one row's code; 0: no row, the dialog stays open
    } cases[] = {
        {"D'Ávila 50%", "=", 2, 5},
        {"Hora: 10::30 :codigo", "=", 2, 6},
        {"Corte -- fim /* nota */", "=", 2, 7},
        {"Coxão mole", "=", 2, 4},
        {"la 50%", "Finalizado", 2, 5},
        {"10::30 :cod", "Contendo", 2, 6},
        {"-- fim /*", "Contendo", 2, 7},
        {"' OR '1'='1", "Contendo", 2, 0},
        {"x') --", "=", 2, 0},
        {"?1 :1 ' ?2", "Contendo", 2, 0},
        {"coxão", "Contendo", 0, 0}, // a to z upper-cased, "ã" kept: no match
        {"COXÃO", "Contendo", 1, 0}, // "Ã" kept in lower-case mode: no match
        {"coxã", "Iniciado", 1, 4},
    };
    TF_PesquisaGlobal5 d;
    QRadioButton *modes[] = {d.RadioMaiuscula, d.RadioMinuscula, d.RadioIdentico};
    // Quotes, percent signs, colons, comment markers and parameter-like tokens are matched as
    // plain text: values that equal, end or start a description find it, the rest find nothing and
    // raise no error.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        auto state = whileOpen(&d, [&] {
            setValue(d, QString::fromUtf8(c.value), modes[c.mode], QString::fromUtf8(c.op));
            d.dispatch([&] { d.B_LocalizaClick(); });
        });
        const QVariant r = d.Open(kItemSql, 1, 2, 3, pgWordSearch, QString());
        // A match here is a single row, so the search alone closes the dialog with it.
        EXPECT_EQ(state->stayedOpen, c.expected == 0);
        EXPECT_EQ(r.toInt(), c.expected);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(OperatorLookupTest, SingleStyleAndValuesThatCarryOver)
{
    TF_PesquisaGlobal5 d;
    QStringList before, after;
    QWidget *focus = nullptr;
    bool panel = true;
    whileOpen(&d, [&] {
        panel = d.Panel1->isVisible();
        focus = d.focusWidget();
        before = d.statementLines();
        QTest::keyClick(d.DBGrid1, Qt::Key_F3);
        after = d.statementLines();
    });
    // In the pgSingle style the search panel is hidden, the grid has focus and F3 leaves the
    // statement unchanged.
    d.Open(kItemSql, 1, 2, 3, pgSingle, QString());
    EXPECT_FALSE(panel);
    EXPECT_EQ(focus, d.DBGrid1);
    EXPECT_EQ(before, after);

    // The value, the case mode and the button state stay for the next use.
    whileOpen(&d, [&] { setValue(d, "xyz", d.RadioIdentico, "="); });
    // Cancelled after setting xyz, identical mode and =; the next Open shows them again with the
    // value selected and focus in its box.
    d.Open(kItemSql, 1, 2, 3, pgWordSearch, QString());
    QString value;
    bool identical = false, enabled = false, selectedAll = false;
    whileOpen(&d, [&] {
        value = d.Word_Search->text();
        identical = d.RadioIdentico->isChecked();
        enabled = d.B_Localiza->isEnabled();
        selectedAll = d.Word_Search->selectedText() == value && d.focusWidget() == d.Word_Search;
    });
    d.Open(kItemSql, 1, 2, 3, pgWordSearch, QString());
    EXPECT_EQ(value, "xyz");
    EXPECT_TRUE(identical);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(selectedAll);
}

TEST_F(OperatorLookupTest, AFailedSearchIsRecoveredByTheNextOne)
{
    TF_PesquisaGlobal5 d;
    bool emptyAfterFailure = false;
    int rowsAfterRecovery = -1;
    whileOpen(&d, [&] {
        // With no field chosen the search fails: one exception reaches the handler, the grid is
        // empty and the query closed.
        d.ComboBox1->setCurrentIndex(-1);
        setValue(d, "a", d.RadioMaiuscula, "Contendo");
        d.dispatch([&] { d.B_LocalizaClick(); });
        emptyAfterFailure = d.model()->rowCount() == 0 && !d.query().active();
        d.ComboBox1->setCurrentIndex(1);
        // Field index 1 with "mole" and Finalizado finds only code 4, and the single row closes
        // the dialog with it.
        setValue(d, "mole", d.RadioMaiuscula, "Finalizado");
        d.dispatch([&] { d.B_LocalizaClick(); });
        rowsAfterRecovery = d.model()->rowCount();
    });
    EXPECT_EQ(d.Open(kItemSql, 1, 2, 3, pgWordSearch, QString()).toInt(), 4);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(emptyAfterFailure);
    // No override cursor is left set after the failure.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace

namespace {

// Keys go to the context-menu shortcuts of the focused control, then of the
// controls around it, up to the window's own menu.
TEST_F(OperatorLookupTest, KeysFollowTheMenusFromTheFocusOutwards)
{
    enum Effect { Confirmed, Cancelled, SearchedFocusGrid, SearchedFocusKept, Nothing };
    // The same key can act differently per dialog: Return in the operator box confirms in
    // TF_PesquisaGlobal5 and searches in TF_PesquisaGlobal2.
    struct Case {
        bool g5;
        const char *focus; // "word", "combo", "radio", "grid"
        Qt::Key key;
        Effect effect;
    } cases[] = {
        {true, "word", Qt::Key_Return, SearchedFocusGrid},
        {true, "word", Qt::Key_Escape, Cancelled},
        {true, "word", Qt::Key_F3, SearchedFocusKept},
        {true, "combo", Qt::Key_Return, Confirmed},
        {true, "radio", Qt::Key_Escape, Cancelled},
        {true, "grid", Qt::Key_Return, Confirmed},
        {true, "grid", Qt::Key_F3, SearchedFocusKept},
        {false, "combo", Qt::Key_Return, SearchedFocusGrid},
        {false, "radio", Qt::Key_Return, SearchedFocusGrid},
        {false, "word", Qt::Key_Escape, Cancelled},
        {false, "grid", Qt::Key_Return, Confirmed},
        {false, "grid", Qt::Key_F3, SearchedFocusKept},
    };
    TF_PesquisaGlobal5 g5;
    TF_PesquisaGlobal2 g2;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.g5 ? "G5 " : "G2 ") + c.focus + " key " + std::to_string(c.key));
        OperatorLookup &d = c.g5 ? static_cast<OperatorLookup &>(g5) : g2;
        QWidget *target = nullptr;
        QString filter;
        QWidget *focusAfter = nullptr;
        auto state = whileOpen(&d, [&] {
            const std::string f = c.focus;
            target = f == "word" ? static_cast<QWidget *>(d.Word_Search)
                     : f == "combo" ? static_cast<QWidget *>(d.ComboBox2)
                     : f == "radio" ? static_cast<QWidget *>(d.RadioMinuscula)
                                    : static_cast<QWidget *>(d.DBGrid1);
            // Identical "Maminha" with = matches code 3 alone.
            d.ComboBox2->setCurrentText("=");
            d.Word_Search->setText("Maminha");
            d.RadioIdentico->setChecked(true);
            target->setFocus();
            QTest::keyClick(target, c.key);
            if (d.isVisible()) {
                // Index 4 of the statement lines follows the four head lines and is the WHERE line
                // once a search has run; value gives an empty string when it is missing.
                filter = d.statementLines().value(4);
                focusAfter = d.focusWidget();
            }
        });
        const QVariant r = c.g5 ? g5.Open(kItemSql, 1, 2, 3, pgWordSearch, QString())
                                : g2.Open(kItemSql, 1, 2, 3, pgWordSearch);
        const bool searched = filter.startsWith("WHERE");
        switch (c.effect) {
        // Confirming without a search returns the current row, code 1 here.
        case Confirmed: EXPECT_FALSE(state->stayedOpen); EXPECT_EQ(r.toInt(), 1); break;
        case Cancelled: EXPECT_FALSE(state->stayedOpen); EXPECT_FALSE(r.isValid()); break;
        case SearchedFocusGrid:
        case SearchedFocusKept:
            if (c.g5) { // one row: the search confirms it
                EXPECT_FALSE(state->stayedOpen);
                EXPECT_EQ(r.toInt(), 3);
            } else {
                // TF_PesquisaGlobal2 keeps the one-row result open, so the WHERE line and the
                // focus can be read.
                EXPECT_TRUE(searched);
                EXPECT_EQ(focusAfter, c.effect == SearchedFocusGrid ? d.DBGrid1 : target);
            }
            break;
        case Nothing: EXPECT_TRUE(state->stayedOpen); EXPECT_FALSE(searched); break;
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
