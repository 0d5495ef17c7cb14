#pragma once
// A workbook held in memory (sheets of typed cells and column widths) and
// written as an Office Open XML file (.xlsx) through libxlsxwriter, which can
// only write a workbook once: keeping the cells here lets a writer keep its
// workbook between saves. Rows and columns count from 0 here.
//
// Texts are kept as UTF-8 in one arena per sheet, so a cell costs 24 bytes
// whatever its kind.
#include <QString>
#include <memory>
#include <vector>

namespace platform {

class SafeFile;

class Sheet {
public:
    enum class Kind : quint8 { Empty, Number, DateTime, Text };
    // A spreadsheet column's default width, in characters.
    static constexpr double kDefaultColumnWidth = 8.43;

    explicit Sheet(QString name) : m_name(std::move(name)) {}

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    void setNumber(int row, int col, double v);
    // Days since 1899-12-30 with the time of day as the fraction, shown with a
    // date format (and the time when there is one).
    void setDateTime(int row, int col, double days);
    // The most characters a cell holds, counted in UTF-16 units as the
    // spreadsheet application counts them.
    static constexpr qsizetype kMaxTextLength = 32767;
    // A longer text is cut to kMaxTextLength, never inside a surrogate pair:
    // true when it was cut.
    bool setText(int row, int col, const QString &text);
    void clearAll();

    int rowCount() const { return int(m_rows.size()); }
    int columnCount(int row) const { return row < rowCount() ? int(m_rows[size_t(row)].size()) : 0; }
    Kind kind(int row, int col) const;
    double number(int row, int col) const; // Number and DateTime cells
    QString text(int row, int col) const;
    const char *utf8(int row, int col) const; // Text cells, NUL-terminated

    double columnWidth(int col) const;
    void setColumnWidth(int col, double width);
    int widthCount() const { return int(m_widths.size()); } // columns with a width of their own

    // Rows at the top that stay in view while the rest scrolls.
    int frozenRows() const { return m_frozenRows; }
    void setFrozenRows(int rows) { m_frozenRows = rows; }
    // Rows at the top whose cells are written in bold (a header row).
    int boldRows() const { return m_boldRows; }
    void setBoldRows(int rows) { m_boldRows = rows; }

private:
    struct Cell {
        double number = 0;
        quint32 textOffset = 0;
        Kind kind = Kind::Empty;
    };
    Cell &at(int row, int col);
    const Cell *find(int row, int col) const;

    QString m_name;
    std::vector<std::vector<Cell>> m_rows;
    QByteArray m_texts; // UTF-8, each text followed by a NUL
    std::vector<double> m_widths;
    int m_frozenRows = 0;
    int m_boldRows = 0;
};

class Workbook {
public:
    Workbook() = default;
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    int sheetCount() const { return int(m_sheets.size()); }
    Sheet &sheet(int index) { return *m_sheets.at(size_t(index)); }
    const Sheet &sheet(int index) const { return *m_sheets.at(size_t(index)); }
    // Adds an empty sheet at the end, named "Sheet" and the new number of
    // sheets when no name is given.
    Sheet &addSheet(const QString &name = {});

    // Writes the workbook to path through platform::SafeFile (whole or not at
    // all), in the Office Open XML format whatever the extension. Throws
    // platform::Exception naming the file.
    void save(const QString &path) const;
    // Writes it into file's staging file, for a caller that commits the file
    // itself (with others, once all of them are written).
    void write(SafeFile &file) const;

private:
    std::vector<std::unique_ptr<Sheet>> m_sheets;
};

// The spreadsheet writer of a report form: a workbook that starts with one
// sheet ("Sheet1") and is kept between saves, and the file it is saved to.
class XlsWriter {
public:
    XlsWriter() { workbook.addSheet(); }
    Workbook workbook;
    QString fileName;
    void write() const { workbook.save(fileName); }
};

} // namespace platform
