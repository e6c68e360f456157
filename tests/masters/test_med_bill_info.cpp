/*
 * Checks the date rules behind the medical bill's instruction periods, with plain function calls
 * and no database or window. FillMonthsPeriod and FillTwoWeeksPeriod complete a start and end in
 * place and return whether they had a date to work from. CheckMedBillPeriods returns the text of
 * the first refusal, or an empty string when the periods pass. HasSpecialPeriod tells whether a
 * frame has a special date.
 */
#include "masters/MedBillInfo.h"

#include <functional>
#include <gtest/gtest.h>

using namespace tvn::masters;

namespace {
// Returns an optional so that a table cell can hold either a date or {} for a blank field. Pass
// real dates only: an impossible one would give a filled optional with an invalid QDate in it.
std::optional<QDate> d(int y, int m, int day)
{
    return QDate(y, m, day);
}
} // namespace

// The period buttons: from a start forwards (a month from the 31st ends on
// the last day of a shorter month), from an end backwards, from nothing
// nothing.
TEST(MedBillPeriods, ButtonsFillTheMissingDate)
{
    // Both ends count as days of the period: three months from 2019-04-01 end on 06-30, and two
    // weeks end on 04-14. Backwards, 2019-06-30 less three months is 03-30 and the period starts
    // the day after, 03-31. So going back from an end need not give the start that would lead to
    // it.
    const struct {
        std::optional<QDate> start, end;
        int months; // 0: two weeks
        std::optional<QDate> wantStart, wantEnd;
        bool filled;
    } cases[] = {
        { d(2019, 4, 1), {}, 3, d(2019, 4, 1), d(2019, 6, 30), true },
        { {}, d(2019, 6, 30), 3, d(2019, 3, 31), d(2019, 6, 30), true },
        { d(2019, 1, 31), {}, 1, d(2019, 1, 31), d(2019, 2, 28), true },
        { d(2019, 1, 15), {}, 1, d(2019, 1, 15), d(2019, 2, 14), true },
        { d(2020, 1, 31), {}, 1, d(2020, 1, 31), d(2020, 2, 29), true },
        { d(2019, 10, 1), {}, 6, d(2019, 10, 1), d(2020, 3, 31), true },
        { d(2019, 4, 1), d(2019, 12, 31), 1, d(2019, 4, 1), d(2019, 4, 30), true }, // start wins
        { {}, {}, 2, {}, {}, false },
        { d(2019, 4, 1), {}, 0, d(2019, 4, 1), d(2019, 4, 14), true },
        { {}, d(2019, 4, 14), 0, d(2019, 4, 1), d(2019, 4, 14), true },
        { {}, {}, 0, {}, {}, false },
    };
    for (const auto& c : cases) {
        // The functions write into their arguments, so each case works on copies and keeps its
        // input for the failure text.
        std::optional<QDate> start = c.start, end = c.end;
        const bool filled
            = c.months ? FillMonthsPeriod(start, end, c.months) : FillTwoWeeksPeriod(start, end);
        const QString what = QStringLiteral("%1 %2 %3")
                                 .arg(c.start ? c.start->toString(Qt::ISODate) : QString())
                                 .arg(c.end ? c.end->toString(Qt::ISODate) : QString())
                                 .arg(c.months);
        EXPECT_EQ(filled, c.filled) << what.toStdString();
        EXPECT_EQ(start, c.wantStart) << what.toStdString();
        EXPECT_EQ(end, c.wantEnd) << what.toStdString();
    }
}

// "設定(&A)" checks the instruction period and the two special periods of
// the first frame in that order; the psychiatric frame passes unchecked.
TEST(MedBillPeriods, ApplyChecksTheInstructionFrame)
{
    const QString kCommand = QStringLiteral("指示書有効期間を正しく入力してください");
    const QString kCommandOrder = QStringLiteral("指示書有効期間の開始日が終了日より後になっています");
    const QString kSp = QStringLiteral("特別指示の期間を正しく入力してください");
    const QString kSpOrder = QStringLiteral("特別指示の開始日が終了日より後になっています");
    // set fills in only the dates a case is about; the others stay blank. An empty refusal means
    // that the periods pass.
    const struct {
        const char* what;
        std::function<void(MedStatementInfo&)> set;
        QString refusal;
    } cases[] = {
        { "empty", [](MedStatementInfo&) {}, {} },
        { "whole periods",
            [](MedStatementInfo& s) {
                // Dates stand in pairs of start and end. command[0] and [1] are the instruction
                // period that is checked, spCommand[0] to [3] the two special periods of the first
                // frame.
                s.command = { d(2019, 4, 1), d(2019, 4, 30), {}, {} };
                // The first special period starts and ends on the same day, which is allowed: only
                // a start later than its end is reversed.
                s.spCommand = { d(2019, 4, 1), d(2019, 4, 1), d(2019, 4, 20), d(2019, 5, 3) };
            },
            {} },
        { "start only", [](MedStatementInfo& s) { s.command[0] = d(2019, 4, 1); }, kCommand },
        { "end only", [](MedStatementInfo& s) { s.command[1] = d(2019, 4, 1); }, kCommand },
        { "reversed",
            [](MedStatementInfo& s) {
                s.command[0] = d(2019, 4, 2);
                s.command[1] = d(2019, 4, 1);
            },
            kCommandOrder },
        { "first special start only", [](MedStatementInfo& s) { s.spCommand[0] = d(2019, 4, 1); }, kSp },
        { "second special end only", [](MedStatementInfo& s) { s.spCommand[3] = d(2019, 4, 1); }, kSp },
        { "second special reversed",
            [](MedStatementInfo& s) {
                s.spCommand[2] = d(2019, 4, 9);
                s.spCommand[3] = d(2019, 4, 1);
            },
            kSpOrder },
        { "instruction before special",
            [](MedStatementInfo& s) {
                // Both periods lack their end, yet only the instruction's text comes back, because
                // the check stops at the first refusal.
                s.command[0] = d(2019, 4, 1);
                s.spCommand[0] = d(2019, 4, 1);
            },
            kCommand },
        { "psychiatric not checked",
            [](MedStatementInfo& s) {
                // command[2] and spCommand[4] to [7] belong to the psychiatric frame. Half-filled
                // periods there would be refused in the first frame but pass here.
                s.command[2] = d(2019, 4, 2);
                s.spCommand[4] = d(2019, 4, 1);
                s.spCommand[7] = d(2019, 3, 1);
            },
            {} },
    };
    for (const auto& c : cases) {
        // A fresh object for each case, so no date is left over from the one before.
        MedStatementInfo s;
        c.set(s);
        EXPECT_EQ(CheckMedBillPeriods(s), c.refusal) << c.what;
    }
}

// One date is enough, even an end without its start. The frames part between index 3 and index 4:
// spCommand[3] counts for frame 0 and leaves frame 1 without a special period until spCommand[4]
// is set.
TEST(MedBillPeriods, ExplanationFollowsTheSpecialDatesOfItsFrame)
{
    MedStatementInfo s;
    EXPECT_FALSE(HasSpecialPeriod(s, 0));
    s.spCommand[3] = QDate(2019, 4, 1);
    EXPECT_TRUE(HasSpecialPeriod(s, 0));
    EXPECT_FALSE(HasSpecialPeriod(s, 1));
    s.spCommand[4] = QDate(2019, 4, 1);
    EXPECT_TRUE(HasSpecialPeriod(s, 1));
}
