/*
 * Tests the care certification history at two levels: rules that choose panel rows, check an
 * entry, propose dates and look up limits, and functions that register, suspend and delete rows in
 * the database. The rule tests take a fixed today and rows built by hand, so they use no
 * connection. The fixture tests seed history rows with add(), call a function on conn, and read
 * back the history and the patient row as short strings, because a registration has to keep both
 * tables in step. The last test lets a second program work on the same file and get killed, and
 * checks what is left.
 */
#include "masters/NursHist.h"
#include "masters/modNursStat.h"
#include "tests/masters/NursHistTest.h"
#include "tests/support/KillChild.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::masters;
using namespace tvn::test;

namespace {

// A null pointer gives an empty optional, so the case tables can write nullptr for an open start
// or end. A malformed text would give a set optional holding an invalid QDate, not an empty one,
// so the literals must be in ISO form.
std::optional<QDate> isoDay(const char* iso)
{
    return iso ? std::optional<QDate>(QDate::fromString(QString::fromLatin1(iso), Qt::ISODate))
               : std::nullopt;
}

// Passed to the rules in place of the real date. The cases are laid out around it: a row that ends
// on 2020-06-14 is over, one that ends on 2020-06-15 still counts.
const QDate kToday(2020, 6, 15);

// Takes the stored code ("22"), not the level's name. In these cases a changeApply of "2" is
// pending and "3" is decided.
NursHistRow row(qint64 id, const char* code, const char* from, const char* thru, const char* changeApply)
{
    NursHistRow r;
    r.id = id;
    r.nursStat = QString::fromLatin1(code);
    r.validFrom = isoDay(from);
    r.validThru = isoDay(thru);
    r.changeApply = QString::fromLatin1(changeApply);
    return r;
}

// Takes the level's name as the screen shows it, hence UTF-8, where row() takes the Latin-1 code:
// 要介護２ here is "22" there. The kind, the applying flag and the limit are not set; a test that
// needs them sets them afterwards.
NursStatEntry entry(const char* level, const char* from, const char* thru, const char* apply = nullptr)
{
    NursStatEntry e;
    e.level = QString::fromUtf8(level);
    e.validFrom = isoDay(from);
    e.validThru = isoDay(thru);
    e.applyDate = isoDay(apply);
    return e;
}

// Both readers work on patient 1 through the fixture's conn, so a test that closes the connection
// has to open it again before it calls them.
class NursHist : public NursHistTest {
protected:
    // The rows as "code from..thru state kind", in the screen's order.
    QStringList rows()
    {
        // An absent date prints as nothing, so a row without an end reads "01 2020-03-15.. 3 0".
        // The last 0 is a row without a kind. The kind is a number and goes in by its own arg()
        // call, since the form with several arguments takes only strings.
        QStringList out;
        for (const NursHistRow& r : LoadNursHist(*conn, 1))
            out << QStringLiteral("%1 %2..%3 %4 %5")
                       .arg(r.nursStat, r.validFrom ? r.validFrom->toString(Qt::ISODate) : QString(),
                           r.validThru ? r.validThru->toString(Qt::ISODate) : QString(), r.changeApply)
                       .arg(r.applyType);
        return out;
    }
    // The care level the patient row holds, as "code from..thru limit state kind".
    QString patient()
    {
        // NULL becomes "-", which tells a column that was never written from one that was. The
        // column order is relied on: the kill test below picks field 0 as the level and field 4 as
        // the state.
        auto rs = conn->OpenRecordset(QStringLiteral("SELECT nurs_stat, valid_from, valid_thru, "
                                                     "provision_limit1, change_apply, apply_type FROM m_insd "
                                                     "WHERE pat_id = 1"),
            dao::dbOpenSnapshot);
        QStringList parts;
        for (int i = 0; i < rs->fieldCount(); ++i)
            parts << (rs->value(i).isNull() ? QStringLiteral("-") : rs->value(i).toString());
        return parts.join(u' ');
    }
};

} // namespace

// The lists put the front row first. That row goes to the next panel when it is pending or starts
// after today, even if a pending one has already started (2020-06-01 in PendingThenCurrent). The
// current panel passes over pending rows: in TwoPending it reaches the third row, and the second
// is shown in neither panel.
TEST(NursHistRules, PanelsShowTheFirstRowAndTheCurrentCertification)
{
    struct Case {
        const char* name;
        QList<NursHistRow> rows;
        qint64 next, current; // ids, 0 for none
        // False is expected only where the current row ended before today. With no current row the
        // panel stays enabled, as NoRows and PendingOnly show.
        bool currentEnabled;
    };
    const Case cases[] = {
        { "NoRows", {}, 0, 0, true },
        { "CurrentOnly", { row(1, "22", "2020-01-01", "2020-12-31", "3") }, 0, 1, true },
        { "CurrentEnded", { row(1, "22", "2019-01-01", "2020-06-14", "3") }, 0, 1, false },
        { "EndsTodayStillEnabled", { row(1, "22", "2019-01-01", "2020-06-15", "3") }, 0, 1, true },
        { "PendingThenCurrent",
            { row(2, "23", "2020-06-01", nullptr, "2"), row(1, "22", "2020-01-01", "2020-12-31", "3") }, 2, 1,
            true },
        { "FutureThenCurrent",
            { row(2, "23", "2021-01-01", "2021-06-30", "3"), row(1, "22", "2020-01-01", "2020-12-31", "3") },
            2, 1, true },
        // Only the first row is shown in the next panel.
        { "TwoPending",
            { row(3, "24", nullptr, nullptr, "2"), row(2, "23", "2020-07-01", nullptr, "2"),
                row(1, "22", "2020-01-01", "2020-12-31", "3") },
            3, 1, true },
        { "PendingOnly", { row(2, "23", nullptr, nullptr, "2") }, 2, 0, true },
        // A decided row without a start belongs to the current panel.
        { "UndatedDecided", { row(1, "01", nullptr, nullptr, "3") }, 0, 1, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Either row may be absent. Absence is compared as id 0, which works because the table
        // numbers its rows from 1.
        const NursHistPanelRows p = PanelRowsOf(c.rows, kToday);
        EXPECT_EQ(p.next ? p.next->id : 0, c.next);
        EXPECT_EQ(p.current ? p.current->id : 0, c.current);
        EXPECT_EQ(p.currentEnabled, c.currentEnabled);
    }
}

// A level and both dates are required, and the start must lie strictly before the end, so a
// certification of a single day is refused. There are two exceptions: 非該当 passes without dates,
// and the next panel accepts an application date with nothing else. Once a start is entered beside
// that application date, the full rule applies again and the missing level and end make it
// Incomplete.
TEST(NursHistRules, PanelChecks)
{
    struct Case {
        const char* name;
        NursStatEntry e;
        NursPanel panel;
        EntryCheck expected;
    };
    const Case cases[] = {
        { "Complete", entry("要介護２", "2020-04-01", "2021-03-31"), NursPanel::Current, EntryCheck::Passed },
        { "NoEnd", entry("要介護２", "2020-04-01", nullptr), NursPanel::Current, EntryCheck::Incomplete },
        { "NoLevel", entry("", "2020-04-01", "2021-03-31"), NursPanel::Current, EntryCheck::Incomplete },
        { "SameDay", entry("要介護２", "2020-04-01", "2020-04-01"), NursPanel::Current,
            EntryCheck::StartNotBeforeEnd },
        { "Reversed", entry("要介護２", "2020-04-02", "2020-04-01"), NursPanel::Next,
            EntryCheck::StartNotBeforeEnd },
        { "NotCertifiedNeedsNoDates", entry("非該当", nullptr, nullptr), NursPanel::Current,
            EntryCheck::Passed },
        { "NextWithApplicationOnly", entry("", nullptr, nullptr, "2020-06-01"), NursPanel::Next,
            EntryCheck::Passed },
        { "CurrentWithApplicationOnly", entry("", nullptr, nullptr, "2020-06-01"), NursPanel::Current,
            EntryCheck::Incomplete },
        { "NextWithApplicationAndStart", entry("", "2020-07-01", nullptr, "2020-06-01"), NursPanel::Next,
            EntryCheck::Incomplete },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckNursStatEntry(c.e, c.panel), c.expected);
    }
}

TEST(NursHistRules, NextPanelDateProposals)
{
    // Only the middle row can be followed by a renewal. The first starts after today and has no
    // end; the last has an end, but comes later in the list, and following it would give
    // 2020-04-16 in place of 2020-10-01.
    const QList<NursHistRow> rows { row(3, "23", "2020-07-01", nullptr, "2"),
        row(2, "22", "2020-04-16", "2020-09-30", "3"), row(1, "21", "2019-04-01", "2020-04-15", "3") };
    struct Case {
        const char* name;
        NursStatEntry next;
        int applyType;
        const char* from;
        const char* thru;
    };
    // The end is proposed only together with the start. From 2020-10-01 six whole months run to
    // 2021-03-31; from 2020-06-10 the rest of June and six more months run to 2020-12-31. A start
    // the user typed therefore leaves the end empty, while an end the user typed is kept beside a
    // proposed start.
    const Case cases[] = {
        // The day after the first started row's end; a start on the 1st gives six whole months.
        { "RenewalFollowsTheCurrentEnd", entry("要介護２", nullptr, nullptr), kApplyRenewal, "2020-10-01",
            "2021-03-31" },
        { "NoKindAsRenewal", entry("要介護２", nullptr, nullptr), 0, "2020-10-01", "2021-03-31" },
        // A start within a month gives the rest of it and six more.
        { "NewFromTheApplicationDate", entry("要介護１", nullptr, nullptr, "2020-06-10"), kApplyNew,
            "2020-06-10", "2020-12-31" },
        { "ChangeFromTheApplicationDate", entry("要介護３", nullptr, nullptr, "2020-06-01"), kApplyChange,
            "2020-06-01", "2020-11-30" },
        { "NewWithoutApplicationDate", entry("要介護１", nullptr, nullptr), kApplyNew, nullptr, nullptr },
        { "EnteredStartKeptAndNotProposedFrom", entry("要介護１", "2020-08-01", nullptr, "2020-06-10"),
            kApplyNew, "2020-08-01", nullptr },
        { "EnteredEndKept", entry("要介護２", nullptr, "2021-09-30"), kApplyRenewal, "2020-10-01",
            "2021-09-30" },
        { "EmptyLevel", entry("", nullptr, nullptr, "2020-06-10"), kApplyNew, nullptr, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The kind is set on a copy because entry() has no argument for it. It decides where the
        // start comes from: a renewal, or no kind, reads the rows; new and change read the
        // application date.
        NursStatEntry e = c.next;
        e.applyType = c.applyType;
        const NursStatEntry p = ProposeNextDates(e, rows, kToday);
        // For a nullptr in the table isoDay() gives an empty optional, so this equality also
        // proves that no date was proposed.
        EXPECT_EQ(p.validFrom, isoDay(c.from));
        EXPECT_EQ(p.validThru, isoDay(c.thru));
    }
    EXPECT_FALSE(ProposeNextDates(entry("要介護２", nullptr, nullptr), { rows[0] }, kToday).validFrom)
        << "no started row with an end";
}

// The limit table changes on 2014-04-01, so starts one day apart give 26750 and 26931. Without a
// start the last argument chooses the table, which is why that case passes a day in March 2014. An
// empty level and 非該当 have a limit of 0.
TEST(NursHistRules, LimitOfAPanelFollowsItsStart)
{
    EXPECT_EQ(EntryLimit(QStringLiteral("要介護３"), isoDay("2014-03-31"), kToday), 26750);
    EXPECT_EQ(EntryLimit(QStringLiteral("要介護３"), isoDay("2014-04-01"), kToday), 26931);
    EXPECT_EQ(EntryLimit(QStringLiteral("要介護３"), std::nullopt, QDate(2014, 3, 1)), 26750)
        << "today's table";
    EXPECT_EQ(EntryLimit(QString(), isoDay("2020-04-01"), kToday), 0);
    EXPECT_EQ(EntryLimit(QStringLiteral("非該当"), isoDay("2020-04-01"), kToday), 0);
}

TEST_F(NursHist, FirstCurrentCertificationIsAddedAndCopiedToThePatient)
{
    NursStatEntry e = entry("要介護２", "2020-04-01", "2021-03-31", "2020-03-10");
    // The limit is written as the entry gives it; the 19616 set here is the one expected on the
    // patient row.
    e.limit = 19616;
    e.reportedDate = isoDay("2020-04-05");
    ASSERT_EQ(RegisterNursStat(*conn, 1, NursPanel::Current, e, kToday), NursRegResult::Written);
    EXPECT_EQ(rows(), QStringList { "22 2020-04-01..2021-03-31 3 0" });
    // The kind was left unset: the history reader shows it as 0, while on the patient row the
    // column is NULL and prints as "-".
    EXPECT_EQ(patient(), QStringLiteral("22 2020/04/01 2021/03/31 19616 3 -"));
    auto rs = conn->OpenRecordset(
        QStringLiteral("SELECT apply_date, reported_date FROM m_nurs_stat_hist"), dao::dbOpenSnapshot);
    EXPECT_EQ(rs->value(0), date("2020-03-10"));
    EXPECT_EQ(rs->value(1), date("2020-04-05"));

    // Again: the current certification is edited, not added; without dates it is pending.
    ASSERT_EQ(RegisterNursStat(*conn, 1, NursPanel::Current, entry("要介護３", nullptr, nullptr), kToday),
        NursRegResult::Written)
        << "checked by the screen only";
    // Still one row, so the second call edited the first one. CheckNursStatEntry would find this
    // entry Incomplete, yet it is written: a caller that wants complete entries has to run the
    // check before it registers.
    EXPECT_EQ(rows(), QStringList { "23 .. 2 0" });
    EXPECT_EQ(patient(), QStringLiteral("22 2020/04/01 2021/03/31 19616 2 -"))
        << "a pending first row passes only its state";
}

TEST_F(NursHist, NextCertificationReplacesEveryRowInFrontOfTheCurrentOne)
{
    // With today at 2020-06-15 the third row is the current one. Both rows before it stand in
    // front of it, the pending one as well as the decided one that starts in September, and both
    // have to go when a next certification is registered. The row behind it must stay.
    add("23", "2020-05-01", nullptr, "2", "3");
    add("24", "2020-09-01", "2021-02-28", "3", "2");
    add("22", "2019-10-01", "2020-09-30", "3", "2", 19616);
    add("21", "2019-04-01", "2019-09-30", "3", "1");
    NursStatEntry e = entry("要介護２", "2020-10-01", "2021-03-31", "2020-08-20");
    e.applyType = kApplyRenewal;
    // The applying flag decides the stored state: true is written as "2", pending, and false as
    // "3", decided.
    e.applying = true;
    e.limit = 19616;
    ASSERT_EQ(RegisterNursStat(*conn, 1, NursPanel::Next, e, kToday), NursRegResult::Written);
    EXPECT_EQ(rows(),
        (QStringList { "22 2020-10-01..2021-03-31 2 2", "22 2019-10-01..2020-09-30 3 2",
            "21 2019-04-01..2019-09-30 3 1" }));
    // add() wrote only the history, so the level, dates and limit of the patient row were still
    // NULL. The dashes show that a pending registration left them alone.
    EXPECT_EQ(patient(), QStringLiteral("- - - - 2 2")) << "pending: the state and kind alone";

    // A decided next certification is copied whole.
    e.applying = false;
    e.applyType = kApplyNew;
    ASSERT_EQ(RegisterNursStat(*conn, 1, NursPanel::Next, e, kToday), NursRegResult::Written);
    EXPECT_EQ(rows().first(), QStringLiteral("22 2020-10-01..2021-03-31 3 1"));
    // The first registration's row was itself in front of the current one, so the second call
    // replaced it and the count stays at three.
    EXPECT_EQ(rows().size(), 3);
    EXPECT_EQ(patient(), QStringLiteral("22 2020/10/01 2021/03/31 19616 3 1"));
}

TEST_F(NursHist, NextPanelWithOnlyAnApplicationIsStoredWithAnEmptyLevel)
{
    add("22", "2019-10-01", "2020-09-30", "3");
    // Both passes use the same database. The second replaces the application row the first one
    // left, so two rows are expected each time.
    for (const bool applying : { true, false }) {
        SCOPED_TRACE(applying);
        NursStatEntry e = entry("", nullptr, nullptr, "2020-06-01");
        e.applyType = kApplyChange;
        e.applying = applying;
        ASSERT_EQ(RegisterNursStat(*conn, 1, NursPanel::Next, e, kToday), NursRegResult::Written);
        const QStringList r = rows();
        ASSERT_EQ(r.size(), 2);
        // The text starts with a blank because the level is empty: " .. 2 3" is no level, no
        // dates, pending, kind 3. The row is searched for, so its place in the list is not fixed
        // by this test.
        EXPECT_TRUE(r.contains(applying ? QStringLiteral(" .. 2 3") : QStringLiteral(" .. 3 3")))
            << r.join(u'|').toStdString();
    }
}

TEST_F(NursHist, RefusalsLeaveEverythingAsItWas)
{
    add("23", "2020-07-01", nullptr, "2", "3");
    add("22", "2020-04-01", "2021-03-31", "3");
    // add() does not touch the patient row, so it is given values by hand. Otherwise an unwanted
    // write could go unnoticed among NULL columns.
    exec(QStringLiteral("UPDATE m_insd SET nurs_stat = '22', change_apply = '3' WHERE pat_id = 1"));
    const QStringList before = rows();
    const QString patientBefore = patient();

    // This start lies before 2020-04-01, the start of the current certification, which is the
    // reason for the refusal. The kind is set so that NoApplyType cannot be the result.
    NursStatEntry older = entry("要介護３", "2020-03-01", "2020-08-31");
    older.applyType = kApplyChange;
    EXPECT_EQ(RegisterNursStat(*conn, 1, NursPanel::Next, older, kToday), NursRegResult::OlderThanCurrent);
    EXPECT_EQ(rows(), before) << "the pending row deleted on the way is back";

    NursStatEntry noKind = entry("要介護３", "2021-04-01", "2021-09-30");
    EXPECT_EQ(RegisterNursStat(*conn, 1, NursPanel::Next, noKind, kToday), NursRegResult::NoApplyType);
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(patient(), patientBefore);

    // With no patient row left to copy to, the edit of the current certification must not stay in
    // the history either.
    exec(QStringLiteral("DELETE FROM m_insd"));
    EXPECT_EQ(
        RegisterNursStat(*conn, 1, NursPanel::Current, entry("要介護４", "2020-04-01", "2021-03-31"), kToday),
        NursRegResult::NoPatient);
    EXPECT_EQ(rows(), before);
}

// The patient row is written in the same transaction: when it cannot be
// written the history stays as it was and the failure reaches the caller.
TEST_F(NursHist, FailedPatientCopyUndoesTheHistoryWrite)
{
    add("22", "2020-04-01", "2021-03-31", "3");
    // Taken before the writes are made to fail, so that it holds the state both calls have to
    // leave behind.
    const QStringList before = rows();
    failPatientWrites();
    NursStatEntry e = entry("要介護３", "2021-04-01", "2021-09-30");
    e.applyType = kApplyRenewal;
    // Both ways of writing are tried, a next certification that adds a row and a current one that
    // edits a row. The cast drops the result on purpose; only the exception matters here.
    EXPECT_THROW(static_cast<void>(RegisterNursStat(*conn, 1, NursPanel::Next, e, kToday)), dao::Error);
    EXPECT_THROW(static_cast<void>(RegisterNursStat(
                     *conn, 1, NursPanel::Current, entry("要介護４", "2020-04-01", "2021-03-31"), kToday)),
        dao::Error);
    EXPECT_EQ(rows(), before);
    // A transaction left open after the error would swallow later writes on this connection, since
    // they would wait for a commit that does not come.
    EXPECT_EQ(conn->transactionLevel(), 0);
}

TEST_F(NursHist, SuspensionMakesTheDaysFromItsDateNotCertified)
{
    // One row for each situation at the suspension date 2020-03-15: pending without dates,
    // starting later, covering the date, and without a start. Only the covering row survives, next
    // to the new "01" row.
    add("23", nullptr, nullptr, "2", "3");
    add("24", "2020-09-01", "2021-02-28", "3");
    add("22", "2019-10-01", "2020-08-31", "3");
    add("21", nullptr, "2019-09-30", "3");
    SuspendNursStat(*conn, 1, QDate(2020, 3, 15), kStopDeath, QDate(2020, 3, 1));
    EXPECT_EQ(rows(), (QStringList { "01 2020-03-15.. 3 0", "22 2019-10-01..2020-08-31 3 2" }));
    auto rs = conn->OpenRecordset(
        QStringLiteral("SELECT broken_off_date, broken_off_reason, apply_type FROM m_nurs_stat_hist WHERE "
                       "nurs_stat = '01'"),
        dao::dbOpenSnapshot);
    EXPECT_EQ(rs->value(0), date("2020-03-15"));
    EXPECT_EQ(rs->value(1), Value("3"));
    EXPECT_TRUE(rs->value(2).isNull());
    // The row for "22" keeps its end of 2020-08-31, so from March 15th on two rows cover the same
    // days. The new row has to win from its first day, the 15th, through to the last day of the
    // old one.
    EXPECT_EQ(GetNursStat(1, day(2020, 3, 14)), QStringLiteral("22"));
    EXPECT_EQ(GetNursStat(1, day(2020, 3, 15)), QStringLiteral("01"));
    EXPECT_EQ(GetNursStat(1, day(2020, 8, 31)), QStringLiteral("01"));
}

// Two rows with the same start: the one chosen goes, the other stays.
TEST_F(NursHist, DeleteRemovesTheChosenRowByItsKey)
{
    // add() returns the key of the new row. The key is matched together with the patient: key a
    // exists, but asking for it as patient 2 deletes nothing.
    const qint64 a = add("22", "2020-04-01", "2021-03-31", "3");
    const qint64 b = add("23", "2020-04-01", "2020-09-30", "2", "3");
    EXPECT_TRUE(DeleteNursHistRow(*conn, 1, b));
    EXPECT_EQ(rows(), QStringList { "22 2020-04-01..2021-03-31 3 2" });
    EXPECT_FALSE(DeleteNursHistRow(*conn, 1, b)) << "gone already";
    EXPECT_FALSE(DeleteNursHistRow(*conn, 2, a)) << "another patient's key";
    EXPECT_EQ(rows().size(), 1);
}

// Registration and import killed at any moment: a second program repeats
// one of them and is killed (SIGKILL) after a growing number of runs. The
// database then passes the integrity check and holds the state of a whole
// run: one next certification beside the current one, the patient row
// agreeing with the first history row; imported patients in whole lists.
TEST_F(NursHist, KilledRegistrationsLeaveWholeRuns)
{
    add("22", "2020-04-01", "2020-09-30", "3");
    // Closed here and again after each pass, so that this program holds no connection while the
    // child works on the file.
    conn->Close();
    conn.reset();
    // The database is not reset between passes. Each child starts from what the previous kill
    // left, so damage would carry over into the later passes.
    for (const char* mode : { "hist", "csv" })
        for (int runs : { 1, 2, 3, 5, 8, 13 }) {
            SCOPED_TRACE(std::string(mode) + " " + std::to_string(runs));
            ASSERT_TRUE(KillAfterLines(
                QStringLiteral("tvn_hist_csv_child"), { dbPath, QString::fromLatin1(mode) }, "run ", runs));

            conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
            // SQLite answers with the single row "ok" when it finds nothing wrong. Opening the
            // file and reading it also rolls back a transaction the kill cut short.
            auto check = conn->OpenRecordset(QStringLiteral("PRAGMA integrity_check"), dao::dbOpenSnapshot);
            EXPECT_EQ(check->value(0).toString(), QStringLiteral("ok"));
            const QList<NursHistRow> hist = LoadNursHist(*conn, 1);
            // Has to be an ASSERT, because the next lines index both rows. The front one is the
            // child's next certification, the other the "22" seeded above.
            ASSERT_EQ(hist.size(), 2);
            EXPECT_EQ(hist[1].nursStat, QStringLiteral("22"));
            const QString state = patient().section(u' ', 4, 4);
            EXPECT_EQ(state, hist[0].changeApply);
            // A pending row passes only its state to the patient, so the levels may differ then
            // and are compared only for a decided one.
            if (hist[0].decided()) {
                EXPECT_EQ(patient().section(u' ', 0, 0), hist[0].nursStat);
            }
            auto imported = conn->OpenRecordset(
                QStringLiteral("SELECT COUNT(*) FROM m_insd WHERE Left(pat_cd, 1) = 'K'"),
                dao::dbOpenSnapshot);
            // A list adds 50 patients, so a half-imported one would leave a remainder. Zero
            // imported patients pass as well.
            EXPECT_EQ(imported->value(0).toInt() % 50, 0);
            conn->Close();
            conn.reset();
        }
}
