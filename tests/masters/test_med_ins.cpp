/*
 * Tests how a patient's medical insurance rows and public expenses are turned into periods. The
 * fixture writes rows to the database, clsMedInsList loads them for one month or for the whole
 * history, and the tests compare the days, number, share and expense kinds of each resulting
 * clsMedIns. Further tests cover the check and the generated row for patients who have only public
 * expenses. The last one counts the SQL statements a question sends through its connection.
 */
#include "masters/Question.h"
#include "masters/clsMedIns.h"
#include "masters/clsMedInsKouhiTandoku.h"
#include "masters/modNursStat.h"
#include "tests/masters/MastersTest.h"
#include "tests/support/NoFaults.h"

#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tvn;
using namespace tvn::masters;
using namespace tvn::test;

namespace {

// One insurance row to store. The second field is the end, not the start: { "A", "2020-01-10" } is
// number A at share 7, valid until 10 January with an open start. A nullptr date leaves that end
// open.
struct InsRow {
    const char* insdNo;
    const char* thru;
    // A Value rather than an int, so that a case can store a fraction or, with Value(), no share
    // at all.
    Value rate = 7;
    const char* from = nullptr;
    const char* insrNo = "06130012";
};

// One period of January 2020: days from..to, the insured number, the share
// and the kinds of its public expenses.
struct Period {
    int from, to;
    const char* insdNo;
    int rate;
    // In the order the period lists them, since the comparison minds the order.
    QList<int> kinds = {};
};

class MedIns : public MastersTest {
protected:
    // The placeholders are filled by position, so the list of values has to follow the order of
    // the columns. Insurance type and self flag are fixed at '1'.
    void addIns(qint32 pat, const InsRow& r)
    {
        exec(QStringLiteral(
                 "INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, med_insd_no, "
                 "valid_from, valid_thru, med_ins_type, med_ins_rate, ins_self_flg) VALUES (?, ?, ?, ?, "
                 "?, ?, '1', ?, '1')"),
            { pat, text(r.insrNo), QStringLiteral("協会けんぽ"), text(r.insdNo), date(r.from), date(r.thru),
                r.rate });
    }

    // A new patient with these medical-insurance rows.
    qint32 patientWith(const QList<InsRow>& rows)
    {
        // A new number for each case keeps the rows of earlier cases, which stay in the table, out
        // of its periods.
        ++lastPatient;
        for (const InsRow& r : rows)
            addIns(lastPatient, r);
        return lastPatient;
    }
    // Starts well above the patients 1 to 3 that other tests number themselves. The first patient
    // made in a test is 101.
    qint32 lastPatient = 100;

    static QList<int> kindsOf(const clsMedIns& p)
    {
        QList<int> out;
        for (int i = 0; i < p.MedPubExpList().Count(); ++i)
            out << p.MedPubExpList().MedPubExp(i)->PubExpNo;
        return out;
    }

    // Days are taken as days of January 2020, so this serves only lists loaded for that month.
    void expectPeriods(const clsMedInsList& list, const QList<Period>& expected)
    {
        // Ends the comparison when the counts differ, because the loop uses the list's count to
        // index expected.
        ASSERT_EQ(list.Count(), expected.size());
        for (int i = 0; i < list.Count(); ++i) {
            const clsMedIns& p = *list.MedIns(i);
            const Period& e = expected[i];
            EXPECT_EQ(p.StartDate(), day(2020, 1, e.from)) << i;
            EXPECT_EQ(p.EndDate(), day(2020, 1, e.to)) << i;
            EXPECT_EQ(p.MedInsdNo, QLatin1String(e.insdNo)) << i;
            EXPECT_EQ(p.MedInsRate, e.rate) << i;
            EXPECT_EQ(kindsOf(p), e.kinds) << i;
        }
    }
};

TEST_F(MedIns, MonthIsCutAtTheEndsOfTheRows)
{
    struct Case {
        const char* name;
        QList<InsRow> rows;
        QList<Period> periods;
        // False when a share was refused. The load still yields its periods, but InitClass returns
        // false and RefusedShares is not empty.
        bool sound = true;
    };
    // A cut follows the end of a row, not its start: a row valid from the 15th still covers the
    // month from the 1st. With A ending on the 10th at share 7 and B at 9, the periods are 1 to 10
    // and 11 to 31. If B has the same insurer and share, there is no cut and the one period
    // carries B's number. Once a row reaches the end of the month, later rows are not used, as C
    // shows behind B.
    const Case cases[] = {
        { "OneOpenRow", { { "A", nullptr } }, { { 1, 31, "A", 7 } } },
        { "StartLaterInTheMonth", { { "A", nullptr, 7, "2020-01-15" } }, { { 1, 31, "A", 7 } } },
        { "SameInsuranceNewNumber", { { "A", "2020-01-10" }, { "B", nullptr } }, { { 1, 31, "B", 7 } } },
        { "OtherShare", { { "A", "2020-01-10" }, { "B", nullptr, 9 } },
            { { 1, 10, "A", 7 }, { 11, 31, "B", 9 } } },
        { "OtherInsurer", { { "A", "2020-01-10" }, { "B", nullptr, 7, nullptr, "39130012" } },
            { { 1, 10, "A", 7 }, { 11, 31, "B", 7 } } },
        { "DaysAfterTheLastRowHaveNoPeriod", { { "A", "2020-01-10" }, { "B", "2020-01-20", 9 } },
            { { 1, 10, "A", 7 }, { 11, 20, "B", 9 } } },
        { "RowReachingTheMonthEndEndsTheCut",
            { { "A", "2020-01-10" }, { "B", "2021-03-31", 9 }, { "C", nullptr, 8 } },
            { { 1, 10, "A", 7 }, { 11, 31, "B", 9 } } },
        { "RowsOutsideTheMonthAreNotRead", { { "A", "2019-12-31", 9 }, { "B", nullptr, 7, "2020-02-01" } },
            {} },
        // A share that cannot be read does not end the load; the caller is told.
        { "UnreadableShare", { { "A", "2020-01-10" }, { "B", "2020-01-20", Value() }, { "C", nullptr, 9 } },
            { { 1, 10, "A", 7 }, { 11, 20, "B", 0 }, { 21, 31, "C", 9 } }, false },
        // Nor does a share outside 0 to 10 tenths, which its period keeps;
        // the month cannot be priced with it.
        { "ShareAboveTen", { { "A", "2020-01-10" }, { "B", nullptr, 70 } },
            { { 1, 10, "A", 7 }, { 11, 31, "B", 70 } }, false },
        { "ShareBelowZero", { { "A", nullptr, -3 } }, { { 1, 31, "A", -3 } }, false },
        { "ShareJustBelowZero", { { "A", nullptr, -1 } }, { { 1, 31, "A", -1 } }, false },
        // A fraction is no share, never rounded into one.
        { "FractionOfAShare", { { "A", "2020-01-10", 7.5 }, { "B", nullptr, 9 } },
            { { 1, 10, "A", 0 }, { 11, 31, "B", 9 } }, false },
        { "FractionBelowZero", { { "A", nullptr, -0.4 } }, { { 1, 31, "A", 0 } }, false },
        { "EndsOfTheDomain", { { "A", "2020-01-10", 0 }, { "B", nullptr, 10 } },
            { { 1, 10, "A", 0 }, { 11, 31, "B", 10 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 pat = patientWith(c.rows);
        clsMedInsList list;
        // The 17th only selects the month; the periods expected still begin on the 1st.
        EXPECT_EQ(list.InitClass(pat, day(2020, 1, 17)), c.sound);
        EXPECT_EQ(list.RefusedShares().isEmpty(), c.sound);
        expectPeriods(list, c.periods);
    }
}

TEST_F(MedIns, PublicExpensesOfTheMonthGoToThePeriods)
{
    struct Pub {
        int kind;
        const char* from;
        const char* thru;
    };
    struct Case {
        const char* name;
        QList<InsRow> rows;
        QList<Pub> pubs;
        QList<Period> periods;
    };
    // Up to two kinds share a period even if one begins within it. With three, the period is cut
    // on the day one begins: starts on the 10th and 20th give 1 to 9, 10 to 19 and 20 to 31, each
    // with the kinds begun by then. The kinds come in a fixed order whatever the order of storing,
    // here 5201, 5402, 1202. Kind 5401 is left out and does not count towards the three.
    const Case cases[] = {
        { "TwoStayTogether", { { "A", nullptr } },
            { { 5402, nullptr, nullptr }, { 1202, "2020-01-05", nullptr } },
            { { 1, 31, "A", 7, { 5402, 1202 } } } },
        { "ThreeCutThePeriodWhereOneBegins", { { "A", nullptr } },
            { { 5402, nullptr, nullptr }, { 5201, "2020-01-10", nullptr }, { 1202, "2020-01-20", nullptr } },
            { { 1, 9, "A", 7, { 5402 } }, { 10, 19, "A", 7, { 5201, 5402 } },
                { 20, 31, "A", 7, { 5201, 5402, 1202 } } } },
        { "OneEndingDoesNotCut", { { "A", nullptr } },
            { { 5402, nullptr, nullptr }, { 5201, nullptr, "2020-01-15" }, { 1202, nullptr, nullptr } },
            { { 1, 31, "A", 7, { 5201, 5402, 1202 } } } },
        { "LongTermCareKindsAreNotMedical", { { "A", nullptr } },
            { { 5401, nullptr, nullptr }, { 5402, nullptr, nullptr } }, { { 1, 31, "A", 7, { 5402 } } } },
        // A later period with three is cut from its own first day.
        { "SecondPeriodWithThree", { { "A", "2020-01-10" }, { "B", nullptr, 9 } },
            { { 5402, nullptr, nullptr }, { 5201, "2020-01-15", nullptr }, { 1202, "2020-01-20", nullptr } },
            { { 1, 10, "A", 7, { 5402 } }, { 11, 14, "B", 9, { 5402 } }, { 15, 19, "B", 9, { 5201, 5402 } },
                { 20, 31, "B", 9, { 5201, 5402, 1202 } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 pat = patientWith(c.rows);
        // The expenses have to be stored before InitClass, which reads them together with the
        // insurance.
        for (const Pub& p : c.pubs)
            addPubExp(pat, p.kind, p.from, p.thru);
        clsMedInsList list;
        EXPECT_TRUE(list.InitClass(pat, day(2020, 1, 1)));
        expectPeriods(list, c.periods);
    }
    // The later of two is flagged from its first day.
    clsMedInsList list;
    // Patient 101 is the first case above, TwoStayTogether, so that case has to stay first. Its
    // expense at index 1 is kind 1202, valid from 5 January.
    list.InitClass(101, day(2020, 1, 1));
    const PubExpPtr later = list.MedIns(0)->MedPubExpList().MedPubExp(1);
    EXPECT_FALSE(later->PubExpFlag(day(2020, 1, 4)));
    EXPECT_TRUE(later->PubExpFlag(day(2020, 1, 5)));
    // An index outside the list gives a null pointer on either side, so callers can test the
    // result instead of the index.
    EXPECT_EQ(list.MedIns(-1), nullptr);
    EXPECT_EQ(list.MedIns(list.Count()), nullptr);
}

TEST_F(MedIns, HighCostLimitAndCopy)
{
    // The limit is a column of the patient's own row in m_insd, not of the insurance. Patient 2
    // gets no such row.
    exec(QStringLiteral("INSERT INTO m_insd (pat_id, pat_nm, kougakuryouyouhi) VALUES (1, 'a', 35400)"));
    addIns(1, { "A", nullptr });
    addIns(2, { "B", nullptr });
    addPubExp(1, 5402, nullptr, nullptr);
    clsMedInsList list;
    list.InitClass(1, day(2020, 1, 1));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.MedIns(0)->KougakuRyouyouhi(), Value(Currency::fromInt(35400)));
    // The copy has to carry both the limit and the public expenses, which do not come from the
    // insurance row itself.
    const MedInsPtr copy = list.MedIns(0)->Copy();
    EXPECT_EQ(copy->KougakuRyouyouhi(), Value(Currency::fromInt(35400)));
    EXPECT_EQ(kindsOf(*copy), QList<int> { 5402 });
    // The same list is loaded again for another patient; the first one's limit must not remain.
    list.InitClass(2, day(2020, 1, 1));
    EXPECT_TRUE(list.MedIns(0)->KougakuRyouyouhi().isNull());
}

// Without a month to bound them, open ends get fixed dates: 1989-01-01 for the start and
// 2999-12-31 for the end. B has no start of its own and begins the day after A ends.
TEST_F(MedIns, AllPeriodsOfAPatient)
{
    addIns(1, { "A", "2010-03-31" });
    addIns(1, { "B", nullptr, 9 });
    addPubExp(1, 5402, "2015-01-01", nullptr);
    clsMedInsList list;
    EXPECT_TRUE(list.InitClassWithAllMedIns(1));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.MedIns(0)->StartDate(), day(1989, 1, 1));
    EXPECT_EQ(list.MedIns(0)->EndDate(), day(2010, 3, 31));
    EXPECT_EQ(list.MedIns(1)->StartDate(), day(2010, 4, 1));
    EXPECT_EQ(list.MedIns(1)->EndDate(), day(2999, 12, 31));
    EXPECT_EQ(list.MedIns(1)->MedInsRate, 9);
    // The expense begins in 2015, after A has ended, so only B has it, although B's period starts
    // before the expense does.
    EXPECT_EQ(kindsOf(*list.MedIns(0)), QList<int>());
    EXPECT_EQ(kindsOf(*list.MedIns(1)), QList<int> { 5402 });
}

// The day to test comes first, then the two ends, here with the later one in front. The last day
// belongs to the term: the 10th is inside, the 11th is not.
TEST_F(MedIns, TermTestTakesTheDatesInEitherOrder)
{
    EXPECT_TRUE(clsMedInsList::GetStateForTerm(day(2020, 4, 5), day(2020, 4, 10), day(2020, 4, 1)));
    EXPECT_TRUE(clsMedInsList::GetStateForTerm(day(2020, 4, 10), day(2020, 4, 10), day(2020, 4, 1)));
    EXPECT_FALSE(clsMedInsList::GetStateForTerm(day(2020, 4, 11), day(2020, 4, 10), day(2020, 4, 1)));
}

TEST_F(MedIns, PublicExpenseOnlyRow)
{
    // Patient 1 has insurance, patient 2 only the long-term care kind 5401, and patient 3 a
    // medical kind without any insurance row. Only the last is reported, with -1.
    addIns(1, { "A", nullptr });
    addPubExp(1, 5402, nullptr, nullptr);
    addPubExp(2, 5401, nullptr, nullptr);
    addPubExp(3, 5402, "2015-01-01", "2015-12-31");
    win::ScriptedMessages msgs;
    clsMedInsKouhiTandoku check;
    EXPECT_EQ(check.CheckHokenInfoForOnePat(1, tvn::test::NoFaults()), 0);
    EXPECT_EQ(check.CheckHokenInfoForOnePat(2, tvn::test::NoFaults()), 0);
    EXPECT_EQ(check.CheckHokenInfoForOnePat(3, tvn::test::NoFaults()), -1);
    // Writes the missing insurance row, after which the same check returns 0.
    check.GenerateMedInsKouhiTandokuHistOnePat(3);
    EXPECT_EQ(check.CheckHokenInfoForOnePat(3, tvn::test::NoFaults()), 0);
    clsMedInsList list;
    // The expense ended in 2015, yet the generated row is found in January 2020, so its validity
    // is not tied to the term of the expense.
    list.InitClass(3, day(2020, 1, 1));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.MedIns(0)->MedInsType, QStringLiteral("3"));
    EXPECT_EQ(list.MedIns(0)->MedInsSelfFlg, QStringLiteral("1"));
    EXPECT_EQ(list.MedIns(0)->MedInsRate, 10);
    EXPECT_EQ(list.MedIns(0)->MedInsrNo, QString());
    EXPECT_TRUE(msgs.asked().isEmpty());

    // Removing the table makes the read fail. The check then returns 0 as it does for a patient in
    // order, so a caller has to look at faults before relying on the result.
    conn->TableDefs().Delete(QStringLiteral("m_med_ins_hist"));
    db::DbFaults faults;
    EXPECT_EQ(check.CheckHokenInfoForOnePat(2, faults), 0);
    EXPECT_TRUE(msgs.asked().isEmpty()) << "the screen shows it";
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].style, int(win::vbCritical));
    EXPECT_TRUE(faults[0].message.startsWith(QString::number(faults[0].number) + u':'));
}

} // namespace

namespace {

// The statements of one connection that read a table ("FROM" and its name).
struct Reads {
    QString table;
    int count = 0;
    // SQLite passes the pointer given at registration as ctx and the prepared statement as the
    // third argument.
    static int callback(unsigned, void* ctx, void* stmt, void*)
    {
        auto* self = static_cast<Reads*>(ctx);
        // A plain substring search: "FROM m_pub_exp" alone would also match m_pub_exp_hist, which
        // is why the caller adds WHERE to that name.
        if (QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))).contains(self->table))
            ++self->count;
        return 0;
    }
};

// A question reads each table once through one connection, whatever the
// number of days, periods and copies it works out.
TEST_F(MedIns, AQuestionReadsEachRowOnce)
{
    addIns(1, { "A", "2020-01-10" });
    addIns(1, { "B", nullptr, 9 });
    addPubExp(1, 5402, nullptr, nullptr);
    addPubExp(1, 5201, "2020-01-15", nullptr);
    addPubExp(1, 1202, "2020-01-20", nullptr);
    exec(QStringLiteral(
        "INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat, valid_from, valid_thru, change_apply) "
        "VALUES (1, '22', '2019-01-01', '2020-12-31', '3')"));
    // The questions are handed this connection, so a trace on its handle sees the statements they
    // send through it.
    const db::DbSession readOnly = db::DbSession::Main(true);
    dao::Database& run = readOnly.db();
    for (const auto& [table, ask] :
        {
            // Only the first pair spells out its type; the list takes its element type from it and
            // the others convert.
            std::pair<QString, std::function<void()>> { QStringLiteral("FROM m_nurs_stat_hist"),
                [&run] { EXPECT_EQ(GetMaxNursStatOfMonth(run, 1, day(2020, 1, 1)), QStringLiteral("22")); } },
            { QStringLiteral("FROM m_pub_exp WHERE"),
                [&run] {
                    clsMedInsList list;
                    EXPECT_TRUE(list.InitClass(run, 1, day(2020, 1, 1)));
                    // A covers 1 to 10. B covers the rest with three kinds and is cut at the 15th
                    // and 20th: 11 to 14, 15 to 19 and 20 to 31, four periods in all.
                    EXPECT_EQ(list.Count(), 4);
                } },
            { QStringLiteral("FROM m_pub_exp_hist"),
                [&run] {
                    clsMedInsList list;
                    list.InitClass(run, 1, day(2020, 1, 1));
                } },
        }) {
        Reads reads { table };
        sqlite3_trace_v2(readOnly.db().handle(), SQLITE_TRACE_STMT, &Reads::callback, &reads);
        ask();
        // The trace holds a pointer to reads, so it has to be switched off before reads goes out
        // of scope.
        sqlite3_trace_v2(readOnly.db().handle(), 0, nullptr, nullptr);
        // One per kind for the kind rows, one for the others.
        EXPECT_EQ(reads.count, table.endsWith(u"WHERE") ? 3 : 1) << table.toStdString();
    }
}

} // namespace
