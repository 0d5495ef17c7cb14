// Workbook cells at the edge of what a cell holds, read back by openpyxl.
#include "platform/workbook.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QJsonObject readWorkbook(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ORVEX_SOURCE_DIR "/tests/support/xlsx_dump.py"), path});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace

TEST(Workbook, TextsLongerThanACellHoldsAreCutOnACharacterBoundary)
{
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two UTF-16 units
    const qsizetype max = platform::Sheet::kMaxTextLength;
    const struct {
        const char *name;
        QString text, kept;
        bool cut;
    } cases[] = {
        {"short", QStringLiteral("abc"), QStringLiteral("abc"), false},
        {"exactly what a cell holds", QString(max, 'a'), QString(max, 'a'), false},
        {"one more", QString(max + 1, 'a'), QString(max, 'a'), true},
        {"two-byte characters", QString(40000, QChar(0xE9)), QString(max, QChar(0xE9)), true},
        {"a pair across the limit goes whole", QString(max - 1, 'a') + smile + QStringLiteral("b"),
         QString(max - 1, 'a'), true},
        {"a pair ending at the limit stays", QString(max - 2, 'a') + smile + QStringLiteral("b"),
         QString(max - 2, 'a') + smile, true},
        {"pairs only", smile.repeated(20000), smile.repeated(max / 2), true},
    };
    QTemporaryDir dir;
    platform::Workbook book;
    platform::Sheet &sheet = book.addSheet();
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sheet.setText(row, 0, c.text), c.cut);
        EXPECT_EQ(sheet.text(row, 0), c.kept);
        ++row;
    }
    // The file is written and a reader finds the texts as kept.
    const QString path = dir.filePath(QStringLiteral("long.xlsx"));
    ASSERT_NO_THROW(book.save(path));
    const QJsonArray rows =
        readWorkbook(path).value(QStringLiteral("sheets")).toArray().at(0).toObject().value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(rows.size(), row);
    row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonArray cell = rows.at(row++).toArray().at(0).toArray();
        EXPECT_EQ(cell.at(0).toString(), QStringLiteral("s"));
        EXPECT_EQ(cell.at(1).toString(), c.kept);
    }
}
