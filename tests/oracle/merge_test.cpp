// MERGE on the embedded database, where it runs as several statements: what
// the two-backend table cannot show (a failed MERGE inside the caller's
// transaction undoes only itself; the rows one MERGE's DELETE WHERE noted
// never reach the next).
#include "db/connection.h"
#include "db/fixture.h"

using dbtest::HostDb;

namespace {

class OracleMerge : public HostDb {
protected:
    void SetUp() override
    {
        HostDb::SetUp();
        exec("CREATE TABLE ORVEX_FIS.ALVO (K NUMBER(4), V NUMBER(6))");
        exec("CREATE TABLE ORVEX_FIS.FONTE (K NUMBER(4), V NUMBER(6))");
    }
    void exec(const char *sql) { m_db->connection().execute(QString::fromUtf8(sql), {}); }
    void reset()
    {
        exec("BEGIN DELETE FROM ORVEX_FIS.ALVO; DELETE FROM ORVEX_FIS.FONTE; INSERT INTO ORVEX_FIS.ALVO VALUES (1, 10); "
             "INSERT INTO ORVEX_FIS.ALVO VALUES (2, 20); INSERT INTO ORVEX_FIS.ALVO VALUES (3, 30); "
             "INSERT INTO ORVEX_FIS.FONTE VALUES (2, 200); INSERT INTO ORVEX_FIS.FONTE VALUES (4, 400); END;");
    }
    std::string rows(const char *table = "ORVEX_FIS.ALVO")
    {
        auto cur = m_db->connection().execute(QStringLiteral("SELECT K, V FROM %1 ORDER BY K").arg(QLatin1String(table)), {});
        QStringList out;
        while (cur->next())
            out << cur->value(0).asString() + QLatin1Char('|') + cur->value(1).asString();
        return out.join(QLatin1Char(';')).toStdString();
    }
    // The rows affected, or the error's Oracle code.
    std::string merge(const char *sql)
    {
        try {
            m_db->connection().execute(QString::fromUtf8(sql), {});
            return std::to_string(m_db->connection().rowsAffected());
        } catch (const platform::EDatabaseError &e) {
            return e.databaseText().left(9).toStdString();
        }
    }
};

TEST_F(OracleMerge, CountsMergedRowsAndChangesNothingOnError)
{
    const char *unchanged = "1|10;2|20;3|30";
    const struct {
        const char *sql, *outcome, *after;
    } cases[] = {
        // No source rows: nothing merged, nothing changed.
        {"MERGE INTO ORVEX_FIS.ALVO A USING (SELECT * FROM ORVEX_FIS.FONTE WHERE K > 99) F ON (A.K = F.K) "
         "WHEN MATCHED THEN UPDATE SET A.V = F.V DELETE WHERE A.V > 0 WHEN NOT MATCHED THEN INSERT VALUES (F.K, F.V)",
         "0", unchanged},
        // Every matched row updated then deleted: still merged rows.
        {"MERGE INTO ORVEX_FIS.ALVO A USING ORVEX_FIS.FONTE F ON (A.K = F.K) "
         "WHEN MATCHED THEN UPDATE SET A.V = F.V DELETE WHERE A.V = 200 WHEN NOT MATCHED THEN INSERT VALUES (F.K, F.V)",
         "2", "1|10;3|30;4|400"},
        // A source row that matches no target row and fails the insert's WHERE.
        {"MERGE INTO ORVEX_FIS.ALVO A USING ORVEX_FIS.FONTE F ON (A.K = F.K) "
         "WHEN NOT MATCHED THEN INSERT (K, V) VALUES (F.K, F.V) WHERE F.V < 100",
         "0", unchanged},
        // Two source rows for one target row, in the update or in its WHERE's reach.
        {"MERGE INTO ORVEX_FIS.ALVO A USING (SELECT 1 K, 5 V FROM DUAL UNION ALL SELECT 1, 6 FROM DUAL) F ON (A.K = F.K) "
         "WHEN MATCHED THEN UPDATE SET A.V = F.V WHEN NOT MATCHED THEN INSERT VALUES (F.K, F.V)",
         "ORA-30926", unchanged},
        {"MERGE INTO ORVEX_FIS.ALVO A USING (SELECT 1 K, 5 V FROM DUAL UNION ALL SELECT 1, 6 FROM DUAL) F ON (A.K = F.K) "
         "WHEN MATCHED THEN UPDATE SET A.V = F.V WHERE F.V = 6",
         "1", "1|6;2|20;3|30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        reset();
        EXPECT_EQ(merge(c.sql), c.outcome);
        EXPECT_EQ(rows(), c.after);
    }
}

TEST_F(OracleMerge, AFailedMergeInsideATransactionUndoesOnlyItself)
{
    reset();
    exec("SAVEPOINT ANTES");
    exec("INSERT INTO ORVEX_FIS.ALVO VALUES (9, 90)");
    EXPECT_EQ(merge("MERGE INTO ORVEX_FIS.ALVO A USING (SELECT 9 K FROM DUAL UNION ALL SELECT 9 FROM DUAL) F "
                    "ON (A.K = F.K) WHEN MATCHED THEN UPDATE SET A.V = 0"),
              "ORA-30926");
    EXPECT_EQ(rows(), "1|10;2|20;3|30;9|90");
    exec("ROLLBACK TO SAVEPOINT ANTES");
    EXPECT_EQ(rows(), "1|10;2|20;3|30");
}

TEST_F(OracleMerge, TheRowsOneDeleteWhereNotedNeverReachTheNext)
{
    reset();
    const char *three = "MERGE INTO ORVEX_FIS.ALVO A USING (SELECT 3 K, 300 V FROM DUAL) F ON (A.K = F.K) ";
    EXPECT_EQ(merge((std::string(three) + "WHEN MATCHED THEN UPDATE SET A.V = F.V DELETE WHERE A.V = 300").c_str()), "1");
    EXPECT_EQ(rows(), "1|10;2|20");
    exec("INSERT INTO ORVEX_FIS.ALVO VALUES (3, 30)"); // the last row's place again
    EXPECT_EQ(merge((std::string(three) + "WHEN MATCHED THEN UPDATE SET A.V = A.V + 1 DELETE WHERE A.V > 1000").c_str()), "1");
    EXPECT_EQ(rows(), "1|10;2|20;3|31");
}

} // namespace
