// The rules of the medical statement page: code boxes, labels, circles,
// zero amounts, diseases, 特記事項, place of death, periods, prefecture
// number, information targets, item formats, calendar cells and the font
// fitting's floor.

#include "medical/MeisaiRules.h"

#include <gtest/gtest.h>

namespace tvn::medical {
namespace {

// Turns a QString into UTF-8 bytes so results compare with plain literals and a failed check
// prints readable text.
std::string s(const QString& q)
{
    return q.toStdString();
}

// The four top boxes come from f05 to f08. The second box needs two fields: f06 is looked at
// before f05, so f05 = 2 with f06 = 2 gives "4 退職" and not "1 国".
TEST(MeisaiRules, TopBoxes)
{
    // The flags shaho and kouhi follow f05 here: 1 sets the first, 3 the second, and 2, 4 or an
    // empty value neither.
    struct Case {
        const char* name;
        Value f05, f06, f07, f08;
        const char *top2, *top3, *top4;
        bool shaho, kouhi;
    };
    // The last row feeds null values, an unlisted 9 and a 0. Boxes two to four must then be empty
    // text rather than a default choice.
    const Case cases[] = {
        { "社保 単独 本人", 1, 0, 1, 1, "1 社", "1 単独", "2 本人", true, false },
        { "国保 2併 家族", 2, 0, 2, 2, "1 国", "2 2併", "6 家族", false, false },
        { "公費単独", 3, 0, 1, 3, "2 公費", "1 単独", "4 六歳", false, true },
        { "後期 marker wins the box", 4, 1, 3, 4, "3 後期", "3 3併", "8 高齢一", false, false },
        { "退職 over 国保", 2, 2, 1, 5, "4 退職", "1 単独", "0 高齢7", false, false },
        { "unlisted and empty", Value(), Value(), 9, 0, "", "", "", false, false },
    };
    for (const Case& c : cases) {
        const MeisaiTopBoxes b = MeisaiTopBoxesOf(c.f05, c.f06, c.f07, c.f08);
        // The first box does not depend on the input, so it is expected even where the other three
        // stay empty.
        EXPECT_EQ(s(b.top1), "6 訪問") << c.name;
        EXPECT_EQ(s(b.top2), c.top2) << c.name;
        EXPECT_EQ(s(b.top3), c.top3) << c.name;
        EXPECT_EQ(s(b.top4), c.top4) << c.name;
        EXPECT_EQ(b.shaho, c.shaho) << c.name;
        EXPECT_EQ(b.kouhi, c.kouhi) << c.name;
    }
}

// Unlisted codes give an empty label, so sex "3" and era 令 print nothing.
TEST(MeisaiRules, SexAndEraLabels)
{
    EXPECT_EQ(s(MeisaiSexLabel(QStringLiteral("1"))), "1 男");
    EXPECT_EQ(s(MeisaiSexLabel(QStringLiteral("2"))), "2 女");
    EXPECT_EQ(s(MeisaiSexLabel(QStringLiteral("3"))), "");
    // Both the single character and the one-glyph era sign must reach the same label, as data may
    // hold either form.
    const std::pair<const char*, const char*> eras[]
        = { { "明", "1 明" }, { "㍾", "1 明" }, { "大", "2 大" }, { "㍽", "2 大" }, { "昭", "3 昭" },
              { "㍼", "3 昭" }, { "平", "4 平" }, { "㍻", "4 平" }, { "令", "" }, { "", "" } };
    for (const auto& [era, label] : eras)
        EXPECT_EQ(s(MeisaiEraLabel(QString::fromUtf8(era))), label) << era;
}

TEST(MeisaiRules, BenefitRateAndReduction)
{
    // circle is the 1-based number of the printed choice, 0 for none. label carries the rate
    // itself when it has no choice of its own, as for "6".
    struct Case {
        const char* f16;
        bool kouhi, shaho, wariai;
        int circle;
        const char* label;
    };
    const Case cases[] = {
        { "10", false, false, false, 1, "" },
        { "9", false, true, false, 2, "" },
        { "9", false, true, true, 0, "" }, // 社保 with the rate left off
        { "9", false, false, true, 2, "" }, // the setting is for 社保 only
        { "8", false, false, false, 3, "" },
        { "7", false, false, false, 4, "" },
        { "6", false, false, false, 0, "6" },
        { "10", true, false, false, 0, "" }, // 公費単独
        { "", false, false, false, 0, "" },
    };
    // The rate counts down while the circle counts up: "10" is circle 1, "9" is 2, "8" is 3, "7"
    // is 4. The flags kouhi, and shaho together with wariai, clear the circle and leave the label
    // empty too.
    for (const Case& c : cases) {
        const MeisaiRate r = MeisaiRateOf(QString::fromUtf8(c.f16), c.kouhi, c.shaho, c.wariai);
        EXPECT_EQ(r.circle, c.circle) << c.f16 << c.kouhi << c.shaho << c.wariai;
        EXPECT_EQ(s(r.label), c.label) << c.f16;
    }
    using C = std::array<bool, 4>;
    // The second argument picks one of the first two circles and the third one of the last two.
    // With "1" and "2" that is index 0 and index 3.
    EXPECT_EQ(MeisaiReductionCircles(QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2")),
        (C { true, false, false, true }));
    // The first argument only has to be present: "500" works as well as "2", and the swapped
    // choices move the circles to indexes 1 and 2.
    EXPECT_EQ(MeisaiReductionCircles(QStringLiteral("500"), QStringLiteral("2"), QStringLiteral("1")),
        (C { false, true, true, false }));
    // Without a first argument no circle is drawn, even though both choices are given.
    EXPECT_EQ(MeisaiReductionCircles({}, QStringLiteral("1"), QStringLiteral("1")), (C {}));
}

TEST(MeisaiRules, ZeroAmountsKeepTheDaysAndThePublicBurdens)
{
    // For these field numbers a lone "0" is printed as nothing.
    for (int n : { 84, 85, 86, 87, 88, 90, 111 })
        EXPECT_EQ(s(MeisaiZeroAmountText(n, QStringLiteral("0"))), "") << n;
    // These neighbours keep their zero, so the rule has to be a list of numbers and not a range:
    // 88 and 90 are blanked while 89 between them is not.
    for (int n : { 73, 74, 75, 89, 91 })
        EXPECT_EQ(s(MeisaiZeroAmountText(n, QStringLiteral("0"))), "0") << n;
    // Only zero is blanked. A real amount passes through unchanged, thousands separator included.
    EXPECT_EQ(s(MeisaiZeroAmountText(84, QStringLiteral("12,000"))), "12,000");
    EXPECT_EQ(s(MeisaiZeroAmountText(15, QStringLiteral("0"))), "0") << "an untagged field";
}

TEST(MeisaiRules, DiseaseLines)
{
    using L = std::array<QString, 4>;
    // An empty line that exists still gets its number, so the text yields "2." and "3.". The
    // fourth entry carries no number and is simply empty.
    EXPECT_EQ(MeisaiDiseaseLines(QStringLiteral("A\r\n\r\n\r\n")),
        (L { QStringLiteral("1.A"), QStringLiteral("2."), QStringLiteral("3."), QString() }));
    // The fourth line is passed on without a number, and a fifth line is dropped.
    EXPECT_EQ(MeisaiDiseaseLines(QStringLiteral("A\nB\nC\nD\nE")),
        (L { QStringLiteral("1.A"), QStringLiteral("2.B"), QStringLiteral("3.C"), QStringLiteral("D") }));
    // Lines missing from the text get no number at all, unlike the empty lines in the first check.
    EXPECT_EQ(MeisaiDiseaseLines(QStringLiteral("A")), (L { QStringLiteral("1.A"), {}, {}, {} }));
}

TEST(MeisaiRules, KouhiShownAndKijunCircles)
{
    // With the flag set the two amounts do not matter. Without it the entry shows only when they
    // differ, as 90 and 100 do.
    EXPECT_TRUE(MeisaiKouhiShown(true, QStringLiteral("100"), QStringLiteral("100")));
    EXPECT_FALSE(MeisaiKouhiShown(false, QStringLiteral("100"), QStringLiteral("100")));
    EXPECT_TRUE(MeisaiKouhiShown(false, QStringLiteral("90"), QStringLiteral("100")));

    using C = std::array<bool, 3>;
    // One value may light two circles: "41" gives the first and second together. "5" and "52"
    // match no choice and light none.
    const std::pair<const char*, C> cases[] = { { "11", { true, false, false } },
        { "21", { false, true, false } }, { "30", { false, false, true } }, { "41", { true, true, false } },
        { "", {} }, { "5", {} }, { "52", {} } };
    for (const auto& [value, circles] : cases)
        EXPECT_EQ(MeisaiKijunCircles(QString::fromUtf8(value)), circles) << value;
}

TEST(MeisaiRules, PlaceOfDeath)
{
    // Ten full-width spaces (U+3000), the room left for handwriting when 5 is chosen without a
    // detail.
    const QString blank(10, QChar(0x3000));
    struct Case {
        QString in;
        QString text;
        double size;
    };
    // A tab separates the choice from its detail, and an empty detail after the tab counts as no
    // detail. Without a valid choice all five are listed in one line, which is why the size drops
    // from 9 to 7 and the bracket holds five spaces instead of ten.
    const Case cases[] = {
        { QStringLiteral("1 自宅"), QStringLiteral("1 自宅"), 9 },
        { QStringLiteral("4"), QStringLiteral("4 診療所"), 9 },
        { QStringLiteral("5 その他\t老人ホーム"), QStringLiteral("5 その他 (老人ホーム)"), 9 },
        { QStringLiteral("5 その他"), QStringLiteral("5 その他 (") + blank + u')', 9 },
        { QStringLiteral("5 その他\t"), QStringLiteral("5 その他 (") + blank + u')', 9 },
        { QString(), QStringLiteral("1 自宅　2 施設　3 病院　4 診療所　5 その他 (　　　　　)"), 7 },
        { QStringLiteral("x"), QStringLiteral("1 自宅　2 施設　3 病院　4 診療所　5 その他 (　　　　　)"), 7 },
    };
    for (const Case& c : cases) {
        const MeisaiPlaceDead p = MeisaiPlaceDeadOf(c.in);
        EXPECT_EQ(s(p.text), s(c.text)) << s(c.in);
        EXPECT_EQ(p.size, c.size) << s(c.in);
    }
}

TEST(MeisaiRules, TokkiMarksAndDetails)
{
    // The array index is one less than the printed number: entry 3 becomes ④. Entries left out
    // stay null strings.
    std::array<QString, 10> tokki;
    tokki[3] = QStringLiteral("特地\t離島");
    tokki[4] = QStringLiteral("介");
    tokki[9] = QStringLiteral("連");
    const MeisaiTokki t = MeisaiTokkiOf(tokki, QStringLiteral("自由記載"));
    const QStringList lines = t.marks.split(u'\n');
    ASSERT_EQ(lines.size(), 10);
    // An unused entry keeps its plain full-width number and its standard mark, so the list has ten
    // lines whatever is set.
    EXPECT_EQ(s(lines[2]), "３ 従");
    EXPECT_EQ(s(lines[3]), "④ 特地");
    EXPECT_EQ(s(lines[4]), "⑤ 介");
    EXPECT_EQ(s(lines[9]), "⑩ 連");
    // 介 has no details; a marked code without a tab gives its whole text.
    EXPECT_EQ(s(t.details), "自由記載\n④特地 離島\n⑩連 連");
    // With no marks and no free text the details are empty, without a stray line break.
    EXPECT_EQ(s(MeisaiTokkiOf({}, {}).details), "");
}

TEST(MeisaiRules, PeriodsPrefectureInfoTargets)
{
    // The middle period has no end date and is left out whole. The remaining two are joined by a
    // single space.
    EXPECT_EQ(s(MeisaiCombinedPeriods({ { QStringLiteral("06年5月1日"), QStringLiteral("06年5月14日") },
                  { QStringLiteral("06年5月20日"), QString() },
                  { QStringLiteral("06年5月25日"), QStringLiteral("06年5月31日") } })),
        "06年5月1日～06年5月14日 06年5月25日～06年5月31日");
    EXPECT_EQ(s(MeisaiCombinedPeriods({ { QString(), QString() } })), "");

    // The number is taken from the first source that is not blank: the first argument, then the
    // leading two characters of the second, then the third.
    EXPECT_EQ(
        s(MeisaiPrefectureNumber(QStringLiteral("13"), QStringLiteral("2710000001"), QStringLiteral("27"))),
        "13");
    // Two spaces count as blank, so the second argument decides and its first two characters give
    // 27, not the 13 offered last.
    EXPECT_EQ(
        s(MeisaiPrefectureNumber(QStringLiteral("  "), QStringLiteral("2710000001"), QStringLiteral("13"))),
        "27");
    // Here the leading two characters of the second argument are blank as well, so the third is
    // used with its spaces trimmed.
    EXPECT_EQ(
        s(MeisaiPrefectureNumber(QString(), QStringLiteral("  10000001"), QStringLiteral(" 14 "))), "14");
    EXPECT_EQ(s(MeisaiPrefectureNumber(QString(), QString(), QString())), "");

    // A chosen target gets a circled number, one not chosen a full-width digit.
    EXPECT_EQ(s(MeisaiInfoTargetCaption(1, true)), "①　市(区)町村等");
    EXPECT_EQ(s(MeisaiInfoTargetCaption(2, false)), "２　学校");
    EXPECT_EQ(s(MeisaiInfoTargetCaption(3, true)), "③　医療機関等");
}

TEST(MeisaiRules, ItemFormatsAndCalendarCells)
{
    // Listed ids get the thousands format. Close neighbours do not: 11001 is formatted and 11002
    // is not, so the ids cannot be merged into a range.
    for (int id : { 11000, 11001, 11010, 11020, 39050, 39051, 39060, 39070, 51002 })
        EXPECT_EQ(s(MeisaiItemFormat(id)), "#,##0") << id;
    for (int id : { 11002, 39052, 51003 })
        EXPECT_EQ(s(MeisaiItemFormat(id)), "") << id;

    // The cell number is the day of the month. Cells past the month's end are empty, so June stops
    // at 30.
    const QDate june(2024, 6, 1);
    EXPECT_EQ(s(MeisaiCalendarCellText(15, june)), "15");
    EXPECT_EQ(s(MeisaiCalendarCellText(30, june)), "30");
    for (int cell = 31; cell <= 35; ++cell)
        EXPECT_EQ(s(MeisaiCalendarCellText(cell, june)), "") << cell;
    // 2024 is a leap year, so cell 29 is filled in February and cell 30 is empty.
    EXPECT_EQ(s(MeisaiCalendarCellText(29, QDate(2024, 2, 1))), "29");
    EXPECT_EQ(s(MeisaiCalendarCellText(30, QDate(2024, 2, 1))), "");
}

TEST(MeisaiRules, FontFittingStopsAtItsFloor)
{
    // Counts how often the width is measured, which shows that the loop ends.
    int calls = 0;
    // A text 100 twips wide per point: fits 1000 twips (with 50 spare)
    // below 9.5 pt, so 9.3 is the first of 14.5, 14.3, ... that fits.
    const double fits = MeisaiFitFontDown(14.5, 0.2, 6, 1000, 50, [&](double size) {
        ++calls;
        return size * 100;
    });
    // The 26th step down from 14.5 gives 9.3, where 930 + 50 stays under 1000. DOUBLE_EQ allows
    // for the rounding that repeated steps of 0.2 leave behind.
    EXPECT_DOUBLE_EQ(fits, 9.3);
    // A text that never fits stops at the floor after a bounded number of
    // steps, never at 0.
    calls = 0;
    const double floor = MeisaiFitFontDown(14.5, 0.2, 6, 1000, 50, [&](double) {
        ++calls;
        return 1e9;
    });
    EXPECT_EQ(floor, 6);
    // From 14.5 down to 6.1 there are 43 sizes in steps of 0.2, and the next would fall below 6.
    EXPECT_LE(calls, 43);
    // A step of 0 could never shrink the text, so the starting size comes back instead of an
    // endless loop.
    EXPECT_EQ(MeisaiFitFontDown(14.5, 0, 6, 1000, 50, [](double) { return 1e9; }), 14.5);
}

} // namespace
} // namespace tvn::medical
