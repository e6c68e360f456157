/*
 * Pins down the texts of the claim chooser and the rows it offers for one patient and month. The
 * first tests call the text functions alone and in both directions, since a label or month on show
 * has to lead back to its form id or date. The fixture tests write forms and statements to a test
 * database, read them through ReadClaimChooser on the same connection and compare whole flattened
 * rows, which checks content, order and omissions together.
 */
#include "claims/ClaimList.h"
#include "tests/claims/FixScreensFixture.h"

using namespace tvn;
using namespace tvn::claims;
using tvn::test::OWN;

namespace {

TEST(ClaimChooserTexts, FormLabelsAndTheFormIdsTheyOpen)
{
    const struct {
        const char* formId;
        const char* label;
    } cases[]
        = { { "1", "2" }, { "2", "3" }, { "3", "4" }, { "4", "5" }, { "6", "2-2" }, { "5", "" }, { "", "" } };
    for (const auto& c : cases) {
        EXPECT_EQ(NpbFormLabel(QString::fromUtf8(c.formId)), QString::fromUtf8(c.label)) << c.formId;
        // Form ids "5" and "" both have the empty label, so it cannot lead back to one id; the
        // reverse check is left out for them.
        if (*c.label) {
            EXPECT_EQ(FormIdOfLabel(QString::fromUtf8(c.label)), QString::fromUtf8(c.formId)) << c.label;
        }
    }
    EXPECT_EQ(FormIdOfLabel(QStringLiteral("医")), QString());
    EXPECT_EQ(FormIdOfLabel(QString()), QString());
}

TEST(ClaimChooserTexts, MonthsShowWithTheEraLetterAndReadBack)
{
    EXPECT_EQ(ClaimMonthText(QDate(2019, 1, 1)), QStringLiteral("H31年01月"));
    EXPECT_EQ(ClaimMonthText(QDate(2019, 5, 1)), QStringLiteral("R01年05月"));
    EXPECT_EQ(ClaimMonthText(QDate(2025, 3, 1)), QStringLiteral("R07年03月"));
    for (const QDate& d : { QDate(2019, 1, 1), QDate(2019, 5, 1), QDate(2025, 3, 1) })
        EXPECT_EQ(ReadClaimMonth(ClaimMonthText(d)), d);
    EXPECT_EQ(ReadClaimMonth(QStringLiteral("X")), std::nullopt);
}

class ClaimListTest : public tvn::test::FixScreensTest {
protected:
    // Flattens each row to one line in the order read; "-" marks an empty office number or name,
    // so that a blank shows up in the comparison.
    QStringList listed(qint32 pat, const QDate& month)
    {
        QStringList out;
        for (const ClaimChooserRow& r : ReadClaimChooser(*conn, pat, month).rows)
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(ClaimMonthText(r.month), r.pvdNo.isEmpty() ? QStringLiteral("-") : r.pvdNo,
                           r.pvdNm.isEmpty() ? QStringLiteral("-") : r.pvdNm, r.formLabel)
                       .arg(r.statementId);
        return out;
    }
};

TEST_F(ClaimListTest, ListsFormsAndStatementsByOfficeAndForm)
{
    addPatient(7, "0123456789", 90);
    // Added as 4, 1, 6 but expected as 1, 6, 4 (labels 2, 2-2, 5), so the order cannot come from
    // insertion; the statement follows its office's forms.
    addForm(7, OWN, "2019-01-01", "4");
    addForm(7, OWN, "2019-01-01", "1");
    const qint32 statement = addStatement(7, OWN, "2019-01-01");
    addForm(7, OWN, "2019-01-01", "6");
    // The lower office number comes first; another month and patient stay out.
    addForm(7, tvn::test::P2, "2019-01-01", "1");
    addForm(7, OWN, "2019-02-01", "1");
    addForm(8, OWN, "2019-01-01", "1");
    addStatement(7, OWN, "2018-12-01");
    const QString own = QStringLiteral(" 1370000001 訪問看護ステーション本店 ");
    EXPECT_EQ(listed(7, QDate(2019, 1, 20)),
        QStringList({ QStringLiteral("H31年01月 1310000002 事業所1310000002 2 0"),
            QStringLiteral("H31年01月") + own + QStringLiteral("2 0"),
            QStringLiteral("H31年01月") + own + QStringLiteral("2-2 0"),
            QStringLiteral("H31年01月") + own + QStringLiteral("5 0"),
            QStringLiteral("H31年01月") + own + QStringLiteral("医 %1").arg(statement) }));
}

TEST_F(ClaimListTest, PatientLabelAndOfficesNotRegistered)
{
    addPatient(7, "0123456789", 90);
    addForm(7, QStringLiteral("9999999999"), "2025-03-01", "1");
    const ClaimChooserList list = ReadClaimChooser(*conn, 7, QDate(2025, 3, 1));
    EXPECT_TRUE(list.patientFound);
    EXPECT_EQ(list.patLabel, QStringLiteral("利用者名: 山田花子 (ID:0007)"));
    // The form of an office that is not registered stays in the list, with both the number and the
    // name blank.
    EXPECT_EQ(listed(7, QDate(2025, 3, 1)), QStringList({ "R07年03月 - - 2 0" }));
    exec(QStringLiteral("UPDATE m_insd SET pat_cd=NULL WHERE pat_id=7"));
    EXPECT_EQ(ReadClaimChooser(*conn, 7, QDate(2025, 3, 1)).patLabel, QStringLiteral("利用者名: 山田花子"));
    EXPECT_FALSE(ReadClaimChooser(*conn, 8, QDate(2025, 3, 1)).patientFound);
}

} // namespace
