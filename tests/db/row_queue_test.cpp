// Rows put aside come back whole and in order, whether they stayed in memory
// or went to the temporary file, also when rows are taken while others are
// still being put aside; the file has no name.
#include "db/row_queue.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

namespace {

std::vector<db::Value> rowNumber(qint64 i)
{
    // Every type, texts of growing length (some longer than a read), nulls.
    const QString text = QString(int(i % 7 == 0 ? 70000 : i % 50), QChar(u'á' + int(i % 20)));
    return {db::Value::fromInteger(i), db::Value::fromFloat(i / 8.0), db::Value::fromDateTime(46000 + i / 3.0),
            i % 5 == 0 ? db::Value() : db::Value::fromString(text),
            db::Value::fromBlob(QByteArray(int(i % 9), char(i))), db::Value::fromString(QString())};
}

TEST(RowQueue, RowsComeBackWholeAndInOrderFromMemoryAndFile)
{
    QTemporaryDir tmp;
    qputenv("TMPDIR", tmp.path().toUtf8());
    struct Case { const char *name; qint64 budget; int rows; int takeEvery; };
    const Case cases[] = {
        {"in memory", 1 << 30, 300, 0},
        {"all in the file", 0, 3000, 0},
        {"some of each", 20000, 3000, 0},
        {"taken while put aside", 20000, 3000, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db::RowQueue q(c.budget);
        qint64 next = 0;
        std::vector<db::Value> row;
        for (int i = 0; i < c.rows; ++i) {
            q.push(rowNumber(i));
            if (c.takeEvery && i % c.takeEvery == 0) {
                ASSERT_TRUE(q.pop(row));
                ASSERT_TRUE(row == rowNumber(next)) << "row " << next;
                ++next;
            }
        }
        EXPECT_EQ(q.spilled(), c.budget < (1 << 30));
        // Nothing with a name is left in the temporary folder.
        EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
        while (q.pop(row)) {
            ASSERT_TRUE(row == rowNumber(next)) << "row " << next;
            ++next;
        }
        EXPECT_EQ(next, c.rows);
        EXPECT_TRUE(q.empty());
    }
    qunsetenv("TMPDIR");
}

} // namespace
