// Printing to a real queue: a private CUPS scheduler (tests/support/cupsd.sh)
// whose only queue writes each job's PDF to a file, so what the report window's
// Imprime sends is read back as it arrived.
#include "db/database.h"
#include "db/query.h"
#include "forms/query_rowsource.h"
#include "lookup/dialogs.h"
#include "platform/application.h"
#include "platform/format.h"
#include "platform/testing.h"
#include "report/printer.h"
#include "reports/stock/rprodutoestoque.h"
#include "hostdb/testing.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include <unistd.h>

using platform::testing::onNextModal;

namespace {

QString run(const QString &program, const QStringList &args, int *exitCode = nullptr, QString *err = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One scheduler per test program, started before anything asks Qt or CUPS's
// client library for printers (the library reads CUPS_SERVER once).
class Scheduler {
public:
    static Scheduler &instance()
    {
        static Scheduler s;
        return s;
    }
    // (A crash leaves it to the script's watcher.)
    void stop()
    {
        if (!m_dir.isEmpty())
            run(QStringLiteral("bash"), {script(), QStringLiteral("stop"), m_dir});
        m_dir.clear();
        m_started = false;
    }

    bool started() const { return m_started; }
    const QString &failure() const { return m_failure; }
    const QString &queue() const { return m_queue; }
    QString output() const { return m_dir + QStringLiteral("/out/") + m_queue + QStringLiteral(".pdf"); }

    // The page log's lines of finished jobs: job id, pages as the queue counted
    // them, job name.
    struct Job {
        int id = 0, pages = 0;
        QString name;
    };
    QList<Job> finishedJobs() const
    {
        QList<Job> jobs;
        QFile f(m_dir + QStringLiteral("/log/page_log"));
        if (!f.open(QIODevice::ReadOnly))
            return jobs;
        static const QRegularExpression line(QStringLiteral(R"(^(\d+) total (\d+) (.*)$)"));
        for (const QString &l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (const auto m = line.match(l); m.hasMatch())
                jobs << Job{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3)};
        return jobs;
    }
    // Waits until the queue has no job left and n jobs have finished (or the
    // deadline passes).
    bool waitForFinishedJobs(int n) const
    {
        for (int i = 0; i < 1200; ++i) {
            if (finishedJobs().size() >= n
                && run(QStringLiteral("lpstat"), {QStringLiteral("-o"), m_queue}).trimmed().isEmpty())
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    QString log() const
    {
        QFile f(m_dir + QStringLiteral("/log/error_log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().right(4000)) : QString();
    }

private:
    static QString script() { return QStringLiteral(ORVEX_SOURCE_DIR "/tests/support/cupsd.sh"); }

    Scheduler()
    {
        // Under /tmp whatever TMPDIR says: as root the scheduler's filters run
        // as lp, which must pass through every folder above the spool.
        QByteArray templ = "/tmp/orvex-cupsd-XXXXXX";
        if (!mkdtemp(templ.data())) {
            m_failure = QStringLiteral("no private folder for the scheduler");
            return;
        }
        m_dir = QString::fromLocal8Bit(templ);
        int code = 0;
        QString err;
        run(QStringLiteral("bash"), {script(), QStringLiteral("start"), m_dir, QString::number(getpid())}, &code, &err);
        if (code != 0) {
            m_failure = QStringLiteral("the private CUPS scheduler did not start: ") + err;
            return;
        }
        QFile q(m_dir + QStringLiteral("/queue"));
        if (q.open(QIODevice::ReadOnly))
            m_queue = QString::fromUtf8(q.readAll()).trimmed();
        qputenv("CUPS_SERVER", (m_dir + QStringLiteral("/cups.sock")).toLocal8Bit());
        m_started = !m_queue.isEmpty();
    }

    QString m_dir, m_queue, m_failure;
    bool m_started = false;
};

// Whitespace goes: pdftotext spaces runs as it measures them.
QString squeezed(QString s)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return s.remove(space);
}

class CupsPrinting : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Scheduler::instance();
        s_host = new hostdb::TempHostDb(2000, 11); // several pages in either layout
    }
    static void TearDownTestSuite()
    {
        Scheduler::instance().stop();
        delete s_host;
        s_host = nullptr;
    }

    void SetUp() override
    {
        const Scheduler &s = Scheduler::instance();
        if (!s.started()) {
            // Root is where CI runs: there the scheduler must start.
            if (geteuid() == 0)
                FAIL() << s.failure().toStdString();
            GTEST_SKIP() << s.failure().toStdString();
        }
        platform::Application::instance().setOnException(
            [this](QObject *, const platform::Exception &e) { errors << e.message(); });
        conn = s_host->connect();
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->setHandle(conn.get());
        db::Query q;
        q.setSql({QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(1); END;")});
        q.execSQL();
        lookup::createDialogs();
        w = std::make_unique<stock::TF_RProdutoEstoque>();
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        w->dataInicial->SetDate(platform::Date() - 200);
        // One time stamp for the printed and the expected pages.
        const double when = platform::Now();
        for (report::Report *r : {&w->ppRelatorioAnalitico, &w->ppRelatorioSintetico})
            r->clock = [when] { return when; };
    }
    void TearDown() override
    {
        platform::testing::clearModalActions();
        w.reset();
        lookup::destroyDialogs();
        database.reset();
        conn.reset();
        platform::Application::instance().clearOnException();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }

    // The layout's pages as the report lays them out over the query the
    // window left open, against the PDF the queue wrote.
    void expectPrintedPagesAreTheReports(int layout, int *pageCount = nullptr)
    {
        report::Report &rep = layout == 0 ? w->ppRelatorioAnalitico : w->ppRelatorioSintetico;
        db::Query &q = layout == 0 ? w->Q_Relatorio : w->Q_RelatorioSintetico;
        ASSERT_TRUE(q.active()); // left open by printing
        const std::shared_ptr<report::Document> doc = rep.run(std::make_shared<forms::QueryRowSource>(q));
        const int pages = doc->pageCount();
        if (pageCount)
            *pageCount = pages;
        ASSERT_GT(pages, layout == 0 ? 2 : 1);
        const QString pdf = Scheduler::instance().output();
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages)))) << info.toStdString();
        for (int i = 0; i < pages; ++i) {
            SCOPED_TRACE(i + 1);
            const QString text = squeezed(run(QStringLiteral("pdftotext"),
                                              {QStringLiteral("-f"), QString::number(i + 1), QStringLiteral("-l"),
                                               QString::number(i + 1), pdf, QStringLiteral("-")}));
            const QStringList texts = doc->page(i)->allTexts();
            ASSERT_FALSE(texts.isEmpty());
            for (const QString &t : texts)
                EXPECT_TRUE(text.contains(squeezed(t))) << t.toStdString() << "\n" << text.toStdString();
        }
    }

    static inline hostdb::TempHostDb *s_host = nullptr;
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::Database> database;
    platform::testing::ScriptedMessageBoxes boxes;
    QStringList errors;
    std::unique_ptr<stock::TF_RProdutoEstoque> w;
};

TEST_F(CupsPrinting, QtListsThePrivateQueueAsTheDefaultPrinter)
{
    const QString queue = Scheduler::instance().queue();
    EXPECT_EQ(QPrinterInfo::availablePrinterNames().join(u'|').toStdString(), queue.toStdString());
    EXPECT_EQ(QPrinterInfo::defaultPrinterName().toStdString(), queue.toStdString());
    // With a printer there, the report's printer is the queue, not a PDF file.
    QPrinter printer(QPrinter::HighResolution);
    report::setupPrinter(printer, w->ppRelatorioAnalitico.layout);
    EXPECT_EQ(printer.printerName(), queue);
    EXPECT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
    EXPECT_TRUE(printer.outputFileName().isEmpty());
}

// Both layouts through Imprime: the print dialog (the seam) is handed the
// queue, the job arrives under the report's name with the report's pages and
// texts, and the window's status line says where it went.
TEST_F(CupsPrinting, ImprimeSendsEitherLayoutToTheQueue)
{
    const Scheduler &s = Scheduler::instance();
    for (int layout : {0, 1}) {
        SCOPED_TRACE(layout);
        const report::Report &rep = layout == 0 ? w->ppRelatorioAnalitico : w->ppRelatorioSintetico;
        w->rgTipoRelatorio->SetItemIndex(layout);
        QString offered;
        const report::PrintDialog previous = report::setPrintDialog([&](QPrinter &printer, int) {
            offered = printer.printerName();
            return true;
        });
        QFile::remove(s.output());
        QTest::mouseClick(w->B_Imprime, Qt::LeftButton);
        report::setPrintDialog(previous);
        EXPECT_EQ(offered, s.queue());
        ASSERT_TRUE(s.waitForFinishedJobs(layout + 1)) << s.log().toStdString();
        const auto jobs = s.finishedJobs();
        ASSERT_EQ(jobs.size(), layout + 1);
        EXPECT_EQ(jobs.last().name, rep.layout.documentName);
        int pages = 0;
        expectPrintedPagesAreTheReports(layout, &pages);
        EXPECT_EQ(jobs.last().pages, pages); // as the queue counted them
        ASSERT_NE(w->StatusBar1, nullptr);
        EXPECT_TRUE(w->StatusBar1->isVisible());
        EXPECT_EQ(w->StatusBar1->text(), QStringLiteral("Relatório enviado à impressora %1").arg(s.queue()));
        if (const QByteArray shots = qgetenv("ORVEX_SHOTS_DIR"); !shots.isEmpty())
            w->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/printed-%1.png").arg(layout));
    }
}

// The real print dialog lists the queue and has it chosen; accepting it
// prints there. ORVEX_SHOTS_DIR, when set, keeps pictures of the dialog and
// of the window after printing, for a person to look at.
TEST_F(CupsPrinting, TheRealPrintDialogOffersTheQueue)
{
    const Scheduler &s = Scheduler::instance();
    const report::PrintDialog previous = report::setPrintDialog({});
    QStringList listed;
    QString current;
    bool seen = false;
    onNextModal([&](QWidget *modal) {
        platform::testing::CloseWhenDone close(modal);
        auto *dialog = qobject_cast<QPrintDialog *>(modal);
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        seen = true;
        for (QComboBox *box : dialog->findChildren<QComboBox *>())
            if (box->findText(s.queue()) >= 0) {
                for (int i = 0; i < box->count(); ++i)
                    listed << box->itemText(i);
                current = box->currentText();
            }
        if (const QByteArray shots = qgetenv("ORVEX_SHOTS_DIR"); !shots.isEmpty())
            dialog->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/print-dialog.png"));
        dialog->accept();
    });
    w->rgTipoRelatorio->SetItemIndex(1);
    QTest::mouseClick(w->B_Imprime, Qt::LeftButton);
    report::setPrintDialog(previous);
    ASSERT_TRUE(seen);
    // The queue, then the dialog's own choice of a PDF file (after a separator).
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_EQ(listed.first(), s.queue()) << listed.join(u'|').toStdString();
    for (const QString &item : listed.mid(1))
        EXPECT_TRUE(item.isEmpty() || item.contains(QLatin1String("PDF"))) << item.toStdString();
    EXPECT_EQ(current, s.queue());
    ASSERT_TRUE(s.waitForFinishedJobs(1)) << s.log().toStdString();
    EXPECT_EQ(s.finishedJobs().value(0).name, w->ppRelatorioSintetico.layout.documentName);
    expectPrintedPagesAreTheReports(1);
}

} // namespace
