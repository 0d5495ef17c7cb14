// Data export of the analytical stock query: its rows as a workbook through
// the form's writer (exportar_excel2), beside the same rows as the report's PDF.
// Each case runs in a child process of its own, so that its peak memory
// (VmHWM) is its own; the query is opened before the clock starts in both.
// usage: bench_export [LABELS] [KEEP_DIR]  (default 250000 labels, about 100,000 rows in stock; KEEP_DIR
//        keeps export.xlsx and export.pdf for looking at)
#include "hostdb/hostdb.h"
#include "hostdb/testing.h"

#include "data/utilities.h"
#include "db/database.h"
#include "db/query.h"
#include "db/sqlite_backend.h"
#include "forms/print_form5.h"
#include "forms/query_rowsource.h"
#include "platform/application.h"
#include "platform/messagebox.h"
#include "report/pdf.h"
#include "reports/stock/stock_layouts.h"
#include "reports/stock/stock_queries.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// One case in this process: prints "kind rows seconds peakMB bytes".
int runCase(const QString &kind, const QString &dbDir, const QString &out)
{
    hostdb::registerStoredCode();
    std::unique_ptr<db::Connection> conn = db::sqlite::open(dbDir, {QStringLiteral("SERVER NAME=") + dbDir});
    db::Database database(QStringLiteral("Data_Base"));
    database.setHandle(conn.get());
    {
        db::Query q;
        q.setSql({QStringLiteral("BEGIN ORVEX.PKG_ORVEX.SET_EMPRESA(1); END;")});
        q.execSQL();
    }
    stock::FormInputs inputs;
    inputs.empresa = 1;
    inputs.produto = QStringLiteral("0");
    inputs.linha = QStringLiteral("0");
    inputs.dataInicial = QStringLiteral("01/01/2000");
    inputs.dataFinal = QStringLiteral("31/12/2099");
    stock::StockQueries queries([&inputs] { return inputs; });
    stock::RunParams p;
    p.empresa = 1;
    p.dataInicial = platform::EncodeDate(2000, 1, 1);
    p.dataFinal = platform::EncodeDate(2099, 12, 31);
    db::Query &q = queries.Q_Relatorio;
    stock::bindParams(q, p);
    q.setUniDirectional(true); // both outputs read forward once
    q.open();

    // The question after a workbook is answered No; nothing else is asked.
    platform::setMessageBoxResponder([](const platform::MessageBoxRequest &r) {
        if (r.type == platform::MsgDlgType::Information)
            std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return int(platform::mrNo);
    });
    QElapsedTimer t;
    qint64 rows = 0;
    if (kind == QLatin1String("xlsx")) {
        forms::TF_Print_Form5 form;
        t.start();
        form.exportar_excel2(q, out);
        rows = form.XLS.workbook.sheet(0).rowCount() - 1;
    } else {
        stock::StockLayouts layouts([] { return data::LogotipoEmpresa().value_or(QImage()); });
        layouts.ppRelatorioAnaliticoBeforePrint();
        auto source = std::make_shared<forms::QueryRowSource>(q);
        t.start();
        auto doc = layouts.ppRelatorioAnalitico.run(source);
        report::writePdf(*doc, out);
        rows = -1;
    }
    const double secs = double(t.nsecsElapsed()) / 1e9;
    std::printf("%s %lld %.3f %.1f %lld\n", qPrintable(kind), static_cast<long long>(rows), secs, peakMb(),
                static_cast<long long>(QFileInfo(out).size()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args.at(1) == QLatin1String("--case"))
        return runCase(args.at(2), args.at(3), args.at(4));

    const qint64 labels = args.size() > 1 ? args.at(1).toLongLong() : 250000;
    const QString keep = args.size() > 2 ? args.at(2) : QString();
    hostdb::TempHostDb host(labels);
    QTemporaryDir tmp;
    const QString outDir = keep.isEmpty() ? tmp.path() : keep;
    QDir().mkpath(outDir);
    std::printf("analytical query, all dates of company 1, demo host database of %lld labels\n",
                static_cast<long long>(labels));
    std::printf("%-6s %10s %10s %10s %12s\n", "output", "rows", "seconds", "peak MB", "bytes");
    for (const char *kind : {"xlsx", "pdf"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--case"), QString::fromLatin1(kind), host.dir(),
                     QDir(outDir).filePath(QStringLiteral("export.") + QString::fromLatin1(kind))});
        child.waitForFinished(-1);
        const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
        if (f.size() < 5) {
            std::printf("%-6s failed\n", kind);
            continue;
        }
        std::printf("%-6s %10s %10s %10s %12s\n", kind, f.at(1).toLongLong() < 0 ? "(report)" : f.at(1).constData(),
                    f.at(2).constData(), f.at(3).constData(), f.at(4).constData());
    }
    return 0;
}
