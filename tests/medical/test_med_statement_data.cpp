/*
 * Checks a medical statement from its field table through recalculation and code conversion to the
 * database. The plain tests work on a MedStatementValues in memory, while the fixture tests start
 * from one stored statement, id 7, and run it through load, edit, RecalcMedStatement and
 * SaveMedStatement. Saving also carries the visit counts into the receipt tied to the statement,
 * so the later tests read both the print_work01 columns and the receipt lines. Statement 8 owns
 * one item row, which shows up any write that strays beyond the statement being saved.
 */
#include "medical/MedBillForPat.h"
#include "medical/MedFeeItems.h"
#include "medical/MedMeisai.h"
#include "medical/MedStatementData.h"
#include "tests/masters/MastersTest.h"
#include "tests/medical/Yen.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::medical;
using namespace tvn::test;

namespace {

// Qt compares a null and an empty QString as equal, so u("") in the tables below matches a result
// of QString().
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

TEST(MedStatementFields, EveryBindingNamesOneFieldAndTheItemLinesFollowTheirCodes)
{
    QSet<int> keys;
    for (const MedField& f : MedStatementFields()) {
        // Uniqueness is tested on MedFieldKey, not on f.number; the number only labels a failure.
        EXPECT_FALSE(keys.contains(MedFieldKey(f))) << f.number;
        keys.insert(MedFieldKey(f));
    }
    // The PSW line of the several-staff addition numbers its sub-items from 50.
    for (int id : { 39051, 39052, 39050, 39060, 39070 })
        ASSERT_NE(FindMedField(id), nullptr) << id;
    // The pointer can be followed here because the ASSERT in the loop above ends the test if 39051
    // is not found.
    EXPECT_EQ(FindMedField(39051)->label, u("精神保健福祉士"));
    // The management fee has a second count; the monthly additions an amount only.
    EXPECT_NE(FindMedField(51003), nullptr);
    EXPECT_EQ(FindMedField(52001), nullptr);
    EXPECT_NE(FindMedField(52000), nullptr);
    // Column names pad the number to at least two digits: 5 becomes f05, while 3001 stays f3001.
    EXPECT_EQ(MedColumnName(5), u("f05"));
    EXPECT_EQ(MedColumnName(3001), u("f3001"));
    EXPECT_EQ(FindMedField(11002)->place, kMedPageKihon);
    EXPECT_EQ(FindMedField(31002)->place, kMedPageSeishin);
    EXPECT_EQ(FindMedField(70000)->place, kMedPageKanri);
}

TEST(MedStatementRecalc, ALineAndItsClaimFollowAnEditedPriceOrCount)
{
    // One edit: the fields present beforehand, the chosen options, the key passed as edited, and
    // the fields to compare afterwards. Fields that are not listed in expected are not checked.
    struct Case {
        const char* name;
        QMap<int, QString> fields;
        int optF05, optF07;
        int edited;
        QMap<int, QString> expected;
    };
    // A line is price times count, and the claim adds up the line amounts: 5550 x 4 = 22200, plus
    // 2650 gives 24850. The management fee adds its first price once: 7400 + 2980 x 7 = 28260. The
    // claim lands in 84, or in 88 when optF05 is 3 and optF07 is 1. The edited key also decides
    // which total is renewed: editing 11010 sums 1000 + 500 into 88 and leaves 90 empty although
    // 11020 holds 70.
    const Case cases[] = {
        { "CountOfCode110", { { 11001, "5550" }, { 11002, "4" }, { 11000, "16650" }, { 16000, "2650" } }, 1,
            1, 11002, { { 11000, "22200" }, { 84, "24850" }, { 88, "" } } },
        { "PublicAloneClaimsOnPublicExpense1", { { 11001, "5550" }, { 11002, "4" }, { 16000, "2650" } }, 3, 1,
            11002, { { 11000, "22200" }, { 88, "24850" }, { 84, "" } } },
        { "PublicWithInsuranceClaimsOnInsurance", { { 11001, "5550" }, { 11002, "4" } }, 3, 2, 11002,
            { { 84, "22200" }, { 88, "" } } },
        { "ManagementFee", { { 51001, "7400" }, { 51002, "2980" }, { 51003, "7" } }, 1, 1, 51003,
            { { 51000, "28260" }, { 84, "28260" } } },
        { "PswLine", { { 39051, "5550" }, { 39052, "7" }, { 11000, "1000" } }, 1, 1, 39052,
            { { 39050, "38850" }, { 84, "39850" } } },
        { "EmptyCountGivesZero", { { 11001, "5550" }, { 11002, "" }, { 11000, "16650" } }, 1, 1, 11002,
            { { 11000, "0" }, { 84, "0" } } },
        { "PublicExpensePartsSumApart", { { 11010, "1000" }, { 16010, "500" }, { 11020, "70" } }, 1, 1, 11010,
            { { 88, "1500" }, { 90, "" } } },
        { "SecondPublicExpense", { { 11020, "70" }, { 21020, "30" } }, 1, 1, 21020, { { 90, "100" } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MedStatementValues v;
        for (auto it = c.fields.cbegin(); it != c.fields.cend(); ++it)
            v.fields[it.key()] = it.value();
        v.optF05 = c.optF05;
        v.optF07 = c.optF07;
        RecalcMedStatement(v, c.edited);
        // An expected "" also covers a total that was never put into the map, since field() gives
        // an empty string for a missing key.
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it)
            EXPECT_EQ(v.field(it.key()), it.value()) << it.key();
    }
}

TEST(MedStatementRecalc, EmptyingTheReductionClearsItsUnitAndExemption)
{
    MedStatementValues v;
    v.fields[111] = QString();
    v.fields[112] = QStringLiteral("1");
    v.fields[113] = QStringLiteral("2");
    v.optF112 = 1;
    v.optF113 = 2;
    // The edited field is already empty at the call; the key 111 tells the recalculation which
    // rule to apply. The returned list holds the two fields it altered, 112 and 113, and both the
    // stored codes and the option members have to be reset together.
    const QList<int> changed = RecalcMedStatement(v, 111);
    EXPECT_EQ(v.field(112), u("0"));
    EXPECT_EQ(v.field(113), u("0"));
    EXPECT_EQ(v.optF112, 0);
    EXPECT_EQ(v.optF113, 0);
    EXPECT_EQ(changed.size(), 2);
    v.fields[111] = QStringLiteral("2");
    v.optF112 = 1;
    RecalcMedStatement(v, 111);
    EXPECT_EQ(v.optF112, 1) << "a reduction that is given keeps its unit";
}

TEST(MedStatementCodes, OptionsAndBoxesStoreTheirCodes)
{
    // Insurance kind: the options chosen to the codes of f05 and f06.
    struct Kind {
        int f05, f06;
        const char *code05, *code06;
    };
    // The code of f05 depends on both options: option 1 gives "4" together with f06 option 1, but
    // "1" when f06 has none.
    for (const Kind& k : { Kind { 1, 1, "4", "1" }, Kind { 2, 2, "2", "2" }, Kind { 1, 0, "1", "0" },
             Kind { 2, 0, "2", "0" }, Kind { 3, 0, "3", "0" }, Kind { 0, 0, "0", "0" } }) {
        MedStatementValues v;
        v.optF05 = k.f05;
        v.optF06 = k.f06;
        PutInsuranceKindCodes(v);
        EXPECT_EQ(v.field(5), u(k.code05)) << k.f05 << "/" << k.f06;
        EXPECT_EQ(v.field(6), u(k.code06)) << k.f05 << "/" << k.f06;
    }
    // Stored codes choose the options; one without an option clears its group.
    MedStatementValues v;
    // Field 5 holds "4", which has no option of its own, so both the option and the stored text
    // fall back to 0. The empty 112 ends the same way.
    v.fields = { { 5, "4" }, { 6, "2" }, { 7, "1" }, { 8, "3" }, { 112, "" }, { 113, "2" } };
    ChooseCodedOptions(v);
    EXPECT_EQ(v.optF05, 0);
    EXPECT_EQ(v.field(5), u("0"));
    EXPECT_EQ(v.optF06, 2);
    EXPECT_EQ(v.optF07, 1);
    // Options count from 1 and captions from 0, hence the - 1. The stored code is not the number
    // in the caption: code 3 chooses the caption that starts with 4.
    EXPECT_EQ(MedF08Captions()[v.optF08 - 1], u("4 六歳"));
    EXPECT_EQ(v.optF112, 0);
    EXPECT_EQ(v.field(112), u("0"));
    EXPECT_EQ(v.optF113, 2);

    // 基準告示第2の1: the tens choose, the save writes the tens; a text that is
    // no number, or a number beyond every whole number, chooses none.
    struct Kijun {
        const char* stored;
        int option;
        const char* saved;
    };
    for (const Kijun& k : { Kijun { "21", 2, "20" }, Kijun { "10", 1, "10" }, Kijun { "30", 3, "30" },
             Kijun { "41", 4, "40" }, Kijun { "", 0, "" }, Kijun { "5", 0, "" }, Kijun { "50", 0, "" },
             Kijun { "x", 0, "" }, Kijun { "1e300", 0, "" } }) {
        EXPECT_EQ(KijunOptionOf(u(k.stored)), k.option) << k.stored;
        EXPECT_EQ(KijunCode(KijunOptionOf(u(k.stored))), u(k.saved)) << k.stored;
    }
    EXPECT_EQ(MedKijunCaptions()[KijunOptionOf(u("21")) - 1], u("2 別表８"));

    // 特記事項: the caption, with a tab and the detail for the codes with one.
    EXPECT_EQ(TokkiText(7, true, {}), u("7 同一日\t"));
    // Code 3 takes no detail, so the "x" is dropped and no tab is written.
    EXPECT_EQ(TokkiText(3, true, u("x")), u("3 従"));
    EXPECT_EQ(TokkiText(10, true, u("訪問看護ステーションA")), u("10 連\t訪問看護ステーションA"));
    EXPECT_EQ(TokkiText(1, false, u("x")), QString());
    // Both outputs are shared by the calls below on purpose: each ReadTokki has to overwrite what
    // the previous one left. The text "3 従" must clear the earlier detail, and an empty text must
    // turn ticked back to false.
    bool ticked = false;
    QString detail;
    ReadTokki(7, u("7 同一日\t午前"), ticked, detail);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(detail, u("午前"));
    ReadTokki(4, u("特地だけ"), ticked, detail);
    EXPECT_EQ(detail, u("特地だけ")) << "no tab: the whole text";
    ReadTokki(3, u("3 従"), ticked, detail);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(detail, QString());
    ReadTokki(2, QString(), ticked, detail);
    EXPECT_FALSE(ticked);

    // 死亡場所.
    struct Place {
        const char* stored;
        int option;
        const char* text;
    };
    // A text without a known caption is kept whole under option 5, so free text is not lost. A
    // caption without a tab gives an empty detail.
    for (const Place& p : { Place { "5 その他\t海外", 5, "海外" }, Place { "2 施設", 2, "" },
             Place { "旅行先", 5, "旅行先" }, Place { "", 0, "" } }) {
        // Starting from -1, which is no expected option, shows that an empty text really sets 0
        // instead of leaving the variable alone.
        int option = -1;
        QString text;
        ReadPlaceDead(u(p.stored), option, text);
        EXPECT_EQ(option, p.option) << p.stored;
        EXPECT_EQ(text, u(p.text)) << p.stored;
    }
    EXPECT_EQ(PlaceDeadText(5, u("海外")), u("5 その他\t海外"));
    // Only option 5 is shown carrying a detail; for option 3 the "x" is dropped.
    EXPECT_EQ(PlaceDeadText(3, u("x")), u("3 病院"));
    EXPECT_EQ(PlaceDeadText(0, u("x")), QString());

    // Diseases: four pieces always.
    EXPECT_EQ(JoinDiseaseText({ u("A"), u("B"), {}, {} }), u("A\r\nB\r\n\r\n"));
    // A text with fewer than four pieces is accepted, and the piece after the last one given reads
    // as empty.
    const std::array<QString, 4> d = SplitDiseaseText(u("A\r\nB"));
    EXPECT_EQ(d[0], u("A"));
    EXPECT_EQ(d[1], u("B"));
    EXPECT_EQ(d[2], QString());
}

TEST(MedStatementCodes, DayCodesChooseTheirMarks)
{
    const QList<MedDayEntry>& e = MedDayEntries();
    // The size is asserted, not just expected, because the following lines index into the list.
    ASSERT_EQ(e.size(), 58);
    EXPECT_EQ(e[0].text.trimmed(), QString());
    EXPECT_EQ(e[29].text, u("---以下30分未満---"));
    for (const MedDayEntry& entry : e)
        EXPECT_FALSE(entry.text.contains(u("レ"))) << entry.text.toStdString();
    // One character per day, counted from 0 in the array: the seventh character "1" belongs to
    // days[6] and the eighth, "i", to days[7]. The values are positions in MedDayEntries, where 0
    // is the blank entry and 29 the separator.
    const std::array<int, 31> days = DayEntriesOf(u("0000001i"));
    for (int d = 0; d < 6; ++d)
        EXPECT_EQ(days[size_t(d)], 0) << d;
    EXPECT_EQ(e[days[6]].text, u("○"));
    EXPECT_GT(days[7], 29) << "under the separator";
    EXPECT_EQ(e[days[7]].text, u("△□"));
    EXPECT_EQ(days[8], 0) << "a day beyond the text is blank";
    // Stored back: 31 codes, the same ones.
    EXPECT_EQ(DayMarksText(days), u("0000001i") + QString(23, u'0'));
}

// Stores statement 7 of May 2025 before each test and offers helpers to add receipts and read
// results back.
class MedStatementStore : public MastersTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, since the inserts below need its database.
        MastersTest::SetUp();
        // The amounts agree with the item rows below: 5550 x 3 = 16650, plus 2650 makes the 19300
        // in f84. A test that changes the count can therefore follow the difference into the
        // claim. f94 holds seven day codes only, so loading also has to cope with a short text.
        exec(QStringLiteral(
                 "INSERT INTO print_work01 (id, f00, pat_id, pvd_no, f02, f05, f06, f07, f15, f18, f26, "
                 "f72, f84, f94, kijunkokuji2_1, placedead, tokki3) VALUES (7, 1, 1, ?, ?, 1, 0, 1, "
                 "'06130012', '看護 花子', ?, ?, 19300, '0000001', '21', '2 施設', '3 従')"),
            { Value(kPvd), Value(day(2025, 5, 1)), Value(u("肺炎\r\n心不全\r\n\r\n")),
                Value(DateTime::fromDateTime(QDate(2025, 5, 20), QTime(14, 30))) });
        exec(QStringLiteral(
            "INSERT INTO med_meisai (id, itemid, itemvalue) VALUES (7, 11001, 5550), "
            "(7, 11002, 3), (7, 11000, 16650), (7, 16000, 2650), (7, 16001, 2650), (7, 16002, 1), "
            "(8, 11002, 9)"));
    }

    struct Receipt {
        Value link; // the statement it is linked to; null for none
        int from, to; // its days
    };
    // The month's receipts, each with the visit line of three days. The link
    // is set as the generation leaves it (the receipt save keeps a stored
    // link and never writes one).
    void addReceipts(const QList<Receipt>& receipts)
    {
        clsMedBillForPatHeaderCollection month;
        month.InitClass(1, day(2025, 5, 1), kPvd);
        for (const Receipt& x : receipts) {
            MedBillHeaderPtr r = month.GetNewHeader();
            r->MBH_SeikyuuFrom = day(2025, 5, x.from);
            r->MBH_SeikyuuTo = day(2025, 5, x.to);
            r->MBH_Futan = QStringLiteral("3割");
            // The visit line has to be in place before CalcKingaku, which works out the amounts
            // from the lines.
            r->ReplaceDetail(*CreateMedBillForPatDetail(0, 3, false));
            r->CalcKingaku(kInsuredLines);
            month.Add(r);
        }
        ASSERT_FALSE(month.SaveToDB(*conn).failed());
        // Receipts are found again by their first day, so those passed in one call must start on
        // different days.
        for (const Receipt& x : receipts)
            exec(QStringLiteral("UPDATE t_med_bill_header SET meisaishoid = ? WHERE seikyuufrom = ?"),
                { x.link, Value(day(2025, 5, x.from)) });
    }

    // The insured lines and patient share of the receipt linked to a
    // statement (the month's only receipt for null).
    QString receiptLines(const Value& link)
    {
        // With a null link there is no condition at all, so the result is definite only while the
        // table holds a single receipt. This also lets a test read a linked receipt without naming
        // its link.
        auto rs = link.isNull()
            ? conn->OpenRecordset(QStringLiteral("SELECT mbid FROM t_med_bill_header"))
            : conn->OpenRecordset(
                QStringLiteral("SELECT mbid FROM t_med_bill_header WHERE meisaishoid = ?"), 0, 0, { link });
        const MedBillHeaderPtr receipt = std::make_shared<clsMedBillForPatHeader>();
        clsMedBillForPatHeader& r = *receipt;
        EXPECT_TRUE(r.LoadFromDB(*conn, qint32(rs->value(0).toInt())).done);
        // Gives each line as name, count and amount, then the patient share, parted by bars. The
        // share is 30% brought to tens: 3 visits make 16650, of which 4995 becomes 5000.
        QStringList out;
        for (int i = 0; i < r.DetailCount(kInsuredLines); ++i) {
            const MedBillDetailPtr l = r.Items(kInsuredLines, i);
            out << l->MBD_ItemName + u' ' + l->MBD_Suuryou.toString() + u' ' + l->MBD_Kingaku.toString();
        }
        out << r.MBH_Kingaku11.toString();
        return out.join(u'|');
    }

    QString column(const char* name)
    {
        // A column name cannot be bound as a parameter, so it is put into the SQL text; the
        // callers pass literals.
        auto rs
            = conn->OpenRecordset(QStringLiteral("SELECT %1 FROM print_work01 WHERE id = 7").arg(u(name)));
        return rs->value(0).toString();
    }

    MedStatementValues load()
    {
        MedStatementValues v;
        db::DbFault fault;
        // A failed load is reported without stopping, and the values are still returned, so later
        // failures in the same test may only follow from this one.
        EXPECT_EQ(LoadMedStatement(*conn, 7, v, fault), MedLoadResult::Loaded) << fault.message.toStdString();
        return v;
    }

    static inline const QString kPvd = QStringLiteral("1371234567");
};

TEST_F(MedStatementStore, LoadShowsTheColumnsItemsAndCodes)
{
    const MedStatementValues v = load();
    EXPECT_EQ(v.month, QDate(2025, 5, 1));
    EXPECT_EQ(MedStatementEraYear(v.month), 7) << "令和7";
    EXPECT_EQ(v.field(18), u("看護 花子"));
    EXPECT_EQ(v.field(11002), u("3"));
    EXPECT_EQ(v.field(11000), u("16650"));
    EXPECT_EQ(v.field(12002), QString()) << "an item without a row is empty";
    EXPECT_EQ(v.field(84), u("19300"));
    // The one stored timestamp is shown as two fields: the date in era form under 72 and the time
    // under -72.
    EXPECT_EQ(v.field(72), u("令和07/05/20"));
    EXPECT_EQ(v.field(-72), u("14:30"));
    EXPECT_EQ(v.diseases[1], u("心不全"));
    EXPECT_EQ(v.kijun, 2);
    EXPECT_EQ(v.placeDead, 2);
    // The tokki array counts from 0, so index 2 is number 3, the one stored in tokki3.
    EXPECT_TRUE(v.tokki[2]);
    EXPECT_EQ(v.optF05, 1);
    EXPECT_EQ(v.optF07, 1);
    EXPECT_EQ(MedDayEntries()[v.dayEntries[6]].text, u("○"));
    MedStatementValues none;
    db::DbFault fault;
    // A missing statement is told apart from a database fault by its own result.
    EXPECT_EQ(LoadMedStatement(*conn, 99, none, fault), MedLoadResult::NotFound);
}

TEST_F(MedStatementStore, SaveWritesTheStatementAndTheLinkedReceiptTakesTheCounts)
{
    // The receipt holding the first of the month belongs to another
    // statement; the one linked to this statement starts later.
    addReceipts({ { Value(8), 1, 14 }, { Value(7), 15, 31 } });
    MedStatementValues v = load();
    v.fields[11002] = QStringLiteral("4");
    // Only the count was changed, so the line and the claim are stale until this call: 5550 x 4 =
    // 22200, and with 2650 the claim is 24850.
    RecalcMedStatement(v, 11002);
    EXPECT_EQ(v.field(11000), u("22200"));
    EXPECT_EQ(v.field(84), u("24850"));
    v.optF05 = 1;
    v.optF06 = 1; // 3 後期 with 1 社
    v.kijun = KijunOptionOf(u("21"));
    v.tokki[6] = true; // 7 同一日 without detail
    v.fields[21] = QStringLiteral("昭和20/01/02");
    v.fields[72] = QStringLiteral("2025/05/21");
    // No recalculation follows, so 16000 keeps its 2650 and the claim saved below stays 24850.
    v.fields[16002] = QString(); // emptied: its row goes
    v.dayEntries[7] = MedDayEntryOfCode(u("i"));
    ASSERT_FALSE(SaveMedStatement(*conn, v).isFault());

    EXPECT_EQ(column("f05"), u("4"));
    EXPECT_EQ(column("f06"), u("1"));
    EXPECT_EQ(column("kijunkokuji2_1"), u("20"));
    EXPECT_EQ(column("tokki7"), u("7 同一日\t"));
    EXPECT_EQ(column("tokki3"), u("3 従"));
    EXPECT_EQ(column("f84"), u("24850"));
    // Only field 21 was set, yet f20 receives the same date. Shōwa 20 is 1945, and both columns
    // store the Western year.
    EXPECT_EQ(column("f20"), u("1945/01/02"));
    EXPECT_EQ(column("f21"), u("1945/01/02"));
    EXPECT_EQ(column("f72"), u("2025/05/21 14:30:00")) << "the new date with the time shown";
    EXPECT_EQ(column("f94"), u("0000001i") + QString(23, u'0'));
    // Fields the test never touched must come through load and save unchanged, including the empty
    // disease pieces and the leading zero of f15.
    EXPECT_EQ(column("f26"), u("肺炎\r\n心不全\r\n\r\n"));
    EXPECT_EQ(column("f15"), u("06130012"));

    const MedStatementValues back = load();
    EXPECT_EQ(back.field(11002), u("4"));
    EXPECT_EQ(back.field(11000), u("22200"));
    EXPECT_EQ(back.field(16002), QString());
    EXPECT_EQ(back.optF06, 1);
    MedMeisaiRows rows;
    ASSERT_FALSE(rows.Load(*conn, 8).isFault());
    EXPECT_EQ(rows.items().size(), 1) << "another statement's items stay";

    // Both receipts began with 3 visits. The link decides before the month does, so only the one
    // starting on the 15th goes to 4 visits, 22200 and a share of 6660.
    EXPECT_EQ(receiptLines(Value(8)), u("基本療養費Ⅰ(看護師等) 3 16650|5000"))
        << "the other statement's receipt";
    EXPECT_EQ(receiptLines(Value(7)), u("基本療養費Ⅰ(看護師等) 4 22200|6660"));

    // A count of 0 takes the line off the receipt; a receipt left without
    // lines goes.
    v.fields[11002] = QStringLiteral("0");
    RecalcMedStatement(v, 11002);
    ASSERT_FALSE(SaveMedStatement(*conn, v).isFault());
    EXPECT_EQ(
        conn->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM t_med_bill_header WHERE meisaishoid=7"))
            ->value(0)
            .toInt(),
        0);
    // Zero and empty are the same once stored: the count was saved as "0" but loads as an empty
    // field.
    EXPECT_EQ(load().field(11002), QString()) << "a count of 0 keeps no row";
}

TEST_F(MedStatementStore, WithoutALinkedReceiptTheReceiptOfTheMonthIsUpdated)
{
    addReceipts({ { Value(), 1, 31 } });
    MedStatementValues v = load();
    v.fields[31102] = QStringLiteral("2");
    bool updated = false;
    // Called directly, without a save, to see the flag that reports whether a receipt was changed.
    ASSERT_FALSE(UpdateReceiptVisitLines(*conn, v, &updated).isFault());
    EXPECT_TRUE(updated);
    // The receipt had no such line before, so the count alone adds it: 2 visits at 5550 make
    // 11100. With 16650 the total is 27750, and 30% of it, 8325, becomes 8330.
    EXPECT_EQ(receiptLines(Value()),
        u("基本療養費Ⅰ(看護師等) 3 16650|精神科療養費Ⅰ(看護師等/30分以上) 2 11100|8330"));
}

TEST_F(MedStatementStore, AMonthWithoutReceiptsSavesTheStatementAlone)
{
    MedStatementValues v = load();
    v.fields[11002] = QStringLiteral("5");
    ASSERT_FALSE(SaveMedStatement(*conn, v).isFault());
    EXPECT_EQ(load().field(11002), u("5"));
    // Saving updates receipts that exist but does not create one.
    auto rs = conn->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM t_med_bill_header"));
    EXPECT_EQ(rs->value(0).toInt(), 0);
}

TEST_F(MedStatementStore, AFailedSaveLeavesTheStatementItsItemsAndTheReceiptAsTheyWere)
{
    addReceipts({ { Value(7), 1, 31 } });
    const QString before = receiptLines(Value());
    // The trigger comes after addReceipts, which itself inserts detail lines. It makes the save
    // fail at the receipt. RAISE(ABORT) undoes only the refused statement, so anything the save
    // wrote earlier has to be rolled back by the save itself.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON t_med_bill_detail BEGIN "
                        "SELECT RAISE(ABORT, 'refused'); END"));
    MedStatementValues v = load();
    v.fields[11002] = QStringLiteral("4");
    v.fields[18] = QStringLiteral("別人");
    RecalcMedStatement(v, 11002);
    EXPECT_TRUE(SaveMedStatement(*conn, v).isFault());
    EXPECT_EQ(column("f18"), u("看護 花子"));
    const MedStatementValues back = load();
    EXPECT_EQ(back.field(11002), u("3"));
    EXPECT_EQ(back.field(11000), u("16650"));
    exec(QStringLiteral("DROP TRIGGER refuse"));
    // Compares with the text taken before the failure, so the receipt must still have its old line
    // and share, not just its header.
    EXPECT_EQ(receiptLines(Value()), before);
}

TEST_F(MedStatementStore, AFieldThatIsNoNumberOrDateIsRefusedBeforeAnythingIsWritten)
{
    // One bad item count and one bad date, each with a valid change to field 18 beside it. The
    // name acts as the probe: if it reached the table, the save wrote before it had checked every
    // field.
    for (const auto& [number, text] : { std::pair { 11002, "abc" }, std::pair { 71, "13月" } }) {
        MedStatementValues v = load();
        v.fields[number] = u(text);
        v.fields[18] = QStringLiteral("別人");
        EXPECT_TRUE(SaveMedStatement(*conn, v).isFault()) << number;
        EXPECT_EQ(column("f18"), u("看護 花子"));
    }
}

TEST_F(MedStatementStore, TheMonthSearchFindsByMonthAndInsurerAsParameters)
{
    db::DbFault fault;
    EXPECT_EQ(FindMedStatementByMonth(*conn, QDate(2025, 5, 1), u("06130012"), fault), 7);
    // Joined into the SQL text, this value would make the condition true and find statement 7.
    // Bound as a parameter it is just an insurer number that matches nothing, and finding nothing
    // is not a fault.
    EXPECT_FALSE(FindMedStatementByMonth(*conn, QDate(2025, 5, 1), u("x' OR '1'='1"), fault).has_value());
    EXPECT_FALSE(fault.isFault());
}
