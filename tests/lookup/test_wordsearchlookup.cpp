/*
 * Tests TF_PesquisaGlobal, the word-search lookup, against the fixture's database. Each test sets
 * the query and flags, uses whileOpen to act while the dialog is shown, then calls Open, which
 * returns the result field or an invalid value on cancel. The tests cover binding the typed word
 * as the :WordSearch parameter, ordering by title clicks and its NULL placement, restoring the
 * statement when ordering fails, running a statement without a word, and date display for computed
 * columns. The fixture's errors and boxes record database errors and message boxes.
 */
#include "lookup/wordsearchlookup.h"
#include "lookup_fixture.h"
#include "db/sqlite_backend.h"
#include "platform/format.h"
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

using namespace lookup;
using namespace lookup::test;

namespace {

class WordSearchLookupTest : public LookupDb {
protected:
    // Fetches all pending rows first so the list is complete.
    static QStringList column(TF_PesquisaGlobal &d, int c)
    {
        while (d.model()->canFetchMore({}))
            d.model()->fetchMore({});
        QStringList out;
        for (int r = 0; r < d.model()->rowCount(); ++r)
            out << d.model()->index(r, c).data().toString();
        return out;
    }
    // Reads what is actually bound to :WordSearch, to prove the word never enters the SQL text.
    static QString pattern(TF_PesquisaGlobal &d)
    {
        return d.query().paramByName(QStringLiteral("WordSearch")).value().asString();
    }
    const QString withWord = QStringLiteral(
        "select codigo, descricao from orvex_ven.item_lk where upper(descricao) like :WordSearch");
};

// The "%" typed before Open must be cleared at show, leaving the pattern "%%" and all eight rows.
TEST_F(WordSearchLookupTest, TheWordIsBoundNeverSpliced)
{
    TF_PesquisaGlobal d;
    d.query().setSql({withWord});
    d.ResultField = 1;
    d.WordSearch = true;
    d.Word_Search->setText("%");
    struct Step {
        const char *word;
        QRadioButton *mode;
        const char *bound;
        QStringList codes;
    };
    QStringList atShow;
    QString boundAtShow, textAtShow;
    std::vector<std::pair<QString, QStringList>> seen;
    // RadioButton1 wraps the word, RadioButton2 matches the start and RadioButton3 matches the
    // end. " coxão " finds nothing, because its ã stays lowercase while the stored text has Ã. The
    // quote and percent in the other words reach the pattern untouched.
    const Step steps[] = {
        {"pic", d.RadioButton1, "%PIC%", {"2", "8"}},
        {"nha", d.RadioButton3, "%NHA", {"2", "3"}},
        {" coxão ", d.RadioButton2, "COXãO%", {}},
        {"COXÃO", d.RadioButton2, "COXÃO%", {"4"}},
        {"d'Ávila 50%", d.RadioButton1, "%D'ÁVILA 50%%", {"5"}},
        {"' or 1=1 --", d.RadioButton1, "%' OR 1=1 --%", {}},
    };
    QWidget *focusAfterEnter = nullptr;
    auto state = whileOpen(&d, [&] {
        textAtShow = d.Word_Search->text();
        boundAtShow = pattern(d);
        atShow = column(d, 0);
        for (const Step &s : steps) {
            d.Word_Search->setText(QString::fromUtf8(s.word));
            s.mode->setChecked(true);
            d.dispatch([&] { d.B_PesquisaClick(); });
            seen.emplace_back(pattern(d), column(d, 0));
        }
        d.RadioButton1->setChecked(true);
        d.Word_Search->setText("picanha ");
        d.Word_Search->setFocus();
        // "picanha " with the containing mode finds codes 2 and 8, so row 1 below is code 8.
        QTest::keyClick(d.Word_Search, Qt::Key_Return); // searches, focus to the grid
        focusAfterEnter = d.focusWidget();
        d.setCurrentRow(1);
        QTest::keyClick(d.DBGrid1, Qt::Key_Return); // confirms
    });
    const QVariant r = d.Open();
    EXPECT_FALSE(state->stayedOpen);
    EXPECT_EQ(textAtShow, "");
    EXPECT_EQ(boundAtShow, "%%");
    EXPECT_EQ(atShow.size(), 8);
    ASSERT_EQ(seen.size(), std::size(steps));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(steps[i].word);
        EXPECT_EQ(seen[i].first, QString::fromUtf8(steps[i].bound));
        EXPECT_EQ(seen[i].second, steps[i].codes);
    }
    EXPECT_EQ(focusAfterEnter, d.DBGrid1);
    EXPECT_EQ(r.toInt(), 8);
    EXPECT_EQ(d.GetResults(2).toString(), "Picanha argentina");
    // Open leaves the query closed.
    EXPECT_FALSE(d.query().active());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // A later cancel leaves the results of the last confirmed pick.
    whileOpen(&d, [&] {
        // Esc from the grid cancels even with a row current.
        d.setCurrentRow(0);
        QTest::keyClick(d.DBGrid1, Qt::Key_Escape);
    });
    EXPECT_FALSE(d.Open().isValid());
    // A cancel keeps the results of the last confirmed pick; field 3 is invalid because the
    // statement has two fields.
    EXPECT_EQ(d.GetResults(1).toInt(), 8);
    EXPECT_EQ(d.GetResults(2).toString(), "Picanha argentina");
    EXPECT_FALSE(d.GetResults(3).isValid());
    whileOpen(&d, [&] { d.close(); }); // the close box cancels too
    EXPECT_FALSE(d.Open().isValid());
    EXPECT_EQ(d.GetResults(1).toInt(), 8);
}

TEST_F(WordSearchLookupTest, OrderingCyclesByTheClickedTitle)
{
    struct Case {
        const char *name;
        QString sql;
        bool wordSearch;
        std::vector<int> clicks;          // columns clicked in turn
        // Each entry lists the first two descriptions after one click, to show the direction.
        std::vector<QStringList> firsts;  // first two descriptions after each click
        QString ending;                   // how the statement ends at last
    } cases[] = {
        {"plain", "select codigo, descricao from orvex_ven.item_lk", false, {1, 1, 1},
         {{"Alcatra", "Corte -- fim /* nota */"}, {"Picanha argentina", "Picanha"}, {"Alcatra", "Corte -- fim /* nota */"}},
         " order by \"DESCRICAO\" ASC /* ORDER ASC */"},
        {"with its word", withWord, true, {1, 1, 0},
         {{"Alcatra", "Corte -- fim /* nota */"}, {"Picanha argentina", "Picanha"}, {"Alcatra", "Picanha"}},
         " order by \"CODIGO\" ASC /* ORDER ASC */"},
        {"own ordering", "select codigo, descricao from orvex_ven.item_lk where codigo < 4 order by \"DESCRICAO\"",
         false, {1, 1},
         {{"Alcatra", "Picanha"}, {"Alcatra", "Maminha"}},
         " order by \"DESCRICAO\" ASC /* ORDER ASC */"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TF_PesquisaGlobal d;
        d.query().setSql({c.sql});
        d.WordSearch = c.wordSearch;
        std::vector<QStringList> firsts;
        QString text;
        whileOpen(&d, [&] {
            for (int col : c.clicks) {
                d.dispatch([&] { d.DBGrid1TitleClick(col); });
                firsts.push_back(column(d, 1).mid(0, 2));
            }
            text = d.query().sqlText();
        });
        d.Open();
        EXPECT_EQ(firsts, c.firsts);
        EXPECT_TRUE(text.trimmed().endsWith(c.ending)) << text.toStdString();
        // Cycling never stacks clauses: exactly one order by remains.
        EXPECT_EQ(text.count(QLatin1String("order by")), 1);
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A column holding NULLs orders as Oracle orders it: its NULLs last when
// ascending and first when descending (the embedded database has them the
// other way round by default).
TEST_F(WordSearchLookupTest, TitleOrderingPutsNullsWhereOracleDoes)
{
    // Adds codes 9 and 10 with NULL descriptions, making ten rows.
    for (int codigo : {9, 10})
        host->exec(QStringLiteral("INSERT INTO ORVEX_VEN.ITEM_LK VALUES (?1, NULL, 1)"), {db::Value::fromInteger(codigo)});
    TF_PesquisaGlobal d;
    d.query().setSql({QStringLiteral("select codigo, descricao from orvex_ven.item_lk")});
    std::vector<QStringList> after;
    whileOpen(&d, [&] {
        for (int click = 0; click < 2; ++click) {
            d.dispatch([&] { d.DBGrid1TitleClick(1); });
            after.push_back(column(d, 1));
        }
    });
    d.Open();
    ASSERT_EQ(after.size(), 2u);
    const QStringList nulls{QString(), QString()};
    EXPECT_EQ(after[0].mid(0, 1), QStringList{"Alcatra"});
    // Ascending puts the two NULLs at rows 8 and 9.
    EXPECT_EQ(after[0].mid(8), nulls);
    // Descending puts the two NULLs first, then Picanha argentina.
    EXPECT_EQ(after[1].mid(0, 2), nulls);
    EXPECT_EQ(after[1].mid(2, 1), QStringList{"Picanha argentina"});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(WordSearchLookupTest, AFailedOrderingBringsTheOldStatementBack)
{
    TF_PesquisaGlobal d;
    // The title click on this statement makes the ordering fail.
    const QStringList sql = {"select codigo somewhere, descricao", "from orvex_ven.item_lk"};
    d.query().setSql(sql);
    QStringList after;
    int rows = -1;
    bool cursorBack = false;
    whileOpen(&d, [&] {
        d.dispatch([&] { d.DBGrid1TitleClick(1); });
        after = d.query().sql();
        rows = column(d, 0).size();
        cursorBack = QGuiApplication::overrideCursor() == nullptr;
    });
    d.Open();
    // One OK box reports the failure. The statement and its eight rows come back, and the busy
    // cursor is removed.
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, "Erro no filtro!");
    EXPECT_EQ(boxes.last().buttons, platform::mbOK);
    EXPECT_EQ(after, sql);
    EXPECT_EQ(rows, 8);
    EXPECT_TRUE(cursorBack);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString(); // the abort is silent
}

TEST_F(WordSearchLookupTest, WithoutTheWordTheStatementRunsAsBound)
{
    TF_PesquisaGlobal d;
    // :ATIVO bound to 0 keeps only the inactive codes, 3 and 7.
    d.query().setSql({"select codigo, descricao from orvex_ven.item_lk where ativo = :ATIVO"});
    d.query().paramByName("ATIVO").setAsInteger(0);
    d.WordSearch = false;
    bool panel = true;
    QStringList codes, afterF3;
    QWidget *focus = nullptr;
    bool stillOpenAfterEscInWord = false;
    auto state = whileOpen(&d, [&] {
        // Without the word the search panel is hidden, and the focus starts in the grid.
        panel = d.Panel1->isVisible();
        focus = d.focusWidget();
        codes = column(d, 0);
        // F3 leaves the rows unchanged.
        QTest::keyClick(d.DBGrid1, Qt::Key_F3);
        afterF3 = column(d, 0);
        d.Word_Search->setFocus();
        // Esc in the word box does not close the dialog.
        QTest::keyClick(d.Word_Search, Qt::Key_Escape);
        stillOpenAfterEscInWord = d.isVisible();
    });
    d.Open();
    EXPECT_FALSE(panel);
    EXPECT_EQ(focus, d.DBGrid1);
    EXPECT_EQ(codes, (QStringList{"3", "7"}));
    EXPECT_EQ(afterF3, codes);
    EXPECT_TRUE(stillOpenAfterEscInWord);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A computed date (no field type declared anywhere) shows in the grid as a
// date, not as a day number. Set ORVEX_GRAB_DIR to keep a picture of the
// dialog (and of the whole screen, under a real display).
TEST_F(WordSearchLookupTest, AComputedDateShowsAsADate)
{
    // Fixes the server clock at noon of one day so trunc(sysdate) drops the half day and the
    // expected texts do not change.
    db::sqlite::setServerClock([] { return platform::EncodeDate(2024, 3, 15) + 0.5; });
    const struct {
        const char *sql;
        const char *shown;
    } cases[] = {
        {"select trunc(sysdate) + 1 d from dual", "16/03/2024"},
        {"select add_months(trunc(sysdate), 1) - 1 d, 'x' t from dual", "14/04/2024"},
        {"select d from (select trunc(sysdate) d from dual)", "15/03/2024"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        TF_PesquisaGlobal d;
        d.query().setSql({QString::fromUtf8(c.sql)});
        d.WordSearch = false;
        QString shown;
        whileOpen(&d, [&] {
            shown = d.DBGrid1->model()->index(0, 0).data(Qt::DisplayRole).toString();
            // Only the first case is saved, and only when the variable names a directory.
            if (const QByteArray dir = qgetenv("ORVEX_GRAB_DIR"); !dir.isEmpty() && &c == &cases[0]) {
                const QString base = QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("lookup_computed_date"));
                d.grab().save(base + QStringLiteral(".png"));
                if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
                    // The window as the display shows it, once it is drawn there.
                    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
                    QTest::qWait(300);
                    QGuiApplication::primaryScreen()->grabWindow(0).save(base + QStringLiteral("_screen.png"));
                }
            }
        });
        d.Open();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}$")).match(shown).hasMatch()) << shown.toStdString();
        EXPECT_EQ(shown.toStdString(), c.shown);
    }
    // Restores the normal clock so later tests are not affected.
    db::sqlite::setServerClock({});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
