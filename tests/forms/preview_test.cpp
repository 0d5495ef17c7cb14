// The preview window: running the report once per showing, the page box, the
// paging keys, the zoom list and the shortcuts.
#include "forms/preview.h"
#include "i18n/langdispatcher.h"
#include "platform/application.h"
#include "platform/beep.h"
#include "platform/format.h"
#include "platform/testing.h"
#include "report/printer.h"
#include "report/report.h"
#include "report/viewer.h"
#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>
#include <functional>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace forms;

namespace {

// A report of numbered lines, 60 to a page.
class PreviewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Application::instance().setOnException(
            [this](QObject *, const platform::Exception &e) { errors << e.message(); });
        previousBeep = platform::setBeepHandler([] {});
        report.layout.page.marginTop = report.layout.page.marginBottom = 28.5; // 240 mm of detail
        report.layout.detail.height = 4;
        report.layout.detail.field(QStringLiteral("N"), {10, 0, 30, 4}, report::Font::arial(9));
        report.beforePrint = [this](report::Report &) { ++runs; };
        std::vector<std::vector<report::Value>> rows;
        for (int i = 1; i <= kPages * 60; ++i)
            rows.push_back({report::Value::fromInt(i)});
        source = std::make_shared<report::VectorRowSource>(QStringList{QStringLiteral("N")}, std::move(rows));
    }
    void TearDown() override
    {
        platform::testing::clearModalActions();
        platform::setBeepHandler(previousBeep);
        platform::Application::instance().clearOnException();
    }

    // The window shown without a modal loop, the report attached.
    std::unique_ptr<TF_Preview> open()
    {
        auto w = std::make_unique<TF_Preview>();
        w->AttachReport(report, source);
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }

    static constexpr int kPages = 12;
    report::Report report;
    std::shared_ptr<report::VectorRowSource> source;
    int runs = 0;
    QStringList errors;
    std::function<void()> previousBeep;
};

int pageBox(TF_Preview &w)
{
    return int(w.NumEdit1->Value());
}

} // namespace

TEST_F(PreviewFixture, ExecuteRunsTheReportOnceAndEscapeCloses)
{
    TF_Preview w;
    int runsSeen = -1;
    platform::testing::onNextModal([&](QWidget *modal) {
        ASSERT_EQ(modal, &w);
        ASSERT_TRUE(platform::testing::waitFor([&] { return w.NumEdit1->hasFocus(); }));
        runsSeen = runs;
        EXPECT_TRUE(w.Executed);
        EXPECT_EQ(w.ppViewer1->absolutePageNo(), 1);
        EXPECT_EQ(w.ppViewer1->zoomSetting(), report::Viewer::ZoomSetting::PageWidth);
        EXPECT_EQ(w.AdrockComboBox1->currentIndex(), 0);
        // Into the zoom list and back: no second run.
        QTest::keyClick(w.NumEdit1, Qt::Key_Tab);
        EXPECT_TRUE(w.AdrockComboBox1->hasFocus());
        QTest::keyClick(w.AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(w.NumEdit1->hasFocus());
        EXPECT_EQ(w.NumEdit1->selectedText(), w.NumEdit1->text());
        EXPECT_EQ(runs, 1);
        QTest::keyClick(w.NumEdit1, Qt::Key_Escape);
    });
    w.Execute(report, source);
    EXPECT_EQ(runsSeen, 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(platform::testing::pendingModalActions(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(PreviewFixture, PageBoxGoesToTheTypedPageAndFollowsPageChanges)
{
    auto w = open();
    ASSERT_TRUE(w->NumEdit1->hasFocus());
    EXPECT_EQ(runs, 1);

    QTest::keyClicks(w->NumEdit1, QStringLiteral("7"));
    QTest::keyClick(w->NumEdit1, Qt::Key_Return);
    EXPECT_EQ(w->ppViewer1->absolutePageNo(), 7);

    // Buttons move the viewer and the page box follows.
    const struct {
        platform::TSpeedButton *button;
        int page;
    } moves[] = {{w->SpeedButton5, 8}, {w->SpeedButton4, 7}, {w->SpeedButton6, kPages}, {w->SpeedButton3, 1}};
    for (const auto &m : moves) {
        SCOPED_TRACE(m.button->objectName().toStdString());
        m.button->click();
        EXPECT_EQ(w->ppViewer1->absolutePageNo(), m.page);
        EXPECT_EQ(pageBox(*w), m.page);
    }

    // Leaving the page box by Tab also goes to the typed page.
    w->NumEdit1->selectAll();
    QTest::keyClicks(w->NumEdit1, QStringLiteral("3"));
    QTest::keyClick(w->NumEdit1, Qt::Key_Tab);
    EXPECT_EQ(w->ppViewer1->absolutePageNo(), 3);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(PreviewFixture, PageBoxKeysScrollAndPage)
{
    auto w = open();
    ASSERT_TRUE(w->NumEdit1->hasFocus());
    QScrollBar *v = w->ppViewer1->verticalScrollBar();
    ASSERT_GT(v->maximum(), 10 * v->singleStep()) << "the page must be taller than the view";
    w->ppViewer1->gotoPage(5);
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(w->NumEdit1, k, m); };

    // Within the page.
    key(Qt::Key_PageDown);
    EXPECT_EQ(v->value(), 10 * v->singleStep());
    key(Qt::Key_Down);
    EXPECT_EQ(v->value(), 11 * v->singleStep());
    key(Qt::Key_End);
    EXPECT_EQ(v->value(), v->maximum());
    EXPECT_EQ(w->ppViewer1->absolutePageNo(), 5);
    // Page Down at the bottom: the next page from its top.
    key(Qt::Key_PageDown);
    EXPECT_EQ(w->ppViewer1->absolutePageNo(), 6);
    EXPECT_EQ(pageBox(*w), 6);
    EXPECT_EQ(v->value(), 0);
    // Page Up at the top: the previous page at its bottom.
    key(Qt::Key_PageUp);
    EXPECT_EQ(w->ppViewer1->absolutePageNo(), 5);
    EXPECT_EQ(v->value(), v->maximum());
    key(Qt::Key_Home);
    EXPECT_EQ(v->value(), 0);
    EXPECT_EQ(w->ppViewer1->absolutePageNo(), 5);

    // Ctrl alone goes to the first or last page; with Shift it only scrolls.
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w->ppViewer1->absolutePageNo(), kPages);
    key(Qt::Key_End);
    key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w->ppViewer1->absolutePageNo(), kPages);
    EXPECT_EQ(v->value(), 0);
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(w->ppViewer1->absolutePageNo(), 1);
    EXPECT_EQ(pageBox(*w), 1);

    // Sideways at a zoom wider than the view.
    w->ppViewer1->setZoomPercentage(150);
    QScrollBar *h = w->ppViewer1->horizontalScrollBar();
    ASSERT_GT(h->maximum(), 0);
    key(Qt::Key_Right);
    EXPECT_EQ(h->value(), h->singleStep());
    key(Qt::Key_Left);
    EXPECT_EQ(h->value(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(PreviewFixture, ZoomItemsAndShortcuts)
{
    auto w = open();
    using Z = report::Viewer::ZoomSetting;
    const auto choose = [&](const QString &item) {
        w->AdrockComboBox1->setFocus();
        const int i = w->AdrockComboBox1->findText(item);
        w->AdrockComboBox1->setCurrentIndex(i);
        emit w->AdrockComboBox1->activated(i);
        EXPECT_TRUE(w->NumEdit1->hasFocus()) << item.toStdString();
    };
    choose(QStringLiteral("Tamanho Normal"));
    const double normal = w->ppViewer1->scale();
    choose(QStringLiteral("150%"));
    EXPECT_NEAR(w->ppViewer1->scale(), normal * 1.5, 1e-9);
    choose(QStringLiteral("100%"));
    EXPECT_DOUBLE_EQ(w->ppViewer1->scale(), normal);
    choose(QStringLiteral("Página Inteira"));
    EXPECT_EQ(w->ppViewer1->zoomSetting(), Z::WholePage);
    choose(QStringLiteral("Largura da Página"));
    EXPECT_EQ(w->ppViewer1->zoomSetting(), Z::PageWidth);

    // Ctrl+Z reaches the zoom list even from the page box, whose own undo it would be.
    QTest::keyClick(w->NumEdit1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(w->AdrockComboBox1->hasFocus());
    QTest::keyClick(w->AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(w->NumEdit1->hasFocus());

    // Ctrl+P prints from the viewer through the print dialog (cancelled here).
    int dialogs = 0;
    auto previousDialog = report::setPrintDialog([&](QPrinter &, int) {
        ++dialogs;
        return false;
    });
    QTest::keyClick(w->NumEdit1, Qt::Key_P, Qt::ControlModifier);
    report::setPrintDialog(previousDialog);
    EXPECT_EQ(dialogs, 1);

    // The status line: the page shown and the pages laid out so far, here all.
    QTest::keyClick(w->NumEdit1, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w->L_Status->text().toStdString(), "Página 12 de 12");

    // A page number with a fraction fails with the conversion error; the
    // window stays usable.
    w->NumEdit1->SetDecimals(1);
    w->NumEdit1->setText(QStringLiteral("2,5"));
    const auto saved = platform::formatSettings();
    platform::setFormatSettings(platform::FormatSettings::ptBR());
    QTest::keyClick(w->NumEdit1, Qt::Key_Return);
    platform::setFormatSettings(saved);
    EXPECT_EQ(errors.size(), 1);
    QTest::keyClick(w->NumEdit1, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
}

namespace {

// Rows made as they are read, slowly enough that a report of many pages
// takes seconds to reach its end.
class SlowRows : public report::RowSource {
public:
    explicit SlowRows(qint64 n) : m_n(n) {}
    int columnCount() const override { return 1; }
    QString columnName(int) const override { return QStringLiteral("N"); }
    void rewind() override { m_pos = -1; }
    bool next() override
    {
        if (++m_pos % 200 == 0)
            QThread::msleep(1);
        return m_pos < m_n;
    }
    report::Value value(int) const override { return report::Value::fromInt(m_pos); }
    bool seek(qint64 row) override
    {
        m_pos = std::clamp<qint64>(row, 0, m_n) - 1;
        return true;
    }

private:
    qint64 m_n;
    qint64 m_pos = -1;
};

// What the progress box held when it first showed; it is cancelled then.
struct FirstShowing : QObject {
    FirstShowing() { qApp->installEventFilter(this); }
    ~FirstShowing() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        auto *d = qobject_cast<QProgressDialog *>(o);
        if (d && e->type() == QEvent::Show && !shown) {
            shown = true;
            window = d->window();
            label = d->labelText();
            const auto *heading = d->parentWidget()->findChild<QLabel *>(QStringLiteral("ProgressTitle"));
            title = heading ? heading->text() : QString();
            QTimer::singleShot(0, d, &QProgressDialog::cancel);
        }
        return false;
    }
    bool shown = false;
    QWidget *window = nullptr;
    QString title, label;
};

} // namespace

// Going to the last page of a long report: the box that shows meanwhile
// stands in the preview, is headed by the report's window and holds its text
// from its first picture.
TEST_F(PreviewFixture, ProgressBoxOfTheLastPageIsTitledByTheReportAndFilledInAtOnce)
{
    QWidget from;
    from.setWindowTitle(QStringLiteral("Relação de Etiquetas"));
    TF_Preview w(&from);
    w.AttachReport(report, std::make_shared<SlowRows>(400000)); // some 6,700 pages
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    FirstShowing box;
    QTest::keyClick(w.NumEdit1, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(box.shown);
    EXPECT_EQ(box.window, &w);
    EXPECT_EQ(box.title.toStdString(), "Relação de Etiquetas");
    EXPECT_TRUE(box.label.startsWith(QStringLiteral("Gerando página "))) << box.label.toStdString();
    EXPECT_FALSE(w.ppViewer1->isComplete()); // cancelled
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The context menu: the window's own items as they stand, separators drawn
// as lines only, and the export appended with its key; the export waits for
// a query to export and speaks the module's language.
TEST_F(PreviewFixture, ContextMenuKeepsItsItemsAndAppendsTheExport)
{
    i18n::LangDispatcher dispatcher(QString::fromLatin1(i18n::kMainDispatcherName));
    auto w = open();
    const struct {
        const char *name, *caption;
        QKeySequence key;
    } items[] = {
        {"Imprime1", "Imprime", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"N1", "", {}},
        {"Irparapgina1", "Ir para página ...", QKeySequence(Qt::CTRL | Qt::Key_G)},
        {"Zoom1", "Zoom", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"N3", "", {}},
        {"Sair1", "Sair", QKeySequence(Qt::Key_Escape)},
        {"N4", "", {}},
        {"Exportar1", "Exportar…", QKeySequence(Qt::CTRL | Qt::Key_E)},
    };
    const QList<QAction *> actions = w->PopupMenu1->actions();
    ASSERT_EQ(actions.size(), qsizetype(std::size(items)));
    for (size_t i = 0; i < std::size(items); ++i) {
        SCOPED_TRACE(items[i].name);
        EXPECT_EQ(actions[i]->objectName().toStdString(), items[i].name);
        EXPECT_EQ(actions[i]->text().toStdString(), items[i].caption);
        EXPECT_EQ(actions[i]->isSeparator(), items[i].name[0] == 'N');
        EXPECT_EQ(actions[i]->shortcut(), items[i].key);
    }
    // Nothing to export without a query: Ctrl+E does nothing.
    EXPECT_FALSE(w->Exportar1->isEnabled());
    QTest::keyClick(w->NumEdit1, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(platform::testing::pendingModalActions(), 0);

    const struct {
        int language;
        const char *caption;
    } languages[] = {{2, "Exportar…"}, {3, "Export…"}, {1, "Exportar…"}};
    for (const auto &l : languages) {
        SCOPED_TRACE(l.language);
        dispatcher.setActiveLanguage(l.language);
        EXPECT_EQ(w->Exportar1->text().toStdString(), l.caption);
        EXPECT_EQ(w->Sair1->text().toStdString(), "Sair");
    }
    if (const QByteArray grabs = qgetenv("ORVEX_GRAB_DIR"); !grabs.isEmpty())
        w->PopupMenu1->grab().save(QString::fromLocal8Bit(grabs) + QStringLiteral("/preview-menu.png"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The paging keys as a document viewer has them, the same in the page box and
// in the viewer (which a click on the page gives the keys to).
TEST_F(PreviewFixture, PagingKeysWorkInThePageBoxAndInTheViewer)
{
    auto w = open();
    QScrollBar *v = w->ppViewer1->verticalScrollBar();
    ASSERT_GT(v->maximum(), 0) << "the page must be taller than the view";
    enum Pos { Top, Middle, Bottom };
    const struct {
        int page;
        Pos at;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int toPage;
        Pos toAt;
    } cases[] = {
        {3, Bottom, Qt::Key_PageDown, Qt::NoModifier, 4, Top},
        {3, Top, Qt::Key_PageUp, Qt::NoModifier, 2, Bottom},
        {3, Middle, Qt::Key_PageDown, Qt::NoModifier, 3, Middle},
        {5, Middle, Qt::Key_End, Qt::ControlModifier, kPages, Top},
        {5, Middle, Qt::Key_Home, Qt::ControlModifier, 1, Top},
        {5, Middle, Qt::Key_End, Qt::NoModifier, 5, Bottom},
        {5, Middle, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, 5, Top},
        // Nowhere to go: the view stays where it is.
        {1, Top, Qt::Key_PageUp, Qt::NoModifier, 1, Top},
        {kPages, Bottom, Qt::Key_PageDown, Qt::NoModifier, kPages, Bottom},
    };
    const auto posOf = [&](Pos p) { return p == Top ? 0 : p == Bottom ? v->maximum() : v->maximum() / 2; };
    for (QWidget *target : {static_cast<QWidget *>(w->NumEdit1), static_cast<QWidget *>(w->ppViewer1)}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(target->objectName().toStdString() + ": page " + std::to_string(c.page) + " key "
                         + QKeySequence(c.key | c.mods).toString().toStdString());
            // The focus first: leaving the page box goes to the page it holds.
            target->setFocus(Qt::MouseFocusReason);
            w->ppViewer1->gotoPage(c.page);
            v->setValue(posOf(c.at));
            QTest::keyClick(target, c.key, c.mods);
            EXPECT_EQ(w->ppViewer1->absolutePageNo(), c.toPage);
            EXPECT_EQ(pageBox(*w), c.toPage);
            if (c.toAt == Middle)
                EXPECT_EQ(v->value(), posOf(Middle) + 10 * v->singleStep());
            else
                EXPECT_EQ(v->value(), posOf(c.toAt));
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The wheel past the bottom (top) of a page goes on to the next (previous)
// page; within a page it scrolls.
TEST_F(PreviewFixture, WheelAtThePagesEdgeTurnsThePage)
{
    auto w = open();
    QScrollBar *v = w->ppViewer1->verticalScrollBar();
    ASSERT_GT(v->maximum(), 0);
    const struct {
        int page;
        bool atBottom;
        int delta; // negative: towards the end
        int toPage;
        bool toTop;
    } cases[] = {
        {4, true, -120, 5, true},
        {4, false, 120, 3, false},
        {1, false, 120, 1, true},
        {kPages, true, -120, kPages, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + " delta " + std::to_string(c.delta));
        w->ppViewer1->gotoPage(c.page);
        v->setValue(c.atBottom ? v->maximum() : 0);
        const QPoint at = w->ppViewer1->viewport()->rect().center();
        QWheelEvent e(at, w->ppViewer1->viewport()->mapToGlobal(at), QPoint(), QPoint(0, c.delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w->ppViewer1->viewport(), &e);
        EXPECT_EQ(w->ppViewer1->absolutePageNo(), c.toPage);
        EXPECT_EQ(v->value(), c.toTop ? 0 : v->maximum());
    }
    // Within the page the wheel scrolls it.
    w->ppViewer1->gotoPage(6);
    v->setValue(0);
    const QPoint at = w->ppViewer1->viewport()->rect().center();
    QWheelEvent e(at, w->ppViewer1->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w->ppViewer1->viewport(), &e);
    EXPECT_EQ(w->ppViewer1->absolutePageNo(), 6);
    EXPECT_GT(v->value(), 0);
}

// The paging buttons are disabled where they cannot move: first and previous
// on the first page, next and last on the last one once it is known.
TEST_F(PreviewFixture, PagingButtonsAreDisabledWhereTheyCannotMove)
{
    // More rows than the idle time produces before the checks: the last page
    // is not known until the last-page button asks for it.
    std::vector<std::vector<report::Value>> rows;
    for (int i = 0; i < 400 * 60; ++i)
        rows.push_back({report::Value::fromInt(i)});
    source = std::make_shared<report::VectorRowSource>(QStringList{QStringLiteral("N")}, std::move(rows));
    auto w = open();
    const auto state = [&] {
        std::string s;
        for (auto *b : {w->SpeedButton3, w->SpeedButton4, w->SpeedButton5, w->SpeedButton6})
            s += b->isEnabled() ? '+' : '-';
        return s;
    };
    const struct {
        const char *step;
        std::function<void()> act;
        const char *buttons; // first, previous, next, last
    } steps[] = {
        {"opened", [] {}, "--++"},
        {"next", [&] { w->SpeedButton5->click(); }, "++++"},
        {"first", [&] { w->SpeedButton3->click(); }, "--++"},
        {"last", [&] { w->SpeedButton6->click(); }, "++--"},
        {"previous", [&] { w->SpeedButton4->click(); }, "++++"},
        {"key Ctrl+End", [&] { QTest::keyClick(w->NumEdit1, Qt::Key_End, Qt::ControlModifier); }, "++--"},
        {"key Ctrl+Home", [&] { QTest::keyClick(w->NumEdit1, Qt::Key_Home, Qt::ControlModifier); }, "--++"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(state(), s.buttons);
    }
    // A disabled button looks it: its arrow is drawn grey, an enabled one navy.
    const auto ink = [](platform::TSpeedButton *b) {
        const QImage img = b->grab().toImage();
        int navy = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                navy += c.blue() > 100 && c.red() < 60 && c.green() < 60;
            }
        return navy;
    };
    EXPECT_EQ(ink(w->SpeedButton3), 0);
    EXPECT_GT(ink(w->SpeedButton5), 20);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
