// Lookup dialogs over a table of a million rows: time from Open to the first
// painted rows, to a search's result and to ten pages of scrolling. The grid
// model reads rows as the view needs them, so none of these should grow with
// the table (a search that must scan the table is the exception: the database
// reads every row to know whether a second one matches).
//
// usage: bench_lookup [ROWS]   (default 1000000)
#include "db/database.h"
#include "db/sqlite_backend.h"
#include "hostdb/hostdb.h"
#include "lookup/operatorlookup.h"
#include "lookup/reportlookup.h"
#include "lookup/wordsearchlookup.h"
#include "platform/application.h"
#include <QApplication>
#include <algorithm>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace {

void exec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "bench_lookup: %s\n", err ? err : "sqlite error");
        std::exit(1);
    }
}

// Waits inside the dialog's loop for its grid's first paint with rows.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QTableView *grid) : m_grid(grid) { grid->viewport()->installEventFilter(this); }
    bool painted = false;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && m_grid->model() && m_grid->model()->rowCount() > 0)
            painted = true;
        return false;
    }

private:
    QTableView *m_grid;
};

void waitPainted(FirstPaint &p)
{
    while (!p.painted)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents(); // the paint itself has finished
}

struct Figures {
    double open = 0, search = 0;
    double scroll = -1; // -1: the dialog closed with the search (one row found), nothing to page through
};

// Opens a dialog through run(); inside its loop: the first paint, a search
// through search(), then ten pages down; then cancels.
template <class Dialog>
Figures measure(Dialog &d, QTableView *grid, const std::function<void()> &search, const std::function<void()> &run)
{
    Figures f;
    FirstPaint paint(grid);
    QElapsedTimer t;
    QTimer::singleShot(0, &d, [&] {
        waitPainted(paint);
        f.open = t.nsecsElapsed() / 1e6;
        QElapsedTimer s;
        s.start();
        paint.painted = false;
        search();
        if (d.isVisible()) {
            grid->viewport()->update();
            waitPainted(paint);
        }
        f.search = s.nsecsElapsed() / 1e6;
        if (d.isVisible()) {
            grid->setFocus();
            s.restart();
            for (int i = 0; i < 10; ++i) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
                QApplication::sendEvent(grid, &press);
                QApplication::processEvents();
            }
            f.scroll = s.nsecsElapsed() / 1e6;
            d.done(platform::mrCancel);
        }
    });
    t.start();
    run();
    return f;
}

void print(const char *name, const char *search, const Figures &f)
{
    std::printf("%-26s first rows painted %8.1f ms   search (%s) %8.1f ms", name, f.open, search, f.search);
    if (f.scroll >= 0)
        std::printf("   10 pages down %7.1f ms\n", f.scroll);
    else
        std::printf("   (the search closed the dialog: no paging measured)\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 rows = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 1000000;

    QTemporaryDir tmp;
    const QString dir = tmp.path() + QStringLiteral("/host");
    hostdb::createSchema(dir);
    hostdb::registerStoredCode();
    {
        QElapsedTimer t;
        t.start();
        sqlite3 *raw = nullptr;
        sqlite3_open(hostdb::schemaFile(dir, QStringLiteral("ORVEX_VEN")).toUtf8().constData(), &raw);
        exec(raw, "CREATE TABLE ITEM_BENCH (CODIGO INTEGER PRIMARY KEY, DESCRICAO VARCHAR2(60) NOT NULL, "
                  "ATIVO NUMBER(1) NOT NULL)");
        const QByteArray fill =
            QStringLiteral("INSERT INTO ITEM_BENCH WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                           "WHERE x < %1) SELECT x, 'Item ' || x || ' corte ' || (x % 997), x % 7 <> 0 FROM c")
                .arg(rows)
                .toUtf8();
        exec(raw, fill.constData());
        sqlite3_close(raw);
        std::printf("bench_lookup: %lld rows written in %.0f ms\n", rows, t.nsecsElapsed() / 1e6);
    }
    auto conn = db::sqlite::open(dir, {QStringLiteral("SERVER NAME=") + dir});
    db::Database database(QStringLiteral("Data_Base"));
    database.setHandle(conn.get());
    platform::Application::instance().setOnException([](QObject *, const platform::Exception &e) {
        std::fprintf(stderr, "bench_lookup: %s\n", e.what());
    });

    const QString sql = QStringLiteral("select codigo \"Código\", descricao \"Descrição\" from orvex_ven.item_bench");
    // Several rows match "corte 5" somewhere in the table; the first ones come at once.
    {
        lookup::TF_PesquisaGlobal5 d;
        auto f = measure(
            d, d.DBGrid1,
            [&] {
                d.Word_Search->setText(QStringLiteral("corte 5"));
                d.dispatch([&] { d.B_LocalizaClick(); });
            },
            [&] { d.Open(sql, 1, 2, 3, lookup::pgWordSearch, QString()); });
        print("TF_PesquisaGlobal5", "several rows", f);
    }
    {
        lookup::TF_PesquisaGlobal5 d;
        QElapsedTimer t;
        auto f = measure(
            d, d.DBGrid1,
            [&] {
                // A row that exists whatever the size (777777 of the default million).
                d.Word_Search->setText(QStringLiteral("Item %1 ").arg(std::max<qint64>(1, rows * 7 / 9)));
                d.dispatch([&] { d.B_LocalizaClick(); }); // one row: scans to be sure, then confirms
            },
            [&] { d.Open(sql, 1, 2, 3, lookup::pgWordSearch, QString()); });
        print("TF_PesquisaGlobal5", "one row, full scan", f);
    }
    {
        lookup::TF_PesquisaGlobal2 d;
        auto f = measure(
            d, d.DBGrid1,
            [&] {
                d.Word_Search->setText(QStringLiteral("corte 5"));
                d.dispatch([&] { d.B_LocalizaClick(); });
            },
            [&] { d.Open(sql, 1, 2, 3, lookup::pgWordSearch); });
        print("TF_PesquisaGlobal2", "several rows", f);
    }
    {
        lookup::TF_PesquisaGlobal d;
        d.query().setSql({QStringLiteral("select codigo, descricao from orvex_ven.item_bench "
                                         "where upper(descricao) like :WordSearch")});
        d.WordSearch = true;
        auto f = measure(
            d, d.DBGrid1,
            [&] {
                d.Word_Search->setText(QStringLiteral("corte 5"));
                d.dispatch([&] { d.B_PesquisaClick(); });
            },
            [&] { d.Open(); });
        print("TF_PesquisaGlobal", "several rows", f);
    }
    {
        lookup::TF_PesquisaGlobal5Report d;
        d.parametrosPesquisa.Sql =
            QStringLiteral("select 0 sel, codigo, descricao, ativo from orvex_ven.item_bench");
        d.parametrosPesquisa.utilizaMultiplasSelecao = true;
        auto f = measure(
            d, d.cxGrid1,
            [&] {
                d.Word_Search->setText(QStringLiteral("corte 5"));
                d.dispatch([&] { d.B_LocalizaClick(); });
            },
            [&] { d.Open(); });
        print("TF_PesquisaGlobal5Report", "several rows", f);
    }
    return 0;
}
