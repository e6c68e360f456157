/*
 * Exercises the patient search, the year and month arithmetic with Japanese eras, the sort toggle,
 * the care level and medical insurance checks, and the text of a batch report. Tests on the
 * PatChooserTest fixture first write patients and their insurance or care periods to the database,
 * then query them, so the inserts must come before the calls that read them. The plain TEST cases
 * work on values alone and need no database.
 */
#include "db/ProgramContext.h"
#include "schedule/PatChooser.h"
#include "tests/schedule/ScheduleFixture.h"

using namespace tvn;
using namespace tvn::schedule;
using namespace tvn::test;

namespace {

class PatChooserTest : public ScheduleTest {
protected:
    // Keeps the rows in the order SearchPatients returned them, so a comparison of name lists
    // checks the sorting as well as the filter.
    QStringList names(const PatSearch& search)
    {
        QStringList out;
        for (const PatListRow& r : SearchPatients(conn(), search))
            out << r.patNm;
        return out;
    }
    ScriptedMessages messages;
};

} // namespace

TEST_F(PatChooserTest, TheSearchFindsByCodeKanaBirthAndListing)
{
    // The codes and insured numbers are picked to tell the search rules apart: 120 and 121 both
    // begin with 12 but only one is listed, and 200 has an insured number that begins with 12
    // although its code does not.
    addPatient(QStringLiteral("120"), QStringLiteral("山田"), QStringLiteral("ヤマダ"), QStringLiteral("1"),
        QStringLiteral("0000000001"));
    addPatient(QStringLiteral("200"), QStringLiteral("青木"), QStringLiteral("アオキ"), QStringLiteral("1"),
        QStringLiteral("1234567890"));
    addPatient(QStringLiteral("121"), QStringLiteral("隠"), QStringLiteral("カクレ"), QStringLiteral("2"));
    addPatient(QStringLiteral("1*3"), QStringLiteral("星"), QStringLiteral("ホシ"));
    // Birthday and sex are set by a direct update; the birth search and the row checks at the end
    // of the test depend on it.
    conn().Execute(QStringLiteral("UPDATE m_insd SET pat_birthday=?, pat_sex='2' WHERE pat_cd='200'"),
        dao::dbFailOnError, { DateTime::fromDate(QDate(1935, 3, 1)) });

    // The order is by kana, アオキ, ホシ, ヤマダ. By code it would be 1*3, 120, 200, which puts 星 first.
    EXPECT_EQ(
        names({}), QStringList({ QStringLiteral("青木"), QStringLiteral("星"), QStringLiteral("山田") }));
    EXPECT_EQ(names({ .includeHidden = true }),
        QStringList(
            { QStringLiteral("青木"), QStringLiteral("隠"), QStringLiteral("星"), QStringLiteral("山田") }));
    // 121 matches the typed text too, but its patient is hidden and includeHidden is off.
    EXPECT_EQ(names({ .id = QStringLiteral("12") }), QStringList { QStringLiteral("山田") });
    // byInsdNo widens the search instead of replacing the code: 青木 comes in through 1234567890,
    // while 山田 still matches through code 120.
    EXPECT_EQ(names({ .id = QStringLiteral("12"), .byInsdNo = true }),
        QStringList({ QStringLiteral("青木"), QStringLiteral("山田") }));
    // As a wildcard, 1* would also bring in code 120.
    EXPECT_EQ(names({ .id = QStringLiteral("1*") }), QStringList { QStringLiteral("星") })
        << "* taken literally";
    EXPECT_EQ(names({ .id = QStringLiteral("'") }), QStringList()) << "a quote is only a character";
    // Hiragana is not folded to katakana, so や does not find ヤマダ.
    EXPECT_EQ(names({ .furigana = QStringLiteral("や") }), QStringList());
    EXPECT_EQ(names({ .furigana = QStringLiteral("ヤマ") }), QStringList { QStringLiteral("山田") });
    EXPECT_EQ(names({ .birth = { QDate(1935, 3, 1) } }), QStringList { QStringLiteral("青木") });

    const QList<PatListRow> rows = SearchPatients(conn(), { .id = QStringLiteral("200") });
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].sex, QStringLiteral("女"));
    EXPECT_EQ(rows[0].birthday, QDate(1935, 3, 1));
    EXPECT_TRUE(rows[0].listed);
    EXPECT_EQ(rows[0].patCd, QStringLiteral("200"));
}

TEST(ChooserMonth, ErasThroughReiwaAndNeverBeforeHeisei30April)
{
    // Reiwa begins in May 2019, so April is still Heisei 31 (2019 - 1988) and May is Reiwa 1 (2019
    // - 2018).
    EXPECT_EQ(ChooserEraName({ 2019, 4 }), QStringLiteral("平成"));
    EXPECT_EQ(ChooserEraYear({ 2019, 4 }), 31);
    EXPECT_EQ(ChooserEraName({ 2019, 5 }), QStringLiteral("令和"));
    EXPECT_EQ(ChooserEraYear({ 2019, 5 }), 1);
    EXPECT_EQ(ChooserEraYear({ 2026, 12 }), 8);
    EXPECT_EQ(ChooserYmFromEra(QStringLiteral("令和"), 6, 4), (ChooserYm { 2024, 4 }));
    EXPECT_EQ(ChooserYmFromEra(QStringLiteral("平成"), 30, 4), (ChooserYm { 2018, 4 }));
    // Heisei 29 December is December 2017, before the first month offered, so the result is raised
    // to April 2018 instead of being refused.
    EXPECT_EQ(ChooserYmFromEra(QStringLiteral("平成"), 29, 12), kFirstChooserYm);

    EXPECT_EQ(StepChooserMonth({ 2024, 12 }, 1), (ChooserYm { 2025, 1 }));
    EXPECT_EQ(StepChooserMonth({ 2025, 1 }, -1), (ChooserYm { 2024, 12 }));
    EXPECT_EQ(StepChooserMonth({ 2019, 4 }, 1), (ChooserYm { 2019, 5 }));
    EXPECT_EQ(StepChooserMonth({ 2018, 5 }, -1), kFirstChooserYm);
    EXPECT_EQ(StepChooserMonth(kFirstChooserYm, -1), kFirstChooserYm);
    // A year back from March 2019 is March 2018, one month too early, so it is clamped. May 2019
    // has room and keeps its month.
    EXPECT_EQ(StepChooserYear({ 2019, 3 }, -1), kFirstChooserYm);
    EXPECT_EQ(StepChooserYear({ 2019, 5 }, -1), (ChooserYm { 2018, 5 }));
    // Stepping past the last month stays there; it does not wrap round.
    EXPECT_EQ(StepChooserMonth(kLastChooserYm, 1), kLastChooserYm);
    EXPECT_EQ(InitialChooserYm(QDate(2026, 12, 14)), (ChooserYm { 2026, 12 }));
    EXPECT_EQ(InitialChooserYm(QDate(2017, 1, 1)), kFirstChooserYm);
}

TEST(ChooserSort, FirstClickThenTheOtherWay)
{
    // The first argument is the column remembered from the previous click, with -1 for none, and
    // the second is the column clicked now. Column 1 starts descending, while column 3 starts
    // ascending.
    EXPECT_EQ(NextSort(-1, 1).descending, true);
    EXPECT_EQ(NextSort(-1, 1).nextLastColumn, 1);
    EXPECT_EQ(NextSort(1, 1).descending, false);
    // The second click on a column clears the memory, so a third click counts as a first one and
    // the direction keeps alternating.
    EXPECT_EQ(NextSort(1, 1).nextLastColumn, -1);
    EXPECT_EQ(NextSort(-1, 3).descending, false);
    EXPECT_EQ(NextSort(3, 3).descending, true);
    // A click on another column ignores the remembered one and begins with the clicked column's
    // own first direction.
    EXPECT_EQ(NextSort(3, 4).descending, false);
}

// A day that no certification covers is refused with the warning, not taken
// for a level of "01" that converts the month to nothing.
TEST_F(PatChooserTest, TheCareLevelMustCoverTheMonthsLastDay)
{
    const qint32 none = addPatient(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("a"));
    const qint32 ended = addPatient(QStringLiteral("2"), QStringLiteral("b"), QStringLiteral("b"));
    const qint32 covered = addPatient(QStringLiteral("3"), QStringLiteral("c"), QStringLiteral("c"));
    const qint32 open = addPatient(QStringLiteral("4"), QStringLiteral("d"), QStringLiteral("d"));
    // This period stops one day short of 30 April, so it fails although it covers 29 days of the
    // month. The next one ends on the 30th itself and passes, which shows the end date is
    // inclusive.
    addCareLevel(ended, QStringLiteral("23"), QDate(2018, 4, 1), QDate(2019, 4, 29));
    addCareLevel(covered, QStringLiteral("23"), QDate(2018, 4, 1), QDate(2019, 4, 30));
    // Without an end date the period stays open, so even December 2026 is covered.
    addCareLevel(open, QStringLiteral("12"), QDate(2018, 4, 1));
    EXPECT_EQ(HasValidCareLevel(none, { 2019, 4 }), CareLevelCheck::NotCovered);
    EXPECT_EQ(HasValidCareLevel(ended, { 2019, 4 }), CareLevelCheck::NotCovered);
    EXPECT_EQ(HasValidCareLevel(covered, { 2019, 4 }), CareLevelCheck::Valid);
    EXPECT_EQ(HasValidCareLevel(covered, { 2019, 5 }), CareLevelCheck::NotCovered);
    EXPECT_EQ(HasValidCareLevel(open, { 2026, 12 }), CareLevelCheck::Valid);
    EXPECT_TRUE(CareLevelWarning().startsWith(
        QStringLiteral("要介護度の有効期間が切れているか、登録されていません。")));
}

TEST_F(PatChooserTest, TheMedicalInsuranceQuestionWhenTheLastPeriodEndsEarly)
{
    const qint32 none = addPatient(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("a"));
    const qint32 open = addPatient(QStringLiteral("2"), QStringLiteral("b"), QStringLiteral("b"));
    const qint32 ended = addPatient(QStringLiteral("3"), QStringLiteral("c"), QStringLiteral("c"));
    // The three placeholders take the patient, the start and the end of the period. An empty Value
    // as the end makes the period open.
    const QString add
        = QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_ins_type, "
                         "med_ins_rate, valid_from, valid_thru) VALUES (?, '06130012', '1', 30, ?, ?)");
    conn().Execute(add, dao::dbFailOnError, { open, DateTime::fromDate(QDate(2018, 4, 1)), Value() });
    conn().Execute(add, dao::dbFailOnError,
        { ended, DateTime::fromDate(QDate(2018, 4, 1)), DateTime::fromDate(QDate(2019, 5, 20)) });
    // A patient with no insurance history gets no question, the same as one whose period is open.
    EXPECT_EQ(MedInsEndsBefore(none, { 2019, 5 }), std::nullopt);
    EXPECT_EQ(MedInsEndsBefore(open, { 2019, 5 }), std::nullopt);
    // The period outlasts April, so April raises no question. In May it ends on the 20th, before
    // the month is over, and that date is returned for the message.
    EXPECT_EQ(MedInsEndsBefore(ended, { 2019, 4 }), std::nullopt);
    EXPECT_EQ(MedInsEndsBefore(ended, { 2019, 5 }), QDate(2019, 5, 20));
    // The date is shown in the era calendar, with the first year of Reiwa written as 1 and not as
    // 元.
    EXPECT_EQ(MedInsEndQuestion(QDate(2019, 5, 20)),
        QStringLiteral("医療保険が令和1年5月20日で切れています。\r\nこのまま実績登録作業を行いますか？"));
}

TEST(BatchReportText, NamesThePatientsPassedOver)
{
    // Confirmed patients are only counted, whereas skipped and failed ones are listed by name so
    // that the user can go back to them.
    BatchReport r;
    r.add(QStringLiteral("青木"), BatchOutcome::Confirmed);
    r.add(QStringLiteral("山田"), BatchOutcome::Skipped);
    r.add(QStringLiteral("星"), BatchOutcome::Failed);
    r.add(QStringLiteral("森"), BatchOutcome::Confirmed);
    EXPECT_EQ(r.text(),
        QStringLiteral("一括登録が終わりました。\r\n登録した利用者: 2人\r\n開かなかった利用者: 山田\r\n"
                       "登録に失敗した利用者: 星"));
}
