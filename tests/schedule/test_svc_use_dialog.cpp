// The voucher dialog's values: the planner block, managers, reported date,
// care level with its limit and period, past short-stay days, the title, the
// builder's input, what a call answers and deletes, and the order of the
// printed pages.

#include "common/acrA4_Base_Yoko.h"
#include "db/MainDatabase.h"
#include "platform/types/DateTime.h"
#include "schedule/SvcUse.h"
#include "schedule/SvcUseDialog.h"
#include "schedule/SvcUsePageRun.h"
#include "tests/platform/report/ReportTestSupport.h"
#include "tests/schedule/VoucherFixture.h"
#include "tests/support/NoFaults.h"

using namespace tvn;
using namespace tvn::schedule;
using tvn::test::VoucherTest;

namespace tvn::schedule {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of SvcUseOffice. With it a failed comparison of office lists shows readable entries such as
// 1370000001/自社居宅/2 instead of raw bytes.
void PrintTo(const SvcUseOffice& o, std::ostream* os)
{
    *os << o.no.toStdString() << '/' << o.nm.toStdString() << '/' << o.selfFlg;
}
} // namespace tvn::schedule

namespace {

// These two offices are set up alike except for the self flag and the managers, so a difference
// between their results in a test comes from those values.
const QString kOwn = QStringLiteral("1370000001");
const QString kOther = QStringLiteral("1370000002");
// A form's month is held as its first day. LoadSvcUseForm is given 17 April 2020 further down and
// must come back with this value.
const QDate kApril(2020, 4, 1);

class SvcUseDialogLogic : public VoucherTest {
protected:
    void SetUp() override
    {
        // The inserts and updates below go through helpers inherited from VoucherTest, so its
        // set-up has to run first.
        VoucherTest::SetUp();
        addOffice(kOwn, QStringLiteral("自社居宅"),
            { QStringLiteral("svc43_flg"), QStringLiteral("pvd_self_flg") });
        // The self flag is left out here and written as '1' below. The expected lists therefore
        // carry selfFlg 1 for this office and 2 for kOwn.
        addOffice(kOther, QStringLiteral("他社居宅"), { QStringLiteral("svc43_flg") });
        // A visiting-nursing office that makes no care plans stays out of the lists.
        addOffice(
            QStringLiteral("1310000001"), QStringLiteral("訪問看護"), { QStringLiteral("pvd_self_flg") });
        // One column holds both managers, separated by a tab. LoadSvcUseManagers has to turn it
        // into two list entries, with 佐藤 花子 at index 0 and 鈴木 一郎 at index 1.
        exec(QStringLiteral("UPDATE m_pvd SET pvd_man_nm=? WHERE pvd_no=?"),
            { QStringLiteral("佐藤 花子\t鈴木 一郎"), kOwn });
        exec(QStringLiteral("UPDATE m_pvd SET pvd_man_nm=?, pvd_self_flg='1' WHERE pvd_no=?"),
            { QStringLiteral("高橋 次郎"), kOther });
        // The id is kept because setPlanner and the tests address the patient by it, not by the
        // code P1.
        patId
            = addPatient(QStringLiteral("P1"), QStringLiteral("山田 太郎"), QStringLiteral("ヤマダ タロウ"));
    }
    // Writes the planner kind, office number and office name stored with the patient. In these
    // tests "1" loads as kPlannerCareOffice, "2" as kPlannerInsured and "3" as kPlannerPreventive.
    // The name is separate from the one in m_pvd, so a test can make the two differ and see which
    // one is shown.
    void setPlanner(const QString& planner, const QString& no, const QString& name)
    {
        exec(QStringLiteral("UPDATE m_insd SET planner=?, planner_no=?, planner_nm=? WHERE pat_id=?"),
            { planner, no, name, patId });
    }

    // Holds 0 until SetUp has added the patient, so setPlanner matches the intended row only after
    // that.
    qint32 patId = 0;
};

// Each case stores the name 計画事業所, which no m_pvd row carries. Wherever it appears in the expected
// list, it was taken from the patient's row and not from the office master.
TEST_F(SvcUseDialogLogic, ThePlannerBlockFollowsThePatientsPlanner)
{
    const struct Case {
        const char* what;
        const char* planner;
        QString no;
        int option;
        // The patient's planner comes first under its stored name, and the remaining
        // care-management offices follow under their master names. A number without a master row
        // is put in front with selfFlg 0, so 9999999999 gives three entries instead of two. For
        // the insured no entry is moved or renamed.
        QList<SvcUseOffice> offices;
        // The planner's office is put first, so the selected index is 0. A plan of the insured
        // selects none, which is -1, although the offices stay in the list.
        int officeIndex;
        QStringList managers;
        // Among these cases only the selected office with selfFlg 2 counts as the station's own.
        // Values 1 and 0 do not, and neither does a form with no office selected.
        bool own;
    } cases[] = {
        { "the station's own care-management office", "1", kOwn, kPlannerCareOffice,
            { { kOwn, QStringLiteral("計画事業所"), 2 }, { kOther, QStringLiteral("他社居宅"), 1 } }, 0,
            { QStringLiteral("佐藤 花子"), QStringLiteral("鈴木 一郎") }, true },
        { "another preventive-support office", "3", kOther, kPlannerPreventive,
            { { kOther, QStringLiteral("計画事業所"), 1 }, { kOwn, QStringLiteral("自社居宅"), 2 } }, 0,
            { QStringLiteral("高橋 次郎") }, false },
        { "an office that is no master row", "1", QStringLiteral("9999999999"), kPlannerCareOffice,
            { { QStringLiteral("9999999999"), QStringLiteral("計画事業所"), 0 },
                { kOwn, QStringLiteral("自社居宅"), 2 }, { kOther, QStringLiteral("他社居宅"), 1 } },
            0, {}, false },
        { "the insured", "2", kOwn, kPlannerInsured,
            { { kOwn, QStringLiteral("自社居宅"), 2 }, { kOther, QStringLiteral("他社居宅"), 1 } }, -1, {},
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setPlanner(QString::fromLatin1(c.planner), c.no, QStringLiteral("計画事業所"));
        SvcUseForm form;
        form.patId = patId;
        // An assertion and not an expectation, because the checks below would say nothing about a
        // form that was not loaded.
        ASSERT_TRUE(LoadSvcUsePlanner(form));
        EXPECT_EQ(form.planner, c.option);
        EXPECT_EQ(form.offices, c.offices);
        EXPECT_EQ(form.officeIndex, c.officeIndex);
        EXPECT_EQ(form.managers, c.managers);
        // The first manager is preselected. With an empty list the index has to be -1, since 0
        // would point past its end.
        EXPECT_EQ(form.managerIndex, c.managers.isEmpty() ? -1 : 0);
        EXPECT_EQ(form.ownOffice(), c.own);
    }
}

// The steps share one form, and each starts from what the step before it left, so their order
// matters when one is added or moved.
TEST_F(SvcUseDialogLogic, ChoosingPlannerOfficeAndLevelChangesTheFormAsTheDialogShowsIt)
{
    setPlanner(QStringLiteral("1"), kOwn, QStringLiteral("自社居宅"));
    SvcUseForm form;
    form.patId = patId;
    form.month = kApril;
    ASSERT_TRUE(LoadSvcUsePlanner(form));
    // Set by hand so that there is a date to lose. Without it the check after the change of
    // planner would pass on a field that was empty from the start.
    form.reportedDate = QDate(2020, 3, 1);

    // The patient's planner kOwn stands at index 0, so index 1 is kOther. Choosing it has to
    // replace the managers as well, or the form would offer kOwn's two names for another office.
    ChooseSvcUseOffice(form, 1);
    EXPECT_EQ(form.managers, QStringList { QStringLiteral("高橋 次郎") });
    EXPECT_FALSE(form.ownOffice()) << "another office is chosen";
    ChooseSvcUseOffice(form, 0);
    EXPECT_TRUE(form.ownOffice());
    // Changing between the two office options drops the reported date but keeps the office chosen
    // before, which is why ownOffice() still holds afterwards.
    ChooseSvcUsePlanner(form, kPlannerPreventive);
    EXPECT_FALSE(form.reportedDate) << "an office option empties the reported date";
    EXPECT_TRUE(form.ownOffice());

    // A plan of the insured has neither office nor manager, so both selections go to -1 and the
    // builder's input below has to come out with empty names.
    ChooseSvcUsePlanner(form, kPlannerInsured);
    EXPECT_EQ(form.officeIndex, -1);
    EXPECT_EQ(form.managerIndex, -1);
    EXPECT_FALSE(form.ownOffice());
    // The date is set after the change of planner, because choosing an office option empties it.
    // For the insured it has to reach the builder's input unchanged.
    form.reportedDate = QDate(2020, 3, 2);
    SvcUseBuildInput in = SvcUseBuildInputOf(form);
    EXPECT_TRUE(in.pvdNo.isEmpty()) << "a plan of the insured carries no office";
    EXPECT_TRUE(in.pvdNm.isEmpty());
    EXPECT_TRUE(in.managerName.isEmpty());
    EXPECT_EQ(in.reportDate, QDate(2020, 3, 2));

    ChooseSvcUsePlanner(form, kPlannerCareOffice);
    // The step for the insured left no office selected, so one is chosen explicitly before a
    // manager is picked. Index 1 then means 鈴木 一郎 in kOwn's list of two.
    ChooseSvcUseOffice(form, 0);
    form.managerIndex = 1;
    // Code 24 stands at index 6 of the level list. Choosing it also looks up the monthly limit for
    // the form's month, which gives 30806 for April 2020.
    ChooseSvcUseLevel(form, SvcUseLevelIndex(QStringLiteral("24")));
    EXPECT_EQ(form.limit, 30806) << "要介護４ from April 2014 on";
    form.marker = QStringLiteral("[");
    form.resultsMode = true;
    in = SvcUseBuildInputOf(form);
    EXPECT_EQ(in.pvdNo, kOwn);
    EXPECT_EQ(in.managerName, QStringLiteral("鈴木 一郎"));
    EXPECT_EQ(in.statLevel, 24);
    // The input carries level codes and not list indexes: 24 for the chosen level, and 0 where no
    // second level applies.
    EXPECT_EQ(in.statLevelNew, 0);
    EXPECT_EQ(in.limitPerMonth, 30806);
    EXPECT_EQ(in.tempFlg, QStringLiteral("["));
    EXPECT_TRUE(in.resultsMode);
}

TEST_F(SvcUseDialogLogic, LevelCodesMapOntoTheList)
{
    // The list has no gap where the codes jump: 13 is index 2 and 21 is index 3. Codes next to the
    // known ranges, such as 14 and 26, and an empty code give -1 and not the nearest level.
    const std::pair<const char*, int> cases[] = { { "11", 0 }, { "13", 2 }, { "21", 3 }, { "25", 7 },
        { "01", -1 }, { "", -1 }, { "26", -1 }, { "14", -1 } };
    for (const auto& [code, index] : cases) {
        EXPECT_EQ(SvcUseLevelIndex(QString::fromLatin1(code)), index) << code;
        // The way back from index to code is checked only for codes that were found, because -1
        // must not be used to index the list.
        if (index >= 0) {
            EXPECT_EQ(QString::number(SvcUseLevels()[index].code), QString::fromLatin1(code));
        }
    }
    EXPECT_EQ(SvcUseLevels()[3].name, QStringLiteral("要介護１"));
}

TEST_F(SvcUseDialogLogic, ManagersAreSplitAtTabsAndTheVouchersManagerIsChosen)
{
    EXPECT_EQ(
        LoadSvcUseManagers(kOwn), (QStringList { QStringLiteral("佐藤 花子"), QStringLiteral("鈴木 一郎") }));
    // The office number is matched as plain text. A value that contains SQL finds no managers, and
    // the three offices from SetUp are still there afterwards.
    EXPECT_TRUE(LoadSvcUseManagers(QStringLiteral("'; DROP TABLE m_pvd; --")).isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM m_pvd")), 3);

    const struct Case {
        const char* what;
        // No value means that the patient has no earlier voucher, which differs from a voucher
        // whose manager is missing from the office's list.
        std::optional<QString> voucher;
        QStringList before;
        // A name missing from the list is inserted in front, so 田中 三郎 becomes index 0 and 佐藤 花子
        // moves to 1. A name already there is selected in place and not added twice.
        QStringList after;
        int index;
    } cases[] = {
        { "the voucher's manager is in the list", QStringLiteral("鈴木 一郎"),
            { QStringLiteral("佐藤 花子"), QStringLiteral("鈴木 一郎") },
            { QStringLiteral("佐藤 花子"), QStringLiteral("鈴木 一郎") }, 1 },
        { "a manager who left is put first", QStringLiteral("田中 三郎"), { QStringLiteral("佐藤 花子") },
            { QStringLiteral("田中 三郎"), QStringLiteral("佐藤 花子") }, 0 },
        { "without a voucher the first", std::nullopt, { QStringLiteral("佐藤 花子") },
            { QStringLiteral("佐藤 花子") }, 0 },
        { "without a voucher and managers nothing", std::nullopt, {}, {}, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SvcUseForm form;
        form.managers = c.before;
        SelectSvcUseManager(form, c.voucher);
        EXPECT_EQ(form.managers, c.after);
        EXPECT_EQ(form.managerIndex, c.index);
    }
}

TEST_F(SvcUseDialogLogic, TheReportedDateIsTheNewestCareLevelRowsForAPlanOfTheInsured)
{
    // The newer period is added first, so the row with the highest id belongs to the older period.
    // That separates the newest row by id from the newest by date.
    addCareLevel(patId, QStringLiteral("22"), QDate(2019, 6, 1), QDate(2020, 5, 31));
    addCareLevel(patId, QStringLiteral("23"), QDate(2018, 6, 1), QDate(2019, 5, 31));
    // Index 0 is the row with the lowest id and the later reported date, index 1 the row with the
    // highest id and the earlier date.
    const QList<qint64> ids { count(QStringLiteral("SELECT MIN(id) FROM m_nurs_stat_hist")),
        count(QStringLiteral("SELECT MAX(id) FROM m_nurs_stat_hist")) };
    exec(QStringLiteral("UPDATE m_nurs_stat_hist SET reported_date=? WHERE id=?"),
        { date(2019, 5, 20), ids[0] });
    exec(QStringLiteral("UPDATE m_nurs_stat_hist SET reported_date=? WHERE id=?"),
        { date(2018, 5, 20), ids[1] });

    setPlanner(QStringLiteral("2"), QString(), QString());
    EXPECT_EQ(LoadSvcUseReportedDate(patId), QDate(2018, 5, 20)) << "the highest id, not the latest date";
    // The rows still hold their dates. With an office as planner the answer has to be empty all
    // the same.
    setPlanner(QStringLiteral("1"), kOwn, QStringLiteral("自社居宅"));
    EXPECT_EQ(LoadSvcUseReportedDate(patId), std::nullopt);
    setPlanner(QStringLiteral("2"), QString(), QString());
    // An empty date in the highest row gives no date. The search does not fall back to the other
    // row, which still holds 20 May 2019.
    exec(QStringLiteral("UPDATE m_nurs_stat_hist SET reported_date=NULL WHERE id=?"), { ids[1] });
    EXPECT_EQ(LoadSvcUseReportedDate(patId), std::nullopt);
}

// When the level changes within the month, the heavier one sets both limit and period. A change
// from 22 to 24 on 15 April gives 30806 from 15 April 2020; a change from 24 to 22 also gives
// 30806, but with the first period, from 1 June 2019 to 14 April 2020.
TEST_F(SvcUseDialogLogic, TheCareLevelBlockTakesTheLimitAndPeriodOfTheHeavierLevel)
{
    const struct Case {
        const char* what;
        std::vector<std::tuple<const char*, QDate, QDate>> levels;
        // Levels are compared as list indexes: code 22 is 4 and code 24 is 6. A month with a
        // single level leaves the new index at -1 and the day of change empty.
        int level;
        int newLevel;
        std::optional<QDate> change;
        qint64 limit;
        QDate from;
        QDate to;
    } cases[] = {
        { "one level all month", { { "22", QDate(2019, 6, 1), QDate(2021, 5, 31) } }, 4, -1, std::nullopt,
            19616, QDate(2019, 6, 1), QDate(2021, 5, 31) },
        { "heavier from the 15th: the new level's limit and period",
            { { "22", QDate(2019, 6, 1), QDate(2020, 4, 14) },
                { "24", QDate(2020, 4, 15), QDate(2021, 4, 30) } },
            4, 6, QDate(2020, 4, 15), 30806, QDate(2020, 4, 15), QDate(2021, 4, 30) },
        { "lighter from the 15th: the first level's limit and period",
            { { "24", QDate(2019, 6, 1), QDate(2020, 4, 14) },
                { "22", QDate(2020, 4, 15), QDate(2021, 4, 30) } },
            6, 4, QDate(2020, 4, 15), 30806, QDate(2019, 6, 1), QDate(2020, 4, 14) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one patient, so the history of the case before has to go. Otherwise its
        // periods would overlap those added here.
        exec(QStringLiteral("DELETE FROM m_nurs_stat_hist"));
        for (const auto& [code, from, thru] : c.levels)
            addCareLevel(patId, QString::fromLatin1(code), from, thru);
        SvcUseForm form;
        form.patId = patId;
        form.month = kApril;
        LoadSvcUseNursStat(form);
        EXPECT_EQ(form.patNm, QStringLiteral("山田 太郎"));
        EXPECT_EQ(form.patCd, QStringLiteral("P1"));
        EXPECT_EQ(form.levelIndex, c.level);
        EXPECT_EQ(form.newLevelIndex, c.newLevel);
        EXPECT_EQ(form.changeDay, c.change);
        EXPECT_EQ(form.limit, c.limit);
        EXPECT_EQ(form.limitFrom, c.from);
        EXPECT_EQ(form.limitTo, c.to);
    }
}

TEST_F(SvcUseDialogLogic, PastShortStayDaysComeFromTheNewestVoucherUpToTheMonth)
{
    // With no voucher at all the count is 0. That is also what a failed read answers, which is why
    // the function can hand back a fault besides.
    EXPECT_EQ(GetPastShortStayDays(patId, kApril), 0) << "no voucher";
    const qint32 march = addHeader(patId, QDate(2020, 3, 1), QString(), QStringLiteral("0"));
    // For a later month the days used up to a voucher are its past days plus its own: 3 + 5 = 8
    // when April is asked for.
    setHeader(march, QStringLiteral("past_short_stay_days"), 3);
    setHeader(march, QStringLiteral("total_short_stay_days"), 5);
    EXPECT_EQ(GetPastShortStayDays(patId, kApril), 8) << "an earlier month: past and its own days";
    const qint32 april = addHeader(patId, kApril, QStringLiteral("!"), QStringLiteral("0"));
    // In the month asked for, the voucher's own days are not past yet, so 4 is the answer. The
    // March voucher's 8 no longer counts, as a newer voucher is there.
    setHeader(april, QStringLiteral("past_short_stay_days"), 4);
    EXPECT_EQ(GetPastShortStayDays(patId, kApril), 4) << "the same month: its past days only";
    const qint32 may = addHeader(patId, QDate(2020, 5, 1));
    // The value 40 is far from the others, so a search that took the newest voucher regardless of
    // month would show at once.
    setHeader(may, QStringLiteral("past_short_stay_days"), 40);
    EXPECT_EQ(GetPastShortStayDays(patId, kApril), 4) << "a later month does not count";

    // Given a run's connection the look-ups read through it and leave it
    // open for the rest of the run.
    {
        // The session is opened here and lent to the look-ups by address, so its lifetime belongs
        // to this block and not to the functions called.
        const db::DbSession session = db::DbSession::Main(true);
        ASSERT_TRUE(session.ok());
        EXPECT_EQ(GetPastShortStayDays(patId, kApril, nullptr, &session.db()), 4);
        {
            // The inner braces end the life of the rows before the connection is checked. That
            // shows that letting them go does not close a connection they merely borrowed.
            const SvcUseHeaderRows rows = OpenSvcUseHeader(patId, kApril, false, &session.db());
            ASSERT_TRUE(rows);
            EXPECT_FALSE(rows.own) << "no session of its own";
        }
        EXPECT_TRUE(session.db().isOpen());
    }

    const struct Case {
        // The start of the limit period. For April, a start on 1 March is due while one on 15
        // March is not, so a start within a month behaves like the first of the next month. No
        // start means not due.
        std::optional<QDate> from;
        bool due;
    } due[] = { { QDate(2020, 4, 1), false }, { QDate(2020, 3, 15), false }, { QDate(2020, 3, 1), true },
        { QDate(2019, 6, 15), true }, { std::nullopt, false } };
    for (const Case& c : due)
        EXPECT_EQ(PastShortStayDaysDue(c.from, kApril), c.due)
            << (c.from ? c.from->toString().toStdString() : "none");

    // Through the care-level block: a period that began before the month.
    addCareLevel(patId, QStringLiteral("22"), QDate(2019, 6, 15), QDate(2021, 5, 31));
    SvcUseForm form;
    form.patId = patId;
    form.month = kApril;
    // The period began in June 2019, so the past days are due and come from the April voucher,
    // which is still stored: 4.
    LoadSvcUseNursStat(form);
    EXPECT_EQ(form.pastShortStayDays, 4);
    exec(QStringLiteral("DELETE FROM m_nurs_stat_hist"));
    addCareLevel(patId, QStringLiteral("22"), QDate(2020, 4, 1), QDate(2021, 5, 31));
    // The same form is loaded again on purpose. It still holds 4, and the load has to set it back
    // to 0 and not leave the old value standing.
    LoadSvcUseNursStat(form);
    EXPECT_EQ(form.pastShortStayDays, 0) << "a period beginning with the month has used none";
    EXPECT_FALSE(form.pastDaysFault);

    // A read that fails is handed back for the dialog to show; nothing is shown here.
    exec(QStringLiteral("DELETE FROM m_nurs_stat_hist"));
    // A period that began earlier is put back, because the past days are read only when they are
    // due and the next step needs that read to fail.
    addCareLevel(patId, QStringLiteral("22"), QDate(2019, 6, 15), QDate(2021, 5, 31));
    // Renaming the column breaks the query for past days while the table and its rows stay in
    // place.
    exec(QStringLiteral("ALTER TABLE svc_use_header RENAME COLUMN past_short_stay_days TO gone"));
    win::ScriptedMessages messages;
    db::DbFault fault;
    EXPECT_EQ(GetPastShortStayDays(patId, kApril, &fault), 0);
    EXPECT_TRUE(fault.isFault());
    LoadSvcUseNursStat(form);
    EXPECT_EQ(form.pastShortStayDays, 0);
    // The 0 above cannot be told from "none used", so the form keeps the fault beside it. Its text
    // has to be the one the direct call handed back.
    ASSERT_TRUE(form.pastDaysFault);
    EXPECT_EQ(form.pastDaysFault->message, fault.message);
    EXPECT_TRUE(messages.asked().isEmpty());
}

// A form with a value that could not be read builds no voucher: neither
// with past days taken as none used (also when the newest voucher cannot be
// found) nor without its care level, limit and period.
TEST_F(SvcUseDialogLogic, AFormThatCouldNotBeReadWholeBuildsNoVoucher)
{
    // The period starts long before April, so the form needs the past days and has to read the
    // vouchers for them.
    addCareLevel(patId, QStringLiteral("22"), QDate(2019, 6, 15), QDate(2021, 5, 31));
    const struct {
        const char* name;
        // The table moved out of reach while the form loads. For the vouchers the expected message
        // is just the table's name, for the care level it is a fixed sentence.
        const char* away;
        const char* message;
    } cases[] = {
        { "the vouchers", "svc_use_header", "svc_use_header" },
        { "the care level", "m_nurs_stat_hist", "要介護度の履歴が読み込めませんでした。" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = QString::fromLatin1(c.away);
        exec(QStringLiteral("ALTER TABLE %1 RENAME TO away").arg(table));
        SvcUseForm form;
        form.patId = patId;
        form.month = kApril;
        LoadSvcUseNursStat(form);
        // The table is put back before the voucher is built. The refusal can then come only from
        // the fault kept in the form, not from a write that fails for want of the table.
        exec(QStringLiteral("ALTER TABLE away RENAME TO %1").arg(table));
        db::DbFault fault;
        EXPECT_EQ(CreateSvcUse(form, &fault), kSvcUseFormFault);
        EXPECT_TRUE(fault.message.contains(QString::fromUtf8(c.message))) << fault.message.toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_use_header")), 0);
        // Read again, the form is whole.
        LoadSvcUseNursStat(form);
        // Loading the same form again has to clear both faults, or one failed read would block the
        // voucher until the dialog is opened anew.
        EXPECT_FALSE(form.pastDaysFault);
        EXPECT_FALSE(form.careLevelFault);
    }
}

TEST_F(SvcUseDialogLogic, TheWholeFormAndItsTitle)
{
    setPlanner(QStringLiteral("1"), kOwn, QStringLiteral("自社居宅"));
    addCareLevel(patId, QStringLiteral("23"), QDate(2019, 6, 1), QDate(2021, 5, 31));
    const qint32 old = addHeader(patId, QDate(2020, 3, 1));
    // The voucher stores the manager in two columns, and the family name keeps its trailing blank.
    // Joined they read 鈴木 一郎, which matches the second entry of the office's list.
    setHeader(old, QStringLiteral("tanto_lnm"), QStringLiteral("鈴木 "));
    setHeader(old, QStringLiteral("tanto_fnm"), QStringLiteral("一郎"));
    // The form's creation date is today's, so the clock is held at 20 April while it loads and let
    // go straight afterwards, before a check can fail.
    Clock::setFixed(QDateTime(QDate(2020, 4, 20), QTime(10, 0)));
    const SvcUseForm form = LoadSvcUseForm(patId, QDate(2020, 4, 17), QStringLiteral("!"), false);
    Clock::setFixed(QDateTime());
    EXPECT_EQ(form.month, kApril);
    EXPECT_EQ(form.createDate, QDate(2020, 4, 20)) << "today";
    EXPECT_EQ(form.managers[form.managerIndex], QStringLiteral("鈴木 一郎"));
    EXPECT_EQ(form.levelIndex, 5);
    EXPECT_TRUE(form.ownOffice());

    EXPECT_EQ(
        SvcUseTitle(form.patNm, form.month, false, true), QStringLiteral("山田 太郎  令和2年4月分 提供票"));
    // April 2019 is the last month of 平成, year 31, while April 2020 is 令和2年. The two flags decide
    // between 提供票 and 利用票, and two blanks follow the name.
    EXPECT_EQ(SvcUseTitle(QStringLiteral("A"), QDate(2019, 4, 1), true, false),
        QStringLiteral("A  平成31年4月分 利用票"));
}

TEST_F(SvcUseDialogLogic, WhatACallAnswersAndWhichVouchersItDeletes)
{
    const QString results = QStringLiteral("[");
    const QString copy = QStringLiteral("!");
    const struct Case {
        const char* what;
        // The id of the voucher that was there before the call, or -1 if there was none.
        qint32 found;
        // The id of the last voucher built, 0 when the dialog was closed without printing, or a
        // negative code when the build failed.
        qint32 built;
        std::vector<qint32> builtIds;
        QString marker;
        bool shown;
        bool own;
        qint32 result;
        // In results mode the ids that were built are deleted, yet the last of them is still
        // answered: 5 and 6 go, and the answer is 6. A shown plan deletes nothing. A silent call
        // that builds 9 where 3 was confirmed deletes 3.
        std::vector<qint32> deleted;
    } cases[] = {
        { "results: every voucher built goes, the last is answered", -1, 6, { 5, 6 }, results, true, true, 6,
            { 5, 6 } },
        { "results: closed without printing", 4, 0, {}, results, true, true, 0, {} },
        { "results: no care service", -1, -4, {}, results, true, true, -4, {} },
        { "plan: the print copy's voucher leaves the confirmed one", 3, 7, { 7 }, copy, true, true, 7, {} },
        { "plan: a pattern's voucher leaves the confirmed one", 3, 7, { 7 }, QStringLiteral("A"), true, true,
            7, {} },
        { "plan: nothing found, nothing replaced", -1, 7, { 7 }, copy, true, true, 7, {} },
        { "plan: a failed build keeps the voucher found", 3, -1, {}, copy, true, true, -1, {} },
        { "silent: another office's plan", -1, 8, { 8 }, QString(), false, false, -3, {} },
        { "silent: the confirmed voucher replaced", 3, 9, { 9 }, QString(), false, true, 9, { 3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SvcUseExecEnd end = FinishSvcUseExec(c.found, c.built, c.builtIds, c.marker, c.shown, c.own);
        EXPECT_EQ(end.result, c.result);
        EXPECT_EQ(end.deleteIds, c.deleted);
    }
}

TEST_F(SvcUseDialogLogic, PagesOfVoucherCopyAndAnnexInTheirOrder)
{
    using R = SvcUsePageRef;
    const struct Case {
        const char* what;
        SvcUseContent content;
        // Page counts of the voucher, its copy and the annex. Page references count from 0 within
        // each of the three.
        int a, b, annex;
        // The number of annex pages in each group. With {1, 2} the voucher page precedes annex
        // page 0, and is repeated before annex pages 1 and 2.
        std::vector<int> groups;
        std::vector<R> order;
    } cases[] = {
        { "voucher only", SvcUseContent::VoucherOnly, 2, 0, 3, { 1, 2 }, { { R::A, 0 }, { R::A, 1 } } },
        { "voucher only with its copy", SvcUseContent::VoucherOnly, 1, 1, 0, {},
            { { R::A, 0 }, { R::B, 0 } } },
        { "annex only", SvcUseContent::AnnexOnly, 1, 0, 2, { 2 }, { { R::Annex, 0 }, { R::Annex, 1 } } },
        { "each group after the voucher", SvcUseContent::VoucherAndAnnex, 1, 0, 3, { 1, 2 },
            { { R::A, 0 }, { R::Annex, 0 }, { R::A, 0 }, { R::Annex, 1 }, { R::Annex, 2 } } },
        { "the copy again with the annex from its start", SvcUseContent::VoucherAndAnnex, 1, 1, 2, { 1, 1 },
            { { R::A, 0 }, { R::Annex, 0 }, { R::A, 0 }, { R::Annex, 1 }, { R::B, 0 }, { R::Annex, 0 },
                { R::B, 0 }, { R::Annex, 1 } } },
        { "no groups: the voucher alone", SvcUseContent::VoucherAndAnnex, 2, 0, 0, {},
            { { R::A, 0 }, { R::A, 1 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Content that leaves out a part ignores its counts: "voucher only" is given three annex
        // pages and two groups, and still lists the two voucher pages alone.
        EXPECT_EQ(SvcUsePageOrder(c.content, c.a, c.b, c.annex, c.groups), c.order);
    }
}

TEST_F(SvcUseDialogLogic, AStoredVoucherIsLaidIntoTheLandscapeContainer)
{
    // A fixed printer list makes the layout independent of the machine the test runs on. The
    // setting is global, so it is taken back at the end.
    report::setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
    const qint32 id = addFullVoucher(patId);
    db::DbFilePath = dbPath;
    SvcUsePrintJob job;
    job.svcUseId = id;
    job.dbName = dbPath;
    job.month = kApril;
    job.content = SvcUseContent::VoucherOnly;

    acrA4_Base_Yoko container;
    container.run();
    ASSERT_TRUE(LaySvcUsePages(container, job, tvn::test::NoFaults()));
    ASSERT_EQ(container.pages().count(), 1);
    EXPECT_TRUE(container.pages()[0].isLandscape());
    // The texts are joined with a bar so that neighbouring pieces cannot run together into a match
    // that is on no page.
    EXPECT_TRUE(container.pages()[0].textList().join(u'|').contains(QStringLiteral("訪看Ｉ１")));
    EXPECT_EQ(container.printer().toPage, 1);

    job.content = SvcUseContent::VoucherAndAnnex;
    // The same container is laid out again, so the new pages have to replace the old ones.
    // Appending them would give 3 pages here and not 2.
    ASSERT_TRUE(LaySvcUsePages(container, job, tvn::test::NoFaults()));
    ASSERT_EQ(container.pages().count(), 2) << "the voucher, then its office's annex page";
    EXPECT_FALSE(container.pages()[0].textList().join(u'|').contains(QStringLiteral("別表")));
    EXPECT_TRUE(container.pages()[1].textList().join(u'|').contains(
        QStringLiteral("サービス提供票別表 (令和2年4月分)")));
    EXPECT_EQ(container.printer().fromPage, 1);
    EXPECT_EQ(container.printer().toPage, 2);

    job.content = SvcUseContent::AnnexOnly;
    ASSERT_TRUE(LaySvcUsePages(container, job, tvn::test::NoFaults()));
    EXPECT_EQ(container.pages().count(), 1);

    report::setInstalledPrintersForTests(std::nullopt);
}

} // namespace

// The preview's caption and the PDF's name say what is printed, for whom
// and for which month.
TEST(SvcUseDocument, NamedByKindContentPatientAndMonth)
{
    // Kind P gives 提供票 and kind U gives 利用票, and the content decides whether 別表 is added. A
    // voucher with its annex joins the two with a middle dot.
    const struct {
        const char* kind;
        SvcUseContent content;
        const char16_t* name;
    } cases[] = {
        { "P", SvcUseContent::VoucherOnly, u"サービス提供票 山田 花子 令和7年5月分" },
        { "P", SvcUseContent::VoucherAndAnnex, u"サービス提供票・別表 山田 花子 令和7年5月分" },
        { "U", SvcUseContent::AnnexOnly, u"サービス利用票別表 山田 花子 令和7年5月分" },
        { "U", SvcUseContent::VoucherOnly, u"サービス利用票 山田 花子 令和7年5月分" },
    };
    for (const auto& c : cases) {
        SvcUsePrintJob job;
        job.kind = QString::fromLatin1(c.kind);
        job.content = c.content;
        job.month = QDate(2025, 5, 1);
        EXPECT_EQ(SvcUseDocumentName(job, QStringLiteral("山田 花子")), QString::fromUtf16(c.name));
    }
    // Kind and content are left at their defaults, which name the voucher with its annex. An empty
    // patient name is dropped together with its blank, so a single blank stands before the month.
    SvcUsePrintJob before;
    before.month = QDate(2019, 4, 1);
    EXPECT_EQ(
        SvcUseDocumentName(before, QString()), QString::fromUtf16(u"サービス提供票・別表 平成31年4月分"));
}
