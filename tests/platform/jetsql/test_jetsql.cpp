/*
 * Checks how Jet SQL is translated for SQLite, mostly by running the result and comparing rows.
 * Expressions are evaluated alone, whole statements run against a small set of tables that the
 * fixture builds anew for each test, and input that must be refused goes to the translator without
 * a database. The last tests compare the translated text itself. Expected values carry the type
 * tags of JetTestDb, and tests that change data read changes() or select the rows again.
 */
#include "JetTestDb.h"

#include "platform/dao/Error.h"
#include "platform/dao/JetSql.h"

#include <gtest/gtest.h>

using tvn::test::JetTestDb;

namespace {

struct ExprCase {
    const char* name;
    const char* jet;
    // Comparisons give SQLite's 1 and 0, but the literal True is Jet's -1, so a true answer can be
    // "int:1" or "int:-1" depending on the expression.
    const char* expected;
};

// Shows the Jet text on a failure, since the name alone doesn't tell what was evaluated.
void PrintTo(const ExprCase& c, std::ostream* os)
{
    *os << c.jet;
}

class JetExpression : public ::testing::TestWithParam<ExprCase> { };

// eval translates before it runs, so a row can fail in either step. NoSuchFunction passes the
// translator and is refused by SQLite, which is why its expected message ends with the SQL.
TEST_P(JetExpression, MeansWhatJetMeans)
{
    JetTestDb db;
    EXPECT_EQ(db.eval(QString::fromUtf8(GetParam().jet)), QString::fromUtf8(GetParam().expected));
}

const ExprCase kTranslationRules[] = {
    { "DateLiteral", "#2009/04/01#", "text:2009-04-01" },
    { "DateLiteralUnpadded", "#2016-4-1#", "text:2016-04-01" },
    { "DateLiteralWithTime", "#2009/4/1 10:30#", "text:2009-04-01 10:30:00" },
    { "DateLiteralMidnightIsPlainDate", "#2009/04/01 00:00:00#", "text:2009-04-01" },
    { "DateLiteralMonthFirstWhenYearLast", "#4/1/2009#", "text:2009-04-01" },
    { "DateLiteralTimeOnly", "#10:30:00#", "text:1899-12-30 10:30:00" },
    { "DateLiteralPm", "#2009/04/01 1:05 PM#", "text:2009-04-01 13:05:00" },
    { "DateLiteralsCompareAsDates", "#2009/4/30 23:59# < #2009/05/01#", "int:1" },
    { "DoubleQuotedText", "\"it\"\"s\"", "text:it\"s" },
    { "SingleQuotedText", "'it''s'", "text:it's" },
    { "TextKeepsCommentMarks", "'a--b;c'", "text:a--b;c" },
    { "ConcatNumber", "'利用者' & 12", "text:利用者12" },
    { "ConcatNullIsEmpty", "'a' & NULL & 'b'", "text:ab" },
    { "ConcatNullAndNullIsNull", "NULL & NULL", "null" },
    { "ConcatRealShortest", "(3 / 2) & '' & (4 / 2)", "text:1.52" },
    { "ConcatBindsLooserThanPlus", "'x' & 1 + 2", "text:x3" },
    { "ConcatInComparison", "(NULL & '') <> 'a'", "int:1" },
    { "DivisionIsReal", "7 / 2", "real:3.5" },
    { "DivisionByZeroFails", "1 / 0", "error:0 で除算しました。" },
    { "IntegerDivision", "7 \\ 2", "int:3" },
    { "IntegerDivisionRoundsOperands", "7.5 \\ 2", "int:4" },
    { "IntegerDivisionNegative", "-7 \\ 2", "int:-3" },
    { "Mod", "7 Mod 3", "int:1" },
    { "ModNegative", "-7 mod 3", "int:-1" },
    { "ModRoundsOperands", "7.5 Mod 2", "int:0" },
    { "ModBindsTighterThanPlus", "1 + 7 Mod 3", "int:2" },
    { "Power", "2 ^ 3", "real:8" },
    { "NegationBelowPower", "-2 ^ 2", "real:-4" },
    { "True", "True", "int:-1" },
    { "False", "false", "int:0" },
    { "NotTrue", "Not True", "int:0" },
    { "NotBindsLooserThanComparison", "NOT 1 = 2 AND 2 = 2", "int:1" },
    { "OrBindsLooserThanAnd", "1 = 1 OR 1 = 2 AND 1 = 2", "int:1" },
    { "UnaryMinusOfGroup", "-(2 + 3) * 2", "int:-10" },
    { "MinusMinus", "3 - -1", "int:4" },
    { "ComparisonChain", "(1 = 1) = 1", "int:1" },
    { "LikeStar", "'ABCdef' LIKE 'abc*'", "int:1" },
    { "LikeQuestion", "'abc' LIKE 'a?c'", "int:1" },
    { "LikeQuestionIsOneChar", "'abbc' LIKE 'a?c'", "int:0" },
    { "LikeHashIsDigit", "'a1c' LIKE 'a#c'", "int:1" },
    { "LikeHashRejectsLetter", "'abc' LIKE 'a#c'", "int:0" },
    { "LikeRange", "'B' LIKE '[a-c]'", "int:1" },
    { "LikeNegatedRange", "'d' LIKE '[!a-c]'", "int:1" },
    { "LikeNegatedRangeRejects", "'b' LIKE '[!a-c]'", "int:0" },
    { "LikeEscapedStar", "'a*c' LIKE 'a[*]c'", "int:1" },
    { "LikeEscapedStarIsLiteral", "'abc' LIKE 'a[*]c'", "int:0" },
    { "LikePercentIsLiteral", "'1001' LIKE '100%'", "int:0" },
    { "LikeUnderscoreIsLiteral", "'a_c' LIKE 'a_c'", "int:1" },
    { "LikeStarInMiddle", "'株式会社ABC商事' LIKE '*ABC*'", "int:1" },
    { "LikeWithoutWildcardsIsEquality", "'1310000001' LIKE '1310000001'", "int:1" },
    { "NotLike", "'abc' NOT LIKE 'x*'", "int:1" },
    { "LikeNull", "NULL LIKE '*'", "null" },
    { "IIf", "IIf(1 = 1, 'y', 'n')", "text:y" },
    { "IIfNullIsFalse", "IIF(NULL, 'y', 'n')", "text:n" },
    { "IIfIsNull", "IIf(NULL IS NULL, 0, 1)", "int:0" },
    { "IsNull", "NULL Is Null", "int:1" },
    { "IsNotNull", "1 IS NOT NULL", "int:1" },
    { "Between", "5 BETWEEN 1 AND 10", "int:1" },
    { "BetweenDates", "#2009/04/15# BETWEEN #2009/04/01# AND #2009/04/30#", "int:1" },
    { "NotBetween", "5 NOT BETWEEN 1 AND 3", "int:1" },
    { "InList", "'138111' IN ('138110', '138111', '138112')", "int:1" },
    { "NotInList", "3 NOT IN (1, 2)", "int:1" },
    { "FunctionNamesInAnyCase", "year(#2009/04/01#) + MONTH(#2009/04/01#)", "int:2013" },
    { "FormatInSql", "FORMAT(12, '0000000000')", "text:0000000012" },
    { "ValOfConcatenatedNull", "VAL(NULL & '') <> 2", "int:1" },
    { "FixOfDivisionEqualsVal", "Fix(13 / 4) = VAL('3')", "int:1" },
    { "UnknownFunctionFails", "NoSuchFunction(1)",
        "error:no such function: NoSuchFunction in SELECT NoSuchFunction(1)" },
};

INSTANTIATE_TEST_SUITE_P(Rules, JetExpression, ::testing::ValuesIn(kTranslationRules),
    [](const auto& info) { return std::string(info.param.name); });

// Each test gets a new fixture object and with it a new in-memory database, so rows changed in one
// test don't reach another.
class JetStatement : public ::testing::Test {
protected:
    // A failed statement in exec is a fatal failure, and after one in SetUp GoogleTest skips the
    // test body.
    void SetUp() override
    {
        // The rows are chosen for their edges: t_svc_result has dates just before and after April
        // 2009 and one with a time on its last day, the third m_insd row has NULL in planner and
        // ins_rate, and the t_med_bill_header row matches a single print_work01 row. The tests
        // below count on exactly these rows, so adding one here can change their results.
        db.exec(QStringLiteral(
            "CREATE TABLE m_db_info (_section TEXT, _key TEXT, _value TEXT);"
            "INSERT INTO m_db_info VALUES ('db', 'version', '5.00.07'), ('db', 'other', 'x');"
            "CREATE TABLE m_insd (pat_id INTEGER, pat_cd TEXT, pat_nm TEXT, pat_knm TEXT, planner TEXT, "
            "ins_rate INTEGER);"
            "INSERT INTO m_insd VALUES (1, 'A01', '山田', 'ヤマダ', '1', 90), (2, 'A02', '佐藤', 'サトウ', "
            "'2', 80),"
            " (3, 'B01', '鈴木', 'スズキ', NULL, NULL);"
            "CREATE TABLE m_nurs_stat_hist (id INTEGER, pat_id INTEGER, planner TEXT, ins_rate INTEGER);"
            "INSERT INTO m_nurs_stat_hist VALUES (10, 1, NULL, NULL), (11, 2, 'x', 70), (12, 3, NULL, NULL);"
            "CREATE TABLE t_svc_result (pat_id INTEGER, plan_date TEXT, svc_type_cd TEXT, svc_pts INTEGER, "
            "dtl08 TEXT);"
            "INSERT INTO t_svc_result VALUES (1, '2009-03-31 23:00:00', '13', 100, NULL),"
            " (1, '2009-04-01', '13', 200, '2'), (1, '2009-04-30 10:00:00', '23', 300, '1'), (1, "
            "'2009-05-01', '13', 400, NULL),"
            " (2, '2009-04-10', '21', 50, NULL);"
            "CREATE TABLE print_work01 (id INTEGER, pat_id INTEGER, f02 TEXT);"
            "INSERT INTO print_work01 VALUES (1, 1, '2015-04-01'), (2, 2, '2015-04-01'), (3, 3, "
            "'2015-03-01');"
            "CREATE TABLE t_med_bill_header (pat_id INTEGER, ym TEXT);"
            "INSERT INTO t_med_bill_header VALUES (2, '2015-04-01');"
            "CREATE TABLE m_svc_type_cd (svc_type_cd TEXT, svc_type TEXT);"
            "INSERT INTO m_svc_type_cd VALUES ('13', '訪問看護'), ('23', '短期入所'), ('21', '短期生活');"
            "CREATE TABLE m_pvd (pvd_no TEXT, pvd_nm TEXT);"
            "INSERT INTO m_pvd VALUES ('P1', '事業所1');"
            "CREATE TABLE svc_dtl (pat_id INTEGER, pvd_no TEXT, svc_type_cd TEXT, svc_pts INTEGER);"
            "INSERT INTO svc_dtl VALUES (1, 'P1', '13', 100), (1, 'P1', '13', 50), (1, 'P1', '23', 10), (1, "
            "'P1', '21', 7);"));
    }

    JetTestDb db;
};

// A closing semicolon is accepted, but a second statement after it is not, as kRefused shows.
TEST_F(JetStatement, BracketedNamesAndTrailingSemicolon)
{
    EXPECT_EQ(db.query(QStringLiteral(
                  "SELECT [_value] FROM m_db_info WHERE [_section]='db' AND [_key]='version';")),
        QStringList { QStringLiteral("text:5.00.07") });
}

// Dates are compared as text. '2009-04-30 10:00:00' sorts before '2009-05-01' and is kept, while
// '2009-03-31 23:00:00' sorts before '2009-04-01' and is left out. With <= #2009/04/30# as the
// upper bound the row of 300 would be lost, because the longer text sorts after the plain date.
TEST_F(JetStatement, DateRangeOfAMonthTakesTimesOfItsLastDay)
{
    EXPECT_EQ(
        db.query(QStringLiteral("SELECT svc_pts FROM t_svc_result WHERE pat_id=1 AND plan_date>=#2009/04/01#"
                                " AND plan_date<#2009/05/01# ORDER BY plan_date")),
        (QStringList { QStringLiteral("int:200"), QStringLiteral("int:300") }));
}

TEST_F(JetStatement, TopBecomesLimitAndDistinctRowDistinct)
{
    EXPECT_EQ(db.query(QStringLiteral("SELECT TOP 2 svc_pts FROM t_svc_result ORDER BY svc_pts DESC")),
        (QStringList { QStringLiteral("int:400"), QStringLiteral("int:300") }));
    EXPECT_EQ(db.query(QStringLiteral("SELECT DISTINCTROW pat_id FROM t_svc_result ORDER BY pat_id")),
        (QStringList { QStringLiteral("int:1"), QStringLiteral("int:2") }));
    // The limit has to land at the end of the subquery, not of the whole statement. The highest
    // pat_id in t_svc_result is 2, so the IN list holds just 2.
    EXPECT_EQ(db.query(QStringLiteral(
                  "SELECT pat_id FROM m_insd WHERE pat_id IN (SELECT TOP 1 pat_id FROM t_svc_result"
                  " ORDER BY pat_id DESC)")),
        QStringList { QStringLiteral("int:2") });
}

// Of the three print_work01 rows, pat_id 2 finds its t_med_bill_header row and fails the IS NULL
// test, and pat_id 3 is dated 2015-03-01, before the lower bound. That leaves pat_id 1, which the
// LEFT JOIN keeps with NULLs for b.
TEST_F(JetStatement, ParenthesisedJoinChain)
{
    const QString sql = QStringLiteral(
        "SELECT p.pat_id, p.f02 AS ym, m.pat_cd, m.pat_nm FROM (print_work01 p INNER JOIN m_insd m"
        " ON p.pat_id = m.pat_id) LEFT JOIN t_med_bill_header b ON (p.pat_id = b.pat_id) AND (p.f02 = b.ym)"
        " WHERE (b.pat_id IS NULL AND b.ym IS NULL) AND p.f02 >= #2015/04/01# ORDER BY p.f02, p.pat_id");
    EXPECT_EQ(db.query(sql), QStringList { QStringLiteral("int:1|text:2015-04-01|text:A01|text:山田") });
}

// The bracketed join stands on the right side here, and its aliases r and t must stay visible
// outside it. LIKE '1*' drops the types 23 and 21, and the two rows of type 13 add up to 100 + 50
// = 150.
TEST_F(JetStatement, NestedJoinWithConcatenationLikeAndGrouping)
{
    const QString sql = QStringLiteral(
        "SELECT p.pvd_nm,r.pvd_no,r.svc_type_cd,(t.svc_type & '計') AS svc_type_nm,SUM(r.svc_pts) AS svc_pts"
        " FROM m_pvd AS p INNER JOIN (svc_dtl r INNER JOIN m_svc_type_cd AS t ON r.svc_type_cd=t.svc_type_cd)"
        " ON r.pvd_no=p.pvd_no WHERE r.pat_id=1 AND r.svc_type_cd LIKE '1*'"
        " GROUP BY r.pvd_no,p.pvd_nm,r.svc_type_cd,t.svc_type ORDER BY r.svc_type_cd, r.pvd_no");
    EXPECT_EQ(db.query(sql),
        QStringList { QStringLiteral("text:事業所1|text:P1|text:13|text:訪問看護計|int:150") });
}

TEST_F(JetStatement, SubqueryWithHaving)
{
    // Gives pat_id 3 two rows of type 13, enough for COUNT(*)>1. pat_id 1 already has three, and
    // pat_id 2 has none.
    db.exec(QStringLiteral("INSERT INTO t_svc_result VALUES (3, '2009-04-02', '13', 1, NULL), (3, "
                           "'2009-04-03', '13', 1, NULL)"));
    // Sorting by pat_knm puts スズキ before ヤマダ, so B01 comes before A01; a sort by pat_cd would give
    // the reverse.
    EXPECT_EQ(db.query(QStringLiteral(
                  "SELECT pat_cd FROM m_insd WHERE pat_id IN (SELECT pat_id FROM t_svc_result"
                  " WHERE svc_type_cd = '13' GROUP BY pat_id HAVING COUNT(*)>1) ORDER BY pat_knm")),
        (QStringList { QStringLiteral("text:B01"), QStringLiteral("text:A01") }));
}

TEST_F(JetStatement, ParametersAreCountedAndTakeJetPatterns)
{
    const auto t = tvn::dao::translateJetSql(
        QStringLiteral("SELECT pat_cd FROM m_insd WHERE pat_cd LIKE ? AND pat_id <> ?"));
    EXPECT_EQ(t.parameterCount, 2);
    // The pattern arrives at run time, so its Jet wildcard has to work without the translator
    // seeing it. 'a*' matches A01 and A02 regardless of case, and the second parameter removes
    // pat_id 2.
    EXPECT_EQ(db.query(QStringLiteral(
                           "SELECT pat_cd FROM m_insd WHERE pat_cd LIKE ? AND pat_id <> ? ORDER BY pat_cd"),
                  { QStringLiteral("a*"), 2 }),
        QStringList { QStringLiteral("text:A01") });
    // A question mark inside a text literal is no parameter.
    EXPECT_EQ(tvn::dao::translateJetSql(QStringLiteral("SELECT '?' FROM m_insd")).parameterCount, 0);
}

// First and Last depend on the order in which rows arrive, so the subquery sorts them: 100 belongs
// to the earliest date and 400 to the latest.
TEST_F(JetStatement, FirstAndLastAggregates)
{
    EXPECT_EQ(
        db.query(QStringLiteral("SELECT First(svc_pts), Last(svc_pts) FROM (SELECT svc_pts FROM t_svc_result"
                                " WHERE pat_id = 1 ORDER BY plan_date)")),
        QStringList { QStringLiteral("int:100|int:400") });
    // An aggregate over no rows still gives one row, so the answer is a single null and not an
    // empty list.
    EXPECT_EQ(db.query(QStringLiteral("SELECT First(svc_pts) FROM t_svc_result WHERE pat_id = 99")),
        QStringList { QStringLiteral("null") });
}

// A statement that returns no rows gives an empty list, which also shows that it ran without an
// error.
TEST_F(JetStatement, InsertValuesAndInsertSelect)
{
    EXPECT_EQ(db.query(QStringLiteral("INSERT INTO t_med_bill_header (pat_id, ym) VALUES (3, #2015/03/01#)")),
        QStringList());
    EXPECT_EQ(db.query(QStringLiteral(
                  "INSERT INTO t_med_bill_header (pat_id, ym) SELECT pat_id, f02 FROM print_work01"
                  " WHERE pat_id = 1")),
        QStringList());
    // Counts the two new rows and not the one from SetUp. The unpadded #2015/3/1# finds the value
    // stored from #2015/03/01#, since both become '2015-03-01'.
    EXPECT_EQ(db.query(QStringLiteral(
                  "SELECT COUNT(*) FROM t_med_bill_header WHERE ym = #2015/3/1# OR pat_id = 1")),
        QStringList { QStringLiteral("int:2") });
}

// SQLite has no column list after DELETE, so both Jet forms must lose it. Each call removes one of
// the five rows, which leaves three.
TEST_F(JetStatement, DeleteStarAndDeleteTableStar)
{
    db.query(QStringLiteral("DELETE * FROM t_svc_result WHERE pat_id = 2"));
    EXPECT_EQ(db.changes(), 1);
    db.query(QStringLiteral("DELETE t_svc_result.* FROM t_svc_result WHERE svc_type_cd = '23'"));
    EXPECT_EQ(db.changes(), 1);
    EXPECT_EQ(db.query(QStringLiteral("SELECT COUNT(*) FROM t_svc_result")),
        QStringList { QStringLiteral("int:3") });
}

// SQLite takes bare column names in SET, so the m_insd. prefix has to go. pat_id 2 is joined as
// plain digits, and FORMAT pads it to ten of them.
TEST_F(JetStatement, UpdateWithQualifiedTargetAndConcatenation)
{
    db.query(
        QStringLiteral("UPDATE m_insd SET m_insd.pat_nm='利用者' & pat_id, pat_knm = 'リヨウシャ' & pat_id,"
                       " pat_cd=FORMAT(pat_id,'0000000000') WHERE pat_id < 3"));
    EXPECT_EQ(db.changes(), 2);
    EXPECT_EQ(db.query(QStringLiteral("SELECT pat_nm, pat_knm, pat_cd FROM m_insd WHERE pat_id = 2")),
        QStringList { QStringLiteral("text:利用者2|text:リヨウシャ2|text:0000000002") });
}

// Rows 10 and 12 have no planner and are updated; row 11 holds 'x' and keeps its values. Row 12
// receives NULLs from m_insd and looks the same afterwards, but SQLite counts it as changed, hence
// 2.
TEST_F(JetStatement, UpdateThroughInnerJoin)
{
    db.query(QStringLiteral("UPDATE m_nurs_stat_hist m1 INNER JOIN m_insd  m2 ON m1.pat_id = m2.pat_id"
                            " SET m1.planner = m2.planner, m1.ins_rate = m2.ins_rate"
                            " WHERE (m1.planner IS NULL OR m1.planner='')"));
    EXPECT_EQ(db.changes(), 2);
    EXPECT_EQ(db.query(QStringLiteral("SELECT id, planner, ins_rate FROM m_nurs_stat_hist ORDER BY id")),
        (QStringList { QStringLiteral("int:10|text:1|int:90"), QStringLiteral("int:11|text:x|int:70"),
            QStringLiteral("int:12|null|null") }));
}

// The table to change is found from the SET list, not from its place in the join: here it is the
// second one. Row 10 becomes 90 + 1 = 91, row 11 already has a rate and is skipped, and row 12
// stays NULL because NULL + 1 is NULL.
TEST_F(JetStatement, UpdateThroughJoinOfTheSecondTable)
{
    db.query(QStringLiteral(
        "UPDATE m_insd INNER JOIN m_nurs_stat_hist ON m_insd.pat_id = m_nurs_stat_hist.pat_id"
        " SET m_nurs_stat_hist.ins_rate = m_insd.ins_rate + 1 WHERE m_nurs_stat_hist.ins_rate IS NULL"));
    EXPECT_EQ(db.query(QStringLiteral("SELECT ins_rate FROM m_nurs_stat_hist ORDER BY id")),
        (QStringList { QStringLiteral("int:91"), QStringLiteral("int:70"), QStringLiteral("null") }));
}

// Year 99 of the era H is 1988 + 99 = 2087. cdate must return the date in the stored form, because
// the WHERE clause compares two texts.
TEST_F(JetStatement, EraDateInCDateMatchesStoredDate)
{
    db.exec(QStringLiteral("INSERT INTO t_med_bill_header VALUES (9, '2087-12-31')"));
    db.query(QStringLiteral("UPDATE t_med_bill_header SET ym=NULL WHERE ym=cdate('H99/12/31')"));
    EXPECT_EQ(db.changes(), 1);
}

// The & '' matters: it turns a NULL dtl08 into empty text, whose VAL is 0, so 0 <> 2 keeps the
// rows of 100 and 400. VAL of a bare NULL is NULL, and the comparison would drop them.
TEST_F(JetStatement, ValOfTextColumnComparedWithNumber)
{
    EXPECT_EQ(
        db.query(QStringLiteral("SELECT svc_pts FROM t_svc_result WHERE pat_id=1 AND VAL(dtl08 & '') <> 2"
                                " ORDER BY plan_date")),
        (QStringList { QStringLiteral("int:100"), QStringLiteral("int:300"), QStringLiteral("int:400") }));
    // Here the NULLs stay NULL and MAX passes over them, leaving 2 and 1. VAL gives a real, so the
    // tag is "real".
    EXPECT_EQ(db.query(QStringLiteral("SELECT MAX(VAL(dtl08)) FROM t_svc_result")),
        QStringList { QStringLiteral("real:2") });
}

// The row without a planner gets 0 and comes first. The other two tie at 1, so pat_id DESC decides
// between them.
TEST_F(JetStatement, OrderByIIf)
{
    EXPECT_EQ(db.query(QStringLiteral(
                  "SELECT pat_id FROM m_insd ORDER BY IIF(planner IS NULL, 0, 1), pat_id DESC")),
        (QStringList { QStringLiteral("int:3"), QStringLiteral("int:2"), QStringLiteral("int:1") }));
}

// No expected text is kept, because the test asks for the same error number in each row and any
// description that isn't empty.
struct ErrorCase {
    const char* name;
    const char* jet;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.jet;
}

class JetSyntaxError : public ::testing::TestWithParam<ErrorCase> { };

TEST_P(JetSyntaxError, IsRefusedWithErrSyntax)
{
    try {
        tvn::dao::translateJetSql(QString::fromUtf8(GetParam().jet));
        // Reached when the translator threw nothing. An exception of another type isn't caught
        // here and is left to GoogleTest to report.
        FAIL() << "accepted";
    } catch (const tvn::dao::Error& e) {
        EXPECT_EQ(e.number(), tvn::dao::errSyntax);
        EXPECT_FALSE(e.description().isEmpty());
    }
}

// Nothing here reaches SQLite, so the tables need not exist. Some rows are broken text, such as an
// unclosed quote or #2009/02/30#, which has the right shape but names no day. Others are Jet forms
// that the translator refuses outright: SELECT INTO, TOP with PERCENT, TRANSFORM, an UPDATE
// through a LEFT JOIN and a DELETE through a join. IIf must have its three arguments.
const ErrorCase kRefused[] = {
    { "UnclosedText", "SELECT 'abc FROM t" },
    { "UnclosedDate", "SELECT * FROM t WHERE d = #2009/04/01" },
    { "ImpossibleDate", "SELECT * FROM t WHERE d = #2009/02/30#" },
    { "UnclosedBracket", "SELECT [a FROM t" },
    { "UnbalancedParenthesis", "SELECT a FROM t WHERE (a = 1" },
    { "ExtraParenthesis", "SELECT a FROM t)" },
    { "TwoStatements", "DELETE FROM t; DELETE FROM u" },
    { "SelectInto", "SELECT a INTO u FROM t" },
    { "TopPercent", "SELECT TOP 10 PERCENT a FROM t" },
    { "Transform", "TRANSFORM Sum(a) SELECT b FROM t GROUP BY b PIVOT c" },
    { "UpdateLeftJoin", "UPDATE a LEFT JOIN b ON a.id = b.id SET a.x = b.x" },
    { "DeleteJoin", "DELETE a.* FROM a INNER JOIN b ON a.id = b.id" },
    { "IIfArguments", "SELECT IIf(a, b) FROM t" },
    { "DanglingOperator", "SELECT a + FROM t" },
    { "StrayCharacter", "SELECT a FROM t WHERE a = $1" },
};

INSTANTIATE_TEST_SUITE_P(Statements, JetSyntaxError, ::testing::ValuesIn(kRefused),
    [](const auto& info) { return std::string(info.param.name); });

// Compares the SQL text itself, since SQLite ignores the case of names and running it would not
// show a change. Double quotes keep [my col] one name despite its blank.
TEST(JetSqlText, KeepsIdentifierCaseAndQuotesBracketedNames)
{
    const auto t
        = tvn::dao::translateJetSql(QStringLiteral("SELECT Pat_ID, [my col] FROM [M_Insd] WHERE Pat_ID = 1"));
    EXPECT_EQ(t.sql, QStringLiteral("SELECT Pat_ID, \"my col\" FROM \"M_Insd\" WHERE Pat_ID = 1"));
}

TEST(JetSqlText, ExpressionTranslation)
{
    // The literal is padded as well as quoted: #2009/4/1# becomes '2009-04-01', without which the
    // text comparison with valid_from would go wrong.
    EXPECT_EQ(tvn::dao::translateJetExpression(QStringLiteral("pat_id = 5 AND valid_from <= #2009/4/1#")),
        QStringLiteral("pat_id = 5 AND valid_from <= '2009-04-01'"));
    // An expression must use up the whole text, so the trailing FROM is an error and not silently
    // dropped.
    EXPECT_THROW(tvn::dao::translateJetExpression(QStringLiteral("a = 1 FROM")), tvn::dao::Error);
    // Empty input is refused too, so a caller with an optional condition must test for it before
    // translating.
    EXPECT_THROW(tvn::dao::translateJetExpression(QString()), tvn::dao::Error);
}

} // namespace
