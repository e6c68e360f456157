// The statement print work tables built from claim rows written straight
// into the claim tables: statements per public-expense slot, their lines and
// per-type rows, the short-stay day lists and treatment columns, the run's
// emptying and appending, the report state, and failures that leave the
// work tables as they were.

#include "claimout/NibWork.h"
#include "platform/dao/Dao.h"
#include "tests/claimout/StatementFixture.h"
#include "tests/support/KillChild.h"
#include "tests/support/OtherProcess.h"

using namespace tvn;
using namespace tvn::claimout;
using tvn::test::OWN;
using tvn::test::text;

namespace {

const QDate kMonth = tvn::test::kStatementMonth;

// The tests write claim rows with the fixture's add functions, call ConvNPB2R_NIB and compare the
// work tables as text. A row reads as its columns joined by blanks, with a dash for an empty
// column.
class NibWork : public tvn::test::StatementTest {
protected:
    // Sorted by rpt_id, so the statements come in the order in which they were numbered. Tests
    // that look at the first or second statement rely on it.
    QStringList headers(const QString& columns)
    {
        return rows(
            QStringLiteral("r_nib_header"), columns, QStringLiteral("1=1"), {}, QStringLiteral("rpt_id"));
    }
    QList<qint64> ids()
    {
        QList<qint64> out;
        for (const QString& id : headers(QStringLiteral("rpt_id")))
            out << id.toLongLong();
        return out;
    }
    // The new state and the one before it, such as "2 3". A patient without a state row gives an
    // empty text, and a second row would show up behind a bar.
    QString state(qint32 pat)
    {
        return rows(QStringLiteral("t_report_printed"), QStringLiteral("reported_stat, old_reported_stat"),
            QStringLiteral("pat_id=? AND report_type='RESULT' AND ym=?"), { pat, month() })
            .join(u'|');
    }
    int count(const char* table)
    {
        return rows(QString::fromLatin1(table), QStringLiteral("COUNT(*)"), QStringLiteral("1=1"))
            .value(0)
            .toInt();
    }
};

TEST(MergeDayList, UnitesDayByDay)
{
    // A day is set when either list has it, and the result is as long as the longer list: 0101 and
    // 0011 give 0111, 0 and 0010 give 0010. A digit other than 0 counts as set and is written as
    // 1, so 2000 becomes 1000.
    const struct {
        const char* a;
        const char* b;
        const char* merged;
    } cases[] = {
        { "0101", "0011", "0111" },
        { "", "", "" },
        { "01", "", "01" },
        { "0", "0010", "0010" },
        { "１０", "0x", "10" }, // full-width digits count, other characters read 0
        { "2000", "0000", "1000" },
    };
    // The lists are read as UTF-8 because one of them holds full-width digits.
    for (const auto& c : cases)
        EXPECT_EQ(MergeDayList(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), QString::fromUtf8(c.merged))
            << c.a << " + " << c.b;
}

TEST_F(NibWork, OneStatementWithItsLinesInCodeOrderAndOneRowPerType)
{
    addPatient(1, "0000012345", 90);
    addBase(1, "1");
    addDtl(1, "1", "137000", 2000, 1, nullptr, "ターミナル");
    addDtl(1, "1", "131111", 467, 8);
    addDtl(1, "1", "134111", -50, 8);
    addDtl(1, "1", "319999", 500, 2); // not in the master: the code stands as its name
    addSum(1, "1", "31", 8000, 0);
    addSum(1, "1", "13", 46000, 5111);

    // The call gets a day in the middle of the month, yet the header below carries 2020-06-01. An
    // empty answer means success; a failure begins with an exclamation mark.
    ASSERT_EQ(ConvNPB2R_NIB(1, OWN, QDate(2020, 6, 17), false, nullptr), QString());

    // The public expense columns are empty, as no slot has a rate. The insurance rate is the 90 of
    // the patient, because addBase was given none.
    EXPECT_EQ(
        headers(QStringLiteral("pat_id, pvd_no, ym, rpt_type, pub_no, pub_f_no, pub_rate, insr_no, insd_no, "
                               "pat_nm, pat_knm, pat_birthday, pat_sex, nurs_stat, term_start, term_end, "
                               "pvd_nm, planner, planner_no, planner_nm, start_date, stop_date, "
                               "stop_reason, ins_rate")),
        QStringList(
            { "1 1370000001 2020-06-01 02 - - - 131001 0000012345 山田花子 やまだはなこ 1940-01-02 2 23 "
              "2019-10-01 2021-09-30 訪問看護ステーション本店 1 1370000009 居宅介護支援ひまわり 2020-06-03 "
              "- 3 90" }));
    const qint64 id = ids().value(0);
    // The points of a line are its unit points times its count: 467 x 8 = 3,736, and the reduction
    // of -50 x 8 = -400 keeps its sign.
    EXPECT_EQ(rows(QStringLiteral("r_nib_svc_detail"),
                  QStringLiteral("line_no, svc_cd, svc_nm, pts, times, svc_pts, pub_times, pub_pts, comment"),
                  QStringLiteral("rpt_id=?"), { id }, QStringLiteral("line_no")),
        QStringList(
            { "1 131111 訪看Ⅰ２ 467 8 3736 18 108 -", "2 134111 訪問看護同一建物減算１ -50 8 -400 18 108 -",
                "3 137000 訪問看護ターミナルケア加算 2000 1 2000 11 101 ターミナル",
                "4 319999 319999 500 2 1000 12 102 -" }));
    // A patient share of 0 is stored empty.
    EXPECT_EQ(
        rows(QStringLiteral("r_nib_form02"),
            QStringLiteral("svc_type_cd, svc_days, plan_pts, wi_lm_pts, wo_lm_pts, unit_price, ins_claim, "
                           "pat_share, pub_pts, pub_claim, pub_share"),
            QStringLiteral("rpt_id=?"), { id }, QStringLiteral("svc_type_cd")),
        QStringList({ "13 4 1200 1000 50 10.72 46000 5111 1000 100 1",
            "31 4 1200 1000 50 10.72 8000 - 1000 100 1" }));
    // State 2 with no earlier one, as the patient had no row in t_report_printed before.
    EXPECT_EQ(state(1), QStringLiteral("2 -"));
}

TEST_F(NibWork, OneStatementPerPublicExpenseSlotWhoseRateIsNotZero)
{
    // The slots are taken in order up to the first one with a rate of 0, so a rate in slot 3 is
    // passed over when slot 2 is empty. Without public expense there is still one statement, for
    // the insurance alone. The insurance rate stands on the first statement only.
    const struct {
        const char* name;
        std::initializer_list<Value> rates;
        QStringList expected; // pub_no pub_f_no pub_j_no pub_rate ins_rate of each statement
    } cases[] = {
        { "no public expense", {}, { "- - - - 85" } },
        { "slot 1 only", { 100, 0, 0 }, { "11 12130001 7654321 100 85" } },
        { "slots 1 and 2", { 100, 100, 0 }, { "11 12130001 7654321 100 85", "12 12130002 7654322 100 -" } },
        { "all three", { 100, 90, 80 },
            { "11 12130001 7654321 100 85", "12 12130002 7654322 90 -", "13 12130003 7654323 80 -" } },
        { "slot 3 without slot 2", { 100, 0, 80 }, { "11 12130001 7654321 100 85" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Patient 7 is used in each case, so the claim rows of the case before must go first. The
        // work tables need no such step, since the call below runs with append false and empties
        // them.
        exec(QStringLiteral("DELETE FROM npb_base"));
        exec(QStringLiteral("DELETE FROM npb_dtl"));
        exec(QStringLiteral("DELETE FROM npb_sum"));
        addPatient(7, "0000000007", 90);
        // The 85 given with the claim wins over the 90 of the patient in the printed rate.
        addBase(7, "1", c.rates, 85);
        addDtl(7, "1", "131111", 467, 4);
        addDtl(7, "1", "137000", 2000, 1);
        addSum(7, "1", "13", 40000, 4000);
        ASSERT_EQ(ConvNPB2R_NIB(7, OWN, kMonth, false, nullptr), QString());
        EXPECT_EQ(headers(QStringLiteral("pub_no, pub_f_no, pub_j_no, pub_rate, ins_rate")), c.expected);
        // Every statement repeats the lines and types with its own slot's
        // amounts; only the first claims from the insurance.
        const QList<qint64> statements = ids();
        for (int k = 0; k < statements.size(); ++k) {
            // Statements are numbered like their slots, because the slots that get one have no
            // gap.
            const int slot = k + 1;
            // The fixture gives each slot amounts of its own, slot x 10 + times and slot x 100 +
            // times. For 4 times, slot 2 must show 24 and 204, so amounts taken from the wrong
            // slot are noticed.
            EXPECT_EQ(rows(QStringLiteral("r_nib_svc_detail"),
                          QStringLiteral("line_no, svc_cd, pub_times, pub_pts"), QStringLiteral("rpt_id=?"),
                          { statements[k] }, QStringLiteral("line_no")),
                QStringList({ QStringLiteral("1 131111 %1 %2").arg(slot * 10 + 4).arg(slot * 100 + 4),
                    QStringLiteral("2 137000 %1 %2").arg(slot * 10 + 1).arg(slot * 100 + 1) }));
            // The second statement leaves the insurance claim and the patient share empty and
            // shows 2000 200 2. If it repeated them, the insurance would be claimed twice.
            EXPECT_EQ(rows(QStringLiteral("r_nib_form02"),
                          QStringLiteral("ins_claim, pat_share, pub_pts, pub_claim, "
                                         "pub_share"),
                          QStringLiteral("rpt_id=?"), { statements[k] }),
                QStringList({ slot == 1
                        ? QStringLiteral("40000 4000 1000 100 1")
                        : QStringLiteral("- - %1 %2 %3").arg(slot * 1000).arg(slot * 100).arg(slot) }));
        }
        // The patient row goes too, as addPatient stores patient 7 again in the next case.
        exec(QStringLiteral("DELETE FROM m_insd"));
    }
}

TEST_F(NibWork, PreventiveFormGoesToItsOwnTable)
{
    addPatient(2, "0000000002", 90);
    // Form 6 of the claim becomes statement type 07 with its own table, while form 1 goes to type
    // 02.
    addBase(2, "6");
    addDtl(2, "6", "631111", 448, 3);
    addSum(2, "6", "63", 12000, 1344);
    ASSERT_EQ(ConvNPB2R_NIB(2, OWN, kMonth, false, nullptr), QString());
    EXPECT_EQ(headers(QStringLiteral("rpt_type")), QStringList({ "07" }));
    EXPECT_EQ(count("r_nib_form07"), 1);
    EXPECT_EQ(count("r_nib_form02"), 0);
    EXPECT_EQ(rows(QStringLiteral("r_nib_svc_detail"), QStringLiteral("svc_nm"), QStringLiteral("1=1")),
        QStringList({ "予訪看Ⅰ２" }));
}

TEST_F(NibWork, ShortStayFormsCarryTheMergedDayListAndTheirTreatments)
{
    addPatient(3, "0000000003", 90);
    addBase(3, "2");
    // The comment of a short-stay line holds its days, one character a day. The lists of the three
    // lines unite to 1111: days 2 and 3 from this one, day 1 and day 4 from the next two. Shorter
    // lists are filled up with zeros.
    addDtl(3, "2", "211111", 800, 2, "0110000000000000000000000000000");
    addDtl(3, "2", "216111", 30, 1, "1");
    // A stay beyond 30 days is named after the code 700000 lower.
    exec(QStringLiteral("INSERT INTO m_svc_cd (svc_cd, svc_nm) VALUES ('211111', '短期生活Ⅰ１')"));
    // 911111 less 700000 is 211111, whose name was just stored, and the statement puts 30日超 before
    // it. 216111 has no row in the master and stands as its own name.
    addDtl(3, "2", "911111", 750, 1, "0001");
    addSum(3, "2", "21", 1000, 100);
    addBase(3, "3");
    addDtl(3, "3", "221111", 900, 1, "00001");
    addSum(3, "3", "22", 900, 90);
    addBase(3, "4");
    addDtl(3, "4", "231111", 700, 1, "000000001");
    // Stored under form 4, which prints as type 05, but its 511 points and 3 times are expected in
    // the table of type 04.
    addDtl(3, "4", "229000", 511, 3); // the emergency treatment line, whatever its form
    addSum(3, "4", "23", 700, 70);
    // The second comment holds blanks alone and must be left out. The others are joined with a
    // slash after each one, also after the last.
    exec(QStringLiteral(
             "INSERT INTO npb_sp_tr (pat_id, pvd_no, ym, rec_no, disease, tr1_pts, tr4_pts, pub1_tr1_pts, "
             "comment01, comment02, comment03) VALUES (?, ?, ?, 99, '肺炎', 10, 40, 5, '最初', '  ', "
             "'三番目')"),
        { 3, OWN, month() });

    // One call builds all three statements. They are numbered in the order of their forms, which
    // the lookup of the first id below relies on.
    ASSERT_EQ(ConvNPB2R_NIB(3, OWN, kMonth, false, nullptr), QString());
    EXPECT_EQ(headers(QStringLiteral("rpt_type")), QStringList({ "03", "04", "05" }));
    // The count of days is not taken from the merged list, which has four days set while the
    // column says 5.
    EXPECT_EQ(rows(QStringLiteral("r_nib_form03"),
                  QStringLiteral("pvd_days, pvd_day_list, ins_unit, ins_claim"), QStringLiteral("1=1")),
        QStringList({ "5 1111000000000000000000000000000 10.72 1000" }));
    EXPECT_EQ(rows(QStringLiteral("r_nib_svc_detail"), QStringLiteral("svc_cd, svc_nm"),
                  QStringLiteral("rpt_id=?"), { ids().value(0) }, QStringLiteral("line_no")),
        QStringList({ "211111 短期生活Ⅰ１", "216111 216111", "911111 30日超短期生活Ⅰ１" }));
    // Form 4: the 229000 line, but no emergency row: its columns stay empty.
    EXPECT_EQ(rows(QStringLiteral("r_nib_form04"),
                  QStringLiteral("pvd_day_list, em_pts, em_days, dis_1, tr_pts_1, tr_comment, tr_ins_pts"),
                  QStringLiteral("1=1")),
        QStringList({ "0000100000000000000000000000000 511 3 - - - -" }));
    EXPECT_EQ(
        rows(QStringLiteral("r_nib_form05"),
            QStringLiteral("pvd_day_list, tr_ins_pts_1, tr_ins_pts_4, tr_pub_pts_1, tr_comment, dis_nm, "
                           "tr_ins_pts, tr_ins_claim, tr_pat_share, tr_pub_pts, tr_pub_claim"),
            QStringLiteral("1=1")),
        QStringList({ "0000000010000000000000000000000 10 40 5 最初 / 三番目 /  肺炎 77 66 55 44 -" }));
}

TEST_F(NibWork, EmergencyTreatmentOfFormFour)
{
    addPatient(4, "0000000004", 90);
    addBase(4, "3");
    addDtl(4, "3", "221111", 900, 1, "1");
    addSum(4, "3", "22", 900, 90);
    // The counterpart of form 4 in the test before: there the 229000 line without an emergency
    // row, here the row without the line. The treatment columns are filled now and the points of
    // the line stay empty.
    exec(QStringLiteral(
             "INSERT INTO npb_em_tr (pat_id, pvd_no, ym, rec_no, em_disease1, em_date1, tr2_pts, "
             "visit_days, visit_fac, attend_days, attend_fac, comment05) VALUES (?, ?, ?, 99, '骨折', ?, "
             "25, 2, '病院A', 1, '病院B', '処置')"),
        { 4, OWN, month(), test::date("2020-06-05") });
    ASSERT_EQ(ConvNPB2R_NIB(4, OWN, kMonth, false, nullptr), QString());
    // The treatment amounts 77 and 44 appear here but were empty without an emergency row,
    // although both tests stored the sum in the same way. The row decides whether they are
    // printed.
    EXPECT_EQ(rows(QStringLiteral("r_nib_form04"),
                  QStringLiteral(
                      "em_pts, dis_1, dis_date_1, dis_2, tr_pts_2, tr_comment, visit_days, visit_facility, "
                      "attend_days, attend_facility, tr_ins_pts, tr_pub_pts"),
                  QStringLiteral("1=1")),
        QStringList({ "- 骨折 2020-06-05 - 25 処置 /  2 病院A 1 病院B 77 44" }));
}

TEST_F(NibWork, TheFirstCallOfARunEmptiesTheTablesAndTheOthersAppend)
{
    for (qint32 pat : { 1, 2 }) {
        addPatient(pat, "0000000001", 90);
        // Two slots with a rate give each patient two statements, hence the doubled patient
        // numbers below.
        addBase(pat, "1", { 100, 100, 0 });
        addDtl(pat, "1", "131111", 467, 4);
        addSum(pat, "1", "13", 40000, 4000);
    }
    addPatient(3, "0000000003", 90); // no claim data
    ASSERT_EQ(ConvNPB2R_NIB(1, OWN, kMonth, false, nullptr), QString());
    ASSERT_EQ(ConvNPB2R_NIB(2, OWN, kMonth, true, nullptr), QString());
    // A patient without claim data is no failure: the call answers empty and adds no rows.
    ASSERT_EQ(ConvNPB2R_NIB(3, OWN, kMonth, true, nullptr), QString());
    EXPECT_EQ(headers(QStringLiteral("pat_id")), QStringList({ "1", "1", "2", "2" }));
    // Two patients with two statements of one line each make four.
    EXPECT_EQ(count("r_nib_svc_detail"), 4);
    EXPECT_EQ(count("r_nib_form02"), 4);
    EXPECT_EQ(state(3), QString()); // no claim data, no state

    // Append false starts a new run, so patient 1's statements go as well and not just the older
    // ones of patient 2.
    ASSERT_EQ(ConvNPB2R_NIB(2, OWN, kMonth, false, nullptr), QString());
    EXPECT_EQ(headers(QStringLiteral("pat_id")), QStringList({ "2", "2" }));
    EXPECT_EQ(count("r_nib_svc_detail"), 2);
    EXPECT_EQ(count("r_nib_form02"), 2);
    // The tables are emptied even when the call has nothing to build. Otherwise the statements of
    // the run before would be printed for this one.
    ASSERT_EQ(ConvNPB2R_NIB(3, OWN, kMonth, false, nullptr), QString());
    EXPECT_EQ(count("r_nib_header") + count("r_nib_svc_detail") + count("r_nib_form02"), 0);
}

TEST_F(NibWork, TheStateKeepsWhereItCameFrom)
{
    addPatient(1, "0000000001", 90);
    addBase(1, "1");
    addSum(1, "1", "13", 40000, 4000);
    // A state of 3 from before. The build sets 2 and keeps the 3 as the old state, so that it is
    // not lost.
    exec(QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat) VALUES (1, ?, "
                        "'RESULT', '3')"),
        { month() });
    ASSERT_EQ(ConvNPB2R_NIB(1, OWN, kMonth, false, nullptr), QString());
    EXPECT_EQ(state(1), QStringLiteral("2 3"));
}

TEST_F(NibWork, AFailureAnswersWithTheFaultAndLeavesEverythingAsItWas)
{
    addPatient(1, "0000000001", 90);
    addBase(1, "1");
    addDtl(1, "1", "131111", 467, 4);
    addSum(1, "1", "13", 40000, 4000);
    ASSERT_EQ(ConvNPB2R_NIB(1, OWN, kMonth, false, nullptr), QString());
    // The ids are compared as well as the patients, so a rebuild of the same statement under a new
    // number would be noticed.
    const QStringList before = headers(QStringLiteral("rpt_id, pat_id"));

    // An office without its master row, a form that has no statement, and a
    // second claim whose header cannot be written after the first was.
    addPatient(2, "0000000002", 90);
    addBase(2, "1", {}, Value(), QStringLiteral("1379999999"));
    addPatient(3, "0000000003", 90);
    addBase(3, "5");
    addPatient(4, "0000000004", 90);
    addBase(4, "1");
    addDtl(4, "1", "131111", 467, 4);
    // The first claim of patient 4 is sound and its rows are written before this one fails. They
    // have to go back too, though they belong to another statement.
    addBase(4, "6", {}, 12345678); // ins_rate does not fit an Integer column
    const struct {
        qint32 pat;
        QString pvd;
        const char* says;
    } cases[] = { { 2, QStringLiteral("1379999999"), "1379999999" }, { 3, OWN, "5" }, { 4, OWN, "" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pat);
        // With append false the call also empties the tables, and a failure must bring those rows
        // back. With append true just the rows of the call itself are at stake.
        for (bool append : { false, true }) {
            const QString answer = ConvNPB2R_NIB(c.pat, c.pvd, kMonth, append, nullptr);
            ASSERT_TRUE(answer.startsWith(u'!')) << answer.toStdString();
            EXPECT_GT(answer.size(), 1);
            EXPECT_TRUE(answer.contains(QString::fromLatin1(c.says))) << answer.toStdString();
            EXPECT_EQ(headers(QStringLiteral("rpt_id, pat_id")), before);
            // The single line of patient 1 from the start of the test; the lines of patient 4's
            // first claim did not stay.
            EXPECT_EQ(count("r_nib_svc_detail"), 1);
            EXPECT_EQ(state(c.pat), QString());
        }
    }
}

TEST_F(NibWork, InsideTheRunsTransactionTheRowsGoWithIt)
{
    addPatient(1, "0000000001", 90);
    addBase(1, "1");
    addSum(1, "1", "13", 40000, 4000);
    addPatient(2, "0000000002", 90);
    // Form 5 has no statement, which makes the second call below fail.
    addBase(2, "5");
    {
        db::DbSession run = db::DbSession::Claim(QStringLiteral("LockForPrint"));
        ASSERT_TRUE(run.ok());
        // The run opens its own transaction around the calls. The build must work inside it and
        // leave the commit to the run.
        dao::Transaction t(run.db());
        EXPECT_EQ(ConvNPB2R_NIB(1, OWN, kMonth, false, nullptr), QString());
        // A failing call takes back only its own rows.
        EXPECT_TRUE(ConvNPB2R_NIB(2, OWN, kMonth, true, nullptr).startsWith(u'!'));
        // The failed call closed whatever it had opened and left the run's transaction standing.
        // At level 0 the rows of patient 1 would already be lost or stored without the run's word.
        EXPECT_EQ(run.db().transactionLevel(), 1);
        t.commit();
    }
    EXPECT_EQ(headers(QStringLiteral("pat_id")), QStringList({ "1" }));
    EXPECT_EQ(state(1), QStringLiteral("2 -"));
}

TEST_F(NibWork, AnotherProgramHoldingTheDatabaseIsAFailure)
{
    addPatient(1, "0000000001", 90);
    addBase(1, "1");
    // The test gives up its own connection first, as the other process could not get an exclusive
    // hold beside it.
    conn.reset();
    test::OtherProcess other(dbPath, "hold-exclusive");
    const QString answer = ConvNPB2R_NIB(1, OWN, kMonth, false, nullptr);
    EXPECT_TRUE(answer.startsWith(u'!')) << answer.toStdString();
    // More than the mark alone, so there is a text that can be shown to the user.
    EXPECT_GT(answer.size(), 1);
}

} // namespace

namespace {

// The build killed at any moment: a second program builds the work rows of
// patients 1 to 3 round after round and is killed after a growing number of
// calls. The work tables then hold the whole statements of a first part of a
// round (patient 1, patients 1 and 2, or all three), never a statement
// without its lines or its form row, and every patient in them has state 2.
TEST_F(NibWork, AKilledBuildLeavesWholeStatements)
{
    for (qint32 pat : { 1, 2, 3 }) {
        addPatient(pat, "0000000001", 90);
        // Patient 2 gets a second slot with a rate and so two statements. A kill between the two
        // would show as a wrong number of headers.
        addBase(pat, "1", { 100, pat == 2 ? Value(100) : Value(0), 0 });
        addDtl(pat, "1", "131111", 467, 4);
        addDtl(pat, "1", "137000", 2000, 1);
        addSum(pat, "1", "13", 40000, 4000);
    }
    // Closed so that the second program is the only one working on the file.
    conn.reset();
    const QStringList prefixes[] = { { "1" }, { "1", "2" }, { "1", "2", "3" } };
    // A round has three calls, one a patient. Counts up to 3 strike in or just after the first
    // round; from 4 on the tables have been emptied and filled again at least once.
    for (int calls : { 1, 2, 3, 4, 5, 7, 8, 11, 13, 17, 23 }) {
        SCOPED_TRACE(calls);
        ASSERT_TRUE(tvn::test::KillAfterLines(QStringLiteral("tvn_nib_work_child"),
            { dbPath, QStringLiteral("3"), QStringLiteral("1000") }, "call", calls));
        // Opened anew after each kill, so the checks read what the database makes of a file that
        // was left in the middle of the work.
        conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        QStringList pats = rows(QStringLiteral("r_nib_header"), QStringLiteral("DISTINCT pat_id"),
            QStringLiteral("1=1"), {}, QStringLiteral("pat_id"));
        // Any of the three is right, because the program may get further between the counted line
        // and the kill.
        EXPECT_TRUE(pats == prefixes[0] || pats == prefixes[1] || pats == prefixes[2])
            << pats.join(u' ').toStdString();
        // Patient 2 has two statements, the others one; each with two lines
        // and one form row.
        EXPECT_EQ(count("r_nib_header"), int(pats.size()) + (pats.contains(QStringLiteral("2")) ? 1 : 0));
        // Lists the statements that break the rule, so an empty list is the good result and a
        // failure names their ids.
        EXPECT_EQ(
            rows(QStringLiteral("r_nib_header AS h"), QStringLiteral("h.rpt_id"),
                QStringLiteral("(SELECT COUNT(*) FROM r_nib_svc_detail AS d WHERE d.rpt_id=h.rpt_id) <> 2 OR "
                               "(SELECT COUNT(*) FROM r_nib_form02 AS f WHERE f.rpt_id=h.rpt_id) <> 1")),
            QStringList());
        // The query above starts from the headers and would not see lines without one. Comparing
        // the totals does.
        EXPECT_EQ(count("r_nib_svc_detail"), 2 * count("r_nib_header"));
        for (const QString& pat : pats)
            EXPECT_EQ(state(pat.toInt()).left(1), QStringLiteral("2"));
        // Released again before the next program starts on the same file.
        conn.reset();
    }
    conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
    // SQLite offers its integrity check as a table too, so the fixture's rows function can read
    // it. A sound file gives the single row ok.
    EXPECT_EQ(rows(QStringLiteral("pragma_integrity_check"), QStringLiteral("integrity_check"),
                  QStringLiteral("1=1")),
        QStringList({ "ok" }));
}

} // namespace
