/*
 * Checks how the care level of a day is worked out from the stored certifications, and the month
 * queries and lookups around it. The fixture tests insert history rows, call GetNursStat or a
 * month function, and compare the returned code and the structures filled beside it. For these
 * level queries a failed read shows up in the returned values, whereas the question about public
 * assistance throws. The lookup test for limits, indexes and names needs no database.
 */
#include "db/DbSession.h"
#include "masters/NursStatLookups.h"
#include "masters/Question.h"
#include "masters/modNursStat.h"
#include "tests/masters/MastersTest.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::masters;
using namespace tvn::test;

namespace {

// A null pointer means the column has no value. The last two fields have defaults, so most cases
// give only the first four; a case that needs an application date has to give the kind as well.
struct HistRow {
    const char* code;
    const char* from;
    const char* thru;
    const char* changeApply; // "2" pending, "3" decided
    const char* applyType = "1";
    const char* applyDate = nullptr;
};

// Days from..to of January 2020 give code with decision state.
struct Days {
    // Both ends are included. The runs of a case should cover 1 to 31 without a gap, because a day
    // left out is not compared.
    int from, to;
    const char* code;
    int decision;
};

struct MonthCase {
    const char* name;
    QList<HistRow> rows;
    QList<Days> expected;
};

class NursStat : public MastersTest {
protected:
    // A limit or rate of 0 is stored as NULL, so this helper cannot store a real zero. The values
    // have to stay in the order of the column list, since they are bound by position.
    void add(qint32 pat, const HistRow& r, int limit = 0, int rate = 0, const char* reported = nullptr)
    {
        exec(
            QStringLiteral("INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat, valid_from, valid_thru, "
                           "change_apply, apply_type, apply_date, provision_limit1, ins_rate, reported_date) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { pat, text(r.code), date(r.from), date(r.thru), text(r.changeApply), text(r.applyType),
                date(r.applyDate), limit ? Value(limit) : Value(), rate ? Value(rate) : Value(),
                date(reported) });
    }
    // Two certifications of January 2020: "23" up to the 15th, "21" from the 16th.
    void addLevelChange(qint32 pat)
    {
        // The later certification is inserted first, so the table is not in date order. Limit,
        // rate and reported date differ between the rows, which shows at once which row a value
        // was taken from.
        add(pat, { "21", "2020-01-16", "2020-07-31", "3" }, 16692, 90, "2020-01-20");
        add(pat, { "23", "2019-08-01", "2020-01-15", "3" }, 26931, 80, "2019-08-05");
    }
};

TEST_F(NursStat, DayTableOfAMonthFollowsTheTwoWalks)
{
    // Days that no certification covers read "01", decided. Level and state of a day need not come
    // from the same row: in LaterDecidedDayDecidesEarlierDays the row up to the 15th is stored
    // with state 4, but its days read 3 because the days from the 16th on are decided. In
    // OlderStateValueIsKept the later row's state 1 stays as it is, and the earlier days keep
    // their own 3.
    const MonthCase cases[] = {
        { "NoRows", {}, { { 1, 31, "01", 3 } } },
        { "LevelChangesOnThe16th",
            { { "21", "2020-01-16", "2020-07-31", "3" }, { "23", "2019-08-01", "2020-01-15", "3" } },
            { { 1, 15, "23", 3 }, { 16, 31, "21", 3 } } },
        // The short row comes first, but from the 10th down the walk starts at the long one.
        { "OverlapKeepsTheLongerRow",
            { { "21", "2020-01-01", "2020-01-10", "3" }, { "22", "2019-06-01", "2020-03-31", "3" } },
            { { 1, 31, "22", 3 } } },
        // A decided certification without an end covers every day from its start.
        { "DecidedWithoutEnd", { { "22", "2020-01-10", nullptr, "3" } },
            { { 1, 9, "01", 3 }, { 10, 31, "22", 3 } } },
        // Neither an application-only row nor a row without a level is an open
        // certification: the days after the last certification are "01".
        { "ApplicationOnlyWithoutEnd",
            { { "21", "2019-08-01", "2020-01-15", "3" }, { "22", nullptr, nullptr, "3", "1", "2020-01-10" } },
            { { 1, 15, "21", 3 }, { 16, 31, "01", 3 } } },
        { "NoLevelWithoutEnd",
            { { "21", "2019-08-01", "2020-01-15", "3" }, { nullptr, "2020-01-16", nullptr, "3" } },
            { { 1, 15, "21", 3 }, { 16, 31, "01", 3 } } },
        // A pending one without an end never gives its level.
        { "PendingChangeWithoutEnd", { { "22", "2020-01-10", nullptr, "2", "3" } },
            { { 1, 9, "01", 3 }, { 10, 31, "01", 2 } } },
        { "PendingChangeComesFirst",
            { { "21", "2019-04-01", "2020-03-31", "3" }, { "23", "2019-12-01", "2020-02-29", "2", "3" } },
            { { 1, 31, "23", 2 } } },
        { "PendingNewApplicationIsDecidedInTheFirstWalk", { { "22", "2020-01-01", "2020-12-31", "2", "1" } },
            { { 1, 31, "22", 3 } } },
        { "TwoPendingChanges",
            { { "22", "2020-01-01", "2020-01-10", "2", "3" }, { "23", "2019-12-01", nullptr, "2", "3" } },
            { { 1, 10, "22", 2 }, { 11, 31, "01", 3 } } },
        // Read as a number in the first walk ("01": decided), as stored in the second.
        { "CodeStoredAsOne", { { "1", "2019-12-01", "2020-02-29", "2", "3" } }, { { 1, 31, "1", 3 } } },
        { "NoneWithoutStartCoversUpToItsEnd", { { "01", nullptr, "2020-01-20", "2", "3" } },
            { { 1, 31, "01", 3 } } },
        // Older rows hold other states: a later decided day makes the earlier ones decided.
        { "LaterDecidedDayDecidesEarlierDays",
            { { "22", "2020-01-16", "2020-12-31", "3" }, { "21", "2019-01-01", "2020-01-15", "4" } },
            { { 1, 15, "21", 3 }, { 16, 31, "22", 3 } } },
        { "OlderStateValueIsKept",
            { { "22", "2020-01-16", "2020-12-31", "1" }, { "21", "2019-01-01", "2020-01-15", "3" } },
            { { 1, 15, "21", 3 }, { 16, 31, "22", 1 } } },
        { "StartFromTheApplicationDate", { { "24", nullptr, "2020-06-30", "3", "1", "2020-01-05" } },
            { { 1, 4, "01", 3 }, { 5, 31, "24", 3 } } },
        { "UndatedLevelIsPassedOver", { { "25", nullptr, nullptr, "3" } }, { { 1, 31, "01", 3 } } },
    };
    qint32 pat = 0;
    for (const MonthCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a patient number of its own, since the rows of the earlier cases stay in
        // the table.
        ++pat;
        for (const HistRow& r : c.rows)
            add(pat, r);
        NursStatMonth m;
        // One call for the 1st fills the table of the whole month. The values of the single day
        // are not wanted, hence the null pointer.
        GetNursStat(pat, day(2020, 1, 1), nullptr, &m);
        ASSERT_EQ(m.daysInMonth, 31);
        for (const Days& e : c.expected)
            for (int d = e.from; d <= e.to; ++d) {
                // The table is indexed by the day of the month, so the entry for the 1st is
                // days[1].
                EXPECT_EQ(m.days[d].nursStat, QString::fromLatin1(e.code)) << "day " << d;
                EXPECT_EQ(m.days[d].decision, e.decision) << "day " << d;
            }
    }
}

TEST_F(NursStat, DayValuesComeFromTheCoveringRow)
{
    addLevelChange(1);
    add(2, { "01", nullptr, "2020-01-20", "3" }, 0, 95);
    add(3, { "01", nullptr, nullptr, "3" }, 0, 85);

    NursStatDay d;
    // The 15th is the last day of the old certification and still belongs to it; the 16th, asked
    // below, is the first day of the new one. Both ends of a period count.
    EXPECT_EQ(GetNursStat(1, day(2020, 1, 15), &d), QStringLiteral("23"));
    EXPECT_EQ(d.validFrom, day(2019, 8, 1));
    EXPECT_EQ(d.validThru, day(2020, 1, 15));
    EXPECT_EQ(d.reportedDate, day(2019, 8, 5));
    EXPECT_EQ(d.provisionLimit1, Currency::fromInt(26931));
    EXPECT_EQ(d.insRate, 80);
    EXPECT_EQ(d.applyType, 1);
    EXPECT_EQ(d.decision, 3);
    EXPECT_EQ(GetNursStat(1, day(2020, 1, 16), &d), QStringLiteral("21"));
    EXPECT_EQ(d.insRate, 90);
    // A patient without rows: "01", nothing else.
    EXPECT_EQ(GetNursStat(99, day(2020, 1, 16), &d), QStringLiteral("01"));
    // The variable still held the values of patient 1 before this call, so equality with a fresh
    // object shows that the call clears what it does not fill.
    EXPECT_EQ(d, NursStatDay());
    // "01" without a start covers up to its end and carries its values.
    EXPECT_EQ(GetNursStat(2, day(2020, 1, 20), &d), QStringLiteral("01"));
    EXPECT_EQ(d.insRate, 95);
    EXPECT_EQ(GetNursStat(2, day(2020, 1, 21), &d), QStringLiteral("01"));
    // The code is "01" on the 20th and on the 21st. Only the rate, 95 and then 0, tells a day
    // covered by a stored row from a day without one.
    EXPECT_EQ(d.insRate, 0);
    // Without an end too: every day.
    EXPECT_EQ(GetNursStat(3, day(2020, 1, 31), &d), QStringLiteral("01"));
    EXPECT_EQ(d.insRate, 85);
}

TEST_F(NursStat, MonthQueries)
{
    addLevelChange(1);
    NursStatDay d;
    // The day passed in only names the month. The level found is the heaviest of the month, "23",
    // although it ended on the 15th.
    EXPECT_EQ(GetMaxNursStatOfMonth(1, day(2020, 1, 31)), QStringLiteral("23"));
    EXPECT_EQ(GetFirstNursStatOfMonth(1, day(2020, 1, 31), &d), QStringLiteral("23"));
    EXPECT_EQ(d.validFrom, day(2019, 8, 1));
    EXPECT_EQ(d.validThru, day(2020, 1, 15));
    EXPECT_EQ(GetLastNursStatOfMonth(1, day(2020, 1, 1), &d), QStringLiteral("21"));
    EXPECT_EQ(d.validFrom, day(2020, 1, 16));
    EXPECT_EQ(d.validThru, day(2020, 7, 31));
    EXPECT_EQ(d.insRate, 90);

    QString before, after;
    Currency limit = Currency::fromInt(-1);
    // The result is the first day of the new level, here the 16th. The limit starts at -1 so that
    // a call that does not write it can be recognised.
    EXPECT_EQ(GetNursStatChangeOfMonth(1, day(2020, 1, 5), before, after, limit), day(2020, 1, 16));
    EXPECT_EQ(before, QStringLiteral("23"));
    EXPECT_EQ(after, QStringLiteral("21"));
    EXPECT_EQ(limit, Currency::fromInt(26931)); // the later level is not heavier

    // Heavier later: the limit is the later level's. No change: before only.
    add(2, { "12", "2019-01-01", "2020-01-09", "3" });
    // Both rows are stored without a limit, so the 19616 expected next must follow from level 22
    // itself and not from the column.
    add(2, { "22", "2020-01-10", "2020-12-31", "3" });
    EXPECT_EQ(GetNursStatChangeOfMonth(2, day(2020, 1, 5), before, after, limit), day(2020, 1, 10));
    EXPECT_EQ(limit, Currency::fromInt(19616));
    // In February one level covers the month: no day is returned, the level is given as the one
    // before, and the one after is emptied of its old "21" or "22".
    EXPECT_EQ(GetNursStatChangeOfMonth(2, day(2020, 2, 5), before, after, limit), std::nullopt);
    EXPECT_EQ(before, QStringLiteral("22"));
    EXPECT_EQ(after, QString());

    // A month without a certified day.
    limit = Currency::fromInt(-1);
    // Patient 3 has no rows. The codes fall back to "01", but no dates come with them, and the
    // change query empties the level before while it leaves the limit alone.
    EXPECT_EQ(GetMaxNursStatOfMonth(3, day(2020, 1, 1)), QStringLiteral("01"));
    EXPECT_EQ(GetFirstNursStatOfMonth(3, day(2020, 1, 1), &d), QStringLiteral("01"));
    EXPECT_EQ(d.validFrom, std::nullopt);
    EXPECT_EQ(GetLastNursStatOfMonth(3, day(2020, 1, 1), &d), QStringLiteral("01"));
    EXPECT_EQ(d.validThru, std::nullopt);
    EXPECT_EQ(GetNursStatChangeOfMonth(3, day(2020, 1, 1), before, after, limit), std::nullopt);
    EXPECT_EQ(before, QString());
    EXPECT_EQ(limit, Currency::fromInt(-1)); // not written
}

TEST_F(NursStat, ASavedChangeIsSeenByTheNextCall)
{
    addLevelChange(1);
    EXPECT_EQ(GetNursStat(1, day(2020, 1, 20)), QStringLiteral("21"));
    // Changed by plain SQL between two identical calls, so a level remembered from the first call
    // would show up as "21".
    exec(QStringLiteral("UPDATE m_nurs_stat_hist SET nurs_stat='24' WHERE nurs_stat='21'"));
    EXPECT_EQ(GetNursStat(1, day(2020, 1, 20)), QStringLiteral("24"));
    // The same through the caller's session.
    const db::DbSession session = db::DbSession::Main(true);
    // The session was opened before this update, so reading through it must not give the state
    // from the time it was opened.
    exec(QStringLiteral("UPDATE m_nurs_stat_hist SET nurs_stat='25' WHERE nurs_stat='24'"));
    EXPECT_EQ(GetNursStat(session.db(), 1, day(2020, 1, 20)), QStringLiteral("25"));
}

TEST_F(NursStat, FailedReadGivesEmptyCodesPendingState)
{
    addLevelChange(1);
    // Without the table the connection still opens but the read fails. An empty code tells this
    // from a patient without rows, who gets "01".
    conn->TableDefs().Delete(QStringLiteral("m_nurs_stat_hist"));
    NursStatDay d;
    EXPECT_EQ(GetNursStat(1, day(2020, 1, 20), &d), QString());
    EXPECT_EQ(d.decision, 2);
    EXPECT_EQ(d.validFrom, std::nullopt);
    EXPECT_EQ(GetMaxNursStatOfMonth(1, day(2020, 1, 20)), QString());
    EXPECT_EQ(GetFirstNursStatOfMonth(1, day(2020, 1, 20)), QString());
    // Unlike the other queries, this one gives "01" after a failed read too, so its result alone
    // does not tell a failure from a month without a certified day.
    EXPECT_EQ(GetLastNursStatOfMonth(1, day(2020, 1, 20)), QStringLiteral("01"));
}

TEST_F(NursStat, DatabaseThatCannotBeOpenedGivesEmptyCode)
{
    // The path names a file that does not exist, so this fails one step earlier than a missing
    // table, when the database is opened.
    db::DbFilePath = dir.file(QStringLiteral("missing.tvn"));
    // Created before the call, so that a message box would be recorded and the test can prove that
    // none came up.
    win::ScriptedMessages msgs;
    NursStatDay d;
    NursStatMonth month;
    EXPECT_EQ(GetNursStat(1, day(2020, 1, 20), &d, &month), QString());
    EXPECT_EQ(d.decision, 2);
    EXPECT_FALSE(month.fault.isEmpty()) << "the caller is told the level could not be read";
    // The question opens a session, which shows nothing and ends nothing.
    EXPECT_TRUE(msgs.asked().isEmpty());
    EXPECT_EQ(ended(), 0);
}

TEST(NursStatLookups, LimitsIndexesAndNames)
{
    struct Limit {
        const char* kind;
        const char* code;
        QDate date;
        long units;
    };
    // The limit depends on three things: the kind ("3" gives 0 even for a certified level), the
    // level, and the date. Level 23 goes from 26750 to 26931 on 2014-04-01, while level 11 has
    // 6150 in 2010 and in 2020. An empty code and "01" give 0.
    for (const Limit& c : { Limit { "11", "23", QDate(2014, 3, 31), 26750 },
             Limit { "11", "23", QDate(2014, 4, 1), 26931 }, Limit { "1", "11", QDate(2010, 1, 1), 6150 },
             Limit { "1", "11", QDate(2020, 1, 1), 6150 }, Limit { "1", "12", QDate(2020, 1, 1), 5003 },
             Limit { "1", "25", QDate(2014, 3, 31), 35830 }, Limit { "1", "01", QDate(2020, 1, 1), 0 },
             Limit { "1", "", QDate(2020, 1, 1), 0 }, Limit { "3", "21", QDate(2020, 1, 1), 0 } })
        EXPECT_EQ(
            GetLimitPts(QLatin1String(c.kind), QLatin1String(c.code), DateTime::fromDate(c.date)), c.units)
            << c.kind << " " << c.code;

    struct Index {
        const char* code;
        int mode6, mode3;
    };
    // Mode 6 gives each level its own place, from "11" at 0 to "25" at 7, and has none for "01".
    // Mode 3 groups them: "01" is 0, "11" and "13" are 1, "21" and "22" are 2, "23" and "25" are
    // 3. Unknown codes, and the mode 4 tried below, give -1, so a caller must check before using
    // the result as an index.
    for (const Index& c : { Index { "01", -1, 0 }, Index { "11", 0, 1 }, Index { "13", 2, 1 },
             Index { "21", 3, 2 }, Index { "22", 4, 2 }, Index { "23", 5, 3 }, Index { "25", 7, 3 },
             Index { "26", -1, -1 }, Index { "", -1, -1 } }) {
        EXPECT_EQ(NursStatToLevelIndex(QLatin1String(c.code), 6), c.mode6) << c.code;
        EXPECT_EQ(NursStatToLevelIndex(QLatin1String(c.code), 3), c.mode3) << c.code;
        EXPECT_EQ(NursStatToLevelIndex(QLatin1String(c.code), 4), -1) << c.code;
    }

    struct Name {
        const char* name;
        const char* code;
    };
    // Reading a name is more tolerant than writing one: half-width and full-width digits are both
    // taken, and 要支援 without a number means "11" just as 経過的要介護 does. A missing or unknown digit
    // gives an empty code.
    for (const Name& c : { Name { "非該当", "01" }, Name { "経過的要介護", "11" }, Name { "要支援", "11" },
             Name { "要支援１", "12" }, Name { "要支援2", "13" }, Name { "要介護3", "23" },
             Name { "要介護５", "25" }, Name { "要介護", "" }, Name { "要介護6", "" } })
        EXPECT_EQ(NursStatNameToCode(QString::fromUtf8(c.name)), QLatin1String(c.code)) << c.name;
    // The other direction has one name per code, with full-width digits, so a name does not always
    // survive the round trip: 要支援 becomes "11" and comes back as 経過的要介護.
    for (const Name& c : { Name { "非該当", "01" }, Name { "経過的要介護", "11" }, Name { "要支援１", "12" },
             Name { "要支援２", "13" }, Name { "要介護１", "21" }, Name { "要介護５", "25" },
             Name { "", "1" }, Name { "", "26" } })
        EXPECT_EQ(NursStatCodeToName(QLatin1String(c.code)), QString::fromUtf8(c.name)) << c.code;
}

TEST_F(NursStat, PublicAssistanceOnlyFromTheInsuredNumber)
{
    // The first letter of the insured number decides, h or H, whatever the length. Plain digits, a
    // NULL number and patient 5, who has no row, all give false.
    const QString insert = QStringLiteral("INSERT INTO m_insd (pat_id, pat_nm, insd_no) VALUES (?, ?, ?)");
    exec(insert, { 1, QStringLiteral("a"), QStringLiteral("h123456789") });
    exec(insert, { 2, QStringLiteral("b"), QStringLiteral("H1") });
    exec(insert, { 3, QStringLiteral("c"), QStringLiteral("0123456789") });
    exec(insert, { 4, QStringLiteral("d"), Value() });
    EXPECT_TRUE(IsSeihoTandoku(1));
    EXPECT_TRUE(IsSeihoTandoku(2));
    EXPECT_FALSE(IsSeihoTandoku(3));
    EXPECT_FALSE(IsSeihoTandoku(4));
    EXPECT_FALSE(IsSeihoTandoku(5));
    // A patient who cannot be read is not taken for one who pays himself.
    exec(QStringLiteral("ALTER TABLE m_insd RENAME TO away"));
    // Renaming the table makes the read fail. The error is passed on, because false would look
    // like a real answer, and the connection opened for the question must be closed again even on
    // this way out.
    EXPECT_THROW(IsSeihoTandoku(1), dao::Error);
    EXPECT_FALSE(db::ClaimConnectionOpen());
}

} // namespace
