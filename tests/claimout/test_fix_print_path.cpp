// The fixing screen's print path: the statement work tables of the ticked
// patients' claims of the month, for every own office, emptied first.

#include "claimout/NibWork.h"
#include "claims/StatementWork.h"
#include "tests/claimout/StatementFixture.h"

using namespace tvn;
using tvn::test::OWN;

namespace {

// Runs the claims side's statement printing with the claim output's filler plugged in, and checks
// which rows land in the work tables and which states follow. The filler is a process-wide hook:
// SetUp installs it, PrintStatementsExternal reaches the tables through it, and TearDown clears it
// so later tests start without one.
class FixPrintPath : public tvn::test::StatementTest {
protected:
    void SetUp() override
    {
        StatementTest::SetUp();
        claims::SetStatementWorkFiller(&claimout::ConvNPB2R_NIB);
    }
    void TearDown() override
    {
        claims::SetStatementWorkFiller(nullptr);
        StatementTest::TearDown();
    }
};

TEST_F(FixPrintPath, FillsTheWorkTablesOfTheTickedPatientsAndSetsTheirStates)
{
    for (qint32 pat : { 1, 2, 3 }) {
        addPatient(pat, "0000000001", 90);
        addBase(pat, "1");
        addDtl(pat, "1", "131111", 467, 4);
        addSum(pat, "1", "13", 40000, 4000);
    }
    // Work rows of an earlier run go.
    ASSERT_EQ(claimout::ConvNPB2R_NIB(3, OWN, tvn::test::kStatementMonth, false, nullptr), QString());

    // Patient 3's rows from the direct call must vanish, while the ticked order 2, 1 has to
    // survive as the order of rpt_id.
    const claims::StatementWorkResult r
        = claims::PrintStatementsExternal({ 2, 1 }, tvn::test::kStatementMonth);
    EXPECT_FALSE(r.fault.isFault());
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join(u'|').toStdString();
    EXPECT_EQ(rows(QStringLiteral("r_nib_header"), QStringLiteral("pat_id"), QStringLiteral("1=1"), {},
                  QStringLiteral("rpt_id")),
        QStringList({ "2", "1" }));
    // Patient 3 stays at 2 from the first call: emptying the work tables does not undo a state.
    EXPECT_EQ(rows(QStringLiteral("t_report_printed"), QStringLiteral("pat_id, reported_stat"),
                  QStringLiteral("report_type='RESULT'"), {}, QStringLiteral("pat_id")),
        QStringList({ "1 2", "2 2", "3 2" }));
}

TEST_F(FixPrintPath, WithoutTheClaimOutputNothingIsFilled)
{
    // Takes out the hook that SetUp installed; the call must then report a fault rather than pass
    // as an empty run.
    claims::SetStatementWorkFiller(nullptr);
    EXPECT_TRUE(claims::PrintStatementsExternal({ 1 }, tvn::test::kStatementMonth).fault.isFault());
}

} // namespace
