/*
 * Attaches Translation tables to a small widget tree and checks that LangDispatcher drives them:
 * captions, hints and standard texts switch with the active language, windows built later start in
 * it, out-of-range languages leave texts as they are, and a table made before its dispatcher links
 * to it by a name matched without regard to case.
 */
#include "i18n/langdispatcher.h"
#include "i18n/translation.h"
#include "platform/messagebox.h"
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using i18n::LangDispatcher;
using i18n::Translation;

namespace {

// A small report window: caption, one button with a hint, one untranslated button.
struct Window {
    std::unique_ptr<QWidget> w = std::make_unique<QWidget>();
    QPushButton *view;
    QPushButton *exportButton;
    Translation *tr;

    explicit Window(const QString &dispatcher = QStringLiteral("siLangDispatcher_Main"))
    {
        w->setObjectName("F_Print_Form5");
        w->setWindowTitle("Relatorio");
        // The buttons are children of w and go with it.
        view = new QPushButton("&Visualiza", w.get());
        view->setObjectName("B_Visualiza");
        view->setToolTip(QString::fromUtf8("Exibir o relatório em vídeo"));
        // No caption entry names this button, so its text stays the same in every language.
        exportButton = new QPushButton("E&xportar", w.get());
        exportButton->setObjectName("B_Exportar");
        tr = new Translation(w.get(), dispatcher);
        tr->setWindowKey("TF_Print_Form5");
        // Texts are given for languages 1, 2 and 3 in that order; the window's entry is found
        // through the key set above.
        tr->addCaption("TF_Print_Form5", "Relatorio", "Reporte", "Report");
        tr->addCaption("B_Visualiza", "&Visualiza", "&Ver", "&View");
        tr->addHint("B_Visualiza", QString::fromUtf8("Exibir o relatório em vídeo"), "Vea el informe en video",
                    "View the report on video");
        tr->addStdText(platform::StdText::Yes, "&Yes", QString::fromUtf8("&Sí"), "&Yes");
        // Applies the dispatcher's current language at once, which is how a window made later
        // comes up in it.
        tr->refresh();
    }
};

} // namespace

TEST(LangDispatcher, WindowsFollowTheActiveLanguage)
{
    LangDispatcher d("siLangDispatcher_Main");
    Window before;
    struct Case {
        int language;
        const char *title;
        const char *view;
        const char *hint;
    };
    // After 3, languages 4 and 0 leave English in place while activeLanguage still reports the
    // number set.
    const Case cases[] = {
        {2, "Reporte", "&Ver", "Vea el informe en video"},
        {3, "Report", "&View", "View the report on video"},
        {4, "Report", "&View", "View the report on video"}, // outside 1..3: nothing changes
        {0, "Report", "&View", "View the report on video"},
        {1, "Relatorio", "&Visualiza", "Exibir o relatório em vídeo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        d.setActiveLanguage(c.language);
        EXPECT_EQ(d.activeLanguage(), c.language);
        EXPECT_EQ(before.w->windowTitle(), c.title);
        EXPECT_EQ(before.view->text(), c.view);
        EXPECT_EQ(before.view->toolTip(), QString::fromUtf8(c.hint));
        EXPECT_EQ(before.exportButton->text(), "E&xportar");
    }
    // Standard texts are shared, so the Spanish Yes set through the table is undone for later
    // tests.
    platform::resetStdTexts();
}

TEST(LangDispatcher, LaterWindowsComeUpInTheActiveLanguage)
{
    LangDispatcher d("siLangDispatcher_Main");
    d.setActiveLanguage(2);
    Window spanish;
    EXPECT_EQ(spanish.view->text(), "&Ver");
    EXPECT_EQ(platform::stdText(platform::StdText::Yes), QString::fromUtf8("&Sí"));
    d.setActiveLanguage(4);
    // With 4 active the new window keeps the texts its widgets were built with, and the Spanish
    // window made earlier is untouched.
    Window stored;
    EXPECT_EQ(stored.view->text(), "&Visualiza");
    EXPECT_EQ(stored.w->windowTitle(), "Relatorio");
    EXPECT_EQ(spanish.view->text(), "&Ver");
    platform::resetStdTexts();
}

TEST(LangDispatcher, TablesMadeBeforeTheDispatcherLinkToItByName)
{
    Window early("SomeDispatcher");
    EXPECT_EQ(early.tr->dispatcher(), nullptr);
    LangDispatcher d("somedispatcher");
    EXPECT_EQ(early.tr->dispatcher(), &d);
    d.setActiveLanguage(3);
    EXPECT_EQ(early.view->text(), "&View");
    EXPECT_EQ(d.language(), "English");
    EXPECT_EQ(LangDispatcher::find("SOMEDISPATCHER"), &d);
    platform::resetStdTexts();
}
