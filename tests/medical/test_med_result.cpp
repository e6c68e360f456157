/*
 * Checks how monthly medical statements and their receipts are made from visits, insurance periods
 * and public expenses. The first tests call single functions (header codes, shares, receipt cap,
 * carried-over text) with tables of inputs and expected values and touch no database. The later
 * ones share a fixture that stores one patient and one office; a test adds insurance and visits,
 * runs the generation and compares the stored rows as text joined with spaces. Order matters
 * there: insurance that covers the visit days must be stored before the run, and a second run
 * works on the rows the first one left.
 */
#include "db/ReportStat.h"
#include "medical/MedResult.h"
#include "tests/masters/MastersTest.h"
#include "tests/medical/MedVisit.h"
#include "tests/medical/ShareRefusal.h"
#include "tests/medical/Yen.h"
#include "tests/support/ClaimRun.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::medical;
using namespace tvn::test;

namespace {

// No amount becomes a null Value, not zero, so an expected `none` in a table demands an empty
// field and a printed 0 would fail.
Value amount(std::optional<int> yenOrNull)
{
    return yenOrNull ? Value(yen(*yenOrNull)) : Value();
}

} // namespace

// The insurance header codes of a statement from the period's data.
TEST(MedStatementHeader, CodesFollowTheInsuranceTypeAndPublicExpenses)
{
    // One insurance type with the two codes expected for it. They are listed apart because they do
    // not move together: "10" shares kind 2 with "2" but has marker 2, and "5" has marker 1
    // although its kind is 0.
    struct Kind {
        const char* type;
        int kind;
        int marker;
    };
    // Kind 0 is the answer for a type that tells no kind, be it "5", "0", empty or not a number.
    // The last test of the file relies on this: a period of type "5" makes the generation refuse
    // the month.
    for (const Kind& k : std::initializer_list<Kind> { { "1", 1, 0 }, { "2", 2, 0 }, { "3", 3, 0 },
             { "4", 4, 1 }, { "10", 2, 2 }, { "5", 0, 1 }, { "0", 0, 0 }, { "", 0, 0 }, { "x", 0, 0 } }) {
        EXPECT_EQ(MedInsKind(QString::fromLatin1(k.type)), k.kind) << k.type;
        EXPECT_EQ(MedInsMarker(QString::fromLatin1(k.type)), k.marker) << k.type;
    }
    struct Payers {
        bool single;
        int pubExps;
        int payers;
    };
    // The insurance counts as one payer unless the statement is for public expenses alone: two
    // public expenses give 3 with insurance and 2 without. Single with no public expense gives 0,
    // not 1.
    for (const Payers& p : std::initializer_list<Payers> { { false, 0, 1 }, { false, 1, 2 }, { false, 2, 3 },
             { true, 0, 0 }, { true, 1, 1 }, { true, 2, 2 } })
        EXPECT_EQ(MedPayerCount(p.single, p.pubExps), p.payers) << p.single << ' ' << p.pubExps;
    EXPECT_EQ(MedPersonClass(QStringLiteral("1")), 1);
    EXPECT_EQ(MedPersonClass(QStringLiteral("5")), 5);
    // A class outside the known digits, like an empty one, falls back to 0 instead of being passed
    // through.
    EXPECT_EQ(MedPersonClass(QStringLiteral("6")), 0);
    EXPECT_EQ(MedPersonClass(QString()), 0);
    // The short name depends on both arguments: 21 has one with 1 but none with 3, and 54 has none
    // with 1. No name is an empty string.
    EXPECT_EQ(MedPubExpShortName(21, 1), QStringLiteral("精32"));
    EXPECT_EQ(MedPubExpShortName(21, 3), QString());
    EXPECT_EQ(MedPubExpShortName(54, 1), QString());
}

// Claims and burdens, each case written out in yen.
TEST(MedStatementShares, ClaimsAndBurdensFollowTheRatesLimitsAndShares)
{
    // One call of ComputeMedShares: insurance type, person class, rate and limit, then the public
    // expenses with the total and the claims of the first and second one, then the expected
    // fields. The rate is the insurer's part in tenths, so 7 leaves the patient 3, and 0 leaves
    // the whole amount.
    struct Case {
        const char* name;
        const char* type;
        const char* self;
        int rate;
        std::optional<int> limit;
        QList<MedShareExp> exps;
        int total, pub1, pub2;
        std::optional<int> f84, f85, f88, f89, f90, f91;
        bool capped;
    };
    const std::nullopt_t none = std::nullopt;
    // The limit is compared with the patient's part, not the claim: 3 tenths of 100,000 is 30,000
    // and reaches 18,000, while 3 tenths of 50,000 is 15,000 and leaves f85 empty. A public
    // expense burden is the part its rate leaves open, lowered to the share: 10 % of 80,000 is
    // 8,000, cut to 5,000. A burden of zero is left empty. Rounding to tens needs a reached limit,
    // and for 1502 also the person class: class 4 gives 1,240, class 1 gives 1,235. One half-up
    // step from 1,234.5 to tens would give 1,230, so the expected 1,240 rules that out.
    const QList<Case> cases {
        { "社保 7割, no public expense", "1", "1", 7, none, {}, 100000, 0, 0, 100000, none, none, none, none,
            none, false },
        { "high-cost limit reached", "1", "1", 7, 18000, {}, 100000, 0, 0, 100000, 18000, none, none, none,
            none, true },
        { "high-cost limit not reached", "1", "1", 7, 18000, {}, 50000, 0, 0, 50000, none, none, none, none,
            none, false },
        { "public expense at 100 % without share", "1", "1", 7, none, { { 5102, 100, none } }, 30000, 30000,
            0, 30000, none, 30000, none, none, none, false },
        { "public expense at 100 % with share", "1", "1", 7, none, { { 5102, 100, yen(10000) } }, 100000,
            100000, 0, 100000, none, 100000, 10000, none, none, false },
        { "国保 7割, 90 % and a 5,000 share", "2", "2", 7, none, { { 1502, 90, yen(5000) } }, 80000, 80000, 0,
            80000, none, 80000, 5000, none, none, false },
        { "90 % without share rounds half up", "1", "1", 7, none, { { 1502, 90, none } }, 12345, 12345, 0,
            12345, none, 12345, 1235, none, none, false },
        { "公費単独 at 100 % with a 2,500 share", "3", "1", 0, none, { { 5102, 100, yen(2500) } }, 40000,
            40000, 0, none, none, 40000, 2500, none, none, false },
        { "公費単独 at 100 % with a zero share", "3", "1", 0, none, { { 5102, 100, yen(0) } }, 40000, 40000,
            0, none, none, 40000, none, none, none, false },
        { "難病 under a reached limit: tens", "1", "1", 7, 10000, { { 5402, 80, none } }, 100000, 12345, 0,
            100000, 10000, 12345, 2470, none, none, true },
        { "難病 below the limit: yen", "1", "1", 7, 50000, { { 5402, 80, none } }, 100000, 12345, 0, 100000,
            none, 12345, 2469, none, none, false },
        { "更生医療 of a 高一 under a reached limit: tens", "1", "4", 8, 10000, { { 1502, 90, none } },
            100000, 12345, 0, 100000, 10000, 12345, 1240, none, none, true },
        { "更生医療 of a 本人 under a reached limit: yen", "1", "1", 7, 10000, { { 1502, 90, none } }, 100000,
            12345, 0, 100000, 10000, 12345, 1235, none, none, true },
        { "精神通院 of a 六歳 under a reached limit: tens", "1", "3", 8, 10000, { { 2102, 90, none } },
            100000, 12345, 0, 100000, 10000, 12345, 1240, none, none, true },
        { "育成医療 of a 公費単独 under a reached limit: tens", "3", "1", 0, 10000, { { 1601, 90, none } },
            12345, 12345, 0, none, 10000, 12345, 1240, none, none, true },
        { "療養介護 of a 高一 under a reached limit: tens", "2", "4", 8, 10000, { { 2401, 80, none } },
            100000, 12345, 0, 100000, 10000, 12345, 2470, none, none, true },
        { "難病 of the long-term-care number (5401) under a reached limit: tens", "1", "1", 7, 10000,
            { { 5401, 80, none } }, 100000, 12345, 0, 100000, 10000, 12345, 2470, none, none, true },
        { "two public expenses", "1", "1", 7, none, { { 1502, 90, yen(5000) }, { 5102, 100, none } }, 100000,
            60000, 40000, 100000, none, 60000, 5000, 40000, none, false },
        { "three public expenses: two counted", "2", "1", 7, none,
            { { 1502, 90, none }, { 1601, 90, none }, { 5102, 100, none } }, 1000, 1000, 1000, 1000, none,
            1000, 100, 1000, 100, false },
    };
    // The cases run through the same lines, so the trace with the case name is what tells in a
    // failure message which row broke.
    for (const Case& c : cases) {
        MedShareInput in;
        in.medInsType = QString::fromLatin1(c.type);
        in.medInsSelfFlg = QString::fromLatin1(c.self);
        in.medInsRate = c.rate;
        // A case without a limit leaves the input at its default, which keeps "no limit" apart
        // from a limit of some amount.
        if (c.limit)
            in.highCostLimit = yen(*c.limit);
        in.pubExps = c.exps;
        in.total = yen(c.total);
        in.pub1 = yen(c.pub1);
        in.pub2 = yen(c.pub2);
        const MedShareResult r = ComputeMedShares(in);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.f84, amount(c.f84));
        EXPECT_EQ(r.f85, amount(c.f85));
        EXPECT_EQ(r.f88, amount(c.f88));
        EXPECT_EQ(r.f89, amount(c.f89));
        EXPECT_EQ(r.f90, amount(c.f90));
        EXPECT_EQ(r.f91, amount(c.f91));
        // Checked apart from f85 because the flag says that the limit was reached, while f85 only
        // holds the amount.
        EXPECT_EQ(r.capped, c.capped);
    }
}

// The smaller of the present cap and the limit must remain, and the flag must be set even where
// the amount stays as it was.
TEST(MedStatementShares, TheReceiptCapIsLoweredToTheHighCostLimitOnly)
{
    struct Case {
        std::optional<int> before;
        int after;
    };
    // The table has no cap yet, one below, one equal and one above the limit. Only the 15,000
    // survives as a value of its own, since raising it to 18,000 would charge the patient more.
    for (const Case& c : std::initializer_list<Case> {
             { std::nullopt, 18000 }, { 15000, 15000 }, { 18000, 18000 }, { 20000, 18000 } }) {
        clsMedBillForPatHeader receipt;
        // The first case leaves the cap null on purpose. Read as zero it would be the smaller
        // amount, and the receipt would end at 0 instead of 18,000.
        if (c.before)
            receipt.setMBH_JikoFutan(Value(yen(*c.before)));
        LowerReceiptCap(receipt, yen(18000));
        EXPECT_TRUE(receipt.MBH_JikoFutanFlg());
        EXPECT_EQ(receipt.MBH_JikoFutan(), Value(yen(c.after)));
    }
}

TEST(MedStatementCarryOver, ThePatientThenTheOwnThenTheEarlierValueApplies)
{
    const QString crlf = QStringLiteral("\r\n");
    // The optional and the Value inside it say different things: an empty optional means there is
    // no such row, a null Value means the row exists and its field is empty.
    struct Case {
        const char* column;
        std::optional<Value> patient, own, earlier;
        QString expected;
    };
    const std::nullopt_t none = std::nullopt;
    // A patient value of nothing but line breaks counts as blank and gives way to the statement's
    // own value. An own value ends the search even when null, so text that was cleared does not
    // come back from an earlier month. An empty column name means the patient master has no
    // matching field, so "master" is passed over. The patient's DISEASE gains three line breaks at
    // its end; the column name is written in capitals here.
    const QList<Case> cases {
        { "bodysoul", Value("master"), Value("edited"), Value("old"), QStringLiteral("master") },
        { "bodysoul", Value(crlf + crlf), Value("edited"), Value("old"), QStringLiteral("edited") },
        { "bodysoul", Value(), Value(), Value("old"), QString() }, // an existing row keeps its empty value
        { "bodysoul", Value(), none, Value("old"), QStringLiteral("old") },
        { "bodysoul", none, none, none, QString() },
        { "DISEASE", Value("腰痛"), none, none, QStringLiteral("腰痛") + crlf + crlf + crlf },
        { "", Value("master"), none, Value("old"), QStringLiteral("old") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            CarriedMedFieldValue(QString::fromLatin1(c.column), c.patient, c.own, c.earlier), c.expected)
            << c.column << ' ' << c.expected.toStdString();
}

namespace {

const QString kOffice = QStringLiteral("1371234567");

// A patient with visits of the station under medical insurance, and the
// statements the generation writes for them.
class MedResultTest : public MastersTest {
protected:
    // The base class goes first because the statements below already use what it sets up. No
    // insurance is stored here, so each test chooses its own periods. The disease is left empty so
    // that a test can see what takes its place.
    void SetUp() override
    {
        MastersTest::SetUp();
        exec(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_sex, pat_birthday, pat_address, "
                            "disease) VALUES (1, '0001', '山田太郎', '1', ?, '新宿区1-1', '')"),
            { date("1950-03-04") });
        exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, svc00_station_cd, pvd_address, "
                            "pvd_tel) VALUES (?, 'ステーション', '2', '1234567', '東京都', '03-0000')"),
            { kOffice });
    }

    // A null `thru` leaves the period open at its end. The rate is the insurer's part in tenths.
    // Insurer and insured number are the same in each period added here, so a test that needs
    // others writes its own INSERT.
    void addIns(const char* from, const char* thru, const char* type = "1", int rate = 7)
    {
        exec(QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, med_insd_no, "
                            "valid_from, valid_thru, med_ins_type, med_ins_rate, ins_self_flg) "
                            "VALUES (1, '06130012', '協会けんぽ', 'A-1', ?, ?, ?, ?, '1')"),
            { date(from), date(thru), text(type), rate });
    }

    // A nurse's first visit of the day, 30 minutes or more.
    void visit(const char* day) { AddMedVisit(*conn, 1, kOffice, day); }

    // April 2024 of patient 1 fixed with one visit (statement 1), then its
    // receipts removed, for a rebuild of the receipts alone.
    void aprilWithoutReceipts()
    {
        addIns("2020-01-01", nullptr);
        visit("2024-04-02");
        // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on with a half-made month.
        ASSERT_EQ(generate(2024, 4), QStringLiteral("1"));
        exec(QStringLiteral("DELETE FROM t_med_bill_header"));
        exec(QStringLiteral("DELETE FROM t_med_bill_detail"));
    }

    // Gives one string per row with the cells joined by a space. A null shows as "-" and an empty
    // text as nothing at all, so two spaces in a row in an expected string stand for an empty,
    // non-null cell. Cells may hold spaces themselves, so the parts cannot be counted back to
    // columns.
    QStringList rows(const QString& sql, const QList<Value>& params = {})
    {
        auto rs = conn->OpenRecordset(sql, dao::dbOpenSnapshot, 0, params);
        QStringList out;
        for (; !rs->Eof(); rs->MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs->fieldCount(); ++i) {
                const Value v = rs->value(i);
                // Null has to be asked first, or it could come out like an empty text. Dates are
                // written in ISO form so that the expected strings do not depend on a locale.
                cells << (v.isNull() ? QStringLiteral("-")
                        : v.isDate() ? v.toDate()->date().toString(Qt::ISODate)
                                     : v.toString());
            }
            out << cells.join(u' ');
        }
        return out;
    }

    QString one(const QString& sql, const QList<Value>& params = {})
    {
        const QStringList r = rows(sql, params);
        // "(none)" keeps a missing row apart from a row whose cells are empty. Further rows are
        // dropped, so a test that cares about their number uses rows().
        return r.isEmpty() ? QStringLiteral("(none)") : r.first();
    }

    // The generator's answer; `failure` holds what it said of the database.
    QString generate(int y, int m)
    {
        // Success answers with the statement ids joined by commas, such as "1,2", and a month that
        // cannot be made answers with a message in brackets. The month is passed as its first day.
        return Conv2MedResultWithMedHist(ClaimRun(), 1, kOffice, QDate(y, m, 1), failure);
    }

    // Tests that expect a bracketed answer also check that this is no fault, because such an
    // answer speaks of the data and not of a failed database call.
    db::DbFault failure;
};

} // namespace

// One 社保 period: the statement's header, days, marks and amounts, its
// items, the receipt that names it and the month's state; a second run
// brings the same row up to date.
TEST_F(MedResultTest, OnePeriodWritesOneStatementWithItemsAndReceipt)
{
    addIns("2020-01-01", nullptr);
    for (const char* d : { "2024-04-01", "2024-04-02", "2024-04-03" })
        visit(d);
    ASSERT_EQ(generate(2024, 4), QStringLiteral("1"));
    // The codes in f05 to f08 agree with the header functions above for type "1" with no public
    // expense: kind 1, marker 0, one payer, class 1. The day marks in f94 have 31 places even
    // though April has 30 days, hence three ones and 28 zeros.
    EXPECT_EQ(
        one(QStringLiteral("SELECT f00, pat_id, pvd_no, f02, f01, f03, f04, f05, f06, f07, f08, f09, f15, "
                           "f16, f17, f18, f73, f74, f84, f85, f88, f89, pubrate, f94 FROM print_work01")),
        QStringLiteral(
            "1 1 1371234567 2024-04-01 0001 13 1234567 1 0 1 1 - 06130012 7 A-1 山田太郎 3 - 30010 - - "
            "- 0 111")
            + QString(28, u'0'));
    // The empty disease still yields the three line breaks of the padded field, which stand
    // between the telephone number and the patient's address.
    EXPECT_EQ(one(QStringLiteral("SELECT f24, f26, f95 FROM print_work01")),
        QStringLiteral("東京都\r\nステーション\r\n03-0000 \r\n\r\n\r\n 新宿区1-1"));
    // 5,550 x 3 and the management fee 7,400 + 2,980 x 2; 3 割 of it, 9,003,
    // is 9,000 on the receipt.
    EXPECT_EQ(one(QStringLiteral("SELECT SUM(itemvalue) FROM med_meisai WHERE id=1 AND itemid Mod 100 = 0")),
        QStringLiteral("30010"));
    EXPECT_EQ(rows(QStringLiteral("SELECT meisaishoid, kingaku11, svc_days_list FROM t_med_bill_header")),
        QStringList({ QStringLiteral("1 9000 111") + QString(28, u'0') }));
    EXPECT_EQ(one(QStringLiteral("SELECT reported_stat FROM t_report_printed WHERE report_type='MedRSLT'")),
        QStringLiteral("1"));

    // These stand for corrections made by hand. The second run must keep both while it raises the
    // days in f73 from 3 to 4, and it must reuse id 1 instead of adding a statement.
    exec(QStringLiteral("UPDATE print_work01 SET f25='編集した状態', f83='特記'"));
    visit("2024-04-04");
    ASSERT_EQ(generate(2024, 4), QStringLiteral("1"));
    EXPECT_EQ(rows(QStringLiteral("SELECT id, f25, f83, f73 FROM print_work01")),
        QStringList({ QStringLiteral("1 編集した状態 特記 4") }));
    // Exactly one receipt: the run replaces the earlier one and does not add a second beside it.
    EXPECT_EQ(rows(QStringLiteral("SELECT meisaishoid FROM t_med_bill_header")), QStringList({ "1" }));
}

// A new statement takes the corrected values of the latest earlier
// statement of the same office; the patient master's value wins.
TEST_F(MedResultTest, ANewStatementCarriesTheLatestEarlierCorrections)
{
    addIns("2020-01-01", nullptr);
    // The three rows take ids 1 to 3, which is why the new statement is 4. The last is as recent
    // as the second but belongs to another office, so it catches a search that forgets the office.
    exec(QStringLiteral("INSERT INTO print_work01 (f00, pat_id, pvd_no, f02, f92, f81, f26, f78) VALUES "
                        "(1, 1, ?, ?, '古い備考', '古い概要', '古い病名', '古い医療機関'), "
                        "(1, 1, ?, ?, '直近の備考', '直近の概要', '直近の病名', '直近の医療機関'), "
                        "(1, 1, '9999999999', ?, '他事業所', '他', '他', '他')"),
        { kOffice, date("2024-01-01"), kOffice, date("2024-03-01"), date("2024-03-01") });
    exec(QStringLiteral("UPDATE m_insd SET facility_nm='新しい医療機関'"));
    visit("2024-04-02");
    ASSERT_EQ(generate(2024, 4), QStringLiteral("4"));
    // f78 comes from the master, which was just given a name. The master's disease is empty, so
    // f26 falls back to the March statement and is taken as stored, without the line breaks a
    // master value gains.
    EXPECT_EQ(one(QStringLiteral("SELECT f92, f81, f26, f78 FROM print_work01 WHERE id=4")),
        QStringLiteral("直近の備考 直近の概要 直近の病名 新しい医療機関"));
}

TEST_F(MedResultTest, HighCostLimitAndPublicExpenseOnlyStatements)
{
    // 社保 7割 with a limit of 1,000: the burden, 3 割 of 12,950, reaches it.
    addIns("2020-01-01", "2024-04-15");
    exec(QStringLiteral("UPDATE m_insd SET kougakuryouyouhi=1000"));
    // 公費単独 from the 16th with 特定疾患 at 100 % and a share of 2,500.
    addIns("2024-04-16", nullptr, "3", 0);
    addPubExp(1, 5102, "2024-04-16", nullptr, Value(yen(2500)));
    visit("2024-04-02");
    visit("2024-04-17");
    // The change of insurance in mid-month splits April into two periods, each with a statement of
    // its own.
    ASSERT_EQ(generate(2024, 4), QStringLiteral("1,2"));
    // The first claim is 5,550 + 7,400 = 12,950. The second statement has no insurance part, so
    // f15 and f17 are empty texts, the rate is null, and its day is counted in f74 instead of f73.
    EXPECT_EQ(
        rows(QStringLiteral("SELECT id, f05, f07, f15, f16, f17, f73, f74, f84, f85, f88, f89, f114, pubrate "
                            "FROM print_work01 ORDER BY id")),
        QStringList({ QStringLiteral("1 1 1 06130012 7 A-1 1 - 12950 1000 - - - 0"),
            // The whole of the 公費単独 items (5,550 + 2,980) is the burden before
            // the limit, so the limit is reached there too.
            QStringLiteral("2 3 1  -  - 1 - 1000 8530 2500 51(特定疾患) 100") }));
    // Both receipts are lowered to the limit and name their statements.
    EXPECT_EQ(
        rows(QStringLiteral("SELECT meisaishoid, jikofutan, kingaku11 FROM t_med_bill_header ORDER BY mbid")),
        QStringList({ QStringLiteral("1 1000 1000"), QStringLiteral("2 1000 1000") }));
}

// Each refusal must name the first day that lacks cover and leave the rows of the last good run as
// they were.
TEST_F(MedResultTest, UncoveredDaysAndEmptyMonthsAnswerInBrackets)
{
    addIns("2020-01-01", "2024-04-10");
    visit("2024-04-02");
    ASSERT_EQ(generate(2024, 4), QStringLiteral("1"));
    visit("2024-04-20");
    // One uncovered day refuses the whole month, the covered visit of the 2nd included. The check
    // of f73 below shows that the earlier statement was not touched.
    EXPECT_EQ(generate(2024, 4),
        QStringLiteral("[保険または公費情報が設定されていないため集計できません。(4月20日)]"));
    EXPECT_FALSE(failure.isFault());
    EXPECT_EQ(rows(QStringLiteral("SELECT id, f73 FROM print_work01")), QStringList({ "1 1" }));

    // A 公費単独 period whose only public expense ended the day before.
    addIns("2024-04-11", nullptr, "3", 0);
    // The public expense ends on the 19th, one day before the visit. Insurance is now found for
    // that day, so the answer changes to the message about public expenses.
    addPubExp(1, 5102, "2024-04-11", "2024-04-19");
    EXPECT_EQ(generate(2024, 4), QStringLiteral("[公費情報が設定されていないため集計できません。(4月20日)]"));
    EXPECT_FALSE(failure.isFault());

    // A month without visits loses its statements with their items and its
    // receipts with their lines.
    exec(QStringLiteral("DELETE FROM t_svc_result"));
    // An empty month is answered in brackets too, but unlike the refusals above it does change the
    // database.
    EXPECT_EQ(generate(2024, 4), QStringLiteral("[サービス実績なし]"));
    EXPECT_FALSE(failure.isFault());
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM print_work01")), QStringList());
    EXPECT_EQ(rows(QStringLiteral("SELECT id FROM med_meisai")), QStringList());
    EXPECT_EQ(rows(QStringLiteral("SELECT mbid FROM t_med_bill_header")), QStringList());
    EXPECT_EQ(rows(QStringLiteral("SELECT mbid FROM t_med_bill_detail")), QStringList());
}

// Fewer periods than statements: the leftover statement goes with its items.
TEST_F(MedResultTest, ALeftoverStatementIsDeletedWithItsItems)
{
    addIns("2020-01-01", "2024-04-15");
    // Written out instead of calling addIns because this period needs an insurer and an insured
    // number of its own.
    exec(QStringLiteral(
             "INSERT INTO m_med_ins_hist (pat_id, med_insr_no, med_insr_nm, med_insd_no, valid_from, "
             "valid_thru, med_ins_type, med_ins_rate, ins_self_flg) VALUES (1, '39131012', "
             "'後期広域', 'B', ?, NULL, '4', 9, '1')"),
        { date("2024-04-16") });
    visit("2024-04-02");
    visit("2024-04-17");
    ASSERT_EQ(generate(2024, 4), QStringLiteral("1,2"));
    exec(QStringLiteral("DELETE FROM m_med_ins_hist WHERE med_ins_type='4'"));
    // The first period has to be opened again, or the visit of the 17th would be uncovered and the
    // run would be refused. With it, both visits fall into one period and f73 becomes 2.
    exec(QStringLiteral("UPDATE m_med_ins_hist SET valid_thru=NULL"));
    ASSERT_EQ(generate(2024, 4), QStringLiteral("1"));
    EXPECT_EQ(rows(QStringLiteral("SELECT id, f73 FROM print_work01")), QStringList({ "1 2" }));
    EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT id FROM med_meisai")), QStringList({ "1" }));
}

// The receipts alone: the statements and the states stay as they are, each
// receipt names its period's statement.
TEST_F(MedResultTest, ReceiptsOnlyLeavesStatementsAndStatesAlone)
{
    ASSERT_NO_FATAL_FAILURE(aprilWithoutReceipts());
    // State and remark get values that a run of the full generation would not write, so an
    // unwanted rewrite shows.
    exec(QStringLiteral("UPDATE t_report_printed SET reported_stat=3"));
    exec(QStringLiteral("UPDATE print_work01 SET f92='そのまま'"));
    // Both copies are taken before the next visit is added. If the statements were rebuilt as
    // well, that visit would change their days and amounts.
    const QStringList statement = rows(QStringLiteral("SELECT * FROM print_work01"));
    const QStringList items = rows(QStringLiteral("SELECT * FROM med_meisai ORDER BY itemid"));
    visit("2024-04-03");
    QString problem;
    EXPECT_FALSE(CreateMedBillForPat(1, kOffice, QDate(2024, 4, 1), problem).isFault());
    EXPECT_EQ(problem, QString());
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM print_work01")), statement);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM med_meisai ORDER BY itemid")), items);
    EXPECT_EQ(rows(QStringLiteral("SELECT reported_stat FROM t_report_printed")), QStringList({ "3" }));
    // The marks for the 2nd and 3rd prove that the receipt was built from the visits as they are
    // now, while the statement still counts one day.
    EXPECT_EQ(rows(QStringLiteral("SELECT meisaishoid, svc_days_list FROM t_med_bill_header")),
        QStringList({ QStringLiteral("1 011") + QString(28, u'0') }));
}

// A rebuild of the receipts from a month whose stored share lies outside 0
// to 10 tenths or is a fraction makes none and names the stored value as a
// problem of the data, no failure; a sound share rebuilds them.
TEST_F(MedResultTest, ReceiptsAreNotRebuiltWithAShareOutsideZeroToTen)
{
    ASSERT_NO_FATAL_FAILURE(aprilWithoutReceipts());
    // The first element is spelled out as a pair because the type of the list is deduced from it;
    // the bare braces after it could not supply one. The values lie above 10, below 0, or between
    // two whole tenths.
    for (const auto& [share, shown] : { std::pair<Value, const char*> { 70, "70" }, { 11, "11" },
             { -3, "-3" }, { -1, "-1" }, { 7.5, "7.5" } }) {
        SCOPED_TRACE(shown);
        exec(QStringLiteral("UPDATE m_med_ins_hist SET med_ins_rate=?"), { share });
        // Declared inside the loop so that a message left by the share before cannot satisfy the
        // check.
        QString problem;
        EXPECT_FALSE(CreateMedBillForPat(1, kOffice, QDate(2024, 4, 1), problem).isFault());
        EXPECT_EQ(problem,
            ShareRefusal(QString::fromUtf8(shown), QStringLiteral("令和6年4月"), MedMonthRead::FixedMonth));
        // The helper removed the receipts, so zero here means that the refused rebuild wrote none.
        EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM t_med_bill_header")), QStringLiteral("0"));
    }
    exec(QStringLiteral("UPDATE m_med_ins_hist SET med_ins_rate=7"));
    QString problem;
    EXPECT_FALSE(CreateMedBillForPat(1, kOffice, QDate(2024, 4, 1), problem).isFault());
    EXPECT_EQ(problem, QString());
    // The receipt shows the patient's part, 10 - 7 = 3 tenths, not the stored rate of the insurer.
    EXPECT_EQ(one(QStringLiteral("SELECT futan FROM t_med_bill_header")), QStringLiteral("3割"));
}

// The header from the patient master and the instruction history, the
// remarks the month sets, and a period whose insurance kind cannot be told.
TEST_F(MedResultTest, InstructionPeriodsRemarksAndUnknownKinds)
{
    addIns("2020-01-01", nullptr);
    exec(QStringLiteral("UPDATE m_insd SET shokumu=2, med_sp_area='2', med_how_long='30分', disease='腰痛'"));
    exec(QStringLiteral(
             "INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat, valid_from, valid_thru, change_apply, "
             "apply_type) VALUES (1, '21', ?, ?, '3', '2')"),
        { date("2024-01-01"), date("2024-12-31") });
    // Out of order on purpose: the statement lists the periods by their start. The first began in
    // March and still counts because it reaches into April. There is room for three, so the one
    // from April 28 is left out.
    const char* kSpecial[][2] = { { "2024-04-20", "2024-04-25" }, { "2024-03-25", "2024-04-03" },
        { "2024-04-10", "2024-04-12" }, { "2024-04-28", "2024-05-05" } };
    for (const auto& [from, thru] : kSpecial)
        exec(QStringLiteral("INSERT INTO m_med_sijisho_hist (pat_id, hist_type, valid_from, valid_thru) "
                            "VALUES (1, 1, ?, ?)"),
            { date(from), date(thru) });
    // Both instructions of type 0 cover April. The one that starts later, on April 1, has to win
    // over the open one from January.
    exec(QStringLiteral("INSERT INTO m_med_sijisho_hist (pat_id, hist_type, valid_from, valid_thru) VALUES "
                        "(1, 0, ?, NULL), (1, 0, ?, ?)"),
        { date("2024-01-01"), date("2024-04-01"), date("2024-09-30") });
    visit("2024-04-02");
    ASSERT_EQ(generate(2024, 4), QStringLiteral("1"));
    EXPECT_EQ(
        one(QStringLiteral("SELECT f27, f28, f125, f29, f30, f123, f124, f135, f136 FROM print_work01")),
        QStringLiteral(
            "2024-04-01 2024-09-30 - 2024-03-25 2024-04-03 2024-04-10 2024-04-12 2024-04-20 2024-04-25"));
    EXPECT_EQ(one(QStringLiteral("SELECT f23, tokki4, tokki5, tokki7, f26 FROM print_work01")),
        QStringLiteral("2 下３ ④ 特地\t30分 新宿区1-1 ⑤ 介 - 腰痛\r\n\r\n\r\n"));

    // An insurance type that tells no kind: the statement stays as it was.
    exec(QStringLiteral("UPDATE m_med_ins_hist SET med_ins_type='5'"));
    // Known values are set first so that a statement half rewritten before the refusal would show,
    // for instance with the kind 0 that type "5" gives in f05.
    exec(QStringLiteral("UPDATE print_work01 SET f92='前の備考', f05=1"));
    EXPECT_EQ(generate(2024, 4), QStringLiteral("[保険種類が不明のため集計できません]"));
    EXPECT_FALSE(failure.isFault());
    EXPECT_EQ(one(QStringLiteral("SELECT f92, f05 FROM print_work01")), QStringLiteral("前の備考 1"));
}
