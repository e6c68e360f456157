#include "claims/FixRun.h"
#include "tests/claims/ClaimFixture.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::claims;
using namespace tvn::test;

namespace {

struct MedicalProgress : FixProgress {
    QString text;
    void write(const QString& t) override { text += t; }
    void fixed(int) override { }
    // The lines about the office OWN.
    QStringList ownLines() const
    {
        const QStringList all = text.split(QStringLiteral("\r\n"));
        QStringList out;
        bool own = false;
        for (const QString& l : all) {
            if (l.startsWith(QStringLiteral("事業所 ")))
                own = l.contains(OWN);
            if (own)
                out << l;
        }
        return out;
    }
};

const QDate kMonth(2019, 2, 1);

// A patient with a care level (so the month converts) whose visits at OWN
// are under the medical insurance.
class FixRunMedical : public ClaimTest {
protected:
    void SetUp() override
    {
        ClaimTest::SetUp();
        addPatient(1, "0123456789", 90);
        addCare(1, "23", "2018-04-01", "2020-03-31");
    }

    void addMedIns(const char* from, const char* thru, const char* insurer = "06130012")
    {
        exec(QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, med_insd_no, "
                            "valid_from, valid_thru, med_ins_type, med_ins_rate, ins_self_flg) "
                            "VALUES (1, ?, '協会けんぽ', 'A-1', ?, ?, '1', 7, '1')"),
            { text(insurer), date(from), date(thru) });
    }

    // A nurse's first visit of the day under the medical insurance.
    void medVisit(const char* day)
    {
        QString columns, marks;
        QList<Value> params { 1, OWN, date(day) };
        for (int n = 1; n <= 25; ++n) {
            columns += QStringLiteral(", dtl%1").arg(n, 2, 10, QLatin1Char('0'));
            marks += QStringLiteral(", ?");
            const QString v = n == 1 || n == 2 || n == 3 || n == 5 || n == 19 ? QStringLiteral("1")
                : n == 23                                                     ? QStringLiteral("2")
                : n == 25                                                     ? QStringLiteral("0000")
                                                                              : QString();
            params << Value(v);
        }
        exec(QStringLiteral("INSERT INTO t_svc_result (pat_id, pvd_no, plan_date, svc_type_cd") + columns
                + QStringLiteral(") VALUES (?, ?, ?, '00'") + marks + u')',
            params);
    }

    MedicalProgress fix()
    {
        MedicalProgress p;
        EXPECT_FALSE(CalCResult({ { 0, 1, kMonth, QStringLiteral("山田花子"), QStringLiteral("0001") } }, p)
                         .isFault());
        return p;
    }

    QStringList medState()
    {
        return rows(QStringLiteral("t_report_printed"), QStringLiteral("reported_stat"),
            QStringLiteral("pat_id=1 AND report_type='MedRSLT'"));
    }
};

} // namespace

// Two insurance periods in the month: one statement each with its items and
// its receipt, the month's medical state at 1, and the progress window says
// it was fixed.
TEST_F(FixRunMedical, FixingWritesOneStatementPerPeriodWithItemsAndReceipts)
{
    addMedIns("2018-04-01", "2019-02-14");
    addMedIns("2019-02-15", nullptr, "06130013"); // another insurer
    for (const char* d : { "2019-02-05", "2019-02-06", "2019-02-20" })
        medVisit(d);
    const MedicalProgress p = fix();
    EXPECT_EQ(p.ownLines(),
        QStringList({ QStringLiteral("事業所 訪問看護ステーション本店 (1370000001) の実績を集計します"),
            QStringLiteral("→介護保険分：[サービス実績なし]"), QStringLiteral("→医療保険分：[確定しました]"),
            QString(), QString() }));
    EXPECT_EQ(rows(QStringLiteral("print_work01"), QStringLiteral("id, pvd_no, f02, f05, f73, f94"),
                  QStringLiteral("pat_id=1"), {}, QStringLiteral("id")),
        QStringList({ QStringLiteral("1 1370000001 2019-02-01 1 2 0000110000000000000000000000000"),
            QStringLiteral("2 1370000001 2019-02-01 1 1 0000000000000000000100000000000") }));
    EXPECT_EQ(rows(QStringLiteral("med_meisai"), QStringLiteral("DISTINCT id"), QStringLiteral("1=1"), {},
                  QStringLiteral("id")),
        QStringList({ "1", "2" }));
    EXPECT_EQ(rows(QStringLiteral("t_med_bill_header"), QStringLiteral("pvd_no, meisaishoid, seikyuufrom"),
                  QStringLiteral("pat_id=1"), {}, QStringLiteral("mbid")),
        QStringList({ OWN + QStringLiteral(" 1 2019-02-01"), OWN + QStringLiteral(" 2 2019-02-15") }));
    EXPECT_EQ(medState(), QStringList({ "1" }));

    // Fixing again brings the same statements up to date.
    fix();
    EXPECT_EQ(rows(QStringLiteral("print_work01"), QStringLiteral("id"), QStringLiteral("pat_id=1"), {},
                  QStringLiteral("id")),
        QStringList({ "1", "2" }));
    EXPECT_EQ(medState(), QStringList({ "1" }));
}

TEST_F(FixRunMedical, AVisitDayInNoPeriodIsNamedAndNothingIsWritten)
{
    addMedIns("2018-04-01", "2019-02-14");
    medVisit("2019-02-05");
    medVisit("2019-02-20");
    const MedicalProgress p = fix();
    EXPECT_TRUE(p.ownLines().contains(
        QStringLiteral("→医療保険分：[保険または公費情報が設定されていないため集計できません。(2月20日)]")));
    EXPECT_EQ(
        rows(QStringLiteral("print_work01"), QStringLiteral("id"), QStringLiteral("1=1")), QStringList());
    EXPECT_EQ(medState(), QStringList()); // no state row was made
}

// A month that lost its medical visits loses the office's statements and
// receipts of the month.
TEST_F(FixRunMedical, AMonthWithoutMedicalVisitsRemovesItsStatements)
{
    addMedIns("2018-04-01", nullptr);
    medVisit("2019-02-05");
    fix();
    ASSERT_EQ(rows(QStringLiteral("print_work01"), QStringLiteral("id"), QStringLiteral("1=1")),
        QStringList({ "1" }));
    exec(QStringLiteral("DELETE FROM t_svc_result WHERE svc_type_cd='00'"));
    const MedicalProgress p = fix();
    EXPECT_TRUE(p.ownLines().contains(QStringLiteral("→医療保険分：[サービス実績なし]")));
    EXPECT_EQ(
        rows(QStringLiteral("print_work01"), QStringLiteral("id"), QStringLiteral("1=1")), QStringList());
    EXPECT_EQ(rows(QStringLiteral("med_meisai"), QStringLiteral("id"), QStringLiteral("1=1")), QStringList());
    EXPECT_EQ(rows(QStringLiteral("t_med_bill_header"), QStringLiteral("mbid"), QStringLiteral("1=1")),
        QStringList());
    EXPECT_EQ(medState(), QStringList({ "0" }));
}
