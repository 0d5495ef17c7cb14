#pragma once
// A query's rows as a sheet or as CSV: the one place that types exported
// cells. Rows are read from the first to the last; the header row holds the
// fields' display names.
#include <QIODevice>
#include <functional>

namespace db { class Query; }
namespace platform { class Sheet; }

namespace forms {

struct SheetExportOptions {
    bool fitColumns = false;   // widths from the longest text of each column
    bool freezeHeader = false; // the header row stays in view
    // Told once per column whose texts were cut to what a cell holds;
    // qWarning when not given.
    std::function<void(const QString &)> warn;
};

// Floats and integers become numbers, dates date cells, every other type its
// display text; a null gives what the field yields for it (0, or empty text).
// A text longer than a cell holds is cut (see Sheet::setText), with one
// warning per column.
// stop, when given, is asked before each row: true ends the export with
// platform::EAbort. Returns the rows written below the header.
qint64 writeRowsToSheet(db::Query &q, platform::Sheet &sheet, const SheetExportOptions &options = {},
                        const std::function<bool()> &stop = {});

// RFC 4180: UTF-8, comma separated, CRLF line ends, fields quoted when they
// hold a comma, quote or line break (quotes doubled). Numbers with a point
// and no grouping, dates as their display text, nulls empty. A text that
// starts with = + - @, a tab or a carriage return is led by an apostrophe, so
// a spreadsheet shows it and never runs it as a formula. A failed write
// names shownName, the file the user asked for.
qint64 writeRowsAsCsv(db::Query &q, QIODevice &out, const QString &shownName, const std::function<bool()> &stop = {});

} // namespace forms
