/*
 * Checks the logic that lists patient-months by whether they are fixed and that deletes a month's
 * history. The FixMonth tests cover month arithmetic and era texts without a database. FixListTest
 * seeds patients and report states, then compares the rows of ReadFixList under different filters.
 * DeleteHistoryTest gives two patients the same two months, deletes some and compares table counts
 * with the untouched ones. Its failure tests, with a refusing trigger and a failing disk, hold the
 * deletion to one rule: a month's history goes whole or stays whole.
 */
#include "claims/FixList.h"
#include "tests/claims/FixScreensFixture.h"
#include "tests/support/FaultVfs.h"

#include <sqlite3.h>

using namespace tvn;
using namespace tvn::claims;
using tvn::test::FaultVfs;
using tvn::test::OWN;

namespace {

QDate ym(int y, int m)
{
    return QDate(y, m, 1);
}

TEST(FixMonth, OpensTenDaysBackAndKeepsWithinItsRange)
{
    // 10 May less ten days is 30 April, so April opens; 11 May gives 1 May, so May does. 5 January
    // 2002 would land in December 2001 and is held at the range's first month, January 2002.
    EXPECT_EQ(InitialFixMonth(QDate(2019, 5, 10)), ym(2019, 4));
    EXPECT_EQ(InitialFixMonth(QDate(2019, 5, 11)), ym(2019, 5));
    EXPECT_EQ(InitialFixMonth(QDate(2002, 1, 5)), ym(2002, 1));
    EXPECT_EQ(InitialFixMonth(QDate(1999, 7, 1)), ym(2002, 1));
}

TEST(FixMonth, ShowsAndReadsEraYearsThroughReiwa)
{
    EXPECT_EQ(FixMonthFieldsOf(ym(2019, 4)), (FixMonthFields { QStringLiteral("平成"), 31, 4 }));
    EXPECT_EQ(FixMonthFieldsOf(ym(2019, 5)), (FixMonthFields { QStringLiteral("令和"), 1, 5 }));
    EXPECT_EQ(FixMonthFieldsOf(QDate(2025, 1, 20)), (FixMonthFields { QStringLiteral("令和"), 7, 1 }));
    // An era year counts on from the era's base even outside the era: 平成32 is 1988 + 32 = 2020,
    // and 令和1年4月 is 2018 + 1 = 2019. A valid month outside the range moves to the nearest end
    // (平成10 is 1998, 令和99 is 2117), while month 13 or an unknown era gives no date.
    const struct {
        const char* era;
        int year, month;
        std::optional<QDate> expected;
    } cases[] = {
        { "平成", 31, 2, ym(2019, 2) },
        { "平成", 31, 5, ym(2019, 5) }, // a 平成 year past its end still names the month
        { "平成", 32, 1, ym(2020, 1) },
        { "令和", 7, 4, ym(2025, 4) },
        { "令和", 1, 4, ym(2019, 4) },
        { "平成", 10, 1, ym(2002, 1) }, // before the range
        { "令和", 99, 12, ym(2099, 12) }, // after it
        { "平成", 31, 13, std::nullopt },
        { "西暦", 1, 1, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FixMonthFromFields(QString::fromUtf8(c.era), c.year, c.month), c.expected)
            << c.era << c.year << "/" << c.month;
}

TEST(FixMonth, MonthSpinCarriesTheYearAndStopsAtTheEnds)
{
    EXPECT_EQ(StepFixMonth(ym(2019, 12), +1), ym(2020, 1));
    EXPECT_EQ(StepFixMonth(ym(2020, 1), -1), ym(2019, 12));
    EXPECT_EQ(StepFixMonth(ym(2019, 4), +1), ym(2019, 5)); // 平成31年4月 → 令和1年5月
    EXPECT_EQ(StepFixMonth(ym(2099, 12), +1), ym(2099, 12));
    EXPECT_EQ(StepFixMonth(ym(2002, 1), -1), ym(2002, 1));
    EXPECT_EQ(StepFixYear(ym(2018, 7), +1), ym(2019, 7));
    // June 2002 less a year falls before the range, so the result is the range's first month,
    // January, and June is not kept.
    EXPECT_EQ(StepFixYear(ym(2002, 6), -1), ym(2002, 1));
}

TEST(FixMonth, ListMonthTextsReadBackInEveryEra)
{
    EXPECT_EQ(FixListMonthText(ym(2019, 2)), QStringLiteral("平成31年02月"));
    EXPECT_EQ(FixListMonthText(ym(2025, 4)), QStringLiteral("令和7年04月"));
    for (const QDate& d : { ym(2019, 2), ym(2019, 5), ym(2025, 4), ym(2002, 1) })
        EXPECT_EQ(ReadFixListMonth(FixListMonthText(d)), d);
    EXPECT_EQ(ReadFixListMonth(QStringLiteral("平成31年02月")), ym(2019, 2));
    EXPECT_EQ(ReadFixListMonth(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(ReadFixListMonth(QStringLiteral("二月")), std::nullopt);
}

TEST(FixMonth, DeleteQuestionNamesPatientAndMonth)
{
    // The question has its own number format: 平成31年2月 here against 平成31年02月 in the list, and 令和07年
    // below against 令和7年 there.
    EXPECT_EQ(DeleteHistoryQuestion(QStringLiteral("山田"), QStringLiteral("0123456789"), ym(2019, 2)),
        QStringLiteral("山田さん (0123456789) の 平成31年2月 の履歴を削除しますか？"));
    EXPECT_EQ(DeleteHistoryQuestion(QStringLiteral("佐藤"), QStringLiteral("1"), ym(2025, 11)),
        QStringLiteral("佐藤さん (1) の 令和07年11月 の履歴を削除しますか？"));
}

class FixListTest : public tvn::test::FixScreensTest {
protected:
    QStringList list(const FixListFilter& f)
    {
        QStringList out;
        for (const FixListRow& r : ReadFixList(*conn, f))
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(r.patId)
                       .arg(r.fixed ? "済" : "-", r.patNm, r.month.toString(Qt::ISODate));
        return out;
    }
    static FixListFilter month(const QDate& d, bool unfixedOnly)
    {
        FixListFilter f;
        f.month = d;
        f.unfixedOnly = unfixedOnly;
        return f;
    }
};

TEST_F(FixListTest, UnfixedOnlyListsEarlierUnfixedMonthsWithTheirOwnMonth)
{
    addListPatient(101, "0101", "0123456789", "山田", "やまだ");
    addListPatient(102, "0102", "0000000002", "佐藤", "さとう");
    addListPatient(103, "0103", "0000000003", "隠岐", "おき", "2"); // hidden
    addReport(101, "2019-02-01", "RESULT", "0"); // unfixed earlier month
    addReport(101, "2019-03-01", "RESULT", "1"); // fixed chosen month
    addReport(101, "2019-03-01", "MedRSLT", "0");
    addReport(102, "2019-01-01", "SvcUse", "0"); // two unfixed months
    addReport(102, "2019-03-01", "MedRSLT", "0");
    addReport(102, "2019-04-01", "RESULT", "0"); // after the chosen month
    addReport(102, "2018-12-01", "MedINSD", "0"); // not a state the list reads
    addReport(103, "2019-03-01", "RESULT", "0");

    // Patients come in the order of their readings (さとう before やまだ), then by month. March is
    // missing for 101 because RESULT at 1 makes the month fixed even with MedRSLT at 0. The 15th
    // stands for the whole of March.
    EXPECT_EQ(list(month(QDate(2019, 3, 15), true)),
        QStringList({ "102 - 佐藤 2019-01-01", "102 - 佐藤 2019-03-01", "101 - 山田 2019-02-01" }));
    EXPECT_EQ(
        list(month(ym(2019, 3), false)), QStringList({ "102 - 佐藤 2019-03-01", "101 済 山田 2019-03-01" }));
}

TEST_F(FixListTest, TypedFiltersAreBoundAndTheirWildcardsMatchThemselves)
{
    // The stored values hold wildcard and quote characters themselves. Patient 2 is the decoy: AB1
    // and ほしの would turn up for "A*" and "ほし*" if the star were a wildcard.
    addListPatient(1, "A*1", "1111111111", "星", "ほし*", "1", "131001");
    addListPatient(2, "AB1", "2222222222", "北", "ほしの", "1", "131002");
    addListPatient(3, "C'1", "A*19999999", "引用", "いんよう", "1", "2'1");
    for (qint32 pat : { 1, 2, 3 })
        addReport(pat, "2019-03-01", "RESULT", "0");
    const auto with = [](auto set) {
        FixListFilter f = month(ym(2019, 3), true);
        set(f);
        return f;
    };
    EXPECT_EQ(list(with([](FixListFilter& f) { f.furigana = QStringLiteral("ほし*"); })),
        QStringList({ "1 - 星 2019-03-01" }));
    EXPECT_EQ(list(with([](FixListFilter& f) { f.patCd = QStringLiteral("A*"); })),
        QStringList({ "1 - 星 2019-03-01" }));
    // No stored code holds ?, % or _ itself, so a hit here or in the next two checks would mean
    // that the character acted as a GLOB or LIKE wildcard.
    EXPECT_EQ(list(with([](FixListFilter& f) { f.patCd = QStringLiteral("A?1"); })), QStringList());
    EXPECT_EQ(list(with([](FixListFilter& f) { f.patCd = QStringLiteral("A%"); })), QStringList());
    EXPECT_EQ(list(with([](FixListFilter& f) { f.patCd = QStringLiteral("A_1"); })), QStringList());
    EXPECT_EQ(list(with([](FixListFilter& f) { f.patCd = QStringLiteral("C'"); })),
        QStringList({ "3 - 引用 2019-03-01" }));
    // With SearchByInsdNo the code also matches insured numbers.
    EXPECT_EQ(list(with([](FixListFilter& f) {
        f.patCd = QStringLiteral("A*1");
        f.byInsdNo = true;
    })),
        QStringList({ "3 - 引用 2019-03-01", "1 - 星 2019-03-01" }));
    EXPECT_EQ(list(with([](FixListFilter& f) { f.insrNo = QStringLiteral("2'"); })),
        QStringList({ "3 - 引用 2019-03-01" }));
    EXPECT_EQ(list(with([](FixListFilter& f) { f.insdNo = QStringLiteral("2222"); })),
        QStringList({ "2 - 北 2019-03-01" }));
    // Looks at the statement text itself, because the rows found would not tell a bound value from
    // one quoted into the SQL.
    const masters::BoundSql sql
        = FixListSql(with([](FixListFilter& f) { f.patCd = QStringLiteral("x'--"); }));
    EXPECT_FALSE(sql.sql.contains(QStringLiteral("x'--")));
}

class DeleteHistoryTest : public tvn::test::FixScreensTest {
protected:
    // Both patients get the same months, so the counts of an untouched month can stand for
    // another's. The service line, the statement and the result row belong to February 2019 too,
    // but must outlive its deletion.
    void SetUp() override
    {
        FixScreensTest::SetUp();
        addPatient(101, "0123456789", 90);
        addPatient(102, "0000000002", 90);
        for (qint32 pat : { 101, 102 }) {
            addHistory(pat, "2019-02-01");
            addHistory(pat, "2019-03-01");
            addLine(pat, OWN, "2019-02-05", "131111", 500);
            addStatement(pat, OWN, "2019-02-01");
        }
        exec(QStringLiteral("INSERT INTO t_svc_result (pat_id, svc_y, svc_m, plan_date, svc_type_cd, pvd_no) "
                            "VALUES (101, 2019, 2, ?, '13', ?)"),
            { tvn::test::date("2019-02-05"), OWN });
    }
    // Makes deleting a table's rows of the patient fail.
    void failDeletes(const char* table, qint32 pat)
    {
        // The trigger fires per row, so it refuses only when the patient has rows in that table,
        // and other patients' deletions pass. ABORT undoes just the refused statement and leaves
        // the transaction open; taking back earlier deletions is up to the code under test.
        const QString sql
            = QStringLiteral("CREATE TRIGGER fail_%1 BEFORE DELETE ON %1 WHEN old.pat_id=%2 BEGIN "
                             "SELECT RAISE(ABORT, 'refused'); END")
                  .arg(QLatin1String(table))
                  .arg(pat);
        // A failed ASSERT leaves this helper only; the calling test would run on without its
        // trigger.
        ASSERT_EQ(
            sqlite3_exec(conn->handle(), sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
};

TEST_F(DeleteHistoryTest, RemovesTheMonthFromEveryTableAndKeepsLinesResultsAndStatements)
{
    ASSERT_NE(historyCounts(101, "2019-02-01"), noHistory());
    EXPECT_FALSE(DeleteFixedHistory(*conn, 101, QDate(2019, 2, 17)).isFault());
    EXPECT_EQ(historyCounts(101, "2019-02-01"), noHistory());
    const QString kept = historyCounts(102, "2019-02-01");
    EXPECT_EQ(historyCounts(101, "2019-03-01"), kept);
    EXPECT_EQ(historyCounts(102, "2019-03-01"), kept);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_dtl WHERE pat_id=101")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM t_svc_result WHERE pat_id=101")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM print_work01 WHERE f00=101")), 1);
}

TEST_F(DeleteHistoryTest, DeletesTheMonthsReceiptsWithTheirLines)
{
    // The detail rows inserted below carry no month, only mbid, so February's can be found only
    // through their header: 901 is February, 902 March.
    exec(QStringLiteral("INSERT INTO t_med_bill_header (mbid, pat_id, pvd_no, ym) VALUES (901, 102, ?, ?), "
                        "(902, 102, ?, ?)"),
        { OWN, tvn::test::date("2019-02-01"), OWN, tvn::test::date("2019-03-01") });
    exec(QStringLiteral("INSERT INTO t_med_bill_detail (mbid, line_no) VALUES (901, 1), (901, 2), (902, 1)"));
    EXPECT_FALSE(DeleteFixedHistory(*conn, 102, ym(2019, 2)).isFault());
    EXPECT_EQ(rows(QStringLiteral("t_med_bill_detail"), QStringLiteral("mbid, line_no"),
                  QStringLiteral("mbid>900")),
        QStringList({ "902 1" }));
    EXPECT_EQ(rows(QStringLiteral("t_med_bill_header"), QStringLiteral("mbid"), QStringLiteral("mbid>900")),
        QStringList({ "902" }));
}

TEST_F(DeleteHistoryTest, AFailureDeletesNothingOfTheMonth)
{
    const QString before = historyCounts(101, "2019-02-01");
    failDeletes("npb_nah", 101);
    const db::DbFault fault = DeleteFixedHistory(*conn, 101, ym(2019, 2));
    EXPECT_TRUE(fault.isFault());
    EXPECT_TRUE(fault.message.startsWith(QStringLiteral("処理中にエラーが発生しました\r\n")))
        << fault.message.toStdString();
    EXPECT_EQ(historyCounts(101, "2019-02-01"), before);
}

TEST_F(DeleteHistoryTest, SeveralMonthsStopAtTheFirstFailure)
{
    const QString before = historyCounts(102, "2019-02-01");
    failDeletes("npb_sum", 102);
    // 101's February goes first and stays deleted, 102's is refused, and 101's March is left alone
    // although no trigger guards it. March is compared with 102's counts because both were seeded
    // alike.
    const HistoryDeletion done
        = DeleteFixedHistories(*conn, { { 101, ym(2019, 2) }, { 102, ym(2019, 2) }, { 101, ym(2019, 3) } });
    EXPECT_EQ(done.deleted, 1);
    EXPECT_TRUE(done.fault.isFault());
    EXPECT_EQ(historyCounts(101, "2019-02-01"), noHistory());
    EXPECT_EQ(historyCounts(102, "2019-02-01"), before);
    EXPECT_EQ(historyCounts(101, "2019-03-01"), before);
}

TEST_F(DeleteHistoryTest, AFailingDiskAtAnyWriteLeavesTheWholeMonthOrNone)
{
    const QString before = historyCounts(101, "2019-02-01");
    int failedRuns = 0;
    // Each round makes a later write fail, until the deletion gets through without a fault. A
    // failed round must leave the month as it was, which also gives the next round the same start.
    // If no round succeeds, the cap ends the loop and the last check of the test fails.
    for (int nth = 1; nth < 400; ++nth) {
        db::DbFault fault;
        {
            FaultVfs vfs;
            vfs.failWrites(nth, SQLITE_IOERR_WRITE, FaultVfs::Target::Any, true);
            db::DbSession session = db::DbSession::Main();
            ASSERT_TRUE(session.ok());
            fault = DeleteFixedHistory(session.db(), 101, ym(2019, 2));
        }
        const QString now = historyCounts(101, "2019-02-01");
        if (!fault.isFault()) {
            EXPECT_EQ(now, noHistory());
            break;
        }
        ++failedRuns;
        EXPECT_EQ(now, before) << "write " << nth << " " << fault.message.toStdString();
    }
    // Shows that at least one round really failed; otherwise the loop could end in its first round
    // without having tested a failure.
    EXPECT_GT(failedRuns, 0);
    EXPECT_EQ(historyCounts(101, "2019-02-01"), noHistory());
}

} // namespace
