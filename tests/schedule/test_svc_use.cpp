// The voucher tables, the deletion of a voucher and the voucher look-ups.

#include "db/ReportStat.h"
#include "db/Upgrade.h"
#include "platform/win/MsgBox.h"
#include "schedule/SvcUse.h"
#include "schedule/SvcUseVoucher.h"
#include "tests/schedule/VoucherFixture.h"
#include "tests/support/NoFaults.h"

#include <sqlite3.h>

using namespace tvn;
using namespace tvn::schedule;
using tvn::test::VoucherTest;

namespace {

// The fixture puts scripted message boxes in place of real ones, so a test can check through
// asked() that the deletion opened no box of its own.
class SvcUse : public VoucherTest {
protected:
    win::ScriptedMessages messages;
};

TEST_F(SvcUse, AnOlderDatabaseGetsTheVoucherTablesAtItsNextStart)
{
    // The fixture's connection is given up before the file is opened through the workspace, so
    // that dropping the tables and upgrading happen on the database opened here.
    conn().Close();
    conn_.reset();
    {
        auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        // Taking out three tables and leaving the others gives a partly equipped database. The
        // upgrade has to fill the gaps, and may neither stop at the first table it finds nor fail
        // on one that exists.
        for (const QString& t : { test::kVoucherTables[0], test::kVoucherTables[2], test::kVoucherTables[5] })
            db->TableDefs().Delete(t);
        db->Close();
    }
    dao::DatabasePtr db = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
    db::UpgradeDataBase(db);
    db->Close();
    for (const QString& t : test::kVoucherTables)
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + t), 0) << t.toStdString();
    // The made tables work: a voucher goes in and out whole.
    const qint32 id = addFullVoucher(1);
    // Nine is the row count of a full voucher over all its tables; the deletion tests below use
    // the same number for "whole".
    EXPECT_EQ(voucherRows(id), 9);
}

TEST_F(SvcUse, DelSvcUseRemovesOneVoucherWhole)
{
    // Two vouchers are stored so that a deletion that forgot its id condition in some table would
    // show up as fewer than nine rows for the kept one.
    const qint32 kept = addFullVoucher(1);
    const qint32 gone = addFullVoucher(2);
    EXPECT_TRUE(DelSvcUse(gone, tvn::test::NoFaults()));
    EXPECT_EQ(voucherRows(gone), 0);
    EXPECT_EQ(voucherRows(kept), 9);
    EXPECT_TRUE(messages.asked().isEmpty());
}

TEST_F(SvcUse, DelSvcUseThatFailsKeepsTheVoucherAndSaysSo)
{
    const qint32 id = addFullVoucher(1);
    // The header is the last table the deletion reaches.
    ASSERT_EQ(sqlite3_exec(conn().handle(),
                  "CREATE TRIGGER keep_header BEFORE DELETE ON svc_use_header BEGIN SELECT RAISE(ABORT, "
                  "'kept'); END",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    // The deletion reports through this list and not through a box, which is why the empty
    // messages and the single fault are checked together.
    db::DbFaults faults;
    EXPECT_FALSE(DelSvcUse(id, faults));
    // The trigger aborts at the header, after the other tables have been reached. All nine rows
    // can still be there only if the earlier deletes are rolled back with the failed one.
    EXPECT_EQ(voucherRows(id), 9);
    EXPECT_TRUE(messages.asked().isEmpty()) << "the screen shows it";
    ASSERT_EQ(faults.size(), 1u);
    // Only the start of the message is compared, because the engine's own error text may follow
    // it.
    EXPECT_TRUE(faults[0].message.startsWith(QStringLiteral("Err In 'DelSvcUse':")));
    EXPECT_EQ(faults[0].style, win::vbOKOnly);
}

// Four patients who differ in who plans for them and with which office; a test picks a planning
// case by patient id.
class SvcUseLookup : public VoucherTest {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        // The two offices differ in pvd_self_flg: '2' marks the station's own company and '1'
        // another one.
        exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES "
                            "('1370000001', '自社居宅', '2'), ('1370000002', '他社居宅', '1')"));
        // 1: planned by the station's own office, 2: by another office,
        // 3: by the insured, 4: by a preventive-support office.
        const struct {
            int id;
            const char* planner;
            const char* office;
        } pats[] = { { 1, "1", "1370000001" }, { 2, "1", "1370000002" }, { 3, "2", "" },
            { 4, "3", "1370000001" } };
        // Patient 4 carries the own office's number with planner '3', so a check that looked at
        // the office alone would wrongly accept it.
        for (const auto& p : pats)
            exec(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, planner, planner_no) VALUES (?, "
                                "?, ?, ?, ?)"),
                { p.id, QString::number(p.id), QStringLiteral("利用者"), QString::fromLatin1(p.planner),
                    QString::fromLatin1(p.office) });
    }
    const QDate april { 2020, 4, 1 };
    const QDate may { 2020, 5, 1 };
};

TEST_F(SvcUseLookup, WithoutCheckTheNewestVoucherUpToTheMonth)
{
    EXPECT_EQ(FindSvcUseId(1, april, false), kNoSvcUse);
    EXPECT_EQ(FindSvcUseId(1, april, true), kNoSvcUse);
    const qint32 march = addHeader(1, QDate(2020, 3, 1));
    EXPECT_EQ(FindSvcUseId(1, april, false), march);
    // The search goes back from the month asked for: the March voucher answers for April but not
    // for February.
    EXPECT_EQ(FindSvcUseId(1, QDate(2020, 2, 1), false), kNoSvcUse);
    // Without the check a voucher marked "[" counts like any other, and being newer it wins over
    // March.
    const qint32 temp = addHeader(1, april, QStringLiteral("["));
    EXPECT_EQ(FindSvcUseId(1, april, false), temp);
    EXPECT_EQ(FindSvcUseId(2, april, false), kNoSvcUse);
    // A later month's voucher is not one of the month's.
    addHeader(1, may);
    EXPECT_EQ(FindSvcUseId(1, april, false), temp);
    SvcUseHeaderRows rows = OpenSvcUseHeader(1, may, false);
    ASSERT_TRUE(rows);
    QList<qint64> ids;
    for (; !rows.rs->Eof(); rows.rs->MoveNext())
        ids << rows.rs->value(QStringLiteral("svc_use_id")).toInt();
    // The rows come newest first. The May voucher's id was not kept, but it was added right after
    // temp and so is temp + 1.
    EXPECT_EQ(ids, (QList<qint64> { temp + 1, temp, march }));
}

TEST_F(SvcUseLookup, WithCheckOnlyASettledConfirmedVoucherOfTheStationsOwnPlan)
{
    // Every patient gets a voucher and state '3' for April, so that a different answer below can
    // come from the planner alone.
    for (int pat : { 1, 2, 3, 4 }) {
        addHeader(pat, april);
        addReportState(pat, 2020, 4, db::kReportPmResult, QStringLiteral("3"));
    }
    // State below 3, or missing: no voucher yet.
    addReportState(1, 2020, 5, db::kReportPmResult, QStringLiteral("2"));
    // The May voucher stays the same through the next steps; only the report state changes, from
    // '2' to missing to '4'. The last one shows that states above 3 are accepted too.
    const qint32 mayVoucher = addHeader(1, may);
    EXPECT_EQ(FindSvcUseId(1, may, true), kNoSvcUse);
    exec(QStringLiteral("DELETE FROM t_report_printed WHERE pat_id=1 AND ym=?"), { date(2020, 5, 1) });
    EXPECT_EQ(FindSvcUseId(1, may, true), kNoSvcUse);
    addReportState(1, 2020, 5, db::kReportPmResult, QStringLiteral("4"));
    EXPECT_EQ(FindSvcUseId(1, may, true), mayVoucher);

    // Planned by another office, by the insured, by a preventive office.
    for (int pat : { 2, 3, 4 })
        EXPECT_EQ(FindSvcUseId(pat, april, true), kSvcUseOtherPlanner) << pat;

    // Temporary and unsettled vouchers do not count; of two the newer.
    const qint32 first = FindSvcUseId(1, april, true);
    EXPECT_GT(first, 0);
    // Both added vouchers are newer than first and have one disqualifying value each, so taking
    // simply the newest would fail here.
    addHeader(1, april, QStringLiteral("!"));
    addHeader(1, april, QString(), QStringLiteral("2"));
    EXPECT_EQ(FindSvcUseId(1, april, true), first);
    // 70000 is above 65535, so an id cut to 16 bits on its way would not match.
    const qint32 big = addHeader(1, april, QString(), QStringLiteral("1"), 70000);
    EXPECT_EQ(FindSvcUseId(1, april, true), big);
    EXPECT_EQ(FindSvcUseId(1, april, false), big);
}

// A look-up that cannot read is no "no voucher": a silent print would
// build a voucher in the place of the stored one.
TEST_F(SvcUseLookup, AFailedReadIsNoMissingVoucher)
{
    addHeader(1, april);
    addReportState(1, 2020, 4, db::kReportPmResult, QStringLiteral("3"));
    // The look-up works before anything is renamed, which ties the failures below to the renamed
    // tables.
    ASSERT_GT(FindSvcUseId(1, april, true), 0);
    exec(QStringLiteral("ALTER TABLE t_report_printed RENAME TO away"));
    EXPECT_EQ(FindSvcUseId(1, april, true), kSvcUseLookupFailed) << "the report state";
    // The first table gets its name back before the second one is taken away, so that each failure
    // has a single cause.
    exec(QStringLiteral("ALTER TABLE away RENAME TO t_report_printed"));
    exec(QStringLiteral("ALTER TABLE svc_use_header RENAME TO away"));
    for (const bool check : { false, true })
        EXPECT_EQ(FindSvcUseId(1, april, check), kSvcUseLookupFailed) << "the vouchers";
    // The result tests false when the opening failed, and its fault carries the reason, here
    // naming the table that could not be read.
    const SvcUseHeaderRows rows = OpenSvcUseHeader(1, april, false);
    EXPECT_FALSE(rows);
    EXPECT_TRUE(rows.fault.contains(QStringLiteral("svc_use_header"))) << rows.fault.toStdString();
}

TEST(SvcUseTexts, EraTextsOfEachDateInItsOwnEra)
{
    // April and May 2019 lie on the two sides of an era change: year 31 is followed by year 1.
    // One-digit numbers are padded to two places, so " 4月" and "13日" line up.
    const struct {
        QDate date;
        const char16_t* ym;
        const char16_t* full;
    } cases[] = {
        { QDate(2019, 4, 1), u"平成 31年 4月", u"平成 31年 4月 1日" },
        { QDate(2019, 5, 1), u"令和  1年 5月", u"令和  1年 5月 1日" },
        { QDate(2020, 4, 1), u"令和  2年 4月", u"令和  2年 4月 1日" },
        { QDate(1931, 2, 13), u"昭和  6年 2月", u"昭和  6年 2月13日" },
    };
    for (const auto& c : cases) {
        const Value v(DateTime::fromDate(c.date));
        EXPECT_EQ(EraYearMonthText(v), QString::fromUtf16(c.ym)) << c.date.toString().toStdString();
        EXPECT_EQ(EraDateText(v), QString::fromUtf16(c.full));
    }
    // An empty value gives an empty text and no error.
    EXPECT_EQ(EraYearMonthText(Value()), QString());
}

} // namespace
