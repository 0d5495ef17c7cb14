#pragma once
// A query's rows as a sheet or as CSV: the one place that types exported
// cells. Rows are read from the first to the last; the header row holds the
// fields' display names, or the headings of the columns a caller chose.
#include <QIODevice>
#include <QString>
#include <functional>
#include <vector>

namespace db { class Query; }
namespace platform { class Sheet; }

namespace forms {

// A column a caller chose to export, as a report prints it: the query's field
// (by name, without regard to case), the heading above it, and whether a zero
// is left blank. A null value leaves its cell empty.
struct ExportColumn {
    QString field;
    QString heading;
    bool blankZero = false;
};

struct SheetExportOptions {
    bool fitColumns = false;   // widths from the longest text of each column
    bool freezeHeader = false; // the header row stays in view
    bool boldHeader = false;   // the header row in bold
    // Told once per column whose texts were cut to what a cell holds;
    // qWarning when not given.
    std::function<void(const QString &)> warn;
};

// Floats and integers become numbers, dates date cells, every other type its
// display text; a null gives what the field yields for it (0, or empty text).
// A text longer than a cell holds is cut (see Sheet::setText), with one
// warning per column.
// stop, when given, is asked before each row: true ends the export with
// platform::EAbort. columns, when given, are the columns written, in their
// order (a field the query lacks fails with EDatabaseError); else every field.
// Returns the rows written below the header.
qint64 writeRowsToSheet(db::Query &q, platform::Sheet &sheet, const SheetExportOptions &options = {},
                        const std::function<bool()> &stop = {}, const std::vector<ExportColumn> &columns = {});

// RFC 4180: UTF-8, comma separated, CRLF line ends, fields quoted when they
// hold a comma, quote or line break (quotes doubled). Numbers with a point
// and no grouping, dates as their display text, nulls empty. A text that
// starts with = + - @, a tab or a carriage return is led by an apostrophe, so
// a spreadsheet shows it and never runs it as a formula. A failed write
// names shownName, the file the user asked for. columns as for a sheet.
qint64 writeRowsAsCsv(db::Query &q, QIODevice &out, const QString &shownName, const std::function<bool()> &stop = {},
                      const std::vector<ExportColumn> &columns = {});

} // namespace forms
