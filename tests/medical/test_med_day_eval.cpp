/*
 * Drives the counting of home-nursing fees for one month against a test database and checks what
 * is earned. The tests insert insurance periods and visit rows; evaluate() then reads the month's
 * rows once and runs CountMedFeeItems for each insurance period in turn, with one set of receipts
 * shared by the periods. Each run leaves counts by fee index, day marks, visit days and problem
 * texts in its context, while the priced lines land on the receipts. Insurance, visits and
 * specialPeriods must be in place before evaluate() is called. The last test needs no database and
 * checks the index tables directly.
 */
#include "masters/clsMedIns.h"
#include "medical/CalendarMark.h"
#include "medical/MedDayEval.h"
#include "tests/masters/MastersTest.h"
#include "tests/medical/Yen.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::medical;
using namespace tvn::test;

namespace {

const QString kEvalOffice = QStringLiteral("1371234567");
const QString kEvalNoFirstVisit
    = QStringLiteral("(1回目の実績(※「複数回(2回)」「3回」のチェックが付いていない実績)が存在しない)");

using Details = QList<std::pair<int, const char*>>;

// The result of one insurance period.
struct Period {
    MedEvalContext ctx;
    db::DbFault fault;
};

// The helpers fix the patient (1) and the office, so a test states only dates and the details that
// differ from a plain visit.
class MedDayEval : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        exec(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm) VALUES (1, '0001', '山田太郎')"));
    }

    // A null thru leaves the period without an end. The benefit rate is fixed at 7 here; the tests
    // vary only dates, insurer number and type.
    void addIns(const char* from, const char* thru, const char* insurer = "06130012", const char* type = "1")
    {
        exec(QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, med_insd_no, "
                            "valid_from, valid_thru, med_ins_type, med_ins_rate, ins_self_flg) "
                            "VALUES (1, ?, '協会けんぽ', 'A', ?, ?, ?, 7, '1')"),
            { text(insurer), date(from), date(thru), text(type) });
    }

    // A visit of the station: 基本療養費Ⅰ by a nurse, the day's first visit
    // of 30 minutes or more, unless the details say otherwise.
    void visit(const char* day, const Details& details = {})
    {
        // The array index is the column number: entry 8 goes to dtl08, and entry 0 stays unused.
        // Numbers with neither a default nor an override keep a null QString.
        std::array<QString, 26> d;
        d[1] = QStringLiteral("1");
        d[2] = QStringLiteral("1");
        d[3] = QStringLiteral("1");
        d[5] = QStringLiteral("1");
        d[19] = QStringLiteral("1");
        d[23] = QStringLiteral("2");
        d[25] = QStringLiteral("0000");
        // Overrides come after the defaults and replace them. A number above 25 would run past the
        // array.
        for (const auto& [n, v] : details)
            d[size_t(n)] = QString::fromUtf8(v);
        QString columns, marks;
        QList<Value> params { 1, kEvalOffice, date(day) };
        // Column names, placeholders and values grow in the same pass, which keeps the 25 details
        // in step. The number is padded to two digits, so 1 gives dtl01. With patient, office and
        // date in front, 28 values are bound.
        for (int n = 1; n <= 25; ++n) {
            columns += QStringLiteral(", dtl%1").arg(n, 2, 10, QLatin1Char('0'));
            marks += QStringLiteral(", ?");
            params << Value(d[size_t(n)]);
        }
        exec(QStringLiteral("INSERT INTO t_svc_result (pat_id, pvd_no, plan_date, svc_type_cd") + columns
                + QStringLiteral(") VALUES (?, ?, ?, '00'") + marks + u')',
            params);
    }

    // Evaluates the month once per insurance period, booking into the
    // month's receipts.
    QList<Period> evaluate(int y, int m)
    {
        const QDate month(y, m, 1);
        receipts.InitClass(1, DateTime::fromDate(month), kEvalOffice);
        masters::clsMedInsList periods;
        EXPECT_TRUE(periods.InitClass(1, DateTime::fromDate(month)));
        receipts.SetInsInfo(periods);
        QList<MedVisitRow> rows;
        // The rows are read once for the whole month and handed complete to each period's run,
        // which picks the days that belong to its own period.
        const db::DbFault read = ReadMedVisitRows(*conn, 1, kEvalOffice, month, rows);
        EXPECT_FALSE(read.isFault()) << read.message.toStdString();
        QList<Period> out;
        // The periods run in list order against the same receipts, so a fee allowed once a month
        // can be earned in an earlier period and be used up for a later one.
        for (int i = 0; i < periods.Count(); ++i) {
            Period p;
            p.ctx.month = month;
            p.ctx.period = periods.MedIns(i);
            p.ctx.receipts = &receipts;
            p.ctx.hasSpecialInstructions = !specialPeriods.isEmpty();
            p.ctx.specialInstructionPeriods = specialPeriods;
            p.fault = CountMedFeeItems(rows, p.ctx);
            out.append(std::move(p));
        }
        return out;
    }

    // The insured lines of receipt i as "name price x quantity = amount".
    QStringList lines(int i) const
    {
        QStringList out;
        const MedBillHeaderPtr r = receipts.Items(i);
        for (int k = 0; k < r->DetailCount(kInsuredLines); ++k) {
            const MedBillDetailPtr l = r->Items(kInsuredLines, k);
            out << QStringLiteral("%1 %2x%3=%4")
                       .arg(l->MBD_ItemName, l->MBD_Tanka.toString(), l->MBD_Suuryou.toString(),
                           l->MBD_Kingaku.toString());
        }
        return out;
    }

    // The items earned in the period, "index:count", in index order.
    static QStringList earned(const MedEvalContext& ctx)
    {
        QStringList out;
        // Indexes with a count of 0 are dropped, so comparing the whole list also proves that no
        // other fee was earned.
        for (int i = 0; i < kMedFeeItemCount; ++i)
            if (ctx.counts.n(i) != 0)
                out << QStringLiteral("%1:%2").arg(i).arg(ctx.counts.n(i));
        return out;
    }

    // Pads with zeros to 31 characters, one per day even in a shorter month: "11" becomes marks on
    // the 1st and 2nd followed by 29 zeros.
    static QString marks(const char* first)
    {
        const QString head = QString::fromLatin1(first);
        return head + QString(31 - head.size(), u'0');
    }

    // A member rather than a local of evaluate(), because the returned contexts hold its address
    // and the tests read its lines afterwards.
    clsMedBillForPatHeaderCollection receipts;
    QList<QPair<QDate, QDate>> specialPeriods;
};

} // namespace

TEST_F(MedDayEval, TheFourthVisitOfACalendarWeekEarnsTheFourthDayFee)
{
    addIns("2020-01-01", nullptr);
    // April 2024 begins on a Monday.
    for (const char* d : { "2024-04-01", "2024-04-02", "2024-04-03", "2024-04-04", "2024-04-05" })
        visit(d);
    {
        const QList<Period> p = evaluate(2024, 4);
        ASSERT_EQ(p.size(), 1);
        EXPECT_FALSE(p[0].fault.isFault());
        // Monday to Wednesday earn index 0, Thursday and Friday index 1. The management fee gives
        // 91 on the first day and 95 on each of the four days after it.
        EXPECT_EQ(earned(p[0].ctx), (QStringList { "0:3", "1:2", "91:1", "95:4" }));
        // The lines stand in the order in which their fees first arise: the fourth-day fee comes
        // last because Thursday is the first day to earn it.
        EXPECT_EQ(lines(0),
            (QStringList { "基本療養費Ⅰ(看護師等) 5550x3=16650", "管理療養費(1日目) 7400x1=7400",
                "管理療養費(2日目以降) 2980x4=11920", "基本療養費Ⅰ(看 4日目～) 6550x2=13100" }));
        EXPECT_EQ(p[0].ctx.visitDays, 5);
        EXPECT_EQ(p[0].ctx.dayMarks, marks("11111"));
        EXPECT_EQ(receipts.Items(0)->MBH_SvcDaysList, marks("11111"));
        EXPECT_TRUE(p[0].ctx.hasStationVisits);
        EXPECT_EQ(p[0].ctx.problems, QString());
    }
    visit("2024-04-07"); // the next Sunday starts a new week
    // The month is counted again from the stored rows. The sixth visit raises index 0 from 3 to 4
    // and leaves index 1 at 2, since the week's count has started over.
    const QList<Period> p = evaluate(2024, 4);
    EXPECT_EQ(earned(p[0].ctx), (QStringList { "0:4", "1:2", "91:1", "95:5" }));
}

TEST_F(MedDayEval, DaysOfThePreviousMonthCountTowardTheWeekOnly)
{
    addIns("2020-01-01", nullptr);
    // August 2024 begins on a Thursday.
    for (const char* d : { "2024-07-28", "2024-07-29", "2024-07-30", "2024-08-01", "2024-08-02" })
        visit(d, { { 8, "2" }, { 6, "2" } });
    const QList<Period> p = evaluate(2024, 8);
    ASSERT_EQ(p.size(), 1);
    // Sunday 28th, Monday and Tuesday fill the week's three days: the 1st
    // and 2nd earn the fourth-day fee, and the long visit's three of the week
    // are used up.
    EXPECT_EQ(earned(p[0].ctx), (QStringList { "1:2", "91:1", "95:1", "96:1" }));
    // The July days fill the week but add no visit day and no mark to August. Index 96 is earned
    // once although both August visits carry dtl08 "2".
    EXPECT_EQ(p[0].ctx.visitDays, 2);
    EXPECT_EQ(p[0].ctx.dayMarks, marks("11"));
}

TEST_F(MedDayEval, AMonthStartingOnThursdayCountsTheMondayAndTuesdayBefore)
{
    addIns("2020-01-01", nullptr);
    for (const char* d : { "2024-07-29", "2024-07-30", "2024-08-01", "2024-08-02" })
        visit(d);
    visit("2024-07-22"); // a week earlier: not read
    const QList<Period> p = evaluate(2024, 8);
    // With two July days counted, the 1st is the week's third day and still earns index 0; the 2nd
    // is the fourth and earns index 1. If the visit of 22 July were counted too, the 1st would
    // already be the fourth.
    EXPECT_EQ(earned(p[0].ctx), (QStringList { "0:1", "1:1", "91:1", "95:1" }));
    EXPECT_EQ(lines(0),
        (QStringList { "基本療養費Ⅰ(看護師等) 5550x1=5550", "管理療養費(1日目) 7400x1=7400",
            "基本療養費Ⅰ(看 4日目～) 6550x1=6550", "管理療養費(2日目以降) 2980x1=2980" }));
    EXPECT_EQ(p[0].ctx.visitDays, 2);
}

TEST_F(MedDayEval, AnAdditionsOnlyFirstRowCountsForTheWeekButEarnsNoVisit)
{
    addIns("2020-01-01", nullptr);
    visit("2024-04-01");
    visit("2024-04-02");
    // Wednesday: an additions-only first row with an emergency visit, then a
    // second visit of the day.
    visit("2024-04-03", { { 25, "0200" }, { 7, "2" } });
    visit("2024-04-03", { { 5, "2" } });
    // Thursday is the week's fourth day and earns index 1 only because the additions-only
    // Wednesday counts, though Wednesday itself earns no base fee.
    visit("2024-04-04");
    // Friday: additions only, with two nurses; the day has no mark for ▽ to
    // join, so it stays without one.
    visit("2024-04-05", { { 25, "0200" }, { 20, "2" } });
    const QList<Period> p = evaluate(2024, 4);
    // Index 20 comes from the second visit, 22 from the emergency visit and 25 from Friday's two
    // nurses. The visit days are the 1st, 2nd and 4th, so the management fee gives one 91 and two
    // 95.
    EXPECT_EQ(earned(p[0].ctx), (QStringList { "0:2", "1:1", "20:1", "22:1", "25:1", "91:1", "95:2" }));
    EXPECT_EQ(p[0].ctx.visitDays, 3);
    EXPECT_EQ(p[0].ctx.dayMarks, marks("11310")) << "the 3rd has ◎ but no ○";
}

TEST_F(MedDayEval, TypesStaffAndMarksOfTheDays)
{
    addIns("2020-01-01", nullptr);
    visit("2024-04-01", { { 24, "2" } }); // a strengthened station's first day
    visit("2024-04-02");
    visit("2024-04-03");
    visit("2024-04-04", { { 2, "3" }, { 3, "4" } }); // 基本療養費Ⅲ by a PT, fourth of the week
    visit("2024-04-08", { { 2, "4" }, { 23, "1" } }); // psychiatric, under 30 minutes
    visit("2024-04-09");
    // The second period has no end date and must mark nothing: the 1st to the 4th keep their plain
    // mark.
    specialPeriods = { { QDate(2024, 4, 9), QDate(2024, 4, 10) }, { QDate(2024, 4, 1), QDate() } };
    // Index 0 comes from the 1st, 2nd, 3rd and 9th. The 4th earns 35 and the 8th 36, the same
    // values the table test below expects for type 3 with staff 4 and for a short type 4 visit
    // with staff 1.
    const QList<Period> p = evaluate(2024, 4);
    // Each first-day index of the management fee is earned once a month.
    EXPECT_EQ(earned(p[0].ctx), (QStringList { "0:4", "35:1", "36:1", "91:1", "92:1", "95:3" }));
    EXPECT_EQ(p[0].ctx.dayMarks, marks("1111000T2")) << "○レ on the 8th, △ on the 9th";
    EXPECT_EQ(p[0].ctx.visitDays, 6);
}

TEST_F(MedDayEval, AnInsuranceChangeSplitsTheMonthIntoTwoStatements)
{
    addIns("2020-01-01", "2024-04-15", "06130012");
    // The second period begins the day after the first ends, so each visit belongs to exactly one
    // of them.
    addIns("2024-04-16", nullptr, "39131015", "4");
    visit("2024-04-03", { { 8, "2" } });
    visit("2024-04-10");
    visit("2024-04-20", { { 8, "2" } });
    visit("2024-04-25");
    const QList<Period> p = evaluate(2024, 4);
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(earned(p[0].ctx), (QStringList { "0:2", "91:1", "95:1", "96:1" }));
    // Once-a-month fees do not start over with the new insurance. 91 and 96 went to the first
    // statement, so the 20th earns no second 96 despite its dtl08, and both days here take 95.
    EXPECT_EQ(earned(p[1].ctx), (QStringList { "0:2", "95:2" }));
    EXPECT_EQ(p[0].ctx.visitDays, 2);
    EXPECT_EQ(p[1].ctx.visitDays, 2);
    // Each statement marks only the days of its own period: the 3rd and 10th here, the 20th and
    // 25th on the other.
    EXPECT_EQ(p[0].ctx.dayMarks, marks("001000000100"));
    EXPECT_EQ(p[1].ctx.dayMarks, marks("0000000000000000000100001"));
    ASSERT_EQ(receipts.Count(), 2);
    EXPECT_TRUE(lines(0).contains(QStringLiteral("24時間対応体制加算 6400x1=6400")));
    EXPECT_FALSE(lines(1).join(u'|').contains(QStringLiteral("24時間")));
    EXPECT_EQ(receipts.Items(0)->MBH_SvcDaysList, p[0].ctx.dayMarks);
    EXPECT_EQ(receipts.Items(1)->MBH_SvcDaysList, p[1].ctx.dayMarks);
}

TEST_F(MedDayEval, VisitsOfAMedicalInstitutionAloneEarnNothingAndAreReported)
{
    addIns("2020-01-01", nullptr);
    // "2" in dtl01 makes the row one of a medical institution. Both rows of the 8th have it, so
    // the day brings no fee, no mark and no visit day.
    visit("2024-04-08", { { 1, "2" } });
    visit("2024-04-08", { { 1, "2" } });
    // A day of second visits only: no base fee without a first visit, but
    // the rest of the day's fees, and a report.
    visit("2024-04-09", { { 5, "2" } });
    const QList<Period> p = evaluate(2024, 4);
    // Both counts come from the 9th: 20 for its second visit, and 91 because it is the month's
    // first day with a management fee.
    EXPECT_EQ(earned(p[0].ctx), (QStringList { "20:1", "91:1" }));
    EXPECT_EQ(p[0].ctx.dayMarks, marks("000000003"));
    EXPECT_EQ(p[0].ctx.visitDays, 1);
    // Each reported day opens with a line break, so the text begins with one. The days follow in
    // date order.
    EXPECT_EQ(p[0].ctx.problems,
        QStringLiteral("\r\n8日のサービス内容詳細に問題があります。\r\n") + kEvalNoFirstVisit
            + QStringLiteral("\r\n9日のサービス内容詳細に問題があります。\r\n") + kEvalNoFirstVisit);
}

TEST_F(MedDayEval, TheDaysAdditionsAndTheirLimits)
{
    addIns("2020-01-01", nullptr);
    // Special management "2" on the 3rd, "3" on the 20th: only the 5000-yen
    // version stays, in the counts and on the receipt.
    visit("2024-04-03", { { 10, "2" }, { 12, "2" }, { 16, "2中野区役所\t\t4山田医院" } });
    visit("2024-04-10", { { 12, "3" }, { 15, "2" }, { 16, "2杉並区役所" } });
    visit("2024-04-17", { { 12, "2" }, { 15, "2" }, { 20, "2" } });
    visit("2024-04-20", { { 11, "2" }, { 15, "2" }, { 21, "2" }, { 22, "4" } });
    // Three rows on one day, the second marked 2回 only: a third visit.
    visit("2024-04-24", { { 6, "2" } });
    visit("2024-04-24", { { 5, "2" } });
    visit("2024-04-24", { { 5, "1" }, { 19, "1" } });
    const QList<Period> p = evaluate(2024, 4);
    // The 24th earns 21 for its third visit and no 20 for the second. dtl15 is "2" on three days,
    // but no addition comes out more than twice.
    EXPECT_EQ(earned(p[0].ctx),
        (QStringList { "0:5", "21:1", "23:1", "24:1", "25:1", "33:1", "91:1", "95:4", "98:1", "99:2", "100:1",
            "103:2", "107:1", "109:1" }));
    EXPECT_FALSE(lines(0).join(u'|').contains(QStringLiteral("2500")));
    EXPECT_TRUE(lines(0).contains(QStringLiteral("特別管理加算 5000x1=5000")));
    // The first destination stays: the 10th names another office, yet the one from the 3rd is
    // kept. The digit in front of each name is cut off, and the empty middle part leaves its slot
    // empty.
    EXPECT_EQ(p[0].ctx.destinations[0], QStringLiteral("中野区役所"));
    EXPECT_EQ(p[0].ctx.destinations[1], QString());
    EXPECT_EQ(p[0].ctx.destinations[2], QStringLiteral("山田医院"));
    // The 17th: ○ with several staff (▽); the 24th: ◇ with □.
    EXPECT_EQ(p[0].ctx.dayMarks.mid(16, 1), CalendarMarkIndexToCode(8));
    // mid() counts from 0, so position 16 above is the 17th and 23 here is the 24th.
    EXPECT_EQ(p[0].ctx.dayMarks.mid(23, 1), CalendarMarkIndexToCode(18));
}

TEST_F(MedDayEval, APublicExpenseAloneMonthNeedsAValidPublicExpense)
{
    addIns("2020-01-01", nullptr, "", "3");
    visit("2024-04-03");
    const QList<Period> p = evaluate(2024, 4);
    // No public expense is entered for this patient, so the run returns a fault, and its message
    // names the day of the visit.
    EXPECT_EQ(p[0].fault.number, kMedNoPubExpError);
    EXPECT_EQ(p[0].fault.message, QStringLiteral("公費が設定されていないため集計できません。(4月3日)"));
}

TEST(MedDayEvalTables, BaseFeeAndMultipleStaffIndexes)
{
    struct Case {
        const char* type;
        const char* staff;
        const char* building; // dtl25 units digit
        const char* time; // "1" under 30 minutes
        int expected;
    };
    // An expected -1 means that the combination has no base fee, as for type 3 with staff 2 or
    // type 5 with staff 1.
    const Case cases[] = {
        { "1", "1", "0", "2", 0 },
        { "1", "2", "0", "2", 5 },
        { "1", "3", "0", "2", 4 },
        { "1", "4", "0", "2", 2 },
        { "2", "1", "2", "2", 9 },
        { "2", "4", "0", "2", 15 },
        { "3", "4", "0", "2", 35 },
        { "3", "2", "0", "2", -1 },
        { "4", "1", "0", "1", 36 },
        { "4", "2", "0", "2", 45 },
        { "5", "1", "0", "2", -1 },
        { "6", "1", "2", "1", 52 },
        { "6", "2", "2", "2", 69 },
        { "6", "4", "0", "1", 56 },
        { "7", "4", "0", "2", 90 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.staff);
        MedVisitRow row;
        // dtl[] counts from 0, one less than the column number: dtl[24] is dtl25. visit() above
        // takes the column numbers themselves.
        row.dtl[0] = QStringLiteral("1");
        row.dtl[1] = QString::fromLatin1(c.type);
        row.dtl[2] = QString::fromLatin1(c.staff);
        row.dtl[4] = QStringLiteral("1");
        row.dtl[18] = QStringLiteral("1");
        row.dtl[22] = QString::fromLatin1(c.time);
        row.dtl[24] = QString::fromLatin1(c.building);
        // A new object for each case, because values read into the same one would merge with those
        // of the case before.
        clsHoumonKangoIryouH2604 flags;
        ReadMedResultDetail(flags, row);
        EXPECT_EQ(GetKihonRyouyouhiIndex(QString::fromLatin1(c.type).toInt(), flags), c.expected);
    }
    // -1 again means no index, both for a value outside the table ("9") and for an empty one.
    EXPECT_EQ(GetFukusuumeiIndex(QStringLiteral("4"), false), 26);
    EXPECT_EQ(GetFukusuumeiIndex(QStringLiteral("9"), false), -1);
    EXPECT_EQ(GetFukusuumeiIndex(QStringLiteral("12"), true), 84);
    EXPECT_EQ(GetFukusuumeiIndex(QString(), true), -1);
}
