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
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n'))
        && !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

qint64 writeRowsToSheet(db::Query &q, platform::Sheet &sheet, const SheetExportOptions &options,
                        const std::function<bool()> &stop)
{
    rewindQuery(q);
    const int fieldCount = q.fieldCount();
    std::vector<int> widest(size_t(fieldCount), 0);
    std::vector<qint64> cut(size_t(fieldCount), 0);
    for (int i = 0; i < fieldCount; ++i) {
        const QString name = q.fields(i).displayName();
        cut[size_t(i)] += sheet.setText(0, i, name);
        widest[size_t(i)] = int(name.size());
    }
    qint64 r = 1;
    for (; !q.eof(); ++r, q.next()) {
        checkStop(stop);
        for (int i = 0; i < fieldCount; ++i) {
            const db::Field &f = q.fields(i);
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
            if (options.fitColumns && !f.isNull())
                widest[size_t(i)] = std::max(widest[size_t(i)], int(f.displayText().size()));
        }
    }
    for (int i = 0; i < fieldCount; ++i) {
        if (cut[size_t(i)] == 0)
            continue;
        const QString message = QStringLiteral("warning: column %1: texts cut to %2 characters, the most a "
                                               "workbook cell holds (%3 cells)")
                                    .arg(q.fields(i).displayName())
                                    .arg(platform::Sheet::kMaxTextLength)
                                    .arg(cut[size_t(i)]);
        if (options.warn)
            options.warn(message);
        else
            qWarning("%s", qPrintable(message));
    }
    if (options.fitColumns)
        for (int i = 0; i < fieldCount; ++i)
            sheet.setColumnWidth(i, std::clamp(widest[size_t(i)] + 2.0, platform::Sheet::kDefaultColumnWidth, 60.0));
    if (options.freezeHeader)
        sheet.setFrozenRows(1);
    return r - 1;
}

qint64 writeRowsAsCsv(db::Query &q, QIODevice &out, const QString &shownName, const std::function<bool()> &stop)
{
    platform::FormatSettings plain = platform::formatSettings();
    plain.decimalSeparator = QLatin1Char('.');
    plain.thousandSeparator = QChar();
    rewindQuery(q);
    const int fieldCount = q.fieldCount();
    QStringList cells;
    auto writeLine = [&out, &cells, &shownName] {
        const QByteArray line = cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
        if (out.write(line) != line.size())
            throw platform::Exception(platform::SafeFile::cannotWrite(shownName, out.errorString()));
        cells.clear();
    };
    for (int i = 0; i < fieldCount; ++i)
        cells << csvField(inertText(q.fields(i).displayName()));
    writeLine();
    qint64 rows = 0;
    for (; !q.eof(); ++rows, q.next()) {
        checkStop(stop);
        for (int i = 0; i < fieldCount; ++i) {
            const db::Field &f = q.fields(i);
            if (f.isNull()) {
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
