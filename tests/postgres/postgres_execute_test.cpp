// Statements on the server: parameters, column types, rows affected,
// transactions, cursors read forward (one at a time, interleaved, closed early).
#include "cluster.h"
#include "db/postgres_backend.h"
#include "platform/exceptions.h"
#include "support/sanitizers.h"
#include <QDate>
#include <QFile>
#include <cmath>
#include <ctime>

using namespace pgtest;
using db::FieldType;
using db::Value;
using platform::EDatabaseError;

namespace {

TEST(PostgresParams, MarksBecomePositionalOutsideQuotesAndComments)
{
    const struct {
        const char *in, *out;
        size_t used;
    } cases[] = {
        {"SELECT ?1 + ?1, ?2", "SELECT $1 + $1, $2", 2},
        {"SELECT '?1', \"?2\", ?3", "SELECT '?1', \"?2\", $3", 3},
        {"SELECT 'it''s ?1' || ?2", "SELECT 'it''s ?1' || $2", 2},
        {"SELECT 1 -- ?1\n + ?2 /* ?3 */", "SELECT 1 -- ?1\n + $2 /* ?3 */", 2},
        {"DO $$ BEGIN PERFORM ?1; END $$", "DO $$ BEGIN PERFORM ?1; END $$", 0},
        {"SELECT $q$ ?1 $q$, ?12", "SELECT $q$ ?1 $q$, $12", 12},
        {"SELECT $1, doc ? 'k'", "SELECT $1, doc ? 'k'", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        std::vector<bool> used;
        EXPECT_EQ(db::postgres::positionalParams(QString::fromUtf8(c.in), &used), QString::fromUtf8(c.out));
        EXPECT_EQ(used.size(), c.used);
    }
}

// A connection whose every statement runs as executeReadThrough (a report's
// way of reading rows: a query's rows then come through COPY).
class ReadThrough final : public db::Connection {
public:
    explicit ReadThrough(std::unique_ptr<db::Connection> c) : m_inner(std::move(c)) {}
    std::unique_ptr<db::Cursor> execute(const QString &sql, const std::vector<Value> &params) override
    {
        return m_inner->executeReadThrough(sql, params);
    }
    QString backendName() const override { return m_inner->backendName(); }
    qint64 rowsAffected() const override { return m_inner->rowsAffected(); }

private:
    std::unique_ptr<db::Connection> m_inner;
};

// Every case both ways: rows one by one and read through.
class PostgresExecute : public PgTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        PgTest::SetUp();
        if (GetParam() && conn)
            conn = std::make_unique<ReadThrough>(std::move(conn));
    }
};

INSTANTIATE_TEST_SUITE_P(Rows, PostgresExecute, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "ReadThrough" : "OneByOne"; });

TEST_P(PostgresExecute, ParametersBindAsTheirValuesSay)
{
    const double day = platform::EncodeDate(2024, 2, 29);
    const double moment = day + platform::EncodeTime(13, 45, 30, 250);
    const struct {
        const char *sql;
        std::vector<Value> params;
        Value expected;
    } cases[] = {
        {"SELECT ?1 + ?1", {Value::fromInteger(21)}, Value::fromInteger(42)},
        {"SELECT ?2 * 2", {Value(), Value::fromInteger(4611686018427387903LL)}, Value::fromInteger(9223372036854775806LL)},
        {"SELECT ?1", {Value::fromInteger(-9223372036854775807LL - 1)}, Value::fromInteger(-9223372036854775807LL - 1)},
        {"SELECT ?1 * 3", {Value::fromFloat(0.1)}, Value::fromFloat(0.3)},
        {"SELECT ?1 + ?2", {Value::fromFloat(1e20), Value::fromFloat(0.5)}, Value::fromFloat(100000000000000000000.5)},
        {"SELECT coalesce(?1, 'none')", {Value()}, Value::fromString(QStringLiteral("none"))},
        {"SELECT ?1 IS NULL", {Value()}, Value::fromInteger(1)},
        // The server's own SQL keeps an empty text (Oracle's makes it NULL).
        {"SELECT ?1 IS NULL", {Value::fromString(QString())}, Value::fromInteger(0)},
        {"SELECT length(?1)", {Value::fromString(QString())}, Value::fromInteger(0)},
        {"SELECT ?1 || '!'", {Value::fromString(QStringLiteral("O'Brien ção"))}, Value::fromString(QStringLiteral("O'Brien ção!"))},
        {"SELECT 7 WHERE 5 = ?1", {Value::fromString(QStringLiteral("5"))}, Value::fromInteger(7)},
        {"SELECT ?1 + interval '1 day'", {Value::fromDateTime(moment)}, Value::fromDateTime(moment + 1)},
        {"SELECT ?1::date", {Value::fromDateTime(moment)}, Value::fromDateTime(day)},
        {"SELECT length(?1)", {Value::fromBlob(QByteArray("a\0b", 3))}, Value::fromInteger(3)},
        {"SELECT ?3", {Value(), Value(), Value::fromInteger(3)}, Value::fromInteger(3)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const Value v = scalar(*conn, QString::fromUtf8(c.sql), c.params);
        EXPECT_EQ(v.type(), c.expected.type());
        if (v.type() == FieldType::DateTime) // to half a millisecond (a day is 1.0)
            EXPECT_NEAR(v.asFloat(), c.expected.asFloat(), 0.0005 / 86400);
        else if (v.type() == FieldType::Float)
            EXPECT_NEAR(v.asFloat(), c.expected.asFloat(), 1e-9 * std::max(1.0, std::abs(c.expected.asFloat())));
        else
            EXPECT_EQ(v, c.expected) << v.asString().toStdString();
    }
    // The same text with other types of values is another prepared statement.
    EXPECT_EQ(scalar(*conn, QStringLiteral("SELECT ?1"), {Value::fromString(QStringLiteral("x"))}).asString(), QStringLiteral("x"));
    EXPECT_THROW(conn->execute(QStringLiteral("SELECT ?2"), {Value::fromInteger(1)}), EDatabaseError);
}

// Texts with the characters COPY's text format escapes, and bound texts that
// would end a quoted literal early: each arrives as it was, none runs.
TEST_P(PostgresExecute, TextsArriveAndBindAsTheyAre)
{
    conn->execute(QStringLiteral("CREATE TABLE victim (id int)"), {});
    const QString hostile = QStringLiteral("x'); DROP TABLE victim; --");
    const QString quoted = QStringLiteral("it's \\ a \\' \t tab $$ ?1 \\N");
    const struct {
        const char *sql;
        std::vector<Value> params;
        Value expected;
    } cases[] = {
        {"SELECT E'a\\tb\\nc\\rd'", {}, Value::fromString(QStringLiteral("a\tb\nc\rd"))},
        {"SELECT E'back\\\\slash\\b\\f\\013'", {}, Value::fromString(QStringLiteral("back\\slash\b\f\v"))},
        {"SELECT '\\N'", {}, Value::fromString(QStringLiteral("\\N"))},
        {"SELECT '\\N', NULL::text, ''", {}, Value::fromString(QStringLiteral("\\N"))},
        {"SELECT E'\\x01\\x7f é 😀'", {}, Value::fromString(QStringLiteral("\x01\x7f é 😀"))},
        {"SELECT ?1", {Value::fromString(hostile)}, Value::fromString(hostile)},
        {"SELECT ?1 || ?2", {Value::fromString(quoted), Value::fromString(hostile)}, Value::fromString(quoted + hostile)},
        {"SELECT length(?1) /* ?1 */ -- ?2", {Value::fromString(quoted)}, Value::fromInteger(quoted.size())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const auto r = rows(*conn, QString::fromUtf8(c.sql), c.params);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0][0], c.expected) << r[0][0].asString().toStdString();
        if (r[0].size() == 3) {
            EXPECT_TRUE(r[0][1].isNull());
            EXPECT_FALSE(r[0][2].isNull()) << "the server's own SQL keeps an empty text";
        }
    }
    EXPECT_EQ(scalar(*conn, QStringLiteral("SELECT count(*) FROM victim")).asInteger(), 0);
}

TEST_P(PostgresExecute, ColumnTypesAndValuesFromTheServersTypes)
{
    conn->execute(QStringLiteral("CREATE TABLE typed (i2 int2, i4 int4, i8 int8, n numeric, n12 numeric(12,2), n9 numeric(9), "
                                 "f float8, t text, v varchar(10), c char(3), d date, ts timestamp, b bytea, j json)"), {});
    const double day = platform::EncodeDate(1999, 12, 31);
    const double moment = day + platform::EncodeTime(23, 59, 58, 5);
    conn->execute(QStringLiteral("INSERT INTO typed VALUES (?1, ?1, ?2, ?3, ?3, ?1, ?3, ?4, ?4, ?4, ?5, ?5, ?6, '{}')"),
                  {Value::fromInteger(7), Value::fromInteger(1LL << 40), Value::fromFloat(12.25),
                   Value::fromString(QStringLiteral("ab")), Value::fromDateTime(moment), Value::fromBlob(QByteArray("\x00\xff", 2))});
    const struct {
        FieldType type;
        Value value;
    } expected[] = {
        {FieldType::Integer, Value::fromInteger(7)},  {FieldType::Integer, Value::fromInteger(7)},
        {FieldType::Integer, Value::fromInteger(1LL << 40)}, {FieldType::Float, Value::fromFloat(12.25)},
        {FieldType::Float, Value::fromFloat(12.25)},  {FieldType::Integer, Value::fromInteger(7)},
        {FieldType::Float, Value::fromFloat(12.25)},  {FieldType::String, Value::fromString(QStringLiteral("ab"))},
        {FieldType::String, Value::fromString(QStringLiteral("ab"))}, {FieldType::String, Value::fromString(QStringLiteral("ab "))},
        {FieldType::DateTime, Value::fromDateTime(day)}, {FieldType::DateTime, Value::fromDateTime(moment)},
        {FieldType::Blob, Value::fromBlob(QByteArray("\x00\xff", 2))}, {FieldType::Unknown, Value::fromString(QStringLiteral("{}"))},
    };
    auto cur = conn->execute(QStringLiteral("SELECT * FROM typed"), {});
    ASSERT_EQ(cur->columnCount(), int(std::size(expected)));
    ASSERT_TRUE(cur->next());
    for (int i = 0; i < cur->columnCount(); ++i) {
        SCOPED_TRACE(cur->columnName(i).toStdString());
        EXPECT_EQ(cur->columnType(i), expected[i].type);
        if (expected[i].type == FieldType::DateTime)
            EXPECT_NEAR(cur->value(i).asDateTime(), expected[i].value.asDateTime(), 0.5 / 86400000);
        else
            EXPECT_EQ(cur->value(i), expected[i].value) << cur->value(i).asString().toStdString();
    }
    EXPECT_FALSE(cur->next());
    // Types known before any row arrives, nulls read as nulls.
    cur = conn->execute(QStringLiteral("SELECT d, n FROM typed WHERE false"), {});
    EXPECT_EQ(cur->columnType(0), FieldType::DateTime);
    EXPECT_EQ(cur->columnName(1), QStringLiteral("n"));
    EXPECT_FALSE(cur->next());
    EXPECT_TRUE(scalar(*conn, QStringLiteral("SELECT NULL::date")).isNull());
}

// The server's text of numbers and date-times at the edges, as the values it
// names: signs, zero, scales beyond a double's digits, integers past 64 bits,
// dates before 1900 and before year 1, fractions of a second, the infinities.
// A wall-clock value without a zone reads as written even where the local
// clock skipped that hour (a daylight-saving gap).
TEST_P(PostgresExecute, NumbersAndDateTimesReadAsTheServerWritesThem)
{
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "America/Sao_Paulo"); // clocks went from 00:00 to 01:00 on 2018-11-04
    tzset();
    const auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
        return Value::fromDateTime(platform::fromQDate(QDate(y, mo, d)) + platform::EncodeTime(h, mi, s, ms));
    };
    const struct {
        const char *sql;
        Value expected;
    } cases[] = {
        {"SELECT numeric '-12.250'", Value::fromFloat(-12.25)},
        {"SELECT numeric '0'", Value::fromFloat(0)},
        {"SELECT numeric '-0.000000000000000000000123'", Value::fromFloat(-1.23e-22)},
        {"SELECT numeric '0.1000000000000000055511151231257827021181583404541015625'", Value::fromFloat(0.1)},
        {"SELECT CAST(-9223372036854775808 AS numeric(19))", Value::fromInteger(-9223372036854775807LL - 1)},
        {"SELECT CAST(0 AS numeric(9))", Value::fromInteger(0)},
        {"SELECT CAST(-42 AS numeric(9))", Value::fromInteger(-42)},
        // Past 64 bits a whole number is the nearest double.
        {"SELECT CAST(99999999999999999999 AS numeric(20))", Value::fromFloat(1e20)},
        {"SELECT CAST(1e300 AS numeric) * 10", Value::fromFloat(1e301)},
        {"SELECT CAST(1e300 AS numeric) * 1e100", Value::fromFloat(HUGE_VAL)},
        {"SELECT CAST(-1e-300 AS numeric) * 1e-100", Value::fromFloat(0)},
        {"SELECT numeric '-Infinity'", Value::fromFloat(-HUGE_VAL)},
        {"SELECT float8 '-0.1'", Value::fromFloat(-0.1)},
        {"SELECT float8 '4.9e-324'", Value::fromFloat(4.9e-324)},
        {"SELECT int2 '-32768'", Value::fromInteger(-32768)},
        {"SELECT date '2024-02-29'", at(2024, 2, 29)},
        {"SELECT timestamp '1969-12-31 23:59:59.999'", at(1969, 12, 31, 23, 59, 59, 999)},
        {"SELECT timestamp '1899-12-30 00:00:00'", Value::fromDateTime(0)},
        {"SELECT timestamp '1850-07-01 06:00:00'", at(1850, 7, 1, 6)},
        {"SELECT timestamp '0001-01-01 00:00:01'", at(1, 1, 1, 0, 0, 1)},
        {"SELECT timestamp '0044-03-15 12:00:00 BC'", at(-44, 3, 15, 12)},
        {"SELECT date '0001-12-31 BC'", at(-1, 12, 31)},
        {"SELECT timestamp '2000-02-29 12:00:00.5'", at(2000, 2, 29, 12, 0, 0, 500)},
        {"SELECT timestamp '2000-02-29 12:00:00.123456'", at(2000, 2, 29, 12, 0, 0, 123)},
        {"SELECT timestamp '2000-02-29 12:00:00.0005'", at(2000, 2, 29, 12, 0, 0, 1)},
        {"SELECT timestamp '2000-12-31 23:59:59.9996'", at(2001, 1, 1)},
        {"SELECT timestamp '2018-11-04 00:30:00'", at(2018, 11, 4, 0, 30)},
        {"SELECT timestamp '12345-06-07 08:09:10'", at(12345, 6, 7, 8, 9, 10)},
        {"SELECT timestamp 'infinity'", Value()},
        {"SELECT date '-infinity'", Value()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const Value v = scalar(*conn, QString::fromUtf8(c.sql));
        EXPECT_EQ(v.type(), c.expected.type());
        if (c.expected.type() == FieldType::Float && std::isnan(c.expected.asFloat()))
            EXPECT_TRUE(std::isnan(v.asFloat()));
        else if (c.expected.type() == FieldType::DateTime) // exact: the same day and millisecond
            EXPECT_EQ(v.asDateTime(), c.expected.asDateTime()) << v.asDateTime() - c.expected.asDateTime();
        else
            EXPECT_EQ(v, c.expected) << v.asString().toStdString();
    }
    EXPECT_TRUE(std::isnan(scalar(*conn, QStringLiteral("SELECT numeric 'NaN'")).asFloat()));
    // A value with a zone is the local wall clock of that instant.
    EXPECT_EQ(scalar(*conn, QStringLiteral("SELECT timestamptz '2024-06-01 12:00:00+00'")).asDateTime(),
              at(2024, 6, 1, 9).asDateTime());
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

TEST_P(PostgresExecute, RowsAffectedAndTransactionsThroughPlainStatements)
{
    conn->execute(QStringLiteral("CREATE TABLE t (id int PRIMARY KEY, qty int)"), {});
    conn->execute(QStringLiteral("INSERT INTO t SELECT i, i FROM generate_series(1, 5) i"), {});
    EXPECT_EQ(conn->rowsAffected(), 5);
    conn->execute(QStringLiteral("UPDATE t SET qty = qty + 1 WHERE id > ?1"), {Value::fromInteger(2)});
    EXPECT_EQ(conn->rowsAffected(), 3);
    rows(*conn, QStringLiteral("SELECT * FROM t"));
    EXPECT_EQ(conn->rowsAffected(), 3) << "a query changes nothing";
    rows(*conn, QStringLiteral("DELETE FROM t WHERE id = 5 RETURNING id"));
    EXPECT_EQ(conn->rowsAffected(), 1);

    conn->execute(QStringLiteral("BEGIN"), {});
    conn->execute(QStringLiteral("INSERT INTO t VALUES (10, 0)"), {});
    conn->execute(QStringLiteral("SAVEPOINT a"), {});
    conn->execute(QStringLiteral("INSERT INTO t VALUES (11, 0)"), {});
    EXPECT_THROW(conn->execute(QStringLiteral("INSERT INTO t VALUES (11, 0)"), {}), EDatabaseError);
    conn->execute(QStringLiteral("ROLLBACK TO SAVEPOINT a"), {});
    conn->execute(QStringLiteral("INSERT INTO t VALUES (12, 0)"), {});
    conn->execute(QStringLiteral("COMMIT"), {});
    conn->execute(QStringLiteral("BEGIN"), {});
    conn->execute(QStringLiteral("DELETE FROM t"), {});
    conn->execute(QStringLiteral("ROLLBACK"), {});
    const auto ids = rows(*conn, QStringLiteral("SELECT id FROM t WHERE id >= 10 ORDER BY id"));
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0][0].asInteger(), 10);
    EXPECT_EQ(ids[1][0].asInteger(), 12);
    EXPECT_EQ(scalar(*conn, QStringLiteral("SELECT count(*) FROM t")).asInteger(), 6);
}

TEST_P(PostgresExecute, CursorsInterleaveCloseEarlyAndReportLateErrors)
{
    // Another statement while a cursor is being read: both go on.
    auto outer = conn->execute(QStringLiteral("SELECT i FROM generate_series(1, 1000) i"), {});
    qint64 sum = 0;
    for (int k = 0; k < 3 && outer->next(); ++k)
        sum += outer->value(0).asInteger();
    auto inner = conn->execute(QStringLiteral("SELECT i FROM generate_series(1, 10) i"), {});
    qint64 innerSum = 0;
    while (inner->next())
        innerSum += inner->value(0).asInteger();
    while (outer->next())
        sum += outer->value(0).asInteger();
    EXPECT_EQ(innerSum, 55);
    EXPECT_EQ(sum, 500500);

    // Closed early, outside and inside a transaction block: the connection and
    // the transaction stay usable, and the transaction keeps its work.
    conn->execute(QStringLiteral("CREATE TABLE kept (id int)"), {});
    for (const char *begin : {"", "BEGIN"}) {
        SCOPED_TRACE(begin);
        if (*begin)
            conn->execute(QString::fromUtf8(begin), {});
        conn->execute(QStringLiteral("INSERT INTO kept VALUES (1)"), {});
        {
            auto early = conn->execute(QStringLiteral("SELECT i FROM generate_series(1, 2000000) i"), {});
            ASSERT_TRUE(early->next());
        }
        EXPECT_EQ(scalar(*conn, QStringLiteral("SELECT 1 + 1")).asInteger(), 2);
        if (*begin)
            conn->execute(QStringLiteral("COMMIT"), {});
    }
    EXPECT_EQ(scalar(*conn, QStringLiteral("SELECT count(*) FROM kept")).asInteger(), 2);

    // An error after some rows comes from next(), after the rows before it,
    // also when the rest was moved aside for another statement.
    for (bool interleave : {false, true}) {
        SCOPED_TRACE(interleave);
        auto cur = conn->execute(QStringLiteral("SELECT 10 / (400 - i) FROM generate_series(1, 1000) i"), {});
        ASSERT_TRUE(cur->next());
        if (interleave)
            rows(*conn, QStringLiteral("SELECT 1"));
        int read = 1;
        try {
            while (cur->next())
                ++read;
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.message().startsWith(QLatin1String("ORA-01476"))) << e.message().toStdString();
        }
        EXPECT_GE(read, 1);
        EXPECT_LT(read, 400);
        EXPECT_EQ(scalar(*conn, QStringLiteral("SELECT 3")).asInteger(), 3);
    }

    // A table changed under a prepared statement: it is prepared again.
    conn->execute(QStringLiteral("CREATE TABLE shape (a int)"), {});
    EXPECT_EQ(rows(*conn, QStringLiteral("SELECT * FROM shape")).size(), 0u);
    conn->execute(QStringLiteral("ALTER TABLE shape ADD COLUMN b int"), {});
    conn->execute(QStringLiteral("INSERT INTO shape VALUES (1, 2)"), {});
    const auto r = rows(*conn, QStringLiteral("SELECT * FROM shape"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].size(), 2u);
}

// Resident memory of this process in kB.
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : -1;
}

TEST_P(PostgresExecute, AMillionRowsReadForwardInFlatMemory)
{
    // Read alone, and with another statement run on the connection after the
    // first thousand rows (the rest then waits aside, mostly in a temporary file).
    for (const bool interleaved : {false, true}) {
        SCOPED_TRACE(interleaved ? "another statement in between" : "alone");
        auto cur = conn->execute(QStringLiteral("SELECT i, 'label ' || i, current_date FROM generate_series(1, 1000000) i"), {});
        qint64 count = 0, sum = 0;
        long base = 0, peak = 0;
        while (cur->next()) {
            sum += cur->value(0).asInteger();
            if (cur->value(1).asString().isEmpty())
                break;
            if (++count == 1000) {
                base = residentKb();
                if (interleaved)
                    EXPECT_EQ(scalar(*conn, QStringLiteral("SELECT 7")).asInteger(), 7);
            }
            if (count % 50000 == 0)
                peak = std::max(peak, residentKb());
        }
        EXPECT_EQ(count, 1000000);
        EXPECT_EQ(sum, 1000000LL * 1000001LL / 2);
        // Held in memory the rows would take well over a hundred megabytes.
        if (kMemoryFiguresMeaningful)
            EXPECT_LT(peak - base, (interleaved ? 16 : 8) * 1024) << "grew from " << base << " kB to " << peak << " kB";
    }
}

TEST_P(PostgresExecute, AReaderInRepeatableReadKeepsItsSnapshotWhileAnotherInserts)
{
    conn->execute(QStringLiteral("CREATE TABLE labels (id int PRIMARY KEY, qty numeric(12,2))"), {});
    conn->execute(QStringLiteral("INSERT INTO labels SELECT i, 1.5 FROM generate_series(1, 50000) i"), {});
    auto writer = connect();

    conn->execute(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"), {});
    auto report = conn->execute(QStringLiteral("SELECT id, qty FROM labels ORDER BY id"), {});
    qint64 count = 0;
    double total = 0;
    while (report->next()) {
        total += report->value(1).asFloat();
        if (++count == 100) {
            writer->execute(QStringLiteral("INSERT INTO labels SELECT i, 2 FROM generate_series(50001, 51000) i"), {});
            EXPECT_EQ(writer->rowsAffected(), 1000);
        }
    }
    EXPECT_EQ(count, 50000);
    EXPECT_DOUBLE_EQ(total, 75000);
    // Totals of the same snapshot agree with the rows read.
    const auto sums = rows(*conn, QStringLiteral("SELECT count(*), sum(qty) FROM labels"));
    EXPECT_EQ(sums[0][0].asInteger(), count);
    EXPECT_DOUBLE_EQ(sums[0][1].asFloat(), total);
    conn->execute(QStringLiteral("COMMIT"), {});
    EXPECT_EQ(scalar(*conn, QStringLiteral("SELECT count(*) FROM labels")).asInteger(), 51000);
}

} // namespace
