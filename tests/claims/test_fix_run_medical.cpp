#include "claims/FixRun.h"
#include "medical/MkF10.h"
#include "tests/claims/ClaimFixture.h"
#include "tests/medical/ShareRefusal.h"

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

// The fixing's lines for a medical month whose stored share cannot price it:
// the refusal in brackets after its heading, a phrase a line, ending in the
// month's fixing again.
QStringList medShareRefusedLines(const QString& stored)
{
    QStringList lines
        = ShareRefusalLines(stored, QStringLiteral("平成31年2月"), medical::MedMonthRead::Fixing);
    lines.first().prepend(QStringLiteral("→医療保険分：["));
    lines.last().append(u']');
    return lines;
}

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

    // Fixes patient 1's month and answers the run's fault.
    db::DbFault fix(MedicalProgress& p)
    {
        return CalCResult({ { 0, 1, kMonth, QStringLiteral("山田花子"), QStringLiteral("0001") } }, p);
    }

    // The same for a month that goes through.
    MedicalProgress fix()
    {
        MedicalProgress p;
        EXPECT_FALSE(fix(p).isFault()) << p.text.toStdString();
        return p;
    }

    // Gives patient 2 beside patient 1, each with a medical visit in the
    // month of the same insurer; answers both patients as the run's targets.
    std::vector<FixTarget> twoMedicalPatients()
    {
        addPatient(2, "0123456780", 90);
        addCare(2, "23", "2018-04-01", "2020-03-31");
        for (qint32 pat : { 1, 2 }) {
            addMedIns("2018-04-01", nullptr, "06130012", pat);
            medVisit("2019-02-05", pat);
        }
        return { { 0, 1, kMonth, QStringLiteral("山田花子"), QStringLiteral("0001") },
            { 1, 2, kMonth, QStringLiteral("山田花子"), QStringLiteral("0002") } };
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
// receipts of the month, whichever of them is left.
TEST_F(FixRunMedical, AMonthWithoutMedicalVisitsRemovesItsStatements)
{
    struct Case {
        const char* name;
        const char* removedByHand; // what goes before the run ("; " between statements), or nullptr
    };
    const Case cases[] = {
        { "statement and receipt", nullptr },
        { "receipt alone", "DELETE FROM med_meisai; DELETE FROM print_work01" },
        { "statement alone", "DELETE FROM t_med_bill_detail; DELETE FROM t_med_bill_header" },
    };
    addMedIns("2018-04-01", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM t_svc_result WHERE svc_type_cd='00'"));
        medVisit("2019-02-05");
        fix();
        ASSERT_EQ(rows(QStringLiteral("print_work01"), QStringLiteral("COUNT(*)"), QStringLiteral("1=1")),
            QStringList({ "1" }));
        ASSERT_EQ(
            rows(QStringLiteral("t_med_bill_header"), QStringLiteral("COUNT(*)"), QStringLiteral("1=1")),
            QStringList({ "1" }));
        exec(QStringLiteral("DELETE FROM t_svc_result WHERE svc_type_cd='00'"));
        if (c.removedByHand)
            for (const QString& sql : QString::fromLatin1(c.removedByHand).split(QStringLiteral("; ")))
                exec(sql);
        const MedicalProgress p = fix();
        EXPECT_TRUE(p.ownLines().contains(QStringLiteral("→医療保険分：[サービス実績なし]")));
        EXPECT_EQ(
            rows(QStringLiteral("print_work01"), QStringLiteral("id"), QStringLiteral("1=1")), QStringList());
        EXPECT_EQ(
            rows(QStringLiteral("med_meisai"), QStringLiteral("id"), QStringLiteral("1=1")), QStringList());
        EXPECT_EQ(rows(QStringLiteral("t_med_bill_header"), QStringLiteral("mbid"), QStringLiteral("1=1")),
            QStringList());
        EXPECT_EQ(rows(QStringLiteral("t_med_bill_detail"), QStringLiteral("mbid"), QStringLiteral("1=1")),
            QStringList());
        EXPECT_EQ(medState(), QStringList({ "0" }));
    }
}

// A patient whose home lies in a special area: the base fee of each of the
// three visits is raised by half (5,550 to 8,325 yen) on the statement, its
// claim, the receipt and the invoice; the management fee is not.
TEST_F(FixRunMedical, ASpecialAreaPatientsBaseFeesAreBilledAtTheSpecialAreaRate)
{
    addMedIns("2018-04-01", nullptr);
    exec(QStringLiteral("UPDATE m_insd SET med_sp_area='2', med_how_long='30分', pat_address='青ヶ島村1' "
                        "WHERE pat_id=1"));
    for (const char* d : { "2019-02-05", "2019-02-06", "2019-02-07" })
        medVisit(d);
    fix();
    EXPECT_EQ(
        rows(QStringLiteral("med_meisai"), QStringLiteral("itemid, itemvalue"),
            QStringLiteral("itemid IN (11000, 11001, 11002, 51000, 51001)"), {}, QStringLiteral("itemid")),
        QStringList({ "11000 24975", "11001 8325", "11002 3", "51000 13360", "51001 7400" }));
    // 24,975 for the base fees and 7,400 + 2 x 2,980 for the management fee.
    EXPECT_EQ(rows(QStringLiteral("print_work01"), QStringLiteral("f84, tokki4"), QStringLiteral("pat_id=1")),
        QStringList({ QStringLiteral("38335 ④ 特地\t30分 青ヶ島村1") }));
    EXPECT_EQ(rows(QStringLiteral("t_med_bill_detail"), QStringLiteral("item_name, tanka, suuryou, kingaku"),
                  QStringLiteral("pat_id=1"), {}, QStringLiteral("line_no")),
        QStringList({ QStringLiteral("基本療養費Ⅰ(看護師等) 8325 3 24975"),
            QStringLiteral("管理療養費(1日目) 7400 1 7400"),
            QStringLiteral("管理療養費(2日目以降) 2980 2 5960") }));
    // 3割 of 38,335 is 11,500.5, rounded to 11,500.
    EXPECT_EQ(rows(QStringLiteral("t_med_bill_header"), QStringLiteral("futan, kingaku11, kingakukei"),
                  QStringLiteral("pat_id=1")),
        QStringList({ QStringLiteral("3割 11500 11500") }));

    // The invoice of the month counts the statement's claim.
    exec(QStringLiteral("INSERT INTO w_print_queue (pat_id, ym, pvd_no) VALUES (1, ?, ?)"),
        { date("2019-02-01"), OWN });
    QString shaho, kokuho, kouki;
    ASSERT_TRUE(medical::basFncMakeF10_2(
        *conn, QDate(2019, 2, 1), OWN, QDate(2019, 3, 10), shaho, kokuho, kouki, nullptr)
                    .ok);
    EXPECT_EQ(rows(QStringLiteral("f10meisai"), QStringLiteral("nid, nvalue"), QStringLiteral("nvalue=38335"),
                  {}, QStringLiteral("nid")),
        QStringList({ "58 38335", "61 38335", "130 38335" }));
}

// A visit day whose only row is a second visit of the day (no first visit):
// the run names the day and the problem, each on its own line (CR LF, as
// every line of the progress window), and writes no statement.
TEST_F(FixRunMedical, AProblemInTheVisitDetailsIsNamedLineByLine)
{
    addMedIns("2018-04-01", nullptr);
    medVisit("2019-02-05");
    exec(QStringLiteral("UPDATE t_svc_result SET dtl05='2' WHERE svc_type_cd='00'"));
    const MedicalProgress p = fix();
    EXPECT_TRUE(p.text.contains(
        QStringLiteral("→医療保険分：[サービス内容詳細にエラー]\r\n"
                       "5日のサービス内容詳細に問題があります。\r\n"
                       "(1回目の実績(※「複数回(2回)」「3回」のチェックが付いていない実績)が存在しない)\r\n")))
        << p.text.toStdString();
    EXPECT_EQ(
        rows(QStringLiteral("print_work01"), QStringLiteral("id"), QStringLiteral("1=1")), QStringList());
}

// The run holds the file for itself, so it reads the highest receipt number
// once, at its first new receipt, and counts on from it: a receipt numbered
// out of turn while it works (here by a trigger on its first receipt) does
// not move the numbers of its later receipts.
TEST_F(FixRunMedical, TheRunsReceiptsCountOnFromOneReadOfTheHighestNumber)
{
    const std::vector<FixTarget> both = twoMedicalPatients();
    exec(QStringLiteral("INSERT INTO t_med_bill_header (pat_id, ym, pvd_no, bill_no) VALUES (9, ?, ?, '41')"),
        { date("2018-12-01"), OWN });
    exec(QStringLiteral("CREATE TRIGGER out_of_turn AFTER INSERT ON t_med_bill_header WHEN NEW.pat_id = 1 "
                        "BEGIN INSERT INTO t_med_bill_header (pat_id, ym, pvd_no, bill_no) "
                        "VALUES (9, '2018-11-01', 'X', '900'); END"));
    MedicalProgress p;
    ASSERT_FALSE(CalCResult(both, p).isFault());
    EXPECT_EQ(rows(QStringLiteral("t_med_bill_header"), QStringLiteral("pat_id, bill_no"),
                  QStringLiteral("pat_id IN (1, 2)"), {}, QStringLiteral("pat_id")),
        QStringList({ "1 42", "2 43" }));
}

// What keeps the medical half from its statements by the data is shown and
// is no failure: the month's long-term-care claim stays fixed and the run
// answers no fault.
TEST_F(FixRunMedical, AProblemOfTheMedicalDataIsShownAndTheMonthStaysFixed)
{
    addVisit(1, "2019-02-12", "13", "", OWN);
    addMedIns("2018-04-01", nullptr);
    medVisit("2019-02-05");
    struct Case {
        const char* data;
        const char* change;
        QStringList shown;
    };
    const Case cases[] = {
        { "a benefit share that is no number", "UPDATE m_med_ins_hist SET med_ins_rate=NULL",
            medShareRefusedLines(QStringLiteral("未入力")) },
        { "an insurance kind that cannot be told", "UPDATE m_med_ins_hist SET med_ins_type='5'",
            { QStringLiteral("→医療保険分：[保険種類が不明のため集計できません]") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        exec(QStringLiteral("UPDATE m_med_ins_hist SET med_ins_rate=7, med_ins_type='1'"));
        exec(QString::fromLatin1(c.change));
        const MedicalProgress p = fix();
        EXPECT_EQ(p.ownLines().mid(1, 1 + c.shown.size()),
            QStringList({ QStringLiteral("→介護保険分：[確定しました]") }) + c.shown)
            << p.text.toStdString();
        EXPECT_EQ(rows(QStringLiteral("npb_base"), QStringLiteral("pvd_no"), QStringLiteral("pat_id=1")),
            QStringList({ OWN }));
    }
}

// A stored benefit share outside 0 to 10 tenths makes no statement and no
// receipt and is told; the patient beside it with a sound share gets his.
TEST_F(FixRunMedical, AShareOutsideZeroToTenMakesNoStatementAndIsTold)
{
    const std::vector<FixTarget> both = twoMedicalPatients();
    struct Case {
        Value refused;
        const char* shown; // as the refusal names it
        int sound;
    };
    // A fraction is no share either, never rounded into the domain.
    for (const Case& c :
        { Case { 11, "11", 10 }, Case { -3, "-3", 0 }, Case { -1, "-1", 0 }, Case { 70, "70", 7 },
            Case { 7.5, "7.5", 8 }, Case { 10.5, "10.5", 10 }, Case { -0.4, "-0.4", 0 } }) {
        SCOPED_TRACE(c.shown);
        exec(QStringLiteral("UPDATE m_med_ins_hist SET med_ins_rate=? WHERE pat_id=1"), { c.refused });
        exec(QStringLiteral("UPDATE m_med_ins_hist SET med_ins_rate=? WHERE pat_id=2"), { c.sound });
        MedicalProgress p;
        ASSERT_FALSE(CalCResult(both, p).isFault()) << p.text.toStdString();
        const QStringList lines = p.ownLines();
        EXPECT_EQ(lines.join(QStringLiteral("\r\n"))
                      .count(medShareRefusedLines(QString::fromUtf8(c.shown)).join(QStringLiteral("\r\n"))),
            1)
            << p.text.toStdString();
        EXPECT_EQ(lines.count(QStringLiteral("→医療保険分：[確定しました]")), 1) << p.text.toStdString();
        EXPECT_EQ(rows(QStringLiteral("print_work01"), QStringLiteral("pat_id, f16"), QStringLiteral("1=1")),
            QStringList({ QStringLiteral("2 %1").arg(c.sound) }));
        EXPECT_EQ(rows(QStringLiteral("t_med_bill_header"), QStringLiteral("pat_id"), QStringLiteral("1=1")),
            QStringList({ "2" }));
    }
}

// A read of the medical half that the database refuses (here a table it
// cannot find) is a failure: the patient's month is rolled back whole, its
// long-term-care claim as well, and the run reports the fault.
TEST_F(FixRunMedical, ARefusedReadOfTheMedicalHalfRollsTheMonthBackAndIsReported)
{
    addVisit(1, "2019-02-12", "13", "", OWN);
    addMedIns("2018-04-01", nullptr);
    medVisit("2019-02-05");
    fix();
    const auto month = [&] {
        return rows(QStringLiteral("svc_dtl"), QStringLiteral("svc_date, svc_cd"), QStringLiteral("pat_id=1"),
                   {}, QStringLiteral("svc_date"))
            + rows(
                QStringLiteral("npb_sum"), QStringLiteral("ins_pts, ins_claim"), QStringLiteral("pat_id=1"))
            + rows(QStringLiteral("print_work01"), QStringLiteral("id, f73, f84"), QStringLiteral("pat_id=1"))
            + rows(QStringLiteral("t_med_bill_header"), QStringLiteral("bill_no, kingaku11"),
                QStringLiteral("pat_id=1"))
            + rows(QStringLiteral("t_report_printed"), QStringLiteral("report_type, reported_stat"),
                QStringLiteral("pat_id=1"), {}, QStringLiteral("report_type"));
    };
    const QStringList before = month();
    ASSERT_EQ(rows(QStringLiteral("print_work01"), QStringLiteral("f73"), QStringLiteral("pat_id=1")),
        QStringList({ "1" }));
    addVisit(1, "2019-02-19", "13", "", OWN);
    medVisit("2019-02-20");
    exec(QStringLiteral("DROP TABLE m_med_sijisho_hist"));

    MedicalProgress p;
    const db::DbFault fault = fix(p);
    ASSERT_TRUE(fault.isFault()) << p.text.toStdString();
    EXPECT_TRUE(fault.message.contains(QStringLiteral("m_med_sijisho_hist"))) << fault.message.toStdString();
    EXPECT_EQ(month(), before);
    const QStringList own = p.ownLines();
    ASSERT_GE(own.size(), 4) << p.text.toStdString();
    EXPECT_TRUE(own[2].startsWith(QStringLiteral("→医療保険分：[エラーが発生しました：")))
        << p.text.toStdString();
    EXPECT_EQ(own[3], QStringLiteral("→データベースのエラーのため、この月の実績確定を取り消しました"));
}

// The patient's burden under a public expense on the statement (f89) and the
// share on the receipt, each rounded to ten yen; four patients fixed in one
// run, each with 社保 and visits from 2019-02-04 (5,550 yen a visit, 7,400 for
// the first day's management and 2,980 for each later day's: 12,950 yen for
// one visit, 38,540 for four, 47,070 for five). The three with a public
// expense have a high-cost limit of 8,000 yen, which the insurance's share
// reaches (3割 of 38,540 is 11,562; 2割 of 47,070 is 9,414).
TEST_F(FixRunMedical, TheBurdensOfTheStatementAndTheReceiptAreRoundedToTens)
{
    struct Case {
        const char* name;
        qint32 pat;
        const char* self; // 1 本人, 4 高一
        int rate; // benefit rate in tenths
        int pubExp; // 0: none, and no high-cost limit
        int visits;
        QString statement; // f84 f85 f88 f89
        QString receipt; // futan kingaku11
    };
    const Case cases[] = {
        // 2割 of 38,540 is 7,708: 7,710 on the statement (ten yen, half away
        // from zero) and on the receipt (7,708 and half a ten, 7,713, cut
        // toward zero).
        { "難病 of a 本人", 1, "1", 7, 5402, 4, QStringLiteral("38540 8000 38540 7710"),
            QStringLiteral("2割 7710") },
        // 1割 of 47,070 is 4,707: 4,710 on both.
        { "更生医療 of a 高一", 2, "4", 8, 1502, 5, QStringLiteral("47070 8000 47070 4710"),
            QStringLiteral("1割 4710") },
        // 1割 of 38,540 is 3,854: whole yen on the statement for a 本人; the
        // receipt still takes ten yen (3,854 and half a ten, 3,859, cut to
        // 3,850).
        { "更生医療 of a 本人", 3, "1", 7, 1502, 4, QStringLiteral("38540 8000 38540 3854"),
            QStringLiteral("1割 3850") },
        // 3割 of 12,950 is 3,885: 3,890 on the receipt (3,885 and half a ten,
        // 3,890).
        { "社保 alone", 4, "1", 7, 0, 1, QStringLiteral("12950 - - -"), QStringLiteral("3割 3890") },
    };
    const char* days[] = { "2019-02-04", "2019-02-06", "2019-02-08", "2019-02-12", "2019-02-14" };
    std::vector<FixTarget> targets;
    for (const Case& c : cases) {
        if (c.pat != 1) {
            addPatient(c.pat, QByteArray::number(1234567890 + c.pat).constData(), 90);
            addCare(c.pat, "23", "2018-04-01", "2020-03-31");
        }
        addMedIns("2018-04-01", nullptr, "06130012", c.pat);
        exec(QStringLiteral("UPDATE m_med_ins_hist SET ins_self_flg=?, med_ins_rate=? WHERE pat_id=?"),
            { text(c.self), c.rate, c.pat });
        if (c.pubExp) {
            exec(QStringLiteral("UPDATE m_insd SET kougakuryouyouhi=8000 WHERE pat_id=?"), { c.pat });
            addPubExp(c.pat, c.pubExp, "2018-04-01", nullptr);
        }
        for (int d = 0; d < c.visits; ++d)
            medVisit(days[d], c.pat);
        targets.push_back({ int(targets.size()), c.pat, QDate(2019, 2, 1), QStringLiteral("山田花子"),
            QString::number(c.pat) });
    }
    MedicalProgress p;
    ASSERT_FALSE(CalCResult(targets, p).isFault()) << p.text.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rows(QStringLiteral("print_work01"), QStringLiteral("f84, f85, f88, f89"),
                      QStringLiteral("pat_id=?"), { c.pat }),
            QStringList({ c.statement }));
        EXPECT_EQ(rows(QStringLiteral("t_med_bill_header"), QStringLiteral("futan, kingaku11"),
                      QStringLiteral("pat_id=?"), { c.pat }),
            QStringList({ c.receipt }));
    }
}
