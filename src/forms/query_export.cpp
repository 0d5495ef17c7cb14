/*
 * Turns a query's records into sheet cells or CSV lines. Both writers rewind the query, resolve
 * the column list once through exportedColumns, then walk the rows to eof, asking the stop
 * callback before each row and using leftBlank to choose empty cells. The sheet path types cells
 * by the field's declared type, counts per column the texts the sheet cut, and applies width,
 * freeze and bold options after the last row. The CSV path writes numbers with a point and no
 * grouping and neutralises formula-like text before quoting. Both return the number of data rows
 * written.
 */
#include "forms/query_export.h"
#include "forms/query_rowsource.h"

#include "db/query.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/safefile.h"
#include "platform/workbook.h"

#include <algorithm>
#include <vector>

namespace forms {

namespace {

// An empty stop never aborts. platform::Abort leaves by exception, so rows already written stay in
// the sheet or device.
void checkStop(const std::function<bool()> &stop)
{
    if (stop && stop())
        platform::Abort();
}

// A text cell a spreadsheet would take for a formula (= + - @, or a tab or
// carriage return its import may strip before one) is led by an apostrophe,
// which shows the text as it is (OWASP's advice against CSV injection).
// Numbers and dates never come here: they stay values.
QString inertText(const QString &s)
{
    if (s.isEmpty())
        return s;
    switch (s.front().unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return QLatin1Char('\'') + s;
    default:
        return s;
    }
}

QString csvField(const QString &s)
{
    // Quoting happens only when needed: ab"c is written as "ab""c", while plain text passes
    // unchanged.
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n'))
        && !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// The columns an export writes: the chosen ones, or every field under its
// display name (whose nulls read as the field yields them).
struct Column {
    int index;
    QString heading;
    // blankZero leaves a numeric zero empty; nullEmpty leaves a null empty instead of writing what
    // the field yields.
    bool blankZero;
    bool nullEmpty;
};

// Names match without regard to case by a linear scan, so the first matching field wins. A field
// chosen twice is written twice.
std::vector<Column> exportedColumns(db::Query &q, const std::vector<ExportColumn> &chosen)
{
    std::vector<Column> out;
    if (chosen.empty()) {
        for (int i = 0; i < q.fieldCount(); ++i)
            out.push_back({i, q.fields(i).displayName(), false, false});
        return out;
    }
    for (const ExportColumn &c : chosen) {
        int index = 0;
        while (index < q.fieldCount() && q.fields(index).fieldName().compare(c.field, Qt::CaseInsensitive) != 0)
            ++index;
        if (index == q.fieldCount())
            q.fieldByName(c.field); // throws, naming the field
        out.push_back({index, c.heading, c.blankZero, true});
    }
    return out;
}

// A cell a chosen column leaves empty: a null, or a zero it prints blank.
bool leftBlank(const Column &c, const db::Field &f)
{
    // Columns from "every field" have nullEmpty false, so their nulls are written as the field
    // yields them. Chosen columns always leave nulls empty.
    if (f.isNull())
        return c.nullEmpty;
    if (!c.blankZero)
        return false;
    switch (f.dataType()) {
    case db::FieldType::Float:
        return f.asFloat() == 0;
    case db::FieldType::Integer:
        return f.asInteger() == 0;
    default:
        return false;
    }
}

} // namespace

// Row 0 holds the headings and data starts at row 1. r ends one past the last row written: 3
// records leave r at 4 and return 3.
qint64 writeRowsToSheet(db::Query &q, platform::Sheet &sheet, const SheetExportOptions &options,
                        const std::function<bool()> &stop, const std::vector<ExportColumn> &chosen)
{
    rewindQuery(q);
    const std::vector<Column> columns = exportedColumns(q, chosen);
    const int count = int(columns.size());
    std::vector<int> widest(size_t(count), 0);
    std::vector<qint64> cut(size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        const QString &name = columns[size_t(i)].heading;
        // setText's result, added to the column's count, is how many of its texts the sheet cut;
        // the count feeds the warning below.
        cut[size_t(i)] += sheet.setText(0, i, name);
        widest[size_t(i)] = int(name.size());
    }
    qint64 r = 1;
    for (; !q.eof(); ++r, q.next()) {
        checkStop(stop);
        for (int i = 0; i < count; ++i) {
            const db::Field &f = q.fields(columns[size_t(i)].index);
            // A blank cell is skipped, not written empty, and does not count toward the column's
            // width.
            if (leftBlank(columns[size_t(i)], f))
                continue;
            switch (f.dataType()) {
            case db::FieldType::Float:
                sheet.setNumber(int(r), i, f.asFloat());
                break;
            case db::FieldType::Integer:
                sheet.setNumber(int(r), i, double(f.asInteger()));
                break;
            case db::FieldType::DateTime:
                sheet.setDateTime(int(r), i, f.asDateTime());
                break;
            default:
                cut[size_t(i)] += sheet.setText(int(r), i, f.displayText());
                break;
            }
            // Width is measured from the display text even for numbers and dates stored as values.
            if (options.fitColumns && !f.isNull())
                widest[size_t(i)] = std::max(widest[size_t(i)], int(f.displayText().size()));
        }
    }
    for (int i = 0; i < count; ++i) {
        if (cut[size_t(i)] == 0)
            continue;
        const QString message = QStringLiteral("warning: column %1: texts cut to %2 characters, the most a "
                                               "workbook cell holds (%3 cells)")
                                    .arg(columns[size_t(i)].heading)
                                    .arg(platform::Sheet::kMaxTextLength)
                                    .arg(cut[size_t(i)]);
        if (options.warn)
            options.warn(message);
        else
            qWarning("%s", qPrintable(message));
    }
    if (options.fitColumns)
        for (int i = 0; i < count; ++i)
            sheet.setColumnWidth(i, std::clamp(widest[size_t(i)] + 2.0, platform::Sheet::kDefaultColumnWidth, 60.0));
    if (options.freezeHeader)
        sheet.setFrozenRows(1);
    if (options.boldHeader)
        sheet.setBoldRows(1);
    return r - 1;
}

qint64 writeRowsAsCsv(db::Query &q, QIODevice &out, const QString &shownName, const std::function<bool()> &stop,
                      const std::vector<ExportColumn> &chosen)
{
    // A copy of the settings, so the process-wide format is untouched. 1234.5 is written "1234.5"
    // whatever the locale's separators.
    platform::FormatSettings plain = platform::formatSettings();
    plain.decimalSeparator = QLatin1Char('.');
    plain.thousandSeparator = QChar();
    rewindQuery(q);
    const std::vector<Column> columns = exportedColumns(q, chosen);
    QStringList cells;
    // A short write throws with shownName rather than the device's own name. The cell list is
    // emptied after each line.
    auto writeLine = [&out, &cells, &shownName] {
        const QByteArray line = cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
        if (out.write(line) != line.size())
            throw platform::Exception(platform::SafeFile::cannotWrite(shownName, out.errorString()));
        cells.clear();
    };
    // Headings pass through inertText too, so a heading starting with "-" gets the apostrophe.
    for (const Column &c : columns)
        cells << csvField(inertText(c.heading));
    writeLine();
    qint64 rows = 0;
    for (; !q.eof(); ++rows, q.next()) {
        checkStop(stop);
        for (const Column &c : columns) {
            const db::Field &f = q.fields(c.index);
            // The isNull test makes every null empty here, also for every-field columns, unlike
            // the sheet path.
            if (f.isNull() || leftBlank(c, f)) {
                cells << QString();
                continue;
            }
            switch (f.dataType()) {
            case db::FieldType::Float:
                cells << platform::FloatToStr(f.asFloat(), plain);
                break;
            case db::FieldType::Integer:
                cells << QString::number(f.asInteger());
                break;
            case db::FieldType::DateTime:
                // Dates are quoted when needed but not given an apostrophe, since they are values.
                cells << csvField(f.displayText());
                break;
            default:
                cells << csvField(inertText(f.displayText()));
                break;
            }
        }
        writeLine();
    }
    return rows;
}

} // namespace forms
