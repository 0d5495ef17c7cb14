// orvex-estoque --xlsx / --csv: the rows of the layout's query read back by
// independent readers (openpyxl, Python's csv), and a run stopped by Ctrl+C
// or TERM leaving every target as it was; one killed outright leaving a
// recognisable temporary file that the next run removes.
#include "hostdb/testing.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <csignal>
#include <iostream>

namespace {

const QString kProgram = QStringLiteral(ORVEX_BINARY_DIR "/tools/estoque/orvex-estoque");

QProcessEnvironment offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

int runEstoque(const QStringList &args, QString *err = nullptr)
{
    QProcess p;
    p.setProcessEnvironment(offscreen());
    p.start(kProgram, args);
    p.waitForFinished(180000);
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QByteArray python(const QString &script, const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// Both layouts' workbook and CSV hold the columns the layout prints, headed
// as the report heads them (the header row bold), and nothing else: every
// label once, each cell the same in both files, numbers and dates typed.
TEST(OrvexEstoqueData, RowsAsWorkbookAndCsvHoldThePrintedColumnsUnderTheReportsHeadings)
{
    hostdb::TempHostDb host(300);
    const QString xlsx = host.dir() + QStringLiteral("/rows.xlsx");
    const QString csv = host.dir() + QStringLiteral("/rows.csv");

    // What the database holds, read by plain SQLite: the labels of company 1
    // in stock (every print date falls in the period asked).
    const QJsonObject held = QJsonDocument::fromJson(python(QStringLiteral(R"(
import json, os, sqlite3, sys
d = sys.argv[1]
c = sqlite3.connect(os.path.join(d, "ORVEX_PCP.sqlite"))
for s in ("MAT", "VEN"):
    c.execute("attach ? as " + s, (os.path.join(d, "ORVEX_%s.sqlite" % s),))
n, g, p = c.execute(
    "select count(*), total(round(L.PESO * 1000)), total(L.QUANTIDADE) from LOTE_ENTRADA L"
    " join VEN.PRODUTO P on P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO"
    " join VEN.LINHA LI on LI.SEQUENCIAL_LINHA = P.SEQUENCIAL_LINHA"
    " join MAT.ALMOXARIFADO A on A.CODIGO_ALMOXARIFADO = L.CODIGO_ALMOXARIFADO"
    " where L.CANCELADO = 0 and L.EXPEDIDO = 0 and A.CODIGO_EMPRESA = 1").fetchone()
print(json.dumps({"labels": n, "grams": int(g), "pieces": int(p)}))
)"), host.dir())).object();

    const QStringList groups{"Linha", "Descrição da Linha", "Produto", "Descrição do Produto"};
    QStringList blocks;
    for (int n = 1; n <= 3; ++n)
        for (const char *h : {"Dt.Produção", "Peso", "Qtde Cxs", "Dias"})
            blocks << QStringLiteral("%1 %2").arg(QString::fromUtf8(h)).arg(n);
    const struct {
        const char *layout;
        QStringList header;
        QStringList boxes, weights, pieces, dates; // columns summed or typed as dates
        const char *wide;                          // the product names' column
    } cases[] = {
        {"analytical",
         groups + QStringList{"Núm. Caixa", "Pallet", "Qtde Caixas", "Peso", "Qtde Peças", "Dt. Fabricação", "Qtde Dias"},
         {"Qtde Caixas"}, {"Peso"}, {"Qtde Peças"}, {"Dt. Fabricação"}, "D"},
        {"synthetic", groups + blocks, {"Qtde Cxs 1", "Qtde Cxs 2", "Qtde Cxs 3"}, {"Peso 1", "Peso 2", "Peso 3"}, {},
         {"Dt.Produção 1", "Dt.Produção 2", "Dt.Produção 3"}, "D"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layout);
        QStringList args{"--db", host.dir(), "--empresa", "1", "--de", "01/01/2000", "--ate", "31/12/2099", "--xlsx", xlsx,
                         "--csv", csv};
        if (QByteArray(c.layout) == "synthetic")
            args << "--sintetico";
        QString err;
        ASSERT_EQ(runEstoque(args, &err), 0) << err.toStdString();
        EXPECT_FALSE(QFile::exists(host.dir() + QStringLiteral("/rows.pdf")));

        // Cells as [type, value]: dates as dd/mm/yyyy, empty cells null.
        const QJsonObject book = QJsonDocument::fromJson(python(QStringLiteral(R"(
import json, sys, openpyxl
with open(sys.argv[1], "rb") as f:
    ws = openpyxl.load_workbook(f).worksheets[0]
cell = lambda c: [None if c.value is None else ("d" if c.is_date else c.data_type),
                  c.value.strftime("%d/%m/%Y") if c.is_date else c.value]
print(json.dumps({"title": ws.title, "frozen": ws.freeze_panes, "header": [c.value for c in ws[1]],
                  "bold": [bool(c.font.b) for c in ws[1]], "boldBelow": any(c.font.b for c in ws[2]),
                  "rows": [[cell(c) for c in r] for r in ws.iter_rows(min_row=2)],
                  "widths": {k: d.width for k, d in ws.column_dimensions.items()}}))
)"), xlsx)).object();
        const QJsonArray table = QJsonDocument::fromJson(python(QStringLiteral(R"(
import csv, json, sys
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    print(json.dumps(list(csv.reader(f))))
)"), csv)).array();

        EXPECT_EQ(book.value(QStringLiteral("title")).toString(), QStringLiteral("Relatório"));
        EXPECT_EQ(book.value(QStringLiteral("frozen")).toString(), QStringLiteral("A2"));
        EXPECT_EQ(book.value(QStringLiteral("header")).toVariant().toStringList(), c.header);
        EXPECT_EQ(table.at(0).toVariant().toStringList(), c.header);
        EXPECT_EQ(book.value(QStringLiteral("bold")).toVariant().toList(), QVariantList(c.header.size(), true));
        EXPECT_FALSE(book.value(QStringLiteral("boldBelow")).toBool());
        const QJsonArray rows = book.value(QStringLiteral("rows")).toArray();
        ASSERT_GT(rows.size(), 3);
        ASSERT_EQ(table.size(), rows.size() + 1);

        // Every cell the same in both files; numbers and dates typed as such.
        const auto column = [&c](const QString &h) { return int(c.header.indexOf(h)); };
        qint64 boxes = 0, grams = 0, pieces = 0;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QJsonArray cells = rows.at(r).toArray();
            const QStringList line = table.at(r + 1).toVariant().toStringList();
            ASSERT_EQ(line.size(), c.header.size());
            for (int i = 0; i < int(c.header.size()); ++i) {
                const QJsonArray cell = i < cells.size() ? cells.at(i).toArray() : QJsonArray{QJsonValue(), QJsonValue()};
                const QJsonValue v = cell.at(1);
                const QString asText = v.isDouble() ? QString::number(v.toDouble(), 'g', 15) : v.toString();
                EXPECT_EQ(asText, line.at(i)) << "row " << r + 1 << ", " << c.header.at(i).toStdString();
                const QString type = cell.at(0).toString();
                if (c.dates.contains(c.header.at(i)))
                    EXPECT_TRUE(v.isNull() || type == QLatin1String("d")) << c.header.at(i).toStdString();
                else if (c.boxes.contains(c.header.at(i)) || c.weights.contains(c.header.at(i)) || i == 0)
                    EXPECT_TRUE(v.isNull() || type == QLatin1String("n")) << c.header.at(i).toStdString();
            }
            for (const QString &h : c.boxes)
                boxes += qRound64(cells.at(column(h)).toArray().at(1).toDouble());
            for (const QString &h : c.weights)
                grams += qRound64(cells.at(column(h)).toArray().at(1).toDouble() * 1000);
            for (const QString &h : c.pieces)
                pieces += qRound64(cells.at(column(h)).toArray().at(1).toDouble());
        }
        // Every label of the database once: its count and sums.
        EXPECT_EQ(boxes, held.value(QStringLiteral("labels")).toInteger());
        EXPECT_EQ(grams, held.value(QStringLiteral("grams")).toInteger());
        if (!c.pieces.isEmpty())
            EXPECT_EQ(pieces, held.value(QStringLiteral("pieces")).toInteger());
        // Texts stay texts; columns are as wide as their longest text, within reason.
        EXPECT_EQ(rows.at(0).toArray().at(column(QStringLiteral("Descrição do Produto"))).toArray().at(0).toString(),
                  QStringLiteral("s"));
        const double wide = book.value(QStringLiteral("widths")).toObject().value(QString::fromLatin1(c.wide)).toDouble();
        EXPECT_GT(wide, 20.0);
        EXPECT_LE(wide, 61.0);
    }
}

TEST(OrvexEstoqueData, StoppedRunsWriteNothing)
{
    hostdb::TempHostDb host(60000);
    const QString pdf = host.dir() + QStringLiteral("/r.pdf");
    const QString xlsx = host.dir() + QStringLiteral("/r.xlsx");
    for (const QString &f : {pdf, xlsx}) {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("earlier");
    }
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        QProcess p;
        p.setProcessEnvironment(offscreen());
        p.start(kProgram, {"--db", host.dir(), "--empresa", "1", "--de", "01/01/2000", "--ate", "31/12/2099", "--pdf",
                           pdf, "--xlsx", xlsx});
        // Progress lines (standard error is no terminal here) say work is under way.
        p.setReadChannel(QProcess::StandardError);
        QByteArray seen;
        while (!seen.contains("laying out") && p.waitForReadyRead(60000))
            seen += p.readAllStandardError();
        ASSERT_TRUE(seen.contains("laying out")) << seen.toStdString();
        ::kill(pid_t(p.processId()), sig);
        ASSERT_TRUE(p.waitForFinished(60000));
        seen += p.readAllStandardError();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), sig == SIGINT ? 130 : 143);
        EXPECT_TRUE(seen.contains("stopped; nothing was written")) << seen.toStdString();
        EXPECT_EQ(bytes(pdf), "earlier");
        EXPECT_EQ(bytes(xlsx), "earlier");
        EXPECT_EQ(QDir(host.dir()).entryList({QStringLiteral("*.orvex-partial")}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

TEST(OrvexEstoqueData, AKilledRunKeepsTheEarlierPdfAndTheNextRunRemovesItsTemporary)
{
    QElapsedTimer t;
    t.start();
    hostdb::TempHostDb host(1000000);
    const qint64 generated = t.elapsed();
    const QString pdf = host.dir() + QStringLiteral("/r.pdf");
    {
        QFile out(pdf);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("earlier");
    }
    const QStringList args{"--db", host.dir(), "--empresa", "1", "--de", "01/01/2000", "--ate", "31/12/2099", "--pdf", pdf};
    const auto partials = [&] {
        return QDir(host.dir()).entryList({QStringLiteral(".r.pdf.*.orvex-partial")}, QDir::Files | QDir::Hidden);
    };

    QProcess p;
    p.setProcessEnvironment(offscreen());
    p.start(kProgram, args);
    // Killed while the PDF is being written.
    p.setReadChannel(QProcess::StandardError);
    QByteArray seen;
    while (!seen.contains("writing") && p.waitForReadyRead(120000))
        seen += p.readAllStandardError();
    ASSERT_TRUE(seen.contains("writing")) << seen.toStdString();
    const qint64 pid = p.processId();
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(bytes(pdf), "earlier");
    const QStringList left = partials();
    ASSERT_EQ(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(left.first().startsWith(QStringLiteral(".r.pdf.%1.").arg(pid))) << left.first().toStdString();

    // The next run of the same target writes it and removes the dead run's file.
    QString err;
    ASSERT_EQ(runEstoque(args, &err), 0) << err.toStdString();
    EXPECT_TRUE(bytes(pdf).startsWith("%PDF-"));
    EXPECT_EQ(partials(), QStringList());
    std::cout << "[          ] 1,000,000 labels generated in " << generated << " ms; killed while writing, "
              << "then a whole run; " << t.elapsed() << " ms in all\n";
}
