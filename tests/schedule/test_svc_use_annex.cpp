// The voucher annex: rows and lines computed from a month's service-code
// lines, the benefit rate, the registration and the annex printed from it.

#include "db/DbSession.h"
#include "db/ProgramContext.h"
#include "platform/report/Pdf.h"
#include "platform/report/Printer.h"
#include "schedule/SvcUseAnnexWork.h"
#include "schedule/rptSvcBetu.h"
#include "tests/platform/report/ReportTestSupport.h"
#include "tests/schedule/AnnexFixture.h"
#include "tests/support/NoFaults.h"
#include "tests/support/OtherPc.h"

#include <QFile>

using namespace tvn;
using namespace tvn::schedule;
using namespace tvn::test;

namespace {

// These two must stay above kAnnexCases: the table is filled at start-up from L(), and objects of
// one source file are initialised in the order they are written.
const QString A = QStringLiteral("P1");
const QString B = QStringLiteral("P2");

// n lines of a code of the month, as the conversion leaves them.
QList<AnnexSourceLine> L(const QString& pvd, const char* code, const char* name, qint64 pts, int n = 1,
    const char* lmFlg = "", std::optional<qint64> stdPts = std::nullopt)
{
    AnnexSourceLine l;
    l.pvdNo = pvd;
    l.pvdNm = pvd == A ? QStringLiteral("本店") : QStringLiteral("支店");
    l.svcCd = QString::fromLatin1(code);
    // The kind is the first two digits of the code, so "131211" belongs to kind "13".
    l.svcTypeCd = l.svcCd.left(2);
    static const QHash<QString, QString> kinds { { QStringLiteral("13"), QStringLiteral("訪問看護") },
        { QStringLiteral("21"), QStringLiteral("短期入所生活介護") },
        { QStringLiteral("92"), QStringLiteral("短期入所30日超") } };
    // A kind missing from the table gets an empty name; the "229000" case below runs that way.
    l.svcTypeNm = kinds.value(l.svcTypeCd);
    l.svcNm = QString::fromUtf8(name);
    l.codeInMaster = true;
    // The standard units equal the charged ones unless given. They differ for a provider with a
    // discount: 816 less 10 % is 734.4, charged as 734.
    l.stdPts = Currency::fromInt(stdPts.value_or(pts));
    l.svcPts = Currency::fromInt(pts);
    // "1" puts the code outside the limit; the tests call such codes outside codes.
    l.lmFlg = QString::fromLatin1(lmFlg);
    // One line stands for one visit, so n equal lines later add up to svc_times n.
    return QList<AnnexSourceLine>(n, l);
}

// Every office at 11.40 yen a unit and a benefit of 90 %; B grants 10 % on type 13.
AnnexLookups lookups()
{
    AnnexLookups l;
    // Currency counts in ten-thousandths, so raw 114000 is 11.40.
    l.unitPrice = [](const QString&, const QString&) { return Currency::fromRaw(114000); };
    l.benefitRate = [](const QString&, const QString&) { return Currency::fromInt(90); };
    l.discount = [](const QString& pvd, const QString& type) { return pvd == B && type == u"13" ? 10 : 0; };
    return l;
}

// Runs the whole computation without a database: rows are built from the source lines, edit may
// move units above the limit as a user's entry would, and the lines are then made from the edited
// rows. The same source goes into both steps and must not change in between.
QStringList lines(
    const QList<AnnexSourceLine>& source, const std::function<void(std::vector<AnnexRow>&)>& edit)
{
    std::vector<AnnexRow> rows = BuildAnnexRows(source, lookups());
    if (edit)
        edit(rows);
    return annexLineTexts(AnnexLinesOfRows(rows, source, lookups().discount));
}

// One case of the table: the month's lines, an optional change to the rows, and the expected annex
// with one text per line, where "-" stands for an empty column.
struct AnnexCase {
    const char* name;
    QList<AnnexSourceLine> source;
    std::function<void(std::vector<AnnexRow>&)> edit;
    // line_no pvd_cd svc_con svc_cd svc_type_cd sum_line special_addition
    // base_pts pts_rate pts_discounted svc_times svc_pts type_excess_pts
    // type_limit_pts class_excess_pts class_limit_pts pts_unit_price ins_cost
    // present_rate ins_present burden_ins burden_excess
    QStringList expected;
};

// GoogleTest finds this by its name and signature and prints a failing case by its name instead of
// its raw bytes.
void PrintTo(const AnnexCase& c, std::ostream* os)
{
    *os << c.name;
}

class AnnexLines : public ::testing::TestWithParam<AnnexCase> { };

TEST_P(AnnexLines, AreWrittenOutAsExpected)
{
    // The sum_line column is 1 for a code line below a total, 2 for the total and 3 for a line
    // that is both. Fractions of a yen are dropped at each step and the user pays the rest: 2137 x
    // 11.40 = 24361.8 gives 24361, 90 % of that is 21924.9 and gives 21924, which leaves 2437.
    EXPECT_EQ(lines(GetParam().source, GetParam().edit), GetParam().expected);
}

// 3264 units x 11.40 = 37209.6 -> 37209 yen; 90 % of it 33488.1 -> 33488.
const AnnexCase kAnnexCases[] = {
    { "OneKindOfOneCode", L(A, "131211", "訪看Ⅰ３", 816, 4), {},
        { "1 P1 訪看Ⅰ３ 131211 13 3 - 816 - - 4 3264 - - - 3264 11.4 37209 90 33488 3721 -" } },
    { "SeveralCodesOfAKindGetATotalLine", L(A, "131211", "訪看Ⅰ３", 816, 2) + L(A, "131111", "訪看Ⅰ２", 505),
        {},
        { "1 P1 訪看Ⅰ２ 131111 13 1 - 505 - - 1 505 - - - - - - - - - -",
            "2 P1 訪看Ⅰ３ 131211 13 1 - 816 - - 2 1632 - - - - - - - - - -",
            "3 P1 訪問看護計 - 13 2 - - - - - 2137 - - - 2137 11.4 24361 90 21924 2437 -" } },
    // 500 units above the limit are paid in full: 5700 yen.
    { "UnitsAboveTheLimit", L(A, "131211", "訪看Ⅰ３", 816, 2) + L(A, "131111", "訪看Ⅰ２", 505),
        [](std::vector<AnnexRow>& rows) { ASSERT_TRUE(SetAnnexExcess(rows[0], Currency::fromInt(500))); },
        { "1 P1 訪看Ⅰ２ 131111 13 1 - 505 - - 1 505 - - - - - - - - - -",
            "2 P1 訪看Ⅰ３ 131211 13 1 - 816 - - 2 1632 - - - - - - - - - -",
            "3 P1 訪問看護計 - 13 2 - - - - - 2137 - - 500 1637 11.4 18661 90 16794 1867 5700" } },
    { "AllUnitsAboveTheLimit", L(A, "131211", "訪看Ⅰ３", 816, 4),
        [](std::vector<AnnexRow>& rows) { ASSERT_TRUE(SetAnnexWithin(rows[0], Currency())); },
        { "1 P1 訪看Ⅰ３ 131211 13 3 - 816 - - 4 3264 - - 3264 - 11.4 - 90 - - 37209" } },
    // The provision addition comes with each of four visits: 4 x 6 units; the
    // special care addition once a month.
    { "OutsideCodesCountEveryVisit",
        L(A, "131211", "訪看Ⅰ３", 816, 4) + L(A, "136101", "訪問看護サービス提供体制加算１", 6, 4, "1")
            + L(A, "134001", "訪問看護特別管理加算Ⅱ", 250, 1, "1"),
        {},
        { "1 P1 訪看Ⅰ３ 131211 13 3 - 816 - - 4 3264 - - - 3264 11.4 37209 90 33488 3721 -",
            "2 P1 訪問看護特別管理加算Ⅱ 134001 13 3 A 250 - - - 250 - - - 250 11.4 2850 90 2565 285 -",
            "3 P1 訪問看護サービス提供体制加算１ 136101 13 3 A 6 - - 4 24 - - - 24 11.4 273 90 245 28 -" } },
    { "TheProvidersDiscount", L(B, "131211", "訪看Ⅰ３", 734, 4, "", 816), {},
        { "1 P2 訪看Ⅰ３ 131211 13 3 - 816 90 734 4 2936 - - - 2936 11.4 33470 90 30123 3347 -" } },
    // Kinds by kind, then provider; outside codes by provider.
    { "TwoProviders",
        L(B, "131211", "訪看Ⅰ３", 734, 1, "", 816) + L(A, "131211", "訪看Ⅰ３", 816, 1)
            + L(B, "138000", "特別地域訪問看護加算１", 110, 1, "1"),
        {},
        { "1 P1 訪看Ⅰ３ 131211 13 3 - 816 - - 1 816 - - - 816 11.4 9302 90 8371 931 -",
            "2 P2 訪看Ⅰ３ 131211 13 3 - 816 90 734 1 734 - - - 734 11.4 8367 90 7530 837 -",
            "3 P2 特別地域訪問看護加算１ 138000 13 3 A 110 - - - 110 - - - 110 11.4 1254 90 1128 126 -" } },
    // Days beyond 30 are paid in full: 2 x 800 x 11.40.
    { "DaysBeyondThirty", L(A, "921111", "短期生活30日超", 800, 2), {},
        { "1 P1 短期生活30日超 - 92 3 - - - - 2 - - - - - 11.4 - - - - 18240" } },
    { "ShortStayDaysOf500Units", L(A, "229000", "短期療養緊急", 500, 3, "1"), {},
        { "1 P1 短期療養緊急 229000 22 3 A 500 - - 3 1500 - - - 1500 11.4 17100 90 15390 1710 -" } },
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Annex, AnnexLines, ::testing::ValuesIn(kAnnexCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnnexRows, SpecialAreaRowsHideUnderTheirKindRow)
{
    // Seven lines become four rows: one for A's kind 13 and one for each outside code of each
    // provider.
    const auto source = L(A, "131211", "訪看Ⅰ３", 816, 2)
        + L(A, "138000", "特別地域訪問看護加算１", 245, 1, "1")
        + L(B, "138000", "特別地域訪問看護加算１", 100, 1, "1")
        + L(A, "136101", "訪問看護サービス提供体制加算１", 6, 2, "1");
    const std::vector<AnnexRow> rows = BuildAnnexRows(source, lookups());
    ASSERT_EQ(rows.size(), 4u);
    // A's addition under A's kind row; B has no kind row ("!"); a code of
    // another name is never hidden.
    EXPECT_EQ(rows[1].code, QStringLiteral("136101"));
    EXPECT_FALSE(rows[1].hidden);
    // kindRow counts from 1, with 0 for no kind row. A's 138000 row therefore says 1 and means
    // rows[0], while the 136101 row says 0.
    EXPECT_EQ(rows[1].kindRow, 0);
    EXPECT_EQ(rows[2].code, QStringLiteral("138000"));
    EXPECT_TRUE(rows[2].hidden);
    EXPECT_EQ(rows[2].kindRow, 1);
    EXPECT_TRUE(rows[3].hidden);
    EXPECT_EQ(rows[3].kindRow, 0);
    // Only the kind row counts toward the limit.
    EXPECT_EQ(SumAnnexTotals(rows, 0, Currency::fromInt(10000)).within, Currency::fromInt(1632));
}

TEST(AnnexRows, TheProviderNameIsCutToItsColumn)
{
    // One code within the limit and one outside give two lines, so the cut is checked on both
    // sorts of line.
    auto source = L(A, "131211", "訪看Ⅰ３", 816, 1) + L(A, "136101", "提供体制", 6, 1, "1");
    for (AnnexSourceLine& l : source)
        l.pvdNm = QString(50, u'訪');
    const std::vector<StoredRow> out
        = AnnexLinesOfRows(BuildAnnexRows(source, lookups()), source, lookups().discount);
    ASSERT_EQ(out.size(), 2u);
    // Fifty characters come back as forty. The name is cut quietly, and the line is still made.
    for (const StoredRow& line : out)
        EXPECT_EQ(line[QStringLiteral("pvd_s_nm")].toString(), QString(40, u'訪'));
}

TEST(AnnexRows, EntriesOfAKindRowStayWithinItsUnits)
{
    std::vector<AnnexRow> rows = BuildAnnexRows(
        L(A, "131211", "訪看Ⅰ３", 1000, 2) + L(A, "136101", "提供体制", 6, 1, "1"), lookups());
    // This is a reference into the vector, so rows must not grow or shrink while kind is in use.
    AnnexRow& kind = rows[0];
    ASSERT_TRUE(SetAnnexExcess(kind, Currency::fromInt(500)));
    // Excess and within share the row's 2000 units, and setting either one recomputes the other:
    // 500 above leaves 1500 within.
    EXPECT_EQ(kind.within, Currency::fromInt(1500));
    ASSERT_TRUE(SetAnnexWithin(kind, Currency::fromInt(1800)));
    EXPECT_EQ(kind.excess, Currency::fromInt(200));
    // 1800 within leaves 200 above, and the user pays those in full: 200 x 11.40 = 2280.
    EXPECT_EQ(kind.burdenExcess, Currency::fromInt(2280));
    // The two values lie just outside the allowed range of 0 to 2000 units.
    for (qint64 bad : { -1, 2001 }) {
        EXPECT_FALSE(SetAnnexExcess(kind, Currency::fromInt(bad))) << bad;
        EXPECT_FALSE(SetAnnexWithin(kind, Currency::fromInt(bad))) << bad;
    }
    // A refused entry must leave the row as it was, so the 200 from the last accepted entry is
    // still there.
    EXPECT_EQ(kind.excess, Currency::fromInt(200));
    EXPECT_FALSE(SetAnnexExcess(rows[1], Currency::fromInt(1))) << "an outside code stays outside";
}

TEST(AnnexTotals, LimitAndShortStayDays)
{
    // The limit applies to the units left within it after the first row's excess has been set;
    // days is empty where the source has no short stay.
    struct Case {
        const char* name;
        QList<AnnexSourceLine> source;
        qint64 excess; // moved above the limit on the first row
        qint64 limit;
        qint64 within;
        std::optional<qint64> days;
        bool over;
    };
    // Reaching the limit exactly is not over it: 3264 passes against 3264 and fails against 3263.
    // A limit of 0 is a real limit and does not mean "none". The partly moved stay counts 10 x
    // 3000 / 4000 = 7.5 days, cut to 7.
    const Case cases[] = {
        { "within the limit", L(A, "131211", "訪看Ⅰ３", 816, 4), 0, 3264, 3264, std::nullopt, false },
        { "over it", L(A, "131211", "訪看Ⅰ３", 816, 4), 0, 3263, 3264, std::nullopt, true },
        { "limit 0", L(A, "131211", "訪看Ⅰ３", 816, 4), 0, 0, 3264, std::nullopt, true },
        { "limit 0, all moved above", L(A, "131211", "訪看Ⅰ３", 816, 4), 3264, 0, 0, std::nullopt, false },
        // 10 days with 3000 of 4000 units within the limit count 7 days.
        { "short stay partly above", L(A, "211111", "短期生活", 400, 10), 1000, 5000, 3000, 7, false },
        { "short stay within", L(A, "211111", "短期生活", 400, 10), 0, 5000, 4000, 10, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AnnexRow> rows = BuildAnnexRows(c.source, lookups());
        // Cases without an excess go through the same call, so 0 has to be accepted as an entry.
        ASSERT_TRUE(SetAnnexExcess(rows[0], Currency::fromInt(c.excess)));
        const AnnexTotals t = SumAnnexTotals(rows, CountShortStayDays(c.source), Currency::fromInt(c.limit));
        EXPECT_EQ(t.within, Currency::fromInt(c.within));
        // Without short stay the planned days are empty and not 0, and the comparison of optionals
        // keeps the two apart.
        EXPECT_EQ(t.plannedDays, c.days ? std::optional(Currency::fromInt(*c.days)) : std::nullopt);
        EXPECT_EQ(t.over, c.over);
    }
}

TEST(AnnexTotals, ShortStayDaysCountBaseCodesOnly)
{
    auto source = L(A, "211111", "短期生活", 400, 3) + L(A, "216111", "短期生活加算", 12, 3);
    // The last three lines have the same kind, 21, as the first three, so the addition flag is
    // what keeps them from doubling the days.
    for (int i = 3; i < 6; ++i)
        source[i].additionFlg = QStringLiteral("1");
    // A visit of kind 13 is added to show that other kinds give no days.
    source << L(A, "131211", "訪看Ⅰ３", 816).front();
    EXPECT_EQ(CountShortStayDays(source), 3);
}

// The annex of a month in the database.
class AnnexDb : public AnnexTest {
protected:
    // Reads through the fixture's connection. Public expenses are left out unless asked for, so
    // most tests see the plain insurance rate.
    SvcUseAnnex build(bool withPubExp = false) { return BuildSvcUseAnnex(conn(), patId, month, withPubExp); }
    // Registers for the fixture's voucher with a limit of 30000 units, in a call where no fault is
    // expected.
    bool registerAnnex(const SvcUseAnnex& annex, qint64 pastDays = 0)
    {
        return RegisterSvcUseAnnex(
            svcUseId, annex, Currency::fromInt(30000), Currency::fromInt(pastDays), tvn::test::NoFaults());
    }
    // The same where a failure is expected: what it hands back.
    db::DbFaults failedRegistration(const SvcUseAnnex& annex, qint64 pastDays)
    {
        db::DbFaults faults;
        EXPECT_FALSE(RegisterSvcUseAnnex(
            svcUseId, annex, Currency::fromInt(30000), Currency::fromInt(pastDays), faults));
        return faults;
    }
    // Gives the header's two day counts as "total/past". NULL is spelled out, so an empty field
    // cannot pass for a 0.
    QStringList headerDays()
    {
        return column(QStringLiteral(
                          "SELECT Nz(total_short_stay_days, 'null') & '/' & Nz(past_short_stay_days, 'null') "
                          "FROM svc_use_header WHERE svc_use_id=?"),
            { svcUseId });
    }
    ScriptedMessages messages;
};

TEST_F(AnnexDb, TheRegisteredAnnexReadsBack)
{
    // The codes go in out of order; the annex is expected to sort 131111 before 131211.
    addLines(kAnnexPvdA, QStringLiteral("131211"), 816, 4);
    addLines(kAnnexPvdA, QStringLiteral("131111"), 505, 1);
    // The second provider charges 734 of 816 standard units, which is where the 90 and 734 in its
    // stored line come from.
    addLines(kAnnexPvdB, QStringLiteral("131211"), 734, 2, {}, 816);
    addLines(kAnnexPvdA, QStringLiteral("136101"), 6, 5, QStringLiteral("1"));
    // Lines of another patient and of another month stay out.
    exec(QStringLiteral("INSERT INTO svc_dtl_temp_p (pat_id, svc_date, pvd_no, svc_type_cd, svc_cd, svc_pts) "
                        "VALUES (?, ?, ?, '13', '131211', 816)"),
        { patId + 1, date(2020, 4, 2), kAnnexPvdA });
    // 1 May is the first day after the month, so an upper bound that includes it would add a visit
    // here.
    exec(QStringLiteral("INSERT INTO svc_dtl_temp_p (pat_id, svc_date, pvd_no, svc_type_cd, svc_cd, svc_pts) "
                        "VALUES (?, ?, ?, '13', '131211', 816)"),
        { patId, date(2020, 5, 1), kAnnexPvdA });

    // An older annex of the voucher is replaced, another voucher's stays.
    exec(QStringLiteral("INSERT INTO svc_use_dtl_1 (svc_use_id, line_no, svc_con) VALUES (?, 1, '古い行')"),
        { svcUseId });
    exec(QStringLiteral("INSERT INTO svc_use_dtl_1 (svc_use_id, line_no, svc_con) VALUES (?, 1, '別の票')"),
        { svcUseId + 1 });

    const SvcUseAnnex annex = build();
    ASSERT_TRUE(registerAnnex(annex, 4));
    EXPECT_TRUE(messages.asked().isEmpty());
    // The total takes 505 + 4 x 816 = 3769 units. At 11.40 that is 42966.6, cut to 42966; 90 % is
    // 38669.4, cut to 38669, and 4297 remains for the user.
    EXPECT_EQ(storedLines(),
        (QStringList { "1 1310000001 訪看Ⅰ２ 131111 13 1 - 505 - - 1 505 - - - - - - - - - -",
            "2 1310000001 訪看Ⅰ３ 131211 13 1 - 816 - - 4 3264 - - - - - - - - - -",
            "3 1310000001 訪問看護計 - 13 2 - - - - - 3769 - - - 3769 11.4 42966 90 38669 4297 -",
            "4 1310000002 訪看Ⅰ３ 131211 13 3 - 816 90 734 2 1468 - - - 1468 11.4 16735 90 15061 1674 -",
            "5 1310000001 訪問看護サービス提供体制加算１ 136101 13 3 A 6 - - 5 30 - - - 30 11.4 342 90 307 "
            "35 "
            "-" }));
    EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT pvd_s_nm FROM svc_use_dtl_1 WHERE svc_use_id=? "
                                    "ORDER BY pvd_s_nm"),
                  { svcUseId }),
        (QStringList { "支店", "本店" }));
    // The month has no short stay, so its total is stored as NULL, while the 4 past days are
    // stored as given.
    EXPECT_EQ(headerDays(), QStringList { "null/4" });
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_use_dtl_1 WHERE svc_con='別の票'")), 1);
    // The registration must not leave the claim connection open behind it.
    EXPECT_FALSE(db::ClaimConnectionOpen());
}

// Two PCs on one voucher: the registration of an annex built before
// another PC changed its rows writes nothing and tells nothing itself (the
// screen asks); built again, it goes through. A voucher deleted elsewhere
// gets no lines.
TEST_F(AnnexDb, AnAnnexBuiltBeforeAnotherPcsChangeIsNotRegistered)
{
    addLines(kAnnexPvdA, QStringLiteral("131211"), 816, 4);
    // The stamp is taken before the annex is built. In the other order, a change made between the
    // two would be covered by the stamp but missing from the annex, and would go unnoticed.
    AnnexSource source { patId, month, AnnexStamp(conn(), svcUseId, patId, month) };
    SvcUseAnnex annex = build();
    const auto limit = Currency::fromInt(30000);
    // Each change touches a different table: the annex lines, the month's service lines and the
    // voucher header. A stamp that missed one of them would let its case through.
    const struct {
        const char* name;
        QString change;
    } changes[] = {
        { "another annex registered",
            QStringLiteral("INSERT INTO svc_use_dtl_1 (svc_use_id, line_no, svc_con) "
                           "VALUES (%1, 1, 'other')") },
        { "a visit's line added",
            QStringLiteral("INSERT INTO svc_dtl_temp_p (pat_id, svc_date, pvd_no, "
                           "svc_type_cd, svc_cd, svc_pts) VALUES (%2, '2020-04-20', "
                           "'1310000001', '13', '131211', 816)") },
        { "the header's days",
            QStringLiteral("UPDATE svc_use_header SET past_short_stay_days=3 WHERE "
                           "svc_use_id=%1") },
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        // Works on a copy, because replace() changes the string in place. A statement that lacks
        // one of the marks passes through that replacement unchanged.
        QString sql = c.change;
        sql.replace(QStringLiteral("%1"), QString::number(svcUseId))
            .replace(QStringLiteral("%2"), QString::number(patId));
        // Exactly one row must have changed, otherwise the refusal below would prove nothing.
        ASSERT_EQ(ChangeOnOtherPc(dbPath, sql), 1);
        bool changed = false;
        EXPECT_FALSE(RegisterSvcUseAnnex(
            svcUseId, annex, limit, Currency(), tvn::test::NoFaults(), &source, &changed));
        // The changed flag tells this refusal apart from a failed write, which would come back as
        // a fault.
        EXPECT_TRUE(changed);
        EXPECT_TRUE(messages.asked().isEmpty());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_use_dtl_1 WHERE svc_con<>'other'")), 0);

        // Stamp and annex are renewed in the same order as at the start, so the next case begins
        // from a matching state and sees its own change alone.
        source.stamp = AnnexStamp(conn(), svcUseId, patId, month);
        annex = build();
    }
    // Starts as true, so the check below shows that a successful registration clears it.
    bool changed = true;
    ASSERT_TRUE(
        RegisterSvcUseAnnex(svcUseId, annex, limit, Currency(), tvn::test::NoFaults(), &source, &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_use_dtl_1 WHERE svc_con='other'")), 0);
    // The 3 past days written by the other PC are replaced. The zero passed here is stored as
    // NULL.
    EXPECT_EQ(headerDays(), QStringList { "null/null" });

    ASSERT_EQ(ChangeOnOtherPc(dbPath, QStringLiteral("DELETE FROM svc_use_header")), 1);
    // The stamp is taken again after the header has gone, so it is up to date. The refusal must
    // therefore come from the missing header itself.
    source.stamp = AnnexStamp(conn(), svcUseId, patId, month);
    EXPECT_FALSE(
        RegisterSvcUseAnnex(svcUseId, annex, limit, Currency(), tvn::test::NoFaults(), &source, &changed));
    EXPECT_TRUE(changed) << "no lines for a voucher that is gone";
}

TEST_F(AnnexDb, AMissingBenefitRateIsTakenAs90)
{
    addLines(kAnnexPvdA, QStringLiteral("131211"), 816, 4);
    struct Case {
        const char* name;
        Value rate;
        bool patient;
        qint64 expected;
    };
    // In the last case the stored patient has a rate of 80 but the id asked for has no row, so 90
    // shows that the rate is read by patient.
    for (const Case& c : { Case { "rate 80", 80, true, 80 }, Case { "no rate", Value(), true, 90 },
             Case { "no patient", 80, false, 90 } }) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("UPDATE m_insd SET ins_rate=?"), { c.rate });
        const qint32 pat = c.patient ? patId : patId + 7;
        EXPECT_EQ(AnnexInsRate(conn(), pat), Currency::fromInt(c.expected));
    }
    // The loop ends with a rate of 80 stored. It is cleared again so that the built annex has to
    // fall back on 90 as well.
    exec(QStringLiteral("UPDATE m_insd SET ins_rate=NULL"));
    const SvcUseAnnex annex = build();
    ASSERT_EQ(annex.rows.size(), 1u);
    EXPECT_EQ(annex.rows[0].rate, Currency::fromInt(90));
    EXPECT_EQ(annex.rows[0].benefit, Currency::fromInt(33488));
}

TEST_F(AnnexDb, PublicExpensesOfTheMonthRaiseTheRate)
{
    // One line of kind 13 and one of kind 21: the first may be raised by the entitlement, and the
    // second shows that the raise stops at the kinds it pays for.
    addLines(kAnnexPvdA, QStringLiteral("131211"), 816, 4);
    addLines(kAnnexPvdA, QStringLiteral("211111"), 400, 1);
    // 結核 (95 %) pays for type 13 only; an entitlement that ended in March counts nothing.
    exec(QStringLiteral("INSERT INTO m_pub_exp_hist (pat_id, pub_exp_no, valid_from, valid_thru) "
                        "VALUES (?, 1001, ?, ?)"),
        { patId, date(2020, 4, 15), date(2021, 3, 31) });
    exec(QStringLiteral("INSERT INTO m_pub_exp_hist (pat_id, pub_exp_no, valid_from, valid_thru) "
                        "VALUES (?, 2101, ?, ?)"),
        { patId, date(2019, 4, 1), date(2020, 3, 31) });
    const SvcUseAnnex annex = build(true);
    ASSERT_EQ(annex.rows.size(), 2u);
    EXPECT_EQ(annex.rows[0].rate, Currency::fromInt(95));
    EXPECT_EQ(annex.rows[1].rate, Currency::fromInt(90));
    // The same data without public expenses gives 90 again, so the 95 comes from the entitlement
    // and not from the patient's own rate.
    EXPECT_EQ(build(false).rows[0].rate, Currency::fromInt(90));
}

// A failed read of the public expenses is no "none": the annex is not
// priced, rather than priced at the insurance rate.
TEST_F(AnnexDb, UnreadablePublicExpensesPriceNothing)
{
    addLines(kAnnexPvdA, QStringLiteral("131211"), 816, 4);
    exec(QStringLiteral("INSERT INTO m_pub_exp_hist (pat_id, pub_exp_no, valid_from, valid_thru) "
                        "VALUES (?, 1001, ?, ?)"),
        { patId, date(2020, 4, 1), date(2021, 3, 31) });
    // The entitlement is seen to work first. Without this, a build that ignored public expenses
    // would look the same as one that could not read them.
    ASSERT_EQ(build(true).rows[0].rate, Currency::fromInt(95));
    const struct {
        const char* name;
        const char* table;
    } cases[] = {
        { "the kinds and what they pay for", "m_pub_exp_matrix" },
        { "the patient's entitlements", "m_pub_exp_hist" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(c.table)));
        // The failure leaves build() as an exception, so no half-priced annex reaches a caller.
        EXPECT_THROW(build(true), dao::Error);
        EXPECT_EQ(build(false).rows[0].rate, Currency::fromInt(90))
            << "the insurance rate alone needs neither";
    }
}

TEST_F(AnnexDb, AFailedRegistrationChangesNothing)
{
    exec(QStringLiteral("INSERT INTO m_svc_cd (svc_cd, svc_nm) VALUES ('211111', '短期生活')"));
    addLines(kAnnexPvdA, QStringLiteral("211111"), 400, 10);
    const SvcUseAnnex annex = build();
    ASSERT_TRUE(registerAnnex(annex, 2));
    // The lines of the first, successful registration are kept for comparison; both failures below
    // must leave exactly these behind.
    const QStringList before = storedLines();
    EXPECT_EQ(headerDays(), QStringList { "10/2" });

    // The header cannot be written: the new lines are not kept either.
    exec(QStringLiteral("CREATE TRIGGER no_days BEFORE UPDATE ON svc_use_header BEGIN "
                        "SELECT RAISE(ABORT, 'locked'); END"));
    // The month now has 3 days in place of 10, so the new annex differs from the stored one and
    // any line written by the failed call would show.
    exec(QStringLiteral("DELETE FROM svc_dtl_temp_p"));
    addLines(kAnnexPvdA, QStringLiteral("211111"), 400, 3);
    db::DbFaults faults = failedRegistration(build(), 5);
    EXPECT_TRUE(messages.asked().isEmpty()) << "the screen shows it";
    ASSERT_EQ(faults.size(), 1u);
    // The step's box, then the refusal and its number.
    const QString refused = QStringLiteral("\r\n入力規則に違反しています。locked");
    EXPECT_EQ(faults[0].message,
        QStringLiteral("利用票または提供票データ(短期入所)が作成できませんでした") + refused);
    EXPECT_EQ(faults[0].number, dao::errValidationRule);
    EXPECT_EQ(faults[0].style, win::vbCritical | win::vbOKCancel);
    EXPECT_EQ(faults[0].title, win::appTitle());
    // The old lines are still there, so removing them, writing the new ones and updating the
    // header stand or fall as one.
    EXPECT_EQ(storedLines(), before);
    EXPECT_EQ(headerDays(), QStringList { "10/2" });

    // The lines cannot be written.
    exec(QStringLiteral("DROP TRIGGER no_days"));
    exec(QStringLiteral("CREATE TRIGGER no_lines BEFORE INSERT ON svc_use_dtl_1 BEGIN "
                        "SELECT RAISE(ABORT, 'locked'); END"));
    faults = failedRegistration(build(), 5);
    ASSERT_EQ(faults.size(), 1u);
    // Each step has its own text, 訪問通所 for the lines and 短期入所 for the header's days, so the user
    // can tell which part failed.
    EXPECT_EQ(faults[0].message,
        QStringLiteral("利用票または提供票データ(訪問通所)が作成できませんでした") + refused);
    EXPECT_EQ(faults[0].number, dao::errValidationRule);
    EXPECT_EQ(storedLines(), before);
}

TEST_F(AnnexDb, TheRegisteredAnnexPrints)
{
    // A made-up printer lets the report run on a machine that has none. The setting outlives this
    // test's objects, so it is cleared again at the end.
    report::setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
    addLines(kAnnexPvdA, QStringLiteral("131211"), 816, 4);
    addLines(kAnnexPvdA, QStringLiteral("131111"), 505, 1);
    addLines(kAnnexPvdA, QStringLiteral("136101"), 6, 5, QStringLiteral("1"));
    addLimit(svcUseId, 3000, date(2020, 4, 1), date(2021, 3, 31));
    setHeader(svcUseId, QStringLiteral("hihokensha_lnm"), QStringLiteral("山田 花子"));
    SvcUseAnnex annex = build();
    // Of 3769 units 769 move above the limit, which leaves 3000, exactly the limit added above.
    ASSERT_TRUE(SetAnnexExcess(annex.rows[0], Currency::fromInt(769)));
    ASSERT_TRUE(registerAnnex(annex));
    // The print reads what is stored, so the order matters: register the annex, make the work data
    // for the voucher, then run the report with the same id and the same "U".
    ASSERT_TRUE(CreateSvcUseWork(svcUseId, QStringLiteral("U"), tvn::test::NoFaults()));
    rptSvcBetu r(
        conn(), SvcBetuPrint { svcUseId, QStringLiteral("U"), QStringLiteral(" (令和2年4月分)"), {} });
    ASSERT_TRUE(r.run());
    ASSERT_EQ(r.pages().count(), 1);
    const QString pdf = dir.file(QStringLiteral("annex.pdf"));
    ASSERT_TRUE(report::writePdf(r.pages(), pdf, r.documentName));
    // The text is taken from the finished PDF, so the check covers the printing and not just the
    // stored values.
    const QString text = test::pdfText(pdf, 1);
    // The kind total of 3769 units, 769 of them above the limit: 3000 x 11.40
    // = 34200 yen, 30780 insured, 3420 and 8766 yen for the user.
    for (const char16_t* t : { u"サービス利用票別表 (令和2年4月分)", u"山田 花子", u"訪看Ⅰ３", u"訪問看護計",
             u"(3769)", u"769", u"34200", u"30780", u"3420", u"8766", u"訪問看護サービス提供体制", u"(30)" })
        EXPECT_TRUE(text.contains(QString::fromUtf16(t))) << QString::fromUtf16(t).toStdString();
    // With TVN_SHOTS set to a folder, the PDF is kept there for viewing. QFile::copy does not
    // overwrite, so a copy from an earlier run is removed first.
    if (!qEnvironmentVariableIsEmpty("TVN_SHOTS")) {
        QFile::remove(qEnvironmentVariable("TVN_SHOTS") + QStringLiteral("/registered-annex.pdf"));
        QFile::copy(pdf, qEnvironmentVariable("TVN_SHOTS") + QStringLiteral("/registered-annex.pdf"));
    }
    report::setInstalledPrintersForTests(std::nullopt);
}

} // namespace
