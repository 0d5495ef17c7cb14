#include "platform/workbook.h"
#include "platform/exceptions.h"
#include "platform/safefile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <xlsxwriter.h>

namespace platform {

Sheet::Cell &Sheet::at(int row, int col)
{
    if (row < 0 || col < 0)
        throw Exception(QStringLiteral("Cell (%1, %2) is outside the sheet").arg(row).arg(col));
    if (size_t(row) >= m_rows.size())
        m_rows.resize(size_t(row) + 1);
    auto &cells = m_rows[size_t(row)];
    if (size_t(col) >= cells.size()) {
        // Rows of a sheet tend to be as wide as the one before: take that
        // width at once instead of growing cell by cell.
        if (cells.empty() && row > 0)
            cells.reserve(std::max(size_t(col) + 1, m_rows[size_t(row) - 1].size()));
        cells.resize(size_t(col) + 1);
    }
    return cells[size_t(col)];
}

const Sheet::Cell *Sheet::find(int row, int col) const
{
    if (row < 0 || col < 0 || size_t(row) >= m_rows.size() || size_t(col) >= m_rows[size_t(row)].size())
        return nullptr;
    return &m_rows[size_t(row)][size_t(col)];
}

void Sheet::setNumber(int row, int col, double v)
{
    Cell &c = at(row, col);
    c.kind = Kind::Number;
    c.number = v;
}

void Sheet::setDateTime(int row, int col, double days)
{
    Cell &c = at(row, col);
    c.kind = Kind::DateTime;
    c.number = days;
}

bool Sheet::setText(int row, int col, const QString &text)
{
    Cell &c = at(row, col);
    c.kind = Kind::Text;
    c.textOffset = quint32(m_texts.size());
    // The writing library refuses a longer text, and the whole file with it.
    qsizetype n = std::min(text.size(), kMaxTextLength);
    if (n < text.size() && text.at(n - 1).isHighSurrogate())
        --n;
    m_texts.append(QStringView(text).first(n).toUtf8());
    m_texts.append('\0');
    return n < text.size();
}

void Sheet::clearAll()
{
    m_rows.clear();
    m_texts.clear();
}

Sheet::Kind Sheet::kind(int row, int col) const
{
    const Cell *c = find(row, col);
    return c ? c->kind : Kind::Empty;
}

double Sheet::number(int row, int col) const
{
    const Cell *c = find(row, col);
    return c && (c->kind == Kind::Number || c->kind == Kind::DateTime) ? c->number : 0.0;
}

const char *Sheet::utf8(int row, int col) const
{
    const Cell *c = find(row, col);
    return c && c->kind == Kind::Text ? m_texts.constData() + c->textOffset : "";
}

QString Sheet::text(int row, int col) const
{
    return QString::fromUtf8(utf8(row, col));
}

double Sheet::columnWidth(int col) const
{
    return col >= 0 && size_t(col) < m_widths.size() ? m_widths[size_t(col)] : kDefaultColumnWidth;
}

void Sheet::setColumnWidth(int col, double width)
{
    if (col < 0)
        throw Exception(QStringLiteral("Column %1 is outside the sheet").arg(col));
    if (size_t(col) >= m_widths.size())
        m_widths.resize(size_t(col) + 1, kDefaultColumnWidth);
    m_widths[size_t(col)] = width;
}

Sheet &Workbook::addSheet(const QString &name)
{
    const QString n = name.isEmpty() ? QStringLiteral("Sheet%1").arg(sheetCount() + 1) : name;
    m_sheets.push_back(std::make_unique<Sheet>(n));
    return *m_sheets.back();
}

namespace {

// Closes the libxlsxwriter workbook on every way out; close() reports.
class LxwBook {
public:
    LxwBook(const QByteArray &path)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE; // rows go to disk as they are written
        m_book = workbook_new_opt(path.constData(), &options);
    }
    ~LxwBook()
    {
        if (m_book)
            workbook_close(m_book);
    }
    lxw_workbook *get() const { return m_book; }
    lxw_error close()
    {
        lxw_workbook *b = m_book;
        m_book = nullptr;
        return workbook_close(b);
    }

private:
    lxw_workbook *m_book = nullptr;
};

QString lxwText(lxw_error e)
{
    return QString::fromUtf8(lxw_strerror(e));
}

} // namespace

void Workbook::save(const QString &path) const
{
    SafeFile file(path);
    write(file);
    file.commit();
}

void Workbook::write(SafeFile &file) const
{
    const QString staging = file.stagingPath();
    const QString path = file.shownName();
    auto fail = [&path, &staging](QString reason) {
        throw Exception(SafeFile::cannotWrite(path, reason.replace(staging, path)));
    };
    {
        LxwBook book(QFile::encodeName(staging));
        if (!book.get())
            fail(QStringLiteral("the workbook could not be created"));
        lxw_format *dateFormat = workbook_add_format(book.get());
        format_set_num_format(dateFormat, "dd/mm/yyyy");
        lxw_format *dateTimeFormat = workbook_add_format(book.get());
        format_set_num_format(dateTimeFormat, "dd/mm/yyyy hh:mm:ss");
        // The same in bold, for the header rows.
        lxw_format *boldFormat = workbook_add_format(book.get());
        format_set_bold(boldFormat);
        lxw_format *boldDateFormat = workbook_add_format(book.get());
        format_set_bold(boldDateFormat);
        format_set_num_format(boldDateFormat, "dd/mm/yyyy");
        lxw_format *boldDateTimeFormat = workbook_add_format(book.get());
        format_set_bold(boldDateTimeFormat);
        format_set_num_format(boldDateTimeFormat, "dd/mm/yyyy hh:mm:ss");

        for (const auto &s : m_sheets) {
            lxw_worksheet *ws = workbook_add_worksheet(book.get(), s->name().toUtf8().constData());
            if (!ws)
                fail(QStringLiteral("the sheet name \"%1\" is not allowed").arg(s->name()));
            if (s->frozenRows() > 0)
                worksheet_freeze_panes(ws, lxw_row_t(s->frozenRows()), 0);
            for (int c = 0; c < s->widthCount(); ++c)
                if (s->columnWidth(c) != Sheet::kDefaultColumnWidth)
                    worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), s->columnWidth(c), nullptr);
            for (int r = 0; r < s->rowCount(); ++r) {
                const bool bold = r < s->boldRows();
                lxw_format *plain = bold ? boldFormat : nullptr;
                for (int c = 0; c < s->columnCount(r); ++c) {
                    lxw_error e = LXW_NO_ERROR;
                    switch (s->kind(r, c)) {
                    case Sheet::Kind::Empty:
                        break;
                    case Sheet::Kind::Number:
                        e = worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), s->number(r, c), plain);
                        break;
                    case Sheet::Kind::DateTime: {
                        const double d = s->number(r, c);
                        e = worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), d,
                                                   d == std::floor(d) ? (bold ? boldDateFormat : dateFormat)
                                                                      : (bold ? boldDateTimeFormat : dateTimeFormat));
                        break;
                    }
                    case Sheet::Kind::Text:
                        e = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), s->utf8(r, c), plain);
                        break;
                    }
                    if (e != LXW_NO_ERROR)
                        fail(QStringLiteral("sheet \"%1\", row %2, column %3: %4")
                                 .arg(s->name())
                                 .arg(r + 1)
                                 .arg(c + 1)
                                 .arg(lxwText(e)));
                }
            }
        }
        errno = 0;
        const lxw_error e = book.close();
        const int zipErrno = errno;
        // The library's "ZIP_ERRNO" means a system call failed: say which way
        // (a full disk, a quota) as it printed it.
        if (e == LXW_ERROR_ZIP_FILE_OPERATION && zipErrno != 0)
            fail(QString::fromLocal8Bit(std::strerror(zipErrno)));
        if (e != LXW_NO_ERROR)
            fail(lxwText(e));
    }
}

} // namespace platform
