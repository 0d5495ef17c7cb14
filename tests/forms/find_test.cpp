// Searching the preview's pages: the find bar's cases on a produced report
// (hits counted, the page reached, highlights), its keys, searching while
// pages are still being produced, and its captions in the three languages.
#include "forms/findbar.h"
#include "forms/preview.h"
#include "i18n/langdispatcher.h"
#include "platform/application.h"
#include "platform/beep.h"
#include "platform/testing.h"
#include "report/report.h"
#include "report/viewer.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace forms;

namespace {

constexpr int kRowsPerPage = 57; // 230 mm of detail under a 10 mm header, 4 mm a row
constexpr int kPages = 45;

int rowOn(int page, int k) { return (page - 1) * kRowsPerPage + k; }
void type(QWidget *w, const QString &text);

// A report of labels, "Etiqueta N" a row under a header with accents, and a
// few cuts on known pages: "Picanha maturada" on page 1, "PICANHA EXPORTAÇÃO"
// on page 12, "Fraldinha" on page 40 only.
class FindFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Application::instance().setOnException(
            [this](QObject *, const platform::Exception &e) { errors << e.message(); });
        previousBeep = platform::setBeepHandler([] {});
        report.layout.page.marginTop = report.layout.page.marginBottom = 28.5; // 240 mm
        report.layout.pageHeader.height = 10;
        report.layout.pageHeader.text(QStringLiteral("Relação de Etiquetas Disponíveis"), {10, 2, 120, 5},
                                      report::Font::arial(11, true));
        report.layout.detail.height = 4;
        report.layout.detail.field(QStringLiteral("PRODUTO"), {10, 0, 80, 4}, report::Font::arial(9));
        std::vector<std::vector<report::Value>> rows;
        for (int i = 0; i < kPages * kRowsPerPage; ++i)
            rows.push_back({report::Value::fromText(QStringLiteral("Etiqueta %1").arg(i + 1))});
        rows[size_t(rowOn(1, 2))][0] = report::Value::fromText(QStringLiteral("Picanha maturada"));
        rows[size_t(rowOn(12, 10))][0] = report::Value::fromText(QStringLiteral("PICANHA EXPORTAÇÃO"));
        rows[size_t(rowOn(40, 30))][0] = report::Value::fromText(QStringLiteral("Fraldinha"));
        source = std::make_shared<report::VectorRowSource>(QStringList{QStringLiteral("PRODUTO")}, std::move(rows));
    }
    void TearDown() override
    {
        platform::testing::clearModalActions();
        platform::setBeepHandler(previousBeep);
        platform::Application::instance().clearOnException();
    }

    // The window shown without a modal loop, the report run into it.
    std::unique_ptr<TF_Preview> open()
    {
        auto w = std::make_unique<TF_Preview>();
        w->AttachReport(report, source);
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        EXPECT_TRUE(w->Executed);
        return w;
    }

    // Ctrl+F, then the text typed on page 1 as a user does, with match case
    // and match accents set first.
    static void find(TF_Preview &w, const QString &text, bool matchCase, bool matchAccents = false)
    {
        QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_F, Qt::ControlModifier);
        ASSERT_FALSE(w.FindBar1->isHidden());
        ASSERT_TRUE(w.FindBar1->E_Localizar->hasFocus());
        w.FindBar1->E_Localizar->clear();
        w.FindBar1->CB_Maiusculas->setChecked(matchCase);
        w.FindBar1->CB_Acentos->setChecked(matchAccents);
        w.ppViewer1->gotoPage(1);
        type(w.FindBar1->E_Localizar, text);
    }

    report::Report report;
    std::shared_ptr<report::VectorRowSource> source;
    QStringList errors;
    std::function<void()> previousBeep;
};

int pageBox(TF_Preview &w) { return int(w.NumEdit1->Value()); }

// Types text key by key; letters beyond ASCII as the keyboard sends them.
void type(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(w, char(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

} // namespace

TEST_F(FindFixture, CasesCountHitsAndReachTheirPage)
{
    auto w = open();
    report::Viewer *v = w->ppViewer1;
    ASSERT_TRUE(platform::testing::waitFor([&] { return v->isComplete(); }, 20000));
    ASSERT_EQ(v->pagesProduced(), kPages);
    // The fixture's rows stand where the cases expect them.
    ASSERT_TRUE(v->document()->page(39)->allTexts().contains(QStringLiteral("Fraldinha")));
    ASSERT_TRUE(v->document()->page(11)->allTexts().contains(QStringLiteral("PICANHA EXPORTAÇÃO")));

    // Accents are ignored unless asked for: the box starts unchecked.
    EXPECT_FALSE(w->FindBar1->CB_Acentos->isChecked());
    const struct {
        const char *text;
        bool matchCase, matchAccents;
        int hits;
        int page;      // reached from page 1
        int onPage;    // highlighted on that page
        const char *count;
    } cases[] = {
        {"Picanha", false, false, 2, 1, 1, "1 de 2"},              // page 1 and page 12
        {"Picanha", true, false, 1, 1, 1, "1 de 1"},
        {"PICANHA", true, false, 1, 12, 1, "1 de 1"},
        {"Fraldinha", false, false, 1, 40, 1, "1 de 1"},           // page 40 only
        {"fraldinha", true, false, 0, 1, 0, "Nenhuma ocorrência"},
        {"Maminha", false, false, 0, 1, 0, "Nenhuma ocorrência"},  // in no page
        {"Relação", true, true, kPages, 1, 1, "1 de 45"},          // accents, every header
        {"RELAÇÃO", false, true, kPages, 1, 1, "1 de 45"},
        {"RELAÇÃO", true, true, 0, 1, 0, "Nenhuma ocorrência"},
        {"Relacao", false, true, 0, 1, 0, "Nenhuma ocorrência"},   // accents as typed
        {"Relacao", false, false, kPages, 1, 1, "1 de 45"},        // accents ignored
        {"RELACAO", true, false, 0, 1, 0, "Nenhuma ocorrência"},
        {"exportacao", false, false, 1, 12, 1, "1 de 1"},          // finds "EXPORTAÇÃO"
        {"exportacao", false, true, 0, 1, 0, "Nenhuma ocorrência"},
        {"EXPORTACAO", true, false, 1, 12, 1, "1 de 1"},
        {"exportação", false, true, 1, 12, 1, "1 de 1"},
        {"ção", true, true, kPages, 1, 1, "1 de 45"},
        {"ção", false, true, kPages + 1, 1, 1, "1 de 46"},
        {"cao", false, false, kPages + 1, 1, 1, "1 de 46"},
        // Every row but the three cuts, and each header's "Etiquetas".
        {"etiqueta", false, false, kPages * kRowsPerPage - 3 + kPages, 1, kRowsPerPage, "1 de 2607"},
        {"Etiqueta 2565", true, false, 1, kPages, 1, "1 de 1"},    // the last row
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(text.toStdString() + (c.matchCase ? " (match case)" : "") + (c.matchAccents ? " (match accents)" : ""));
        find(*w, text, c.matchCase, c.matchAccents);
        ASSERT_TRUE(platform::testing::waitFor([&] { return v->searchFinished(); }));
        EXPECT_EQ(v->searchHitCount(), c.hits);
        EXPECT_EQ(v->absolutePageNo(), c.page);
        EXPECT_EQ(pageBox(*w), c.page);
        EXPECT_EQ(v->currentHit(), c.hits ? 1 : 0);
        EXPECT_EQ(v->currentHitPage(), c.hits ? c.page : 0);
        EXPECT_EQ(int(v->highlightsMm(c.page - 1).size()), c.onPage);
        EXPECT_EQ(w->FindBar1->L_Ocorrencias->text().toStdString(), c.count);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(FindFixture, KeysRepeatWrapAndEscapeClosesTheBarFirst)
{
    auto w = open();
    report::Viewer *v = w->ppViewer1;
    const int menuItems = int(w->PopupMenu1->actions().size());
    find(*w, QStringLiteral("picanha"), false);
    ASSERT_TRUE(platform::testing::waitFor([&] { return v->searchFinished(); }, 20000));
    ASSERT_EQ(v->absolutePageNo(), 1);

    // F3 and Shift+F3 from anywhere in the window, Enter and Shift+Enter in
    // the box; past the last hit it wraps round.
    const struct {
        QWidget *where;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int page, hit;
    } steps[] = {
        {w->FindBar1->E_Localizar, Qt::Key_F3, Qt::NoModifier, 12, 2},
        {w->FindBar1->E_Localizar, Qt::Key_F3, Qt::NoModifier, 1, 1},
        {w->FindBar1->E_Localizar, Qt::Key_F3, Qt::ShiftModifier, 12, 2},
        {w->FindBar1->E_Localizar, Qt::Key_Return, Qt::NoModifier, 1, 1},
        {w->FindBar1->E_Localizar, Qt::Key_Return, Qt::ShiftModifier, 12, 2},
        {w->NumEdit1, Qt::Key_F3, Qt::ShiftModifier, 1, 1},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.where->objectName().toStdString() + " " + QKeySequence(s.key | s.mods).toString().toStdString());
        s.where->setFocus();
        QTest::keyClick(s.where, s.key, s.mods);
        EXPECT_EQ(v->absolutePageNo(), s.page);
        EXPECT_EQ(pageBox(*w), s.page);
        EXPECT_EQ(v->currentHit(), s.hit);
        EXPECT_EQ(w->FindBar1->L_Ocorrencias->text(), QStringLiteral("%1 de 2").arg(s.hit));
    }
    // Moved away by hand, the next hit is searched from the page shown.
    v->gotoPage(5);
    QTest::keyClick(w->NumEdit1, Qt::Key_F3);
    EXPECT_EQ(v->absolutePageNo(), 12);
    v->gotoPage(5);
    QTest::keyClick(w->NumEdit1, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(v->absolutePageNo(), 1);

    // Escape closes the bar and its highlights, the window stays.
    QTest::keyClick(w->FindBar1->E_Localizar, Qt::Key_Escape);
    EXPECT_TRUE(w->FindBar1->isHidden());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->NumEdit1->hasFocus());
    EXPECT_FALSE(v->search().isActive());
    EXPECT_TRUE(v->highlightsMm(0).empty());
    // The bar sits under the tool bar while open and gives its room back.
    EXPECT_EQ(v->geometry().top(), w->ToolBar1->geometry().bottom() + 1);
    // F3 with the bar closed opens it again on the same text.
    QTest::keyClick(w->NumEdit1, Qt::Key_F3);
    EXPECT_FALSE(w->FindBar1->isHidden());
    EXPECT_EQ(w->FindBar1->geometry().top(), w->ToolBar1->geometry().bottom() + 1);
    EXPECT_EQ(v->geometry().top(), w->FindBar1->geometry().bottom() + 1);
    ASSERT_TRUE(platform::testing::waitFor([&] { return v->currentHit() == 1; }));
    QTest::keyClick(w->NumEdit1, Qt::Key_Escape);
    EXPECT_TRUE(w->FindBar1->isHidden());
    EXPECT_TRUE(w->isVisible());

    // The context menu is unchanged; the next Escape closes the window.
    EXPECT_EQ(int(w->PopupMenu1->actions().size()), menuItems);
    QTest::keyClick(w->NumEdit1, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(FindFixture, HitsAppearAsThePagesCome)
{
    auto w = open();
    report::Viewer *v = w->ppViewer1;
    // A fresh run: only the first page exists when the text is typed.
    v->setDocument(report.run(source));
    ASSERT_EQ(v->pagesProduced(), 1);
    find(*w, QStringLiteral("Fraldinha"), false);
    EXPECT_EQ(v->searchHitCount(), 0);
    EXPECT_EQ(w->FindBar1->L_Ocorrencias->text().toStdString(), "Procurando...");
    // The window answers meanwhile: paging works and the search goes on.
    QTest::keyClick(w->FindBar1->E_Localizar, Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(w->NumEdit1->hasFocus());
    ASSERT_TRUE(platform::testing::waitFor([&] { return v->currentHitPage() == 40; }, 20000));
    EXPECT_EQ(v->absolutePageNo(), 40);
    EXPECT_EQ(pageBox(*w), 40);
    ASSERT_TRUE(platform::testing::waitFor([&] { return v->searchFinished(); }, 20000));
    EXPECT_EQ(w->FindBar1->L_Ocorrencias->text().toStdString(), "1 de 1");

    // The count so far carries a "+" until every page is searched.
    v->setDocument(report.run(source));
    QStringList counts;
    QObject::connect(v, &report::Viewer::searchChanged, w.get(),
                     [&] { counts << w->FindBar1->L_Ocorrencias->text(); });
    w->FindBar1->E_Localizar->setText(QStringLiteral("Relação"));
    ASSERT_TRUE(platform::testing::waitFor([&] { return v->searchFinished(); }, 20000));
    ASSERT_GE(counts.size(), 2);
    EXPECT_TRUE(counts.front().endsWith(QLatin1Char('+'))) << counts.join(" | ").toStdString();
    EXPECT_EQ(counts.back().toStdString(), "1 de 45");
    EXPECT_EQ(v->absolutePageNo(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(FindFixture, CaptionsFollowTheLanguageAndLeaveThePreviewsOwnAlone)
{
    i18n::LangDispatcher dispatcher(QString::fromLatin1(i18n::kMainDispatcherName));
    auto w = open();
    const struct {
        int language;
        const char *label, *next, *matchCase, *matchAccents, *none;
    } languages[] = {
        {2, "Buscar:", "Siguiente", "Distinguir mayúsculas", "Distinguir acentos", "Ninguna coincidencia"},
        {3, "Find:", "Next", "Match case", "Match accents", "No matches"},
        {1, "Localizar:", "Próxima", "Diferenciar maiúsculas", "Diferenciar acentos", "Nenhuma ocorrência"},
    };
    find(*w, QStringLiteral("Maminha"), false);
    ASSERT_TRUE(platform::testing::waitFor([&] { return w->ppViewer1->searchFinished(); }, 20000));
    for (const auto &l : languages) {
        SCOPED_TRACE(l.language);
        dispatcher.setActiveLanguage(l.language);
        EXPECT_EQ(w->FindBar1->L_Localizar->text().toStdString(), l.label);
        EXPECT_EQ(w->FindBar1->B_Proxima->text().toStdString(), l.next);
        EXPECT_EQ(w->FindBar1->CB_Maiusculas->text().toStdString(), l.matchCase);
        EXPECT_EQ(w->FindBar1->CB_Acentos->text().toStdString(), l.matchAccents);
        EXPECT_EQ(w->FindBar1->L_Ocorrencias->text().toStdString(), l.none);
        // The preview's own texts are Portuguese in every language.
        EXPECT_EQ(w->windowTitle().toStdString(), "Visualização");
        EXPECT_EQ(w->B_Sair->text().toStdString(), "&Sair");
        EXPECT_EQ(w->Label2->text().toStdString(), "Paginação");
        EXPECT_EQ(w->NumEdit1->toolTip().toStdString(), "Ir para a página ...");
    }
    EXPECT_EQ(TFindBar::countText(3, 2, 7, false, true).toStdString(), "2 of 7+");
    EXPECT_EQ(TFindBar::countText(2, 0, 0, false, true).toStdString(), "Buscando...");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
