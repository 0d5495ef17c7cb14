// Oracle's regular expressions, MERGE, interval and datetime literals and the
// text built-ins (TRIM, LTRIM, RTRIM, CONCAT, ASCII, CHR, SYS_CONTEXT) on both
// backends, as Oracle documents them: its examples with their results,
// adapted to DUAL or to small tables of these tests.
#include "dialect_fixture.h"
#include "db/postgres_backend.h"
#include "platform/exceptions.h"
#include <QSysInfo>

using db::Value;
using namespace dialecttest;

namespace {

class ConformanceFunctions : public DialectCases {
protected:
    void SetUp() override
    {
        DialectCases::SetUp();
        // The names of REGEXP_LIKE's examples; the tables of MERGE's.
        const char *const setup[] = {
            "CREATE TABLE ORVEX.PESSOA (ID NUMBER(4), NOME VARCHAR2(30), FONE VARCHAR2(20))",
            "INSERT INTO ORVEX.PESSOA VALUES (1, 'Steven', '515.123.4567')",
            "INSERT INTO ORVEX.PESSOA VALUES (2, 'Stephen', '515.123.4568')",
            "INSERT INTO ORVEX.PESSOA VALUES (3, 'Stefan', '011.44.1344.429268')",
            "INSERT INTO ORVEX.PESSOA VALUES (4, 'De Haan', NULL)",
            "INSERT INTO ORVEX.PESSOA VALUES (5, 'Khoo', '515.127.4562')",
            "INSERT INTO ORVEX.PESSOA VALUES (6, 'Smith', '590.423.4567')",
            "CREATE TABLE ORVEX.BONUS (EMP NUMBER(6), BONUS NUMBER(8,2))",
            "INSERT INTO ORVEX.BONUS VALUES (153, 100)",
            "INSERT INTO ORVEX.BONUS VALUES (154, 100)",
            "INSERT INTO ORVEX.BONUS VALUES (155, 100)",
            "CREATE TABLE ORVEX.EMP (EMP NUMBER(6), SALARY NUMBER(8,2), DEPT NUMBER(4))",
            "INSERT INTO ORVEX.EMP VALUES (153, 8000, 80)",
            "INSERT INTO ORVEX.EMP VALUES (154, 9500, 80)",
            "INSERT INTO ORVEX.EMP VALUES (156, 7000, 80)",
            "INSERT INTO ORVEX.EMP VALUES (157, 9000, 80)",
            "INSERT INTO ORVEX.EMP VALUES (160, 3000, 50)",
        };
        for (db::Connection *conn : {embedded.get(), server.get()})
            for (const char *sql : setup)
                conn->execute(QString::fromLatin1(sql), {});
    }
};

TEST_F(ConformanceFunctions, RegularExpressions)
{
    const Case cases[] = {
        // REGEXP_REPLACE: every match by default; \n is the n-th subexpression.
        {"SELECT REGEXP_REPLACE(FONE, '([[:digit:]]{3})\\.([[:digit:]]{3})\\.([[:digit:]]{4})', '(\\1) \\2-\\3') "
         "FROM ORVEX.PESSOA WHERE ID IN (1, 3, 4) ORDER BY ID",
         {}, "(515) 123-4567;011.44.1344.429268;NULL"},
        {"SELECT REGEXP_REPLACE('Argentina', '(.)', '\\1 ') FROM DUAL", {}, "A r g e n t i n a "},
        {"SELECT REGEXP_REPLACE('500   Oracle     Parkway,    Redwood  Shores, CA', '( ){2,}', ' ') FROM DUAL", {},
         "500 Oracle Parkway, Redwood Shores, CA"},
        // Position and occurrence: only the occurrence-th match from the position.
        {"SELECT REGEXP_REPLACE('aaa bbb aaa', 'a+', 'x', 1, 2), REGEXP_REPLACE('aaa bbb aaa', 'a', 'x', 3) FROM DUAL", {},
         "aaa bbb x|aax bbb xxx"},
        // No replacement removes the matches; a NULL text stays NULL; all removed is NULL.
        {"SELECT REGEXP_REPLACE('a1b2', '[0-9]'), REGEXP_REPLACE(NULL, 'a', 'b'), REGEXP_REPLACE('123', '\\d') FROM DUAL", {},
         "ab|NULL|NULL"},
        {"SELECT REGEXP_REPLACE('abc', 'B', 'x', 1, 0, 'i'), REGEXP_REPLACE('abc', 'B', 'x', 1, 0, 'c') FROM DUAL", {},
         "axc|abc"},
        // Numbers are matched and put in as the text Oracle writes for them.
        {"SELECT REGEXP_REPLACE(PRECO, '\\.', ',') || '/' || REGEXP_REPLACE('a-b', '-', 0.5), REGEXP_COUNT(ID * 111, '1') "
         "FROM ORVEX_VEN.ITEM WHERE ID = 1",
         {}, "10,5/a.5b|3"},
        // REGEXP_SUBSTR.
        {"SELECT REGEXP_SUBSTR('500 Oracle Parkway, Redwood Shores, CA', ',[^,]+,') FROM DUAL", {}, ", Redwood Shores,"},
        {"SELECT REGEXP_SUBSTR('http://www.example.com/products', 'http://([[:alnum:]]+\\.?){3,4}/?') FROM DUAL", {},
         "http://www.example.com/"},
        {"SELECT REGEXP_SUBSTR('1234567890', '(123)(4(56)(78))', 1, 1, 'i', 1), "
         "REGEXP_SUBSTR('1234567890', '(123)(4(56)(78))', 1, 1, 'i', 4) FROM DUAL",
         {}, "123|78"},
        {"SELECT REGEXP_SUBSTR('one two three', '\\w+', 1, 3), REGEXP_SUBSTR('one two three', '\\w+', 1, 4), "
         "REGEXP_SUBSTR('<a><b>', '<.+?>') FROM DUAL",
         {}, "three|NULL|<a>"},
        // REGEXP_INSTR: the position of the match, or of what follows it (return option 1).
        {"SELECT REGEXP_INSTR('500 Oracle Parkway, Redwood Shores, CA', '[^ ]+', 1, 6) FROM DUAL", {}, "37"},
        {"SELECT REGEXP_INSTR('500 Oracle Parkway, Redwood Shores, CA', '[s|r|p][[:alpha:]]{6}', 3, 2, 1, 'i') FROM DUAL", {},
         "28"},
        {"SELECT REGEXP_INSTR('1234567890', '(123)(4(56)(78))', 1, 1, 0, 'i', 1), "
         "REGEXP_INSTR('1234567890', '(123)(4(56)(78))', 1, 1, 0, 'i', 2), "
         "REGEXP_INSTR('1234567890', '(123)(4(56)(78))', 1, 1, 0, 'i', 4) FROM DUAL",
         {}, "1|4|7"},
        {"SELECT REGEXP_INSTR('abc', 'x'), REGEXP_INSTR(NULL, 'x') FROM DUAL", {}, "0|NULL"},
        // REGEXP_COUNT.
        {"SELECT REGEXP_COUNT('123123123123123', '(12)3', 1, 'i') FROM DUAL", {}, "5"},
        {"SELECT REGEXP_COUNT('123123123123', '123', 3, 'i') FROM DUAL", {}, "3"},
        {"SELECT REGEXP_COUNT('ABC abc', 'a'), REGEXP_COUNT('ABC abc', 'a', 1, 'i') FROM DUAL", {}, "1|2"},
        // REGEXP_LIKE as a condition.
        {"SELECT NOME FROM ORVEX.PESSOA WHERE REGEXP_LIKE(NOME, '^Ste(v|ph)en$') ORDER BY ID", {}, "Steven;Stephen"},
        {"SELECT NOME FROM ORVEX.PESSOA WHERE REGEXP_LIKE(NOME, '([aeiou])\\1', 'i') ORDER BY ID", {}, "De Haan;Khoo"},
        {"SELECT COUNT(*) FROM ORVEX.PESSOA WHERE NOT REGEXP_LIKE(NOME, '^s', 'i')", {}, "2"},
        // Match parameters: . stops at a newline unless 'n'; ^ and $ at each line with 'm';
        // 'x' ignores blanks in the pattern.
        {"SELECT CASE WHEN REGEXP_LIKE('a' || CHR(10) || 'b', 'a.b') THEN 1 ELSE 0 END, "
         "CASE WHEN REGEXP_LIKE('a' || CHR(10) || 'b', 'a.b', 'n') THEN 1 ELSE 0 END, "
         "REGEXP_COUNT('ab' || CHR(10) || 'ab', '^ab$'), REGEXP_COUNT('ab' || CHR(10) || 'ab', '^ab$', 1, 'm'), "
         "REGEXP_SUBSTR('abc', 'a b c', 1, 1, 'x'), REGEXP_SUBSTR('a#b', 'a # b', 1, 1, 'x') FROM DUAL",
         {}, "0|1|0|2|abc|a#b"},
        // A bracket list matches a newline; . does not.
        {"SELECT REGEXP_SUBSTR('a' || CHR(10) || 'b,c', '[^,]+'), REGEXP_COUNT('a' || CHR(10) || 'b', '.'), "
         "REGEXP_SUBSTR('x' || CHR(10) || 'ab', '^a.', 1, 1, 'm'), REGEXP_COUNT('a.b', '[.]'), "
         "REGEXP_COUNT('a' || CHR(10) || 'b', '[[:alpha:]].', 1, 'n') FROM DUAL",
         {}, "a\nb|2|ab|1|1"},
        // Perl's classes and POSIX's; text beyond ASCII counts in characters.
        {"SELECT REGEXP_SUBSTR('Preço: 12,50 R$', '\\d+,\\d+'), REGEXP_INSTR('ação 1', '[[:digit:]]'), "
         "REGEXP_SUBSTR('São Paulo', '[[:alpha:]]+'), REGEXP_COUNT('a b\tc', '[[:space:]]') FROM DUAL",
         {}, "12,50|6|São|2"},
        // Out of range arguments; a bad match parameter; bad patterns.
        {"SELECT REGEXP_SUBSTR('abc', 'b', 0) FROM DUAL", {}, "ORA-01428"},
        {"SELECT REGEXP_INSTR('abc', 'b', 1, 0) FROM DUAL", {}, "ORA-01428"},
        {"SELECT REGEXP_COUNT('abc', 'b', 1, 'q') FROM DUAL", {}, "ORA-01760"},
        {"SELECT REGEXP_SUBSTR('abc', '(b') FROM DUAL", {}, "ORA-12725"},
        {"SELECT REGEXP_SUBSTR('abc', '[b') FROM DUAL", {}, "ORA-12726"},
        {"SELECT REGEXP_SUBSTR('abc', 'b{3,1}') FROM DUAL", {}, "ORA-12732"},
        {"SELECT REGEXP_LIKE('abc') FROM DUAL", {}, "ORA-00909"},
    };
    expectOnBoth(std::vector<Case>(std::begin(cases), std::end(cases)));
}

TEST_F(ConformanceFunctions, TextFunctions)
{
    const Case cases[] = {
        // TRIM: one character from the start, the end or both; the blank without one.
        {"SELECT TRIM(LEADING '0' FROM '000123'), TRIM(TRAILING 'x' FROM 'axx'), TRIM(BOTH '*' FROM '**a*b**'), "
         "'[' || TRIM('  a b  ') || ']', TRIM('x' FROM 'xax') FROM DUAL",
         {}, "123|a|a*b|[a b]|a"},
        {"SELECT TRIM(LEADING 0 FROM 000120), TRIM('a' FROM 'aaa'), TRIM(NULL FROM 'a'), TRIM(' ' FROM NULL) FROM DUAL", {},
         "120|NULL|NULL|NULL"},
        {"SELECT TRIM('ab' FROM 'abc') FROM DUAL", {}, "ORA-30001"},
        // LTRIM and RTRIM take any set.
        {"SELECT LTRIM('<=====>BROWNING<=====>', '<>='), RTRIM('<=====>BROWNING<=====>', '<>='), "
         "'[' || LTRIM('  a ') || ']', RTRIM('xyxy', 'xy') FROM DUAL",
         {}, "BROWNING<=====>|<=====>BROWNING|[a ]|NULL"},
        // CONCAT is ||: NULL adds nothing, both NULL is NULL.
        {"SELECT CONCAT(CONCAT('Hunold', '''s job category is '), 'IT_PROG'), CONCAT('a', NULL), CONCAT(NULL, NULL), "
         "CONCAT('n=', 0.5) FROM DUAL",
         {}, "Hunold's job category is IT_PROG|a|NULL|n=.5"},
        {"SELECT CONCAT('D:', DATA), CONCAT(PRECO, ?1), CONCAT(?2, 'x') FROM ORVEX_VEN.ITEM WHERE ID = 1",
         {Value::fromDateTime(at(2024, 3, 5)), Value::fromFloat(0.25)}, "D:01-MAR-24|10.505-MAR-24|.25x"},
        {"SELECT CONCAT('a', 'b', 'c') FROM DUAL", {}, "ORA-00909"},
        {"SELECT REGEXP_SUBSTR(DATA, '[A-Z]+'), LTRIM(DATA, '0'), ASCII(DATA), REGEXP_COUNT(?1, '-') FROM ORVEX_VEN.ITEM "
         "WHERE ID = 1",
         {Value::fromDateTime(at(2024, 3, 5))}, "MAR|1-MAR-24|48|2"},
        // ASCII and CHR in AL32UTF8: a character's code is its UTF-8 bytes.
        {"SELECT CHR(67) || CHR(65) || CHR(84), ASCII('Q'), ASCII('Quick'), ASCII('é'), CHR(50089), ASCII(NULL), CHR(NULL) "
         "FROM DUAL",
         {}, "CAT|81|81|50089|é|NULL|NULL"},
        {"SELECT ASCII(CHR(14844588)), CHR(14844588) FROM DUAL", {}, "14844588|€"},
        // SYS_CONTEXT('USERENV', ...): the session's user and schema; its NLS
        // language (the session's defaults: AMERICAN, AMERICA); other names are refused.
        {"SELECT SYS_CONTEXT('USERENV', 'SESSION_USER'), SYS_CONTEXT('userenv', 'current_user'), "
         "SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA') FROM DUAL",
         {}, "ORVEX_TEST|ORVEX_TEST|ORVEX_TEST"},
        {"SELECT SYS_CONTEXT('USERENV', 'LANG'), SYS_CONTEXT('USERENV', 'LANGUAGE'), SYS_CONTEXT('OTHER', 'X') FROM DUAL", {},
         "US|AMERICAN_AMERICA.AL32UTF8|NULL"},
        {"SELECT CASE WHEN SYS_CONTEXT('USERENV', 'DB_NAME') IS NOT NULL THEN 1 END FROM DUAL", {}, "1"},
        {"SELECT SYS_CONTEXT('USERENV', 'NO_SUCH_THING') FROM DUAL", {}, "ORA-02003"},
    };
    expectOnBoth(std::vector<Case>(std::begin(cases), std::end(cases)));
    const std::string host = QSysInfo::machineHostName().toStdString();
    for (db::Connection *conn : {embedded.get(), server.get()})
        EXPECT_EQ(run(*conn, QStringLiteral("SELECT SYS_CONTEXT('USERENV', 'TERMINAL') FROM DUAL")).rows.toStdString(), host);
}

TEST_F(ConformanceFunctions, IntervalAndDatetimeLiterals)
{
    const Case cases[] = {
        // DATE and TIMESTAMP literals; a bad one is refused as Oracle refuses it.
        {"SELECT DATE '2024-02-29', TIMESTAMP '2024-01-31 23:59:30', TIMESTAMP '2024-01-31 08:00:00.25' FROM DUAL", {},
         "2024-02-29 00:00:00|2024-01-31 23:59:30|2024-01-31 08:00:00"},
        {"SELECT DATE '2023-02-29' FROM DUAL", {}, "ORA-01847"},
        {"SELECT DATE '2024-13-01' FROM DUAL", {}, "ORA-01843"},
        {"SELECT DATE '01/02/2024' FROM DUAL", {}, "ORA-01861"},
        {"SELECT TIMESTAMP '2024-01-01 24:00:00' FROM DUAL", {}, "ORA-01850"},
        // Days to seconds: DATE + or - an interval.
        {"SELECT DATE '2024-01-01' + INTERVAL '2' DAY, DATE '2024-01-01' + INTERVAL '3' HOUR, "
         "DATE '2024-01-01' - INTERVAL '30' MINUTE, DATE '2024-01-01' + INTERVAL '2 10:30:00' DAY TO SECOND, "
         "DATE '2024-01-01' + INTERVAL '90' SECOND FROM DUAL",
         {}, "2024-01-03 00:00:00|2024-01-01 03:00:00|2023-12-31 23:30:00|2024-01-03 10:30:00|2024-01-01 00:01:30"},
        {"SELECT DATA + INTERVAL '12:30' HOUR TO MINUTE, DATA - INTERVAL '-1' DAY FROM ORVEX_VEN.ITEM WHERE ID = 2", {},
         "2024-03-11 00:30:00|2024-03-11 12:00:00"},
        // Years and months: the same day of the target month, which must exist (ORA-01839).
        {"SELECT DATE '2024-01-15' + INTERVAL '1' MONTH, DATE '2024-01-15' + INTERVAL '1-6' YEAR TO MONTH, "
         "DATE '2024-03-31' - INTERVAL '1' YEAR FROM DUAL",
         {}, "2024-02-15 00:00:00|2025-07-15 00:00:00|2023-03-31 00:00:00"},
        {"SELECT DATE '2024-01-31' + INTERVAL '1' MONTH FROM DUAL", {}, "ORA-01839"},
        {"SELECT DATE '2024-03-31' - INTERVAL '1' MONTH FROM DUAL", {}, "ORA-01839"},
        {"SELECT INTERVAL '2' MONTH + DATE '2024-01-10', INTERVAL '1' DAY + DATE '2024-01-10' FROM DUAL", {},
         "2024-03-10 00:00:00|2024-01-11 00:00:00"},
        {"SELECT DATA + INTERVAL '1' MONTH FROM ORVEX_VEN.ITEM ORDER BY ID", {},
         "2024-04-01 00:00:00;2024-04-10 12:00:00;NULL"},
        // The leading field holds two digits unless told; fields past their range.
        {"SELECT DATE '2024-01-01' + INTERVAL '300' DAY FROM DUAL", {}, "ORA-01873"},
        {"SELECT DATE '2024-01-01' + INTERVAL '300' DAY(3) FROM DUAL", {}, "2024-10-27 00:00:00"},
        {"SELECT DATE '2024-01-01' + INTERVAL '1-12' YEAR TO MONTH FROM DUAL", {}, "ORA-01843"},
        {"SELECT DATE '2024-01-01' + INTERVAL '1 25:00:00' DAY TO SECOND FROM DUAL", {}, "ORA-01850"},
        {"SELECT DATE '2024-01-01' + INTERVAL 'x' DAY FROM DUAL", {}, "ORA-01867"},
        // An interval is a value here only when added to or taken from a date.
        {"SELECT DATE '2024-01-01' + (INTERVAL '1' DAY) - (INTERVAL '1' MONTH) FROM DUAL", {}, "2023-12-02 00:00:00"},
        {"SELECT INTERVAL '2' DAY FROM DUAL", {}, "ORA-03001"},
        {"SELECT 1 FROM DUAL WHERE DATE '2024-01-02' - DATE '2024-01-01' < INTERVAL '2' DAY", {}, "ORA-03001"},
    };
    expectOnBoth(std::vector<Case>(std::begin(cases), std::end(cases)));
}

// MERGE: the matched target rows updated (DELETE WHERE then takes those of
// them it holds for, on their new values), the unmatched source rows
// inserted; the rows affected are the merged rows. A target row that two
// source rows match is ORA-30926 and the statement changes nothing; a column
// the ON condition reads cannot be set (ORA-38104).
TEST_F(ConformanceFunctions, Merge)
{
    struct MergeCase {
        const char *sql;
        const char *outcome; // the rows affected, or an ORA- code
        const char *after;   // ORVEX.BONUS afterwards, by EMP
    };
    const char *unchanged = "153|100;154|100;155|100";
    const MergeCase cases[] = {
        // Oracle's example, on its employees of department 80.
        {"MERGE INTO ORVEX.BONUS D USING (SELECT EMP, SALARY, DEPT FROM ORVEX.EMP WHERE DEPT = 80) S "
         "ON (D.EMP = S.EMP) "
         "WHEN MATCHED THEN UPDATE SET D.BONUS = D.BONUS + S.SALARY * .01 DELETE WHERE (S.SALARY > 8000) "
         "WHEN NOT MATCHED THEN INSERT (D.EMP, D.BONUS) VALUES (S.EMP, S.SALARY * .01) WHERE (S.SALARY <= 8000)",
         "3", "153|180;155|100;156|70"},
        // DELETE WHERE reads the updated value; the branches in the other order.
        {"MERGE INTO ORVEX.BONUS USING ORVEX.EMP ON (BONUS.EMP = EMP.EMP) "
         "WHEN NOT MATCHED THEN INSERT VALUES (EMP.EMP, 1) "
         "WHEN MATCHED THEN UPDATE SET BONUS = CASE WHEN SALARY > 9000 THEN BONUS + 95 ELSE BONUS + 80 END "
         "DELETE WHERE BONUS > 190;",
         "5", "153|180;155|100;156|1;157|1;160|1"},
        // Only one branch, each with a WHERE; nothing to merge.
        {"MERGE INTO ORVEX.BONUS D USING ORVEX.EMP S ON (D.EMP = S.EMP) "
         "WHEN MATCHED THEN UPDATE SET BONUS = S.SALARY WHERE S.SALARY < 9000",
         "1", "153|8000;154|100;155|100"},
        {"MERGE INTO ORVEX.BONUS D USING (SELECT * FROM ORVEX.EMP WHERE DEPT = 50) S ON (D.EMP = S.EMP) "
         "WHEN NOT MATCHED THEN INSERT (EMP, BONUS) VALUES (S.EMP, S.SALARY / 100) WHERE S.SALARY > 100",
         "1", "153|100;154|100;155|100;160|30"},
        {"MERGE INTO ORVEX.BONUS D USING (SELECT * FROM ORVEX.EMP WHERE DEPT = 99) S ON (D.EMP = S.EMP) "
         "WHEN MATCHED THEN UPDATE SET D.BONUS = 0 WHEN NOT MATCHED THEN INSERT (EMP, BONUS) VALUES (S.EMP, 0)",
         "0", unchanged},
        // Two source rows for one target row; a set column that ON reads.
        {"MERGE INTO ORVEX.BONUS D USING (SELECT 153 EMP, 1 X FROM DUAL UNION ALL SELECT 153, 2 FROM DUAL) S "
         "ON (D.EMP = S.EMP) WHEN MATCHED THEN UPDATE SET D.BONUS = S.X",
         "ORA-30926", unchanged},
        {"MERGE INTO ORVEX.BONUS D USING ORVEX.EMP S ON (D.EMP = S.EMP) WHEN MATCHED THEN UPDATE SET D.EMP = 1", "ORA-38104",
         unchanged},
        {"MERGE ORVEX.BONUS D USING ORVEX.EMP S ON (D.EMP = S.EMP) WHEN MATCHED THEN UPDATE SET D.BONUS = 1", "ORA-00925",
         unchanged},
        {"BEGIN MERGE INTO ORVEX.BONUS D USING ORVEX.EMP S ON (D.EMP = S.EMP) WHEN MATCHED THEN UPDATE SET D.BONUS = 1; END;",
         "ORA-06550", unchanged}, // a MERGE runs as a statement of its own only
    };
    for (const MergeCase &c : cases) {
        SCOPED_TRACE(c.sql);
        for (db::Connection *conn : {embedded.get(), server.get()}) {
            SCOPED_TRACE(conn->backendName().toStdString());
            conn->execute(QStringLiteral("BEGIN DELETE FROM ORVEX.BONUS; INSERT INTO ORVEX.BONUS VALUES (153, 100); "
                                         "INSERT INTO ORVEX.BONUS VALUES (154, 100); INSERT INTO ORVEX.BONUS VALUES (155, 100); END;"),
                          {});
            std::string outcome;
            try {
                conn->execute(QString::fromUtf8(c.sql), {});
                outcome = std::to_string(conn->rowsAffected());
            } catch (const platform::EDatabaseError &e) {
                outcome = e.databaseText().left(9).toStdString();
                if (outcome != c.outcome)
                    ADD_FAILURE() << e.message().toStdString();
            }
            EXPECT_EQ(outcome, c.outcome);
            EXPECT_EQ(run(*conn, QStringLiteral("SELECT EMP, BONUS FROM ORVEX.BONUS ORDER BY EMP")).rows.toStdString(), c.after);
        }
    }
}

// A pattern that backtracks without end on a backtracking engine: the
// embedded one stops it with an error (ORA-12733), the server's engine, which
// does not backtrack over these, answers at once.
TEST_F(ConformanceFunctions, RunawayPatternsEndOnBothBackends)
{
    const char *const patterns[] = {"^(a+)+$", "^(a|aa)*$", "^(a*)*$", "^([a-z]+[a-z]*)+[0-9]$"};
    for (const char *p : patterns) {
        SCOPED_TRACE(p);
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM DUAL WHERE REGEXP_LIKE(RPAD('a', 60, 'a') || '!', '%1')")
                                .arg(QLatin1String(p));
        EXPECT_EQ(run(*embedded, sql).error.toStdString(), "ORA-12733");
        const Outcome onServer = run(*server, sql);
        EXPECT_EQ(onServer.error.toStdString(), "") << onServer.rows.toStdString();
        EXPECT_EQ(onServer.rows.toStdString(), "0");
    }
}

} // namespace
