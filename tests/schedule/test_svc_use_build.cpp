// The voucher builder: a month of service-code lines in the two temp tables
// becomes a voucher (header, limit row, service lines with their day counts),
// checked against rows written out here, and printed through the voucher
// page design.

#include "db/ProgramContext.h"
#include "db/ReportStat.h"
#include "platform/report/Pdf.h"
#include "platform/win/MsgBox.h"
#include "schedule/SvcUseAnnexWork.h"
#include "schedule/SvcUseBuild.h"
#include "schedule/rptServiceVote.h"
#include "svccode/SvcDtlLines.h"
#include "tests/platform/report/ReportTestSupport.h"
#include "tests/schedule/VoucherFixture.h"
#include "tests/support/NoFaults.h"

#include <sqlite3.h>

using namespace tvn;
using namespace tvn::schedule;
using svccode::SvcDtlTable;
using tvn::test::VoucherTest;

namespace {

// Puts service-code lines of April 2020 into the two temp tables, lets MakeSvcUse turn them into a
// voucher, and compares the stored rows, read back as joined strings, with rows written out by
// hand. add() feeds the temp tables and input() plays the part of the dialog, so a test states
// only what differs from a normal build. Later tests first set up older vouchers, a report state
// or a trigger, to see what a build replaces and what survives when it fails. The second fixture
// writes annex rows itself and checks the copies that CreateSvcUseWork makes of them.
constexpr const char* kOffice = "1310000001";

// One converted line of a temp table: day of April 2020, code, times
// ("" none), comment, lm_flg, office (default kOffice).
struct TempLine {
    // The table alone makes a line planned (TempP) or done (TempR); nothing else in the struct
    // tells the two apart.
    SvcDtlTable table;
    int day;
    const char* code;
    // add() tests only this field: when it is empty both times stay unset, and when it is filled,
    // to must be a valid hh:mm as well, or QTime::fromString yields an invalid end time.
    const char* from = "";
    const char* to = "";
    const char* comment = "";
    // A line with "1" here stays out of the voucher while PrintKasan is off and comes in when it
    // is on.
    const char* lmFlg = "";
    const char* office = kOffice;
};

class SvcUseBuild : public VoucherTest {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        // The setting lives in the program context, not in the fixture. One test below turns it on
        // and does not turn it back, so each test has to start by clearing it.
        db::programContext().settings.PrintKasan = false;
        addOffice(QString::fromLatin1(kOffice), QStringLiteral("訪問看護ステーション本店"), {});
        addOffice(QStringLiteral("1370000001"), QStringLiteral("自社居宅介護支援"), {});
        // The header test expects these two numbers joined into one contact text, "03-1111-2222
        // FAX:03-1111-3333".
        exec(QStringLiteral("UPDATE m_pvd SET pvd_tel='03-1111-2222', pvd_fax='03-1111-3333' WHERE "
                            "pvd_no='1370000001'"));
        patId = addPatient(QStringLiteral("P1"), QStringLiteral("山田 太郎"), QStringLiteral("ヤマダ タロウ"),
            QStringLiteral("1"), QStringLiteral("1234567890"));
        exec(QStringLiteral("UPDATE m_insd SET insr_no='131011', insr_nm='千代田区', pat_birthday=?, "
                            "pat_sex='2', ins_rate=90 WHERE pat_id=?"),
            { date(1931, 2, 13), patId });
        // The period covers the whole of April 2020. The build reads this history itself, even
        // though input() already passes a level, so both must say 23.
        addCareLevel(patId, QStringLiteral("23"), QDate(2019, 6, 15), QDate(2021, 5, 31));
    }

    void add(const TempLine& l)
    {
        svccode::SvcDtlLine line;
        line.patId = patId;
        line.svcDate = DateTime::fromDate(QDate(2020, 4, l.day));
        line.pvdNo = QString::fromLatin1(l.office);
        line.svcCd = QString::fromLatin1(l.code);
        // The service type is the first two characters of the code: "131111" gives "13".
        line.svcTypeCd = line.svcCd.left(2);
        line.lmFlg = QString::fromLatin1(l.lmFlg);
        // The remark may be Japanese ("日割"), so it is decoded as UTF-8; the codes and times around
        // it are plain ASCII, for which fromLatin1 is enough.
        line.comment = QString::fromUtf8(l.comment);
        if (*l.from) {
            line.startTime = DateTime::fromTime(QTime::fromString(QString::fromLatin1(l.from), u"hh:mm"));
            line.endTime = DateTime::fromTime(QTime::fromString(QString::fromLatin1(l.to), u"hh:mm"));
        }
        svccode::AddSvcDtlLine(conn(), l.table, line);
    }

    // Returns a fresh input that a test may change before building. With results set, the flag "["
    // and resultsMode go together; without it the flag is empty, which builds the plan voucher
    // that replaces an earlier one of its kind.
    SvcUseBuildInput input(bool results = false) const
    {
        SvcUseBuildInput in;
        in.patId = patId;
        in.month = QDate(2020, 4, 1);
        in.tempFlg = results ? QStringLiteral("[") : QString();
        in.resultsMode = results;
        in.pvdNo = QStringLiteral("1370000001");
        in.pvdNm = QStringLiteral("自社居宅介護支援");
        in.managerName = QStringLiteral("佐藤 花子");
        in.createDate = QDate(2020, 3, 25);
        in.statLevel = 23;
        in.limitPerMonth = 27048;
        // Neither limit date is the first of its month, yet the limit row is expected to hold
        // first days: 2019/06/15 becomes 2019/06/01 and 2021/05/31 becomes 2021/05/01.
        in.limitFrom = QDate(2019, 6, 15);
        in.limitTo = QDate(2021, 5, 31);
        in.pastShortStayDays = 3;
        return in;
    }

    // The voucher's service lines as "code|name|office|office name|from|to|flag".
    QStringList contents(qint32 id)
    {
        // A line without times leaves its two time fields empty, so it ends in "|||2" where a
        // timed one ends in "|09:00|09:30|1".
        return column(
            QStringLiteral("SELECT svc_con_cd & '|' & svc_con & '|' & pvd_cd & '|' & pvd_nm & '|' & "
                           "Format(time_from,'hh:nn') & '|' & Format(time_to,'hh:nn') & '|' & "
                           "time_flg FROM svc_use_contents WHERE svc_use_id=? ORDER BY svc_con_cd, "
                           "time_from"),
            { id });
    }
    // The day counts as "code from day:PL/rs" (empty counts as "").
    QStringList days(qint32 id)
    {
        // A day row knows only its service line (svc_con_id), so the voucher is reached through
        // svc_use_contents. An untimed line leaves two spaces between code and day, as in "134001
        // 20:/1".
        return column(
            QStringLiteral("SELECT c.svc_con_cd & ' ' & Format(c.time_from,'hh:nn') & ' ' & d.Day & "
                           "':' & d.PL & '/' & d.rs FROM svc_use_monthly_plan_result AS d INNER JOIN "
                           "svc_use_contents AS c ON d.svc_con_id=c.svc_con_id WHERE c.svc_use_id=? "
                           "ORDER BY c.svc_con_cd, c.time_from, d.Day"),
            { id });
    }

    qint32 patId = 0;
    // Stands in for the message boxes; an empty asked() at the end of a test shows that the build
    // put no question or notice on the screen.
    win::ScriptedMessages messages;
};

using P = SvcDtlTable;
constexpr P Plan = P::TempP;
constexpr P Done = P::TempR;

TEST_F(SvcUseBuild, TheMonthsLinesBecomeServiceLinesWithTheirDayCounts)
{
    // Each case gives the temp lines and the full expected result, so an extra service line or day
    // fails it just as a missing one does.
    const struct Case {
        const char* what;
        std::vector<TempLine> lines;
        QStringList contents;
        // Plans stand before the slash and results after it. Two plans on the 7th and one on the
        // 8th give "7:2/" and "8:1/"; a visit both planned and done on the 3rd gives "3:1/1".
        QStringList days;
    } cases[] = {
        { "the same visit planned and done is one line with both counts",
            { { Plan, 3, "131111", "09:00", "09:30" }, { Done, 3, "131111", "09:00", "09:30" } },
            { "131111|訪看Ⅰ２|1310000001|訪問看護ステーション本店|09:00|09:30|1" },
            { "131111 09:00 3:1/1" } },
        { "two plans of one visit on a day count twice",
            { { Plan, 7, "131111", "09:00", "09:30" }, { Plan, 7, "131111", "09:00", "09:30" },
                { Plan, 8, "131111", "09:00", "09:30" } },
            { "131111|訪看Ⅰ２|1310000001|訪問看護ステーション本店|09:00|09:30|1" },
            { "131111 09:00 7:2/", "131111 09:00 8:1/" } },
        { "other times or another office make another line",
            { { Plan, 1, "131111", "09:00", "09:30" }, { Plan, 2, "131111", "14:00", "14:30" },
                { Plan, 3, "131111", "09:00", "09:30", "", "", "1370000001" } },
            { "131111|訪看Ⅰ２|1310000001|訪問看護ステーション本店|09:00|09:30|1",
                "131111|訪看Ⅰ２|1370000001|自社居宅介護支援|09:00|09:30|1",
                "131111|訪看Ⅰ２|1310000001|訪問看護ステーション本店|14:00|14:30|1" },
            { "131111 09:00 1:1/", "131111 09:00 3:1/", "131111 14:00 2:1/" } },
        { "an addition loses its times and gathers its days on one line",
            { { Done, 1, "134001", "09:00", "09:30" }, { Done, 20, "134001", "15:00", "15:30" } },
            { "134001|訪問看護特別管理加算Ⅱ|1310000001|訪問看護ステーション本店|||2" },
            { "134001  1:/1", "134001  20:/1" } },
        { "a day-rate code counts only on the days that carry a remark",
            { { Done, 1, "133112" }, { Done, 2, "133112", "", "", "日割" } },
            { "133112|定期巡回訪看・日割|1310000001|訪問看護ステーション本店|||2" }, { "133112  2:/1" } },
        { "a line of an office that is no master keeps an empty office name",
            { { Done, 5, "131111", "09:00", "09:30", "", "", "9999999999" } },
            { "131111|訪看Ⅰ２|9999999999||09:00|09:30|1" }, { "131111 09:00 5:/1" } },
        { "the later-attached additions and, without PrintKasan, the exempt lines stay out",
            { { Done, 1, "131111", "09:00", "09:30" }, { Done, 30, "138000" }, { Done, 30, "133100" },
                { Done, 30, "134000" }, { Done, 30, "131111", "10:00", "10:30", "", "1" } },
            { "131111|訪看Ⅰ２|1310000001|訪問看護ステーション本店|09:00|09:30|1" }, { "131111 09:00 1:/1" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the temp tables are emptied between cases. The voucher of the previous case stays
        // for the next build to replace, and the header count after the loop relies on that.
        exec(QStringLiteral("DELETE FROM svc_dtl_temp_p"));
        exec(QStringLiteral("DELETE FROM svc_dtl_temp_r"));
        for (const TempLine& l : c.lines)
            add(l);
        const qint32 id = MakeSvcUse(input());
        ASSERT_GT(id, 0);
        EXPECT_EQ(contents(id), c.contents);
        EXPECT_EQ(days(id), c.days);
    }
    EXPECT_TRUE(messages.asked().isEmpty());
    // Each plan build replaced the one before.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_use_header")), 1);
}

TEST_F(SvcUseBuild, TheHeaderAndTheLimitRowCarryTheDialogsAndTheMastersValues)
{
    add({ Done, 1, "131111", "09:00", "09:30" });
    SvcUseBuildInput in = input(true);
    // A level change within the month: the header must keep the old level 23, the new level 24 and
    // the date of change side by side.
    in.statLevelNew = 24;
    in.statChangedDate = QDate(2020, 4, 15);
    const qint32 id = MakeSvcUse(in);
    ASSERT_GT(id, 0);
    // The manager's name is stored whole in tanto_lnm, and tanto_fnm stays empty, hence the
    // closing "|" after 佐藤 花子.
    EXPECT_EQ(
        column(QStringLiteral("SELECT pat_id & '|' & Format(svc_use_date,'yyyy/mm/dd') & '|' & temp_flg & "
                              "'|' & authorized & '|' & hokensha_no & '|' & hokensha_nm & '|' & jigyosha_nm "
                              "& '|' & pvd_no & '|' & jigyosha_contact & '|' & tanto_lnm & '|' & tanto_fnm "
                              "FROM svc_use_header WHERE svc_use_id=?"),
            { id }),
        QStringList {
            QStringLiteral("%1|2020/04/01|[|1|131011|千代田区|自社居宅介護支援|1370000001|03-1111-2222 "
                           "FAX:03-1111-3333|佐藤 花子|")
                .arg(patId) });
    // The era code follows from the birthday: 1931 gives 3. report_date is empty after a build,
    // which shows as the double bar before the birthday.
    EXPECT_EQ(column(QStringLiteral("SELECT Format(create_date,'yyyy/mm/dd') & '|' & hihokensha_no & '|' & "
                                    "hihokensha_knm & '|' & hihokensha_lnm & '|' & report_date & '|' & "
                                    "Format(birthday,'yyyy/mm/dd') & '|' & sex_cd & '|' & era_cd FROM "
                                    "svc_use_header WHERE svc_use_id=?"),
                  { id }),
        QStringList { QStringLiteral("2020/03/25|1234567890|ヤマダ タロウ|山田 太郎||1931/02/13|2|3") });
    // The 3 past short-stay days come from the input, while the build leaves total_short_stay_days
    // empty.
    EXPECT_EQ(
        column(QStringLiteral("SELECT stat_level & '|' & stat_level_new & '|' & "
                              "Format(stat_changed_date,'yyyy/mm/dd') & '|' & past_short_stay_days & '|' & "
                              "total_short_stay_days FROM svc_use_header WHERE svc_use_id=?"),
            { id }),
        QStringList { QStringLiteral("23|24|2020/04/15|3|") });
    // The limit period keeps its own era: June 2019 is 令和 1, May 2021 令和 3.
    EXPECT_EQ(
        column(QStringLiteral("SELECT svc_class_cd & '|' & limit_per_month & '|' & "
                              "Format(apply_from,'yyyy/mm/dd') & '|' & Format(apply_to,'yyyy/mm/dd') FROM "
                              "svc_use_limit_of_provision WHERE svc_use_id=?"),
            { id }),
        QStringList { QStringLiteral("1|27048|2019/06/01|2021/05/01") });
}

TEST_F(SvcUseBuild, EdgesOfTheHeader)
{
    add({ Done, 1, "131111", "09:00", "09:30" });
    // No care level chosen, no limit period, no office (the insured plans),
    // a birthday in 平成.
    exec(QStringLiteral("UPDATE m_insd SET pat_birthday=? WHERE pat_id=?"), { date(1990, 1, 1), patId });
    // Everything optional is taken away at once. The build must still succeed and store empty
    // fields, not refuse the voucher.
    SvcUseBuildInput in = input(true);
    in.statLevel = 0;
    // The start is unset and the end is set to a null QDate; both forms of "no date" must end up
    // as NULL in the limit row.
    in.limitFrom.reset();
    in.limitTo = QDate();
    in.pvdNo.clear();
    in.pvdNm.clear();
    const qint32 id = MakeSvcUse(in);
    ASSERT_GT(id, 0);
    // Level 0 in the input is stored as 1, so the row starts with "1" and the other four fields
    // are empty. The 1990 birthday leaves era_cd empty, where 1931 gave 3.
    EXPECT_EQ(
        column(QStringLiteral("SELECT stat_level & '|' & era_cd & '|' & pvd_no & '|' & jigyosha_contact & "
                              "'|' & stat_level_new FROM svc_use_header "
                              "WHERE svc_use_id=?"),
            { id }),
        QStringList { QStringLiteral("1||||") });
    EXPECT_EQ(column(QStringLiteral("SELECT IIf(apply_from IS NULL AND apply_to IS NULL,'empty','set') FROM "
                                    "svc_use_limit_of_provision WHERE svc_use_id=?"),
                  { id }),
        QStringList { QStringLiteral("empty") });
}

TEST_F(SvcUseBuild, AMonthWithoutCountedCareServicesGivesNoVoucherUnlessPrintKasanLetsItsLinesIn)
{
    // Both lines are of kinds that stay out while PrintKasan is off: one by its code, the other by
    // its lmFlg. Nothing is left to count, so the first build returns kSvcUseNoCareService and
    // writes no header.
    add({ Done, 2, "133100" });
    add({ Plan, 3, "131111", "09:00", "09:30", "", "1" });
    EXPECT_EQ(MakeSvcUse(input(true)), kSvcUseNoCareService);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_use_header")), 0);
    // The temp lines stay as they are, so the setting alone accounts for the different outcome of
    // the second build. That one also shows that a results voucher carries plan counts: the
    // planned visit appears as "3:1/".
    db::programContext().settings.PrintKasan = true;
    const qint32 id = MakeSvcUse(input(true));
    ASSERT_GT(id, 0);
    EXPECT_EQ(
        days(id), (QStringList { QStringLiteral("131111 09:00 3:1/"), QStringLiteral("133100  2:/1") }));
    EXPECT_TRUE(messages.asked().isEmpty());
}

TEST_F(SvcUseBuild, APlanVoucherReplacesItsKindAndMovesThePlanStateAResultsVoucherReplacesNothing)
{
    add({ Plan, 1, "131111", "09:00", "09:30" });
    addReportState(patId, 2020, 4, db::kReportPmResult, QStringLiteral("3"));
    const qint32 other = addFullVoucher(patId); // a confirmed voucher of April
    // A third kind of voucher for the same patient and month, told apart only by its flag "A"; a
    // replacement that ignored the flag would take it too.
    const qint32 pattern = addHeader(patId, QDate(2020, 4, 1), QStringLiteral("A"));
    // The results voucher is built first, while the confirmed voucher and state 3 are still there,
    // so the checks after it can show that it touched neither.
    const qint32 results = MakeSvcUse(input(true));
    ASSERT_GT(results, 0);
    // A full voucher has 9 rows over the voucher tables, so 9 means untouched.
    EXPECT_EQ(voucherRows(other), 9);
    EXPECT_EQ(reportStates(patId, 2020, 4), QStringList { QStringLiteral("PMRSLT=3") });

    const qint32 plan = MakeSvcUse(input());
    ASSERT_GT(plan, 0);
    // The confirmed voucher went but for its annex rows; the others stay.
    EXPECT_EQ(voucherRows(other), 2);
    // The three survivors are the pattern "A", the results voucher "[" and the new plan voucher;
    // the header of the old confirmed voucher is not among the ids.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_use_header WHERE svc_use_id IN (?, ?, ?)"),
                  { pattern, results, plan }),
        3);
    // Only the plan build moves the state, from 3 to 1, in the row that was already there.
    EXPECT_EQ(reportStates(patId, 2020, 4), QStringList { QStringLiteral("PMRSLT=1") });
}

TEST_F(SvcUseBuild, AVoucherOfThePrintCopyOrAPatternLeavesTheConfirmedVoucherAndTheStateAlone)
{
    add({ Plan, 1, "131111", "09:00", "09:30" });
    addReportState(patId, 2020, 4, db::kReportPmResult, QStringLiteral("3"));
    const qint32 confirmed = addFullVoucher(patId);
    // Each flag is built twice: the first voucher has to give way to the second, while the
    // confirmed voucher and its state must not change at either build.
    for (const QString& flag : { QStringLiteral("!"), QStringLiteral("B") }) {
        SCOPED_TRACE(flag.toStdString());
        SvcUseBuildInput in = input();
        in.tempFlg = flag;
        const qint32 first = MakeSvcUse(in);
        ASSERT_GT(first, 0);
        const qint32 again = MakeSvcUse(in);
        // The second id must be higher, not the first one used again; otherwise the count for the
        // first id below would find the new voucher.
        ASSERT_GT(again, first);
        EXPECT_EQ(
            count(QStringLiteral("SELECT COUNT(*) FROM svc_use_header WHERE svc_use_id=?"), { first }), 0)
            << "a print of the same copy replaces the one before";
        EXPECT_EQ(voucherRows(confirmed), 9);
        EXPECT_EQ(reportStates(patId, 2020, 4), QStringList { QStringLiteral("PMRSLT=3") });
    }
}

TEST_F(SvcUseBuild, AStateThatCannotBeMovedFailsTheBuildWithTheOldVoucherWhole)
{
    add({ Plan, 1, "131111", "09:00", "09:30" });
    addReportState(patId, 2020, 4, db::kReportPmResult, QStringLiteral("3"));
    const qint32 old = addFullVoucher(patId);
    // The trigger refuses only updates of t_report_printed. The state can still be read, and the
    // build fails at the point where it moves 3 to 1.
    ASSERT_EQ(sqlite3_exec(conn().handle(),
                  "CREATE TRIGGER no_state BEFORE UPDATE ON t_report_printed BEGIN SELECT "
                  "RAISE(ABORT, 'locked'); END",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    EXPECT_EQ(MakeSvcUse(input()), kSvcUseWriteFailed);
    // Nine rows and a single header together show that the old voucher was neither deleted nor
    // joined by a new one.
    EXPECT_EQ(voucherRows(old), 9);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_use_header")), 1);
    EXPECT_EQ(reportStates(patId, 2020, 4), QStringList { QStringLiteral("PMRSLT=3") });
}

TEST_F(SvcUseBuild, AFailedBuildChangesNothingAndIsToldAsAFailure)
{
    add({ Plan, 1, "131111", "09:00", "09:30" });
    const qint32 old = addFullVoucher(patId);
    // The trigger is made after addFullVoucher, so it can act only on rows the build writes. It
    // stops the build at the day counts.
    ASSERT_EQ(sqlite3_exec(conn().handle(),
                  "CREATE TRIGGER no_days BEFORE INSERT ON svc_use_monthly_plan_result BEGIN SELECT "
                  "RAISE(ABORT, 'full'); END",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    // With a DbFault passed in, the caller gets the cause as well as the return code. The word
    // "full" checked below is the trigger's own text, so the database's message has to come
    // through.
    db::DbFault fault;
    EXPECT_EQ(MakeSvcUse(input(), &fault), kSvcUseWriteFailed);
    // The old voucher stays whole and no part of a new one is left.
    EXPECT_EQ(voucherRows(old), 9);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_use_header")), 1);
    // The failure is handed back for the dialog to show; the build shows nothing.
    EXPECT_TRUE(fault.message.contains(QStringLiteral("full"))) << fault.message.toStdString();
    EXPECT_TRUE(messages.asked().isEmpty());
    // MakeSvcUse returns either a voucher id above 0 or one of these codes, and each code has its
    // own sentence for the user.
    EXPECT_EQ(
        SvcUseBuildProblemText(kSvcUseWriteFailed), QStringLiteral("提供票データの書き込みに失敗しました"));
    EXPECT_EQ(SvcUseBuildProblemText(kSvcUseNoCareService), QStringLiteral("介護保険のサービスがありません"));
}

// A care level that cannot be read is no level: no voucher marked
// undecided is built, and the failure is handed back.
TEST_F(SvcUseBuild, AnUnreadableCareLevelBuildsNoVoucher)
{
    add({ Plan, 1, "131111", "09:00", "09:30" });
    // Renaming the table makes the read itself fail. An emptied table would only say that the
    // patient has no level, which is a different case.
    exec(QStringLiteral("ALTER TABLE m_nurs_stat_hist RENAME TO away"));
    db::DbFault fault;
    EXPECT_EQ(MakeSvcUse(input(), &fault), kSvcUseWriteFailed);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_use_header")), 0);
    EXPECT_TRUE(fault.message.startsWith(QStringLiteral("要介護度の履歴が読み込めませんでした。")))
        << fault.message.toStdString();
}

TEST_F(SvcUseBuild, ABuiltVoucherPrintsThroughThePageDesign)
{
    // Sets the list of installed printers for the test, so the result does not hang on the
    // printers of the machine. The nullopt at the end takes the list away again.
    report::setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
    add({ Done, 6, "131111", "09:00", "09:30" });
    add({ Done, 6, "134001" });
    const qint32 id = MakeSvcUse(input(true));
    ASSERT_GT(id, 0);
    rptServiceVote r;
    // PRsvcExec has to succeed before run(), and only after run() are the pages handed to
    // writePdf.
    ASSERT_TRUE(r.PRsvcExec(conn(), id, QStringLiteral("P"), false, tvn::test::NoFaults()));
    ASSERT_TRUE(r.run());
    const QString pdf = dir.file(QStringLiteral("built.pdf"));
    QString error;
    ASSERT_TRUE(report::writePdf(r.pages(), pdf, r.documentName, &error)) << error.toStdString();
    const QString text = test::pdfText(pdf, 1);
    // One word each for the patient, the visit, the addition and the insurer. The addition is
    // looked up by the first part of its name, without the closing 加算Ⅱ.
    for (const char16_t* t : { u"山田", u"訪看Ⅰ２", u"訪問看護特別管理", u"千代田区" })
        EXPECT_TRUE(text.contains(QString::fromUtf16(t))) << QString::fromUtf16(t).toStdString();
    report::setInstalledPrintersForTests(std::nullopt);
}

TEST_F(SvcUseBuild, GetFieldListNamesTheColumnsInOrder)
{
    EXPECT_EQ(GetFieldList(conn(), QStringLiteral("svc_use_limit_of_provision")),
        QStringLiteral("svc_use_id,svc_class_cd,limit_per_month,unit_per_month,apply_from,apply_to"));
    // An unknown table gives an empty list, so a caller has to check for that before putting the
    // result into a statement.
    EXPECT_EQ(GetFieldList(conn(), QStringLiteral("no_such_table")), QString());
}

} // namespace

namespace {

// The vouchers here are bare headers with annex rows written by hand; no build is run, so the temp
// tables play no part.
class AnnexWork : public VoucherTest {
protected:
    // An annex line of svc_use_dtl_1: provider, line, kind of line, cost.
    void addAnnex(
        qint32 id, int line, const char* pvd, int sumLine, const char* special, int pts, const Value& cost)
    {
        // pts goes into both svc_pts and class_limit_pts, which is why the two are equal in every
        // expected row. An empty special is stored as NULL, not as an empty string.
        exec(QStringLiteral(
                 "INSERT INTO svc_use_dtl_1 (svc_use_id, line_no, pvd_cd, pvd_s_nm, svc_con, sum_line, "
                 "special_addition, svc_pts, class_limit_pts, ins_cost) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                 "?, ?)"),
            { id, line, QString::fromLatin1(pvd), QStringLiteral("事業所") + QString::fromLatin1(pvd),
                QStringLiteral("行%1").arg(line), sumLine,
                *special ? Value(QString::fromLatin1(special)) : Value(), pts, pts, cost });
    }
    void addStay(qint32 id, int line, const char* pvd, const char* flag, int days, const Value& cost)
    {
        // The flag "S" marks a short-stay total line. Unlike special above, an empty flag is
        // passed on as text and not as a null Value.
        exec(QStringLiteral("INSERT INTO svc_use_dtl_2 (svc_use_id, line_no, pvd_cd, pvd_nm, addition_flg, "
                            "total_days, ins_cost) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            { id, line, QString::fromLatin1(pvd), QStringLiteral("事業所"), QString::fromLatin1(flag), days,
                cost });
    }
    // The copies of a voucher as "group|line|name|svc_pts|class_limit_pts|ins_cost".
    QStringList work1(qint32 id)
    {
        // group_cd is the provider's code in a "P" copy and empty in a "U" copy, where a row
        // therefore starts with "|".
        return column(
            QStringLiteral("SELECT group_cd & '|' & line_no & '|' & pvd_s_nm & '|' & svc_pts & '|' & "
                           "class_limit_pts & '|' & ins_cost FROM svc_use_dtl_1_work WHERE svc_use_id=? "
                           "ORDER BY group_cd, line_no"),
            { id });
    }
    QStringList work2(qint32 id)
    {
        return column(
            QStringLiteral("SELECT group_cd & '|' & line_no & '|' & pvd_nm & '|' & total_days & '|' & "
                           "ins_cost FROM svc_use_dtl_2_work WHERE svc_use_id=? ORDER BY group_cd, "
                           "line_no"),
            { id });
    }
    win::ScriptedMessages messages;
};

TEST_F(AnnexWork, TheProvidersCopyGroupsEachProviderWithTheOthersTotals)
{
    const qint32 id = addHeader(1, QDate(2020, 4, 1));
    addAnnex(id, 1, "A", 1, "", 300, {});
    addAnnex(id, 2, "A", 2, "", 600, 6000);
    addAnnex(id, 3, "B", 3, "", 500, 5000);
    addAnnex(id, 4, "B", 3, "A", 100, 1000); // outside the limit: its cost counts, its units do not
    addStay(id, 1, "A", "S", 4, 4000);
    addStay(id, 2, "B", "S", 2, 2000);
    addStay(id, 3, "B", "", 9, 9000); // not a short-stay total line
    ASSERT_TRUE(CreateSvcUseWork(id, QStringLiteral("P"), tvn::test::NoFaults()));
    EXPECT_EQ(work1(id),
        (QStringList { "A|1|事業所A|300|300|", "A|2|事業所A|600|600|6000", "A|9999|他事業所|500|500|6000",
            "B|3|事業所B|500|500|5000", "B|4|事業所B|100|100|1000", "B|9999|他事業所|600|600|6000" }));
    // Each provider's stay line appears once as its own and once as the other's total: 4 and 2
    // days for A, 2 and 4 for B. The 9-day line without "S" is in neither group.
    EXPECT_EQ(work2(id),
        (QStringList {
            "A|1|事業所|4|4000", "A|9999|他事業所|2|2000", "B|2|事業所|2|2000", "B|9999|他事業所|4|4000" }));

    // A second voucher's user copy empties the tables and puts its lines in one group.
    const qint32 other = addHeader(2, QDate(2020, 4, 1));
    addAnnex(other, 1, "A", 3, "", 200, 2000);
    ASSERT_TRUE(CreateSvcUseWork(other, QStringLiteral("U"), tvn::test::NoFaults()));
    EXPECT_EQ(work1(id), QStringList {});
    EXPECT_EQ(work2(id), QStringList {});
    EXPECT_EQ(work1(other), QStringList { "|1|事業所A|200|200|2000" });
    EXPECT_TRUE(messages.asked().isEmpty());
}

TEST_F(AnnexWork, OneProviderHasNoOthersLineAndAFailedCopyIsToldAndChangesNothing)
{
    const qint32 id = addHeader(1, QDate(2020, 4, 1));
    addAnnex(id, 1, "A", 3, "", 300, 3000);
    // This first copy succeeds and stays in the work tables, as the state that the failing copy
    // must leave behind.
    ASSERT_TRUE(CreateSvcUseWork(id, QStringLiteral("P"), tvn::test::NoFaults()));
    EXPECT_EQ(work1(id), QStringList { "A|1|事業所A|300|300|3000" });
    EXPECT_EQ(work2(id), QStringList {});

    addAnnex(id, 2, "B", 3, "", 100, 1000);
    // Only inserts for provider B are refused, so the copy fails on account of B's line while A's
    // line is acceptable by itself.
    ASSERT_EQ(
        sqlite3_exec(conn().handle(),
            "CREATE TRIGGER no_copy BEFORE INSERT ON svc_use_dtl_1_work WHEN NEW.pvd_cd='B' BEGIN SELECT "
            "RAISE(ABORT, 'full'); END",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    db::DbFaults faults;
    EXPECT_FALSE(CreateSvcUseWork(id, QStringLiteral("P"), faults));
    // The row of the first copy is back exactly once: the failed copy neither left the tables
    // empty nor added to them.
    EXPECT_EQ(work1(id), QStringList { "A|1|事業所A|300|300|3000" });
    EXPECT_TRUE(messages.asked().isEmpty()) << "the screen shows it";
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_TRUE(faults[0].message.startsWith(QStringLiteral("別表の印刷データが作成できませんでした\n")));
    EXPECT_EQ(faults[0].style, win::vbExclamation);
}

} // namespace
