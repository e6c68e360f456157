// The benefit-management sheet of a patient's month: its header and lines
// from the month's confirmed usage voucher, the state it moves, the months
// that get no sheet, and a sheet that fails to be written.

#include "claimout/PMRun.h"
#include "claimout/PMTables.h"
#include "tests/claimout/PMFixture.h"
#include "tests/support/KillChild.h"
#include "tests/support/OtherProcess.h"

#include <gtest/gtest.h>

namespace tvn::claimout {
namespace {

using test::date;
using test::OWN;
using test::SVC1;
using test::SVC2;
using test::text;

const QDate kTablesMonth(2015, 3, 1);
const QDate kBillDate(2015, 4, 10);

class PMTables : public test::PMTest {
protected:
    PMTableResult make(qint32 pat) { return MakePMTable(*conn, pat, OWN, kTablesMonth, kBillDate); }
    QStringList lines()
    {
        return rows(QStringLiteral("present_mng"),
            QStringLiteral("svc_class_cd, line_no, pvd_no, pvd_nm, pvd_type, svc_type_cd, svc_con, plan_pts, "
                           "IIf(addition_flg IS NULL, 'null', '[' & addition_flg & ']')"),
            QStringLiteral("1=1"), {}, QStringLiteral("svc_class_cd, line_no"));
    }
};

TEST_F(PMTables, TheSheetTakesTheVouchersPlannedUnitsPerOfficeAndTypeAndMovesTheStateTo4)
{
    addPMPatient(1, "0001", "山田太郎");
    setState(1, "2015-03-01", db::kReportPmResult, "1");
    const qint32 id = addSheetVoucher(1, "2015-03-01");
    addDtl1(id, 1, SVC1, "13", 300);
    addDtl1(id, 2, SVC1, "13", 200);
    addDtl1(id, 3, SVC2, "15", 0); // a group of no units gives no line
    addDtl1(id, 4, SVC1, "11", 100, 1); // not a summing line
    addDtl1(id, 5, OWN, "13", 40, 2, "A"); // the special addition counts for no sum
    addDtl1(id, 6, OWN, "13", 60);
    addDtl2(id, 1, SVC1, "135000", 3);
    addDtl2(id, 2, SVC2, "159000", 0); // no days, no line
    addDtl2(id, 3, SVC1, "110000", 2, ""); // not marked "S"

    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        const PMTableResult r = make(1);
        EXPECT_EQ(r.key, QString::number(id));
        EXPECT_FALSE(r.fault.isFault()) << r.fault.message.toStdString();
        EXPECT_EQ(lines(),
            (QStringList { QStringLiteral("1 1 1310000002 ヘルパー新宿 1 13 訪問看護 500 null"),
                QStringLiteral("1 2 1370000001 訪問看護ステーション本店 1 13 訪問看護 60 null"),
                QStringLiteral("2 1 1310000002 ヘルパー新宿 1 13 訪問看護 3 []") }));
        EXPECT_EQ(rows(QStringLiteral("present_mng_header"), QStringLiteral("*"), QStringLiteral("1=1")),
            QStringList {
                QStringLiteral("%1 1 2015-03-01 2015-04-10 1 1370000001 訪問看護ステーション本店 1 "
                               "東京都新宿区西新宿1-1 03-1234-5678 2 131001 0000000001 1938-05-06 1 23 - "
                               "2014-04-01 2016-03-31 19616 2")
                    .arg(id) });
        EXPECT_EQ(state(1, "2015-03-01", db::kReportPmResult), QStringLiteral("4"));
    }
}

TEST_F(PMTables, AnOfficeOutsideThePatientsPrefectureMakesPrefTypeOne)
{
    addPMPatient(1, "0001", "山田太郎", "271001");
    const qint32 id = addSheetVoucher(1, "2015-03-01");
    addDtl1(id, 1, SVC1, "13", 300);
    EXPECT_EQ(make(1).key, QString::number(id));
    EXPECT_EQ(rows(QStringLiteral("present_mng_header"), QStringLiteral("pref_type"), QStringLiteral("1=1")),
        QStringList { QStringLiteral("1") });
}

// Months that get no sheet: the plan of the insured person or of another
// office deletes the month's state row; no confirmed voucher or no limit
// keeps it. Every earlier sheet of the month goes all the same.
TEST_F(PMTables, MonthsWithoutASheetLoseTheirEarlierSheets)
{
    struct Case {
        const char* name;
        const char* planner;
        bool otherOffice;
        const char* temp; // the voucher's temp_flg; nullptr: no voucher
        bool limit;
        QString problem;
        QString stateAfter;
    };
    const Case cases[] = {
        { "insured person", "2", false, "", true, kPlannerIsInsured, QStringLiteral("none") },
        { "other office", "1", true, "", true, kPlannerIsOther, QStringLiteral("none") },
        { "no voucher", "1", false, nullptr, true, {}, QStringLiteral("1") },
        { "only a copy", "1", false, "!", true, {}, QStringLiteral("1") },
        { "no limit row", "1", false, "", false, {}, QStringLiteral("1") },
    };
    qint32 pat = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++pat;
        addPMPatient(pat, "0001", "山田太郎", "131001", c.planner, c.otherOffice ? SVC1 : OWN);
        setState(pat, "2015-03-01", db::kReportPmResult, "1");
        // An earlier sheet of the month, of an older voucher.
        exec(QStringLiteral("INSERT INTO present_mng_header (svc_use_id, pat_id, YM) VALUES (?, ?, ?)"),
            { 9000 + pat, pat, date("2015-03-01") });
        exec(QStringLiteral("INSERT INTO present_mng (svc_use_id, line_no, svc_class_cd) VALUES (?, 1, '1')"),
            { 9000 + pat });
        if (c.temp) {
            const qint32 id = addSheetVoucher(pat, "2015-03-01");
            addDtl1(id, 1, SVC1, "13", 300);
            exec(QStringLiteral("UPDATE svc_use_header SET temp_flg=? WHERE svc_use_id=?"),
                { text(c.temp), id });
            if (!c.limit)
                exec(QStringLiteral("DELETE FROM svc_use_limit_of_provision WHERE svc_use_id=?"), { id });
        }
        const PMTableResult r = make(pat);
        EXPECT_EQ(r.key, QString());
        EXPECT_EQ(r.problem, c.problem);
        EXPECT_FALSE(r.fault.isFault());
        EXPECT_EQ(state(pat, "2015-03-01", db::kReportPmResult), c.stateAfter);
        EXPECT_EQ(rows(QStringLiteral("present_mng_header"), QStringLiteral("svc_use_id"),
                      QStringLiteral("pat_id=?"), { pat }),
            QStringList());
        EXPECT_EQ(rows(QStringLiteral("present_mng"), QStringLiteral("svc_use_id"),
                      QStringLiteral("svc_use_id=?"), { 9000 + pat }),
            QStringList());
    }
}

// A sheet whose lines cannot be written leaves nothing of itself: the
// month stands as before the call and the fault names the builder.
TEST_F(PMTables, ASheetWhoseLinesFailIsNotKept)
{
    addPMPatient(1, "0001", "山田太郎");
    setState(1, "2015-03-01", db::kReportPmResult, "1");
    const qint32 id = addSheetVoucher(1, "2015-03-01");
    addDtl1(id, 1, SVC1, "13", 300);
    addDtl2(id, 1, SVC1, "135000", 3);
    exec(QStringLiteral("CREATE TRIGGER no_days BEFORE INSERT ON present_mng WHEN NEW.svc_class_cd='2' "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    const PMTableResult r = make(1);
    EXPECT_EQ(r.key, QString());
    ASSERT_TRUE(r.fault.isFault());
    EXPECT_EQ(r.fault.title, QStringLiteral("Create_PMTable"));
    EXPECT_TRUE(r.fault.message.contains(QStringLiteral("disk full"))) << r.fault.message.toStdString();
    EXPECT_EQ(rows(QStringLiteral("present_mng_header"), QStringLiteral("svc_use_id"), QStringLiteral("1=1")),
        QStringList());
    EXPECT_EQ(lines(), QStringList());
    EXPECT_EQ(state(1, "2015-03-01", db::kReportPmResult), QStringLiteral("1"));
}

// A second program builds the sheets of four patients run after run and is
// killed after a growing number of sheets, wherever it then is: every
// patient has one sheet with all its lines, and the states of a run stand
// together (all at 4 once a run went through, else as before).
TEST_F(PMTables, AKilledRunLeavesWholeSheets)
{
    constexpr int kPatients = 4;
    for (qint32 pat = 1; pat <= kPatients; ++pat) {
        addPMPatient(pat, "0001", "山田太郎");
        setState(pat, "2015-03-01", db::kReportPmResult, "3");
        const qint32 id = addSheetVoucher(pat, "2015-03-01");
        addDtl1(id, 1, SVC1, "13", 100 * pat);
        addDtl1(id, 2, SVC2, "15", 10 * pat);
        addDtl2(id, 1, SVC1, "135000", pat);
    }
    // Every patient's first sheet, as an earlier run left it.
    {
        dao::Transaction tx(*conn);
        for (qint32 pat = 1; pat <= kPatients; ++pat)
            ASSERT_FALSE(make(pat).key.isEmpty());
        tx.commit();
    }
    exec(QStringLiteral("UPDATE t_report_printed SET reported_stat='3'"));
    conn.reset();
    for (int sheets : { 1, 2, 3, 4, 5, 7, 9, 13 }) {
        SCOPED_TRACE(sheets);
        ASSERT_TRUE(test::KillAfterLines(
            QStringLiteral("tvn_pm_sheets_child"), { dbPath, QString::number(kPatients) }, "sheet", sheets));
        conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        EXPECT_EQ(rows(QStringLiteral("pragma_integrity_check"), QStringLiteral("*"), QStringLiteral("1=1")),
            QStringList { QStringLiteral("ok") });
        EXPECT_EQ(rows(QStringLiteral("present_mng_header"), QStringLiteral("pat_id"), QStringLiteral("1=1"),
                      {}, QStringLiteral("pat_id")),
            (QStringList { "1", "2", "3", "4" }));
        EXPECT_EQ(rows(QStringLiteral("present_mng"), QStringLiteral("svc_use_id, svc_class_cd, plan_pts"),
                      QStringLiteral("1=1"), {}, QStringLiteral("svc_use_id, svc_class_cd, line_no")),
            (QStringList { "1 1 100", "1 1 10", "1 2 1", "2 1 200", "2 1 20", "2 2 2", "3 1 300", "3 1 30",
                "3 2 3", "4 1 400", "4 1 40", "4 2 4" }));
        const QStringList states = rows(QStringLiteral("t_report_printed"),
            QStringLiteral("DISTINCT reported_stat"), QStringLiteral("1=1"));
        EXPECT_TRUE(
            states == QStringList { QStringLiteral("3") } || states == QStringList { QStringLiteral("4") })
            << states.join(u' ').toStdString();
        conn.reset();
    }
    conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
}

// Another program holding the database refuses the run before it checks
// or builds anything.
TEST_F(PMTables, AnotherProgramHoldingTheDatabaseRefusesTheRun)
{
    addPMPatient(1, "0001", "山田太郎");
    setState(1, "2015-03-01", db::kReportPmResult, "3");
    addDtl1(addSheetVoucher(1, "2015-03-01"), 1, SVC1, "13", 100);
    conn.reset();
    int asked = 0;
    PMRunHooks hooks;
    hooks.voucher = [&asked](qint32, const QDate&, db::DbFaults&) { return ++asked; };
    PMRunRow row;
    row.listRow = row.patId = 1;
    row.ym = kTablesMonth;
    {
        test::OtherProcess other(dbPath, "hold-exclusive");
        const PMSheetRun run = BuildPMSheets({ row }, kBillDate, hooks);
        EXPECT_EQ(run.run.end, PrintRunEnd::Refused);
        EXPECT_FALSE(run.run.fault.message.isEmpty());
    }
    EXPECT_EQ(asked, 0);
    conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
    EXPECT_EQ(rows(QStringLiteral("present_mng_header"), QStringLiteral("pat_id"), QStringLiteral("1=1")),
        QStringList());
    EXPECT_EQ(state(1, "2015-03-01", db::kReportPmResult), QStringLiteral("3"));
}

} // namespace
} // namespace tvn::claimout
