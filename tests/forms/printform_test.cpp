// The report-parameter base window: the click guard and its translation table.
#include "fixture.h"
#include "forms/numedit.h"
#include "forms/print_form5.h"
#include "i18n/langdispatcher.h"
#include "platform/messagebox.h"
#include <QLineEdit>

using namespace forms;
using forms::test::FormsDb;

namespace {

// A report window as a derived one binds it: one handler on both buttons,
// a parameter field whose exit check runs before the command.
class TestReportWindow : public TF_Print_Form5 {
public:
    TestReportWindow()
    {
        field = new TNumEdit(this);
        field->setGeometry(104, 60, 80, 21);
        other = new QLineEdit(this);
        other->setGeometry(104, 90, 80, 21);
        B_Visualiza->OnClick = [this](QObject *s) { Command(s); };
        B_Imprime->OnClick = [this](QObject *s) { Command(s); };
        field->OnExit = [this](QObject *) { log << QStringLiteral("exit"); };
    }
    void Command(QObject *sender)
    {
        log << (sender == B_Imprime ? QStringLiteral("print") : sender == B_Visualiza ? QStringLiteral("view")
                                                                                        : QStringLiteral("?"));
        if (during)
            during();
    }
    TNumEdit *field;
    QLineEdit *other;
    QStringList log;
    std::function<void()> during;
};

} // namespace

TEST_F(FormsDb, GuardRunsTheBoundHandlerOnceAtATime)
{
    TestReportWindow w;
    activate(&w);
    ASSERT_TRUE(w.Created());

    // The field's exit check runs before the command; the sender tells the buttons apart.
    w.field->setFocus();
    w.B_Visualiza->click();
    w.field->setFocus();
    w.B_Imprime->click();
    EXPECT_EQ(w.log, QStringList({"exit", "view", "exit", "print"}));

    // A second click while a command runs is dropped without a message.
    w.log.clear();
    w.during = [&] {
        EXPECT_TRUE(w.BotaoClicado());
        w.B_Visualiza->click();
        w.B_Imprime->click();
    };
    w.B_Visualiza->click();
    EXPECT_EQ(w.log, QStringList({"view"}));
    EXPECT_FALSE(w.BotaoClicado());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(boxes.count(), 0);

    // A failing command reaches the application's handler and leaves the buttons working.
    w.log.clear();
    w.during = [] { throw platform::Exception(QStringLiteral("ORA-00942: table or view does not exist")); };
    w.B_Imprime->click();
    EXPECT_EQ(errors, QStringList({"ORA-00942: table or view does not exist"}));
    EXPECT_FALSE(w.BotaoClicado());
    w.during = nullptr;
    w.B_Imprime->click();
    EXPECT_EQ(w.log, QStringList({"print", "print"}));
}

TEST_F(FormsDb, GuardRunsAnOverriddenHandlerAndTheBaseDoesNothing)
{
    struct Overriding : TF_Print_Form5 {
        int views = 0;
        void B_VisualizaClick(QObject *) override { ++views; }
    } w;
    activate(&w);
    w.B_Visualiza->click();
    w.B_Imprime->click(); // the base's own handler: nothing
    EXPECT_EQ(w.views, 1);
    EXPECT_TRUE(w.isVisible());
    // Visualiza, Imprime and Sair side by side from the left.
    EXPECT_EQ(w.B_Visualiza->geometry().left(), 0);
    EXPECT_EQ(w.B_Imprime->geometry().left(), 65);
    EXPECT_EQ(w.B_Sair->geometry().left(), 130);
    EXPECT_FALSE(w.B_Exportar->isVisible());
    EXPECT_FALSE(w.B_Envia->isVisible());
    w.B_Sair->click();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(FormsDb, TranslationFollowsTheDispatcher)
{
    i18n::LangDispatcher dispatcher(QString::fromLatin1(i18n::kMainDispatcherName));
    TF_Print_Form5 w;
    const struct {
        int language;
        const char *caption, *view, *print, *exit, *viewHint, *yes, *ignore;
    } cases[] = {
        {2, "Reporte", "&Ver", "&Imprime", "&Salir", "Vea el informe en video", "&Sí", "&Pasar por alto"},
        {3, "Report", "&View", "&Print", "E&xit", "View the report on video", "&Yes", "&Ignore"},
        {1, "Relatorio", "&Visualiza", "&Imprime", "&Sair", "Exibir o relatório em vídeo", "&Yes", "&Ignore"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        dispatcher.setActiveLanguage(c.language);
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(w.B_Visualiza->text(), QString::fromUtf8(c.view));
        EXPECT_EQ(w.B_Imprime->text(), QString::fromUtf8(c.print));
        EXPECT_EQ(w.B_Sair->text(), QString::fromUtf8(c.exit));
        EXPECT_EQ(w.B_Exportar->text(), QStringLiteral("E&xportar"));
        EXPECT_EQ(w.B_Visualiza->toolTip(), QString::fromUtf8(c.viewHint));
        EXPECT_EQ(platform::stdText(platform::StdText::Yes), QString::fromUtf8(c.yes));
        EXPECT_EQ(platform::stdText(platform::StdText::Ignore), QString::fromUtf8(c.ignore));
    }
    // A derived window keeps its own caption.
    struct Derived : TF_Print_Form5 {
        Derived() { setWindowTitle(QStringLiteral("Relação de Etiquetas")); }
    } d;
    dispatcher.setActiveLanguage(2);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Relação de Etiquetas"));
    EXPECT_EQ(d.B_Sair->text(), QStringLiteral("&Salir"));
    dispatcher.setActiveLanguage(1);
    platform::resetStdTexts();
}
