// Data export of the report-parameter window: workbooks through the writer
// and through the spreadsheet application (read back with openpyxl), PDF
// through the report, opening a workbook, and the export dialog. Set
// ORVEX_GRAB_DIR to keep a picture of the dialog and a workbook.
#include "fixture.h"
#include "forms/print_form5.h"
#include "forms/query_rowsource.h"
#include "forms/relatorioexportar.h"
#include "platform/automation.h"
#include "platform/filedialog.h"
#include "report/report.h"
#include "support/scratch_mount.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace forms;
using forms::test::FormsDb;
namespace pa = platform::automation;

namespace {

// The question shown after a successful writer save; the writer tests answer it beforehand through
// boxes.answer, and a Yes leads on to opening the workbook.
const QString kQuestion = QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?");
// Shown as an Information box each time exportar_excel2 cannot write its target, whether the
// target is a folder, a missing folder, a full device, or a sheet with a cell it cannot hold.
const QString kError =
    QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.");
// Asked as a Warning before exportar_excel or exportar_pdf replaces an existing file; No ends the
// export and leaves the file's bytes as they were.
const QString kOverwrite = QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");
// Shown after a successful export through the spreadsheet application, and after a successful PDF.
const QString kExported = QStringLiteral("Relatório exportado com sucesso");
// Shown once, as a Warning, when the desktop cannot open the workbook and no soffice program is
// found.
const QString kNoApp = QStringLiteral(
    "Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\nVerifique se algum destes softwares estão instalado!");

// The workbook as openpyxl reads it.
QJsonObject readWorkbook(const QString &path)
{
    // Runs the dump script with the system Python and waits up to 60 seconds; its standard output
    // is the JSON that sheetNames, rowOf, rowCount and the widths checks read: a sheets array
    // whose items carry name, rows and widths.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ORVEX_SOURCE_DIR "/tests/support/xlsx_dump.py"), path});
    p.waitForFinished(60000);
    const QByteArray out = p.readAllStandardOutput();
    // A nonzero exit fails the check and shows the script's error output, but parsing still runs;
    // output that is not a JSON object gives an empty object, so the later checks fail on a
    // missing sheet.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(out).object();
}

QStringList sheetNames(const QJsonObject &book)
{
    // Sheet names in workbook order, e.g. {"Relatório", "Sheet2"} after a first writer save.
    QStringList names;
    for (const QJsonValue &s : book.value(QStringLiteral("sheets")).toArray())
        names << s.toObject().value(QStringLiteral("name")).toString();
    return names;
}

// Row r of a sheet as "type:value" items ("-" for an empty cell).
QStringList rowOf(const QJsonObject &book, int sheet, int r)
{
    // Each row is an array of cells, and each cell is a two-item array: a type letter and a value.
    const QJsonArray rows = book.value(QStringLiteral("sheets")).toArray().at(sheet).toObject().value(QStringLiteral("rows")).toArray();
    QStringList out;
    for (const QJsonValue &c : rows.at(r).toArray()) {
        const QJsonArray cell = c.toArray();
        // A null type marks an empty cell. Any other cell gives type, colon and value as text,
        // e.g. "n:1.5" or "d:2026-12-15T00:00:00".
        if (cell.at(0).isNull())
            out << QStringLiteral("-");
        else
            out << cell.at(0).toString() + QLatin1Char(':') + cell.at(1).toVariant().toString();
    }
    return out;
}

int rowCount(const QJsonObject &book, int sheet)
{
    // The number of rows openpyxl reports for the sheet; an empty sheet, such as the writer's
    // Sheet2, gives 0.
    return int(book.value(QStringLiteral("sheets")).toArray().at(sheet).toObject().value(QStringLiteral("rows")).toArray().size());
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, so a comparison with earlier contents
    // fails rather than throws.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList leftovers(const QString &dir)
{
    // Files with the .orvex-partial suffix, hidden ones included; every test that calls this
    // expects the list to be empty after saves and failures alike.
    return QDir(dir).entryList({QStringLiteral("*.orvex-partial")}, QDir::Files | QDir::Hidden);
}

class ExportTest : public FormsDb {
protected:
    void SetUp() override
    {
        FormsDb::SetUp();
        // The previous settings are kept in fs for TearDown. The new ones give dd/mm/yyyy dates
        // and a decimal comma, which texts such as "15/12/2026" in the checks rely on.
        fs = platform::formatSettings();
        platform::FormatSettings s = fs;
        s.decimalSeparator = QLatin1Char(',');
        s.thousandSeparator = QLatin1Char('.');
        s.dateSeparator = QLatin1Char('/');
        s.shortDateFormat = QStringLiteral("dd/mm/yyyy");
        platform::setFormatSettings(s);
        // ORDEM only fixes the row order. The query sorts by it but does not select it, so every
        // export sees four fields.
        host->exec(QStringLiteral("CREATE TABLE ORVEX_VEN.EXPORTA_T (ORDEM NUMBER(3), CODIGO NUMBER(6), "
                                  "PESO NUMBER(10,3), DATA DATE, TEXTO CLOB)"));
        // 0.4375 of a day is 10.5 hours, so the second row holds 15 December 2026 at 10:30, read
        // back as 2026-12-15T10:30:00.
        const double day = platform::EncodeDate(2026, 12, 15);
        // The three rows cover the null cases: the second has no PESO; the third has no CODIGO,
        // DATA or TEXTO. TEXTO holds a text with leading zeros and a text that looks like a date.
        const struct {
            db::Value codigo, peso, data, texto;
        } rows[] = {
            {db::Value::fromInteger(1), db::Value::fromFloat(1.5), db::Value::fromDateTime(day), db::Value::fromString("00123")},
            {db::Value::fromInteger(22), db::Value(), db::Value::fromDateTime(day + 0.4375),
             db::Value::fromString("15/12/2026")},
            {db::Value(), db::Value::fromFloat(2.25), db::Value(), db::Value()},
        };
        // The pre-increment numbers the rows 1, 2, 3 in array order.
        int ordem = 0;
        for (const auto &r : rows)
            host->exec(QStringLiteral("INSERT INTO ORVEX_VEN.EXPORTA_T VALUES (?1, ?2, ?3, ?4, ?5)"),
                       {db::Value::fromInteger(++ordem), r.codigo, r.peso, r.data, r.texto});
        // Each test starts with all three rows open in q.
        openQuery(QStringLiteral("1 = 1"));
    }
    void TearDown() override
    {
        // Restores the process-wide format settings before the base fixture tears down.
        platform::setFormatSettings(fs);
        FormsDb::TearDown();
    }
    void openQuery(const QString &condition)
    {
        // openQuery is also called on an already open q, so it closes q before changing the SQL.
        // The condition goes into the WHERE clause as it stands, e.g. "1 = 0" for a query with no
        // rows.
        q.close();
        q.setSqlText(QStringLiteral("SELECT CODIGO, PESO, DATA, TEXTO FROM ORVEX_VEN.EXPORTA_T WHERE %1 ORDER BY ORDEM")
                         .arg(condition));
        q.open();
        // Only CODIGO and PESO get display names. The exported headers show these for the first
        // two columns and the field names DATA and TEXTO for the others.
        q.fieldByName(QStringLiteral("CODIGO")).setDisplayName(QStringLiteral("Código"));
        q.fieldByName(QStringLiteral("PESO")).setDisplayName(QStringLiteral("Peso Líquido (kg)"));
    }
    // A file name inside the temporary folder, which QTemporaryDir removes when the fixture goes.
    QString path(const QString &name) const { return dir.filePath(name); }
    // A one-column report over the query.
    report::Report textReport(const QString &title = {})
    {
        report::Report rep;
        rep.layout.documentName = QStringLiteral("Cortes");
        // The page header and its title are added only for a non-empty title; the dialog and disk
        // tests pass none.
        if (!title.isEmpty()) {
            rep.layout.pageHeader.height = 10;
            rep.layout.pageHeader.text(title, {10, 0, 100}, report::Font::arial(12, true));
        }
        rep.layout.detail.height = 5;
        rep.layout.detail.field(QStringLiteral("TEXTO"), {10, 0, 60}, report::Font::arial(9));
        // The report reads its rows from q through QueryRowSource, so it prints whatever openQuery
        // last opened.
        rep.dataPipeline = std::make_shared<QueryRowSource>(q);
        return rep;
    }

    platform::FormatSettings fs;
    QTemporaryDir dir;
    db::Query q;
    // One form for the whole test. Its writer workbook carries over from one exportar_excel2 call
    // to the next, which is why a second save gains a sheet.
    TF_Print_Form5 form;
};

// Records every spreadsheet application started while alive.
struct RecordedExcel {
    RecordedExcel()
    {
        // Installs a factory for Excel.Application that creates one ExcelApplication per start and
        // records it. The factory it replaced is kept in previous.
        previous = pa::registerServer(QStringLiteral("Excel.Application"), [this] {
            auto app = std::make_shared<pa::ExcelApplication>();
            started.push_back(app);
            return app;
        });
    }
    // Putting the previous factory back keeps the recording lambda, which captures this, from
    // outliving the object.
    ~RecordedExcel() { pa::registerServer(QStringLiteral("Excel.Application"), previous); }
    pa::Factory previous;
    std::vector<std::shared_ptr<pa::ExcelApplication>> started;
};

struct ScopedDesktop {
    // Swaps in the given desktop services for the object's lifetime and restores the previous ones
    // on destruction, in the same way as RecordedExcel.
    explicit ScopedDesktop(pa::DesktopServices d) : previous(pa::setDesktopServices(std::move(d))) {}
    ~ScopedDesktop() { pa::setDesktopServices(previous); }
    pa::DesktopServices previous;
};

} // namespace

TEST_F(ExportTest, WriterWorkbookHasTypedCellsAndGrowsBySheetPerSave)
{
    // Answering No in advance keeps the export from trying to open the workbook.
    boxes.answer(platform::mrNo);
    form.exportar_excel2(q, path(QStringLiteral("a.xlsx")));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, kQuestion);
    EXPECT_EQ(boxes.last().caption, QStringLiteral(".:: Processo Concluído ::."));
    EXPECT_EQ(boxes.last().buttons, platform::mbYes | platform::mbNo);

    QJsonObject book = readWorkbook(path(QStringLiteral("a.xlsx")));
    // A first save gives the data sheet "Relatório" and an empty second sheet.
    EXPECT_EQ(sheetNames(book), (QStringList{QStringLiteral("Relatório"), QStringLiteral("Sheet2")}));
    EXPECT_EQ(rowOf(book, 0, 0), (QStringList{"s:Código", "s:Peso Líquido (kg)", "s:DATA", "s:TEXTO"}));
    // Integers and floats as numbers, dates as date cells, text as display
    // text (a date in a text field stays text, leading zeros stay); nulls give
    // 0 for numbers and dates (a date cell of 0, which openpyxl reads as the
    // time 00:00), nothing for text.
    EXPECT_EQ(rowOf(book, 0, 1), (QStringList{"n:1", "n:1.5", "d:2026-12-15T00:00:00", "s:00123"}));
    EXPECT_EQ(rowOf(book, 0, 2), (QStringList{"n:22", "n:0", "d:2026-12-15T10:30:00", "s:15/12/2026"}));
    EXPECT_EQ(rowOf(book, 0, 3), (QStringList{"n:0", "n:2.25", "d:00:00:00", "-"}));
    EXPECT_EQ(rowCount(book, 0), 4);
    EXPECT_EQ(rowCount(book, 1), 0);

    // A second save on the same form: one more empty sheet; a query without
    // rows gives the header alone and still asks.
    openQuery(QStringLiteral("1 = 0"));
    boxes.answer(platform::mrNo);
    // The target has no extension and is still written under exactly that name.
    form.exportar_excel2(q, path(QStringLiteral("b")));
    EXPECT_EQ(boxes.last().text, kQuestion);
    book = readWorkbook(path(QStringLiteral("b")));
    // Sheet3 comes from this second save on the same form. The single row of sheet 0 is the header
    // alone.
    EXPECT_EQ(sheetNames(book), (QStringList{"Relatório", "Sheet2", "Sheet3"}));
    EXPECT_EQ(rowOf(book, 0, 0), (QStringList{"s:Código", "s:Peso Líquido (kg)", "s:DATA", "s:TEXTO"}));
    EXPECT_EQ(rowCount(book, 0), 1);
    EXPECT_EQ(rowCount(book, 2), 0);
    // Neither save leaves a partial file in the temporary folder.
    EXPECT_EQ(leftovers(dir.path()), QStringList());
}

TEST_F(ExportTest, WriterFailuresShowTheMessageAndKeepTheEarlierFile)
{
    // keep.xlsx holds the bytes "earlier", so the last check can tell whether a failed save
    // touched it.
    const QString keep = path(QStringLiteral("keep.xlsx"));
    QFile f(keep);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier");
    f.close();
    QDir(dir.path()).mkdir(QStringLiteral("sub"));

    struct Case {
        const char *name;
        QString target;
    } cases[] = {
        {"a folder as target", path(QStringLiteral("sub"))},
        {"a folder that does not exist", path(QStringLiteral("nowhere/x.xlsx"))},
        {"a device that is full", QStringLiteral("/dev/full")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        form.exportar_excel2(q, c.target);
        // Each target shows exactly one box, the error, and no question; boxes is cleared per case
        // so that the count belongs to that target.
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().text, kError);
        EXPECT_EQ(boxes.last().type, platform::MsgDlgType::Information);
    }
    // A failure in the middle of writing (here: a row beyond what a sheet
    // holds) leaves the earlier file as it was.
    boxes.clear();
    // The out-of-range cell is set on the form's own workbook, which carries into the next
    // exportar_excel2 call.
    form.XLS.workbook.sheet(1).setText(1048576, 0, QStringLiteral("too far"));
    form.exportar_excel2(q, keep);
    EXPECT_EQ(boxes.last().text, kError);
    EXPECT_EQ(fileBytes(keep), "earlier");
    EXPECT_EQ(leftovers(dir.path()), QStringList());
    // None of the failures reached the application's error handler.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Collects warning texts only, for the one test that installs recordWarnings around a single
// export.
QStringList g_warnings;
void recordWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}

TEST_F(ExportTest, WriterCutsTextsLongerThanACellWithOneWarningPerColumn)
{
    // Two rows whose text is longer than a cell holds: the workbook is still
    // written, with one warning for the column, not one per cell.
    const QString longText(40000, QLatin1Char('x'));
    q.close(); // its reading would hold the table
    host->exec(QStringLiteral("UPDATE ORVEX_VEN.EXPORTA_T SET TEXTO = ?1 WHERE ORDEM <= 2"),
               {db::Value::fromString(longText)});
    openQuery(QStringLiteral("1 = 1"));
    g_warnings.clear();
    // The handler is installed just around the export and the previous one is restored right
    // after, so only the export's warnings are counted.
    const QtMessageHandler previous = qInstallMessageHandler(recordWarnings);
    boxes.answer(platform::mrNo);
    form.exportar_excel2(q, path(QStringLiteral("long.xlsx")));
    qInstallMessageHandler(previous);
    EXPECT_EQ(boxes.last().text, kQuestion);
    // 40000 characters is above 32767, so both long cells are cut, and the column gets one message
    // that counts them.
    EXPECT_EQ(g_warnings, QStringList{QStringLiteral("warning: column TEXTO: texts cut to 32767 characters, the most "
                                                     "a workbook cell holds (2 cells)")});
    const QJsonObject book = readWorkbook(path(QStringLiteral("long.xlsx")));
    for (int r : {1, 2}) {
        SCOPED_TRACE(r);
        // Each cut cell keeps the first 32767 characters of its text.
        EXPECT_EQ(rowOf(book, 0, r).at(3), QStringLiteral("s:") + longText.left(32767));
    }
}

TEST_F(ExportTest, ApplicationTypesCellsByTheirTextAndWidensColumns)
{
    RecordedExcel excel;
    form.exportar_excel(q, path(QStringLiteral("app.xlsx")), 0);
    // One application is started per export, and the export quits it.
    ASSERT_EQ(excel.started.size(), 1u);
    const auto &app = excel.started.front();
    EXPECT_TRUE(app->hasQuit());
    EXPECT_EQ(boxes.last().text, kExported);

    const QJsonObject book = readWorkbook(path(QStringLiteral("app.xlsx")));
    // When ORVEX_GRAB_DIR is set, a copy of the workbook is kept there as application.xlsx.
    if (const QByteArray grabs = qgetenv("ORVEX_GRAB_DIR"); !grabs.isEmpty())
        QFile::copy(path(QStringLiteral("app.xlsx")), QString::fromLocal8Bit(grabs) + QStringLiteral("/application.xlsx"));
    // The application path gives a single Sheet1, unlike the writer's two sheets.
    EXPECT_EQ(sheetNames(book), QStringList{QStringLiteral("Sheet1")});
    EXPECT_EQ(rowOf(book, 0, 0), (QStringList{"s:Código", "s:Peso Líquido (kg)", "s:DATA", "s:TEXTO"}));
    // Leading zeros are lost, a date in a text field becomes a date, a
    // date-time's text is no date; a null's empty text leaves the cell empty.
    EXPECT_EQ(rowOf(book, 0, 1), (QStringList{"n:1", "n:1.5", "d:2026-12-15T00:00:00", "n:123"}));
    EXPECT_EQ(rowOf(book, 0, 2), (QStringList{"n:22", "-", "s:15/12/2026 10:30:00", "d:2026-12-15T00:00:00"}));
    EXPECT_EQ(rowOf(book, 0, 3), (QStringList{"-", "n:2.25", "-", "-"}));

    // Widths: the default while everything fits; a longer display name gives
    // its length + 3; a value longer than the width at that moment gives its
    // length + 10 ("15/12/2026" makes 20, the date-time's 19 characters then fit).
    const QJsonObject widths = book.value(QStringLiteral("sheets")).toArray().at(0).toObject().value(QStringLiteral("widths")).toObject();
    // Column A keeps the default width and so is absent from widths. B becomes 20 because "Peso
    // Líquido (kg)" has 17 characters, plus 3.
    EXPECT_FALSE(widths.contains(QStringLiteral("A")));
    EXPECT_NEAR(widths.value(QStringLiteral("B")).toDouble(), 20.0, 0.72);
    EXPECT_NEAR(widths.value(QStringLiteral("C")).toDouble(), 20.0, 0.72);
    EXPECT_NEAR(widths.value(QStringLiteral("D")).toDouble(), 20.0, 0.72);
    EXPECT_EQ(widths.size(), 3);

    // Two columns of four; a count above the field count is refused.
    form.exportar_excel(q, path(QStringLiteral("two.xlsx")), 2);
    const QJsonObject two = readWorkbook(path(QStringLiteral("two.xlsx")));
    // A count of 2 writes only CODIGO and PESO, in the header and in every row.
    EXPECT_EQ(rowOf(two, 0, 0), (QStringList{"s:Código", "s:Peso Líquido (kg)"}));
    EXPECT_EQ(rowOf(two, 0, 2), (QStringList{"n:22", "-"}));
    // 5 is above the four fields, so the call throws and no file is created.
    EXPECT_THROW(form.exportar_excel(q, path(QStringLiteral("five.xlsx")), 5), platform::Exception);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("five.xlsx"))));
    // The refused call still quits the application it started, and the form's cursor is back to
    // the arrow.
    EXPECT_TRUE(excel.started.back()->hasQuit());
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);

    // No rows: the header goes with the first row, so the sheet stays empty.
    openQuery(QStringLiteral("1 = 0"));
    form.exportar_excel(q, path(QStringLiteral("empty.xlsx")), 0);
    EXPECT_EQ(rowCount(readWorkbook(path(QStringLiteral("empty.xlsx"))), 0), 0);

    // An existing file: No ends at once and leaves it; Yes replaces it.
    const QByteArray before = fileBytes(path(QStringLiteral("app.xlsx")));
    boxes.clear();
    boxes.answer(platform::mrNo);
    // The number of started applications is kept to show that answering No starts none.
    const size_t started = excel.started.size();
    form.exportar_excel(q, path(QStringLiteral("app.xlsx")), 0);
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, kOverwrite);
    EXPECT_EQ(boxes.last().type, platform::MsgDlgType::Warning);
    EXPECT_EQ(excel.started.size(), started);
    EXPECT_EQ(fileBytes(path(QStringLiteral("app.xlsx"))), before);
}

TEST_F(ExportTest, ApplicationMissingReachesTheCaller)
{
    // An empty factory leaves no server for Excel.Application. The export's start then throws
    // EOleError out to the caller, with no box and no file; the previous factory is put back
    // afterwards.
    const pa::Factory previous = pa::registerServer(QStringLiteral("Excel.Application"), {});
    EXPECT_THROW(form.exportar_excel(q, path(QStringLiteral("x.xlsx")), 0), platform::EOleError);
    pa::registerServer(QStringLiteral("Excel.Application"), previous);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x.xlsx"))));
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(ExportTest, PdfAsksBeforeReplacingAndWritesTheReport)
{
    // The title gives pdftotext a known text to find.
    report::Report rep = textReport(QStringLiteral("Relação de Cortes"));

    const QString pdf = path(QStringLiteral("r.pdf"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier");
    f.close();
    boxes.answer(platform::mrNo);
    // With No, only the question is shown and the earlier bytes stay.
    form.exportar_pdf(rep, pdf);
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, kOverwrite);
    EXPECT_EQ(fileBytes(pdf), "earlier");

    boxes.clear();
    boxes.answer(platform::mrYes);
    form.exportar_pdf(rep, pdf);
    // Yes gives two boxes: the overwrite question, then the success message.
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.last().text, kExported);
    EXPECT_EQ(rep.deviceType, report::Report::Device::PDFFile); // kept for the next caller to change
    QProcess p;
    // pdftotext with "-" writes the extracted text to standard output. The checks look for the
    // title and for two TEXTO values.
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Relação de Cortes"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("00123")));
    EXPECT_TRUE(text.contains(QStringLiteral("15/12/2026")));

    // A folder as the target reaches the caller, the file stays.
    EXPECT_THROW(form.exportar_pdf(rep, dir.path()), platform::Exception);
}

TEST_F(ExportTest, OpeningTriesTheDesktopThenTheOfficeSuiteThenWarnsOnce)
{
    QStringList opened, started;
    bool haveDesktop = false, haveOffice = false;
    // The three callables open a URL, find a program by name, and start a program. Each records
    // its call, while haveDesktop and haveOffice decide whether opening succeeds and whether
    // soffice is found.
    ScopedDesktop desktop({
        [&](const QUrl &u) {
            opened << u.toString();
            return haveDesktop;
        },
        [&](const QString &name) { return haveOffice && name == QLatin1String("soffice") ? QStringLiteral("/opt/lo/soffice") : QString(); },
        [&](const QString &program, const QStringList &args) {
            started << program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
            return true;
        },
    });
    const QString file = path(QStringLiteral("dir x/a#1.xlsx"));
    // The folder with a space in its name is created so that the writer can save into it.
    QDir(dir.path()).mkdir(QStringLiteral("dir x"));

    // Neither: the warning, once.
    boxes.answer(platform::mrYes);
    form.exportar_excel2(q, file);
    // Two boxes: the question answered Yes, then the warning. The desktop was tried once and no
    // program was started.
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.last().text, kNoApp);
    EXPECT_EQ(boxes.last().caption, QStringLiteral(".:: Advertência ::."));
    EXPECT_EQ(boxes.last().type, platform::MsgDlgType::Warning);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(started.isEmpty());

    // The office suite, on the file's address.
    haveOffice = true;
    boxes.clear();
    boxes.answer(platform::mrYes);
    form.exportar_excel2(q, file);
    EXPECT_EQ(boxes.count(), 1);
    // The expected address is the absolute path with the space as %20 and the '#' as %23, e.g.
    // ".../dir%20x/a%231.xlsx".
    const QString url = QStringLiteral("file://") + QDir(dir.path()).absolutePath() + QStringLiteral("/dir%20x/a%231.xlsx");
    EXPECT_EQ(started, QStringList{QStringLiteral("/opt/lo/soffice ") + url});
    EXPECT_EQ(form.DocOpenOffice->url, url);

    // The desktop's own application first, when there is one.
    haveDesktop = true;
    started.clear();
    opened.clear();
    boxes.clear();
    boxes.answer(platform::mrYes);
    form.exportar_excel2(q, file);
    EXPECT_EQ(boxes.count(), 1);
    // When the desktop opens the file, no program is started and the form holds a visible
    // ExcelApp.
    EXPECT_EQ(opened, QStringList{QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString()});
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(form.ExcelApp && form.ExcelApp->visible());
}

TEST_F(ExportTest, DialogSavesBothFormatsUnderTheRightNames)
{
    report::Report rep = textReport();
    const QString estoque = path(QStringLiteral("estoque"));
    // typed is what the save dialog responder returns. b_arquivo goes through it, and as checked
    // below, the dialog adds the default xlsx extension.
    std::optional<QString> typed = estoque;
    const auto previous = platform::setSaveDialogResponder([&](const platform::SaveDialogRequest &r) {
        EXPECT_EQ(r.defaultExt, QStringLiteral("xlsx"));
        return typed;
    });

    // The callable runs on the next modal window, the export dialog, while exportar_relatorio
    // waits; closer closes the dialog when the callable ends.
    platform::testing::onNextModal([&](QWidget *w) {
        const platform::testing::CloseWhenDone closer(w);
        auto *d = qobject_cast<TF_RelatorioExportar *>(w);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Exportar"));
        EXPECT_EQ(d->size(), QSize(489, 168));
        EXPECT_EQ(d->B_Localiza->text(), QStringLiteral("&Salvar"));
        EXPECT_FALSE(d->b_detalhe->isVisible());
        EXPECT_FALSE(d->b_imprime->isVisible());
        EXPECT_EQ(d->cxComboFormaExportar->currentIndex(), 0);
        // The count 3 passed to exportar_relatorio below arrives here as NumeroTotalColunas.
        EXPECT_EQ(d->NumeroTotalColunas, 3);
        ASSERT_TRUE(F_Print_Form5);
        // The print form exists but stays hidden while the dialog is open.
        EXPECT_FALSE(F_Print_Form5->isVisible());

        // Empty path: the message, the focus back in the path, nothing written.
        d->B_Localiza->Click();
        EXPECT_EQ(boxes.last().text,
                  QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"));
        EXPECT_EQ(d->ActiveControl(), d->caminho);

        // PDF: ".pdf" always appended.
        d->caminho->setText(estoque);
        if (const QByteArray grabs = qgetenv("ORVEX_GRAB_DIR"); !grabs.isEmpty())
            d->grab().save(QString::fromLocal8Bit(grabs) + QStringLiteral("/export-dialog.png"));
        d->cxComboFormaExportar->setCurrentIndex(1);
        d->B_Localiza->Click();
        EXPECT_TRUE(QFile::exists(estoque + QStringLiteral(".pdf")));
        d->b_arquivo->Click(); // typed "estoque" comes back as estoque.xlsx
        EXPECT_EQ(d->caminho->text(), estoque + QStringLiteral(".xlsx"));
        d->B_Localiza->Click();
        // ".pdf" is appended even to a path that already ends in .xlsx, giving "estoque.xlsx.pdf".
        EXPECT_TRUE(QFile::exists(estoque + QStringLiteral(".xlsx.pdf")));

        // Excel under the exact path, twice: one more sheet the second time.
        d->caminho->setText(estoque);
        d->cxComboFormaExportar->setCurrentIndex(0);
        // Each Excel save asks the question; No keeps the workbook from being opened.
        boxes.answer(platform::mrNo);
        d->B_Localiza->Click();
        d->caminho->setText(estoque + QStringLiteral("2"));
        boxes.answer(platform::mrNo);
        // This second Excel save in the same dialog gains the extra sheet that is checked below on
        // estoque2.
        d->B_Localiza->Click();
        d->B_Sair->Click();
    });
    form.exportar_relatorio(q, rep, 3);
    // The responder is restored only after exportar_relatorio returns, since the modal callable
    // runs inside that call.
    platform::setSaveDialogResponder(previous);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // Every queued modal action has run.
    EXPECT_EQ(platform::testing::pendingModalActions(), 0);

    EXPECT_EQ(sheetNames(readWorkbook(estoque)), (QStringList{"Relatório", "Sheet2"}));
    const QJsonObject second = readWorkbook(estoque + QStringLiteral("2"));
    EXPECT_EQ(sheetNames(second), (QStringList{"Relatório", "Sheet2", "Sheet3"}));
    // The column count changes nothing: every field is written.
    EXPECT_EQ(rowOf(second, 0, 0).size(), 4);

    // The hidden form goes with the dialog; the next opening starts afresh.
    platform::Application::processMessages();
    // After processMessages, both global pointers are null.
    EXPECT_FALSE(F_RelatorioExportar);
    EXPECT_FALSE(F_Print_Form5);
    platform::testing::onNextModal([&](QWidget *w) {
        const platform::testing::CloseWhenDone closer(w);
        auto *d = qobject_cast<TF_RelatorioExportar *>(w);
        ASSERT_TRUE(d);
        d->caminho->setText(estoque + QStringLiteral("3"));
        boxes.answer(platform::mrNo);
        d->B_Localiza->Click();
        d->Close();
    });
    form.exportar_relatorio(q, rep, 0);
    // Only two sheets: a new dialog brings a new print form, so the sheet count starts over.
    EXPECT_EQ(sheetNames(readWorkbook(estoque + QStringLiteral("3"))), (QStringList{"Relatório", "Sheet2"}));
}

using testsupport::ScratchMount;

TEST_F(ExportTest, FullDiskAndReadOnlyFolderKeepTheEarlierFiles)
{
    report::Report rep = textReport();

    // Each state gets a fresh small mount. Without root the whole test is skipped.
    for (const char *state : {"full", "read-only"}) {
        SCOPED_TRACE(state);
        ScratchMount mount(path(QStringLiteral("mnt")));
        if (!testsupport::mounted(mount))
            GTEST_SKIP() << "needs root to mount a small tmpfs";
        const QString dirPath = path(QStringLiteral("mnt"));
        const QStringList names{"a.xlsx", "b.xlsx", "c.pdf"};
        for (const QString &n : names) {
            QFile f(dirPath + QLatin1Char('/') + n);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("earlier " + n.toUtf8());
        }
        // fill() or readOnly() is applied only after the earlier files are written, so only the
        // exports meet the full or read-only folder.
        ASSERT_TRUE(QString::fromLatin1(state) == QLatin1String("full") ? mount.fill() : mount.readOnly());

        boxes.clear();
        form.exportar_excel2(q, dirPath + QStringLiteral("/a.xlsx"));
        EXPECT_EQ(boxes.last().text, kError);
        // b.xlsx and c.pdf already exist, so a Yes is queued for each overwrite question. The
        // application and PDF paths then throw instead of showing the error box.
        boxes.answer(platform::mrYes); // replace the existing file
        EXPECT_THROW(form.exportar_excel(q, dirPath + QStringLiteral("/b.xlsx"), 0), platform::Exception);
        boxes.answer(platform::mrYes);
        EXPECT_THROW(form.exportar_pdf(rep, dirPath + QStringLiteral("/c.pdf")), platform::Exception);
        // Each earlier file keeps its "earlier <name>" content, and no partial file is left on the
        // mount.
        for (const QString &n : names)
            EXPECT_EQ(fileBytes(dirPath + QLatin1Char('/') + n), "earlier " + n.toUtf8()) << n.toStdString();
        EXPECT_EQ(leftovers(dirPath), QStringList());
    }
}
