/*
 * Checks the fixed tables behind the service kinds and the small conversions built on them,
 * without a database. Kinds are followed between full name, short name and type code, and from
 * there to their detail frame, their rules for times and provider, and their patterns. The
 * remaining tests cover tool kinds, pattern letters and the mapping between detail columns and sub
 * items. Unknown input is part of each contract: some lookups give it back unchanged, others
 * answer with an empty string, 0 or -1.
 */
#include "schedule/ScheduleItem.h"
#include "schedule/ServiceData.h"
#include "tests/schedule/ScheduleFixture.h"

#include <gtest/gtest.h>

using namespace tvn::schedule;
using tvn::test::q;

TEST(ServiceKinds, ShortNamesTakeTheTextBeforeTheFirstDash)
{
    // The text is cut at the dash first and then looked up, so 福祉用具貸与-ADD becomes 福祉用具貸与 and then
    // 用具. A short name passes through unchanged, and a kind missing from the table comes back as
    // the cut text.
    const struct {
        const char16_t* text;
        const char16_t* shortName;
    } cases[] = {
        { u"福祉用具貸与-ADD", u"用具" },
        { u"訪問看護(介護保険)", u"看介" },
        { u"看介", u"看介" },
        { u"訪問看護(医療保険)-月曜の訪問", u"看医" },
        { u"介護予防訪問看護-A", u"介護予防訪問看護" },
        { u"", u"" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetSvcShortName(q(c.text)), q(c.shortName)) << q(c.text).toStdString();
}

TEST(ServiceKinds, TypeCodesAndNamesByCode)
{
    // The facility matters for 短期入所療養介護: 介護老人保健施設 gives 22 and the hospital 23. The short name
    // without a facility also gives 23. A name not in the table gives an empty code.
    const struct {
        const char16_t* name;
        const char16_t* facility;
        const char16_t* type;
    } types[] = {
        { u"短療", u"", u"23" }, { u"短期入所療養介護", u"介護老人保健施設", u"22" },
        { u"短期入所療養介護", u"療養型病床群を有する病院", u"23" }, { u"介護予防訪問看護", u"", u"" },
        { u"看医", u"", u"00" }, { u"居宅療養管理指導", u"", u"31" }, { u"日常", u"", u"XX" },
        { u"訪問看護(介護保険)-ADD", u"", u"" }, // the whole text is the name
    };
    for (const auto& c : types)
        EXPECT_EQ(GetSvcTypeCd(q(c.name), q(c.facility)), q(c.type)) << q(c.name).toStdString();

    // A code that is not in the table is handed back as it is.
    EXPECT_EQ(GetSvcNameByTypeCd(q(u"63")), q(u"63"));
    // 22 and 23 lead to the same name, so the facility cannot be recovered from the name.
    EXPECT_EQ(GetSvcNameByTypeCd(q(u"22")), q(u"短期入所療養介護"));
    EXPECT_EQ(GetSvcNameByTypeCd(q(u"23")), q(u"短期入所療養介護"));
    EXPECT_EQ(GetSvcNameByTypeCd(q(u"他")), q(u"その他"));
    // Every kind survives the way through the tables: name, type code, name, short name.
    for (const SvcKind& k : SvcKinds())
        EXPECT_EQ(GetSvcShortName(GetSvcNameByTypeCd(GetSvcTypeCd(k.name, {}))), k.shortName)
            << k.name.toStdString();
}

TEST(ServiceKinds, PropertiesAcceptFullAndShortNames)
{
    EXPECT_TRUE(SvcNeedsTimes(q(u"訪問看護(介護保険)")));
    EXPECT_TRUE(SvcNeedsTimes(q(u"通介")));
    // The rule differs by kind: 訪問リハ may be saved without times.
    EXPECT_FALSE(SvcNeedsTimes(q(u"訪問リハ")));
    EXPECT_TRUE(SvcStoresNoTimes(q(u"短期入所生活介護")));
    EXPECT_TRUE(SvcStoresNoTimes(q(u"用具")));
    EXPECT_FALSE(SvcStoresNoTimes(q(u"看介")));
    EXPECT_TRUE(SvcRefreshesNursStat(q(u"短期入所療養介護")));
    EXPECT_FALSE(SvcRefreshesNursStat(q(u"訪問介護")));
    // Frames 12 and 13 have no provider to choose.
    EXPECT_FALSE(SvcFrameHasProvider(12));
    EXPECT_FALSE(SvcFrameHasProvider(13));
    EXPECT_TRUE(SvcFrameHasProvider(2));
}

TEST(ServiceKinds, DetailFramesByCaption)
{
    // Some captions add words after the kind's name and others are the name alone, so the search
    // below has to cope with both.
    EXPECT_EQ(SvcFrameCaption(2), q(u"訪問看護(介護保険) 内容詳細"));
    EXPECT_EQ(SvcFrameCaption(7), q(u"訪問介護"));
    // Frames count from 1; 0 means no frame and has an empty caption.
    EXPECT_EQ(SvcFrameCaption(0), QString());
    EXPECT_EQ(FindSvcFrame(q(u"短期入所療養介護")), 6);
    EXPECT_EQ(FindSvcFrame(q(u"訪問介護")), 7);
    EXPECT_EQ(FindSvcFrame(q(u"主な日常生活上の活動")), 13);
    // Only full names match captions.
    EXPECT_EQ(FindSvcFrame(q(u"看介")), 0);
    EXPECT_EQ(FindSvcFrame(QString()), 0);
}

TEST(ServiceKinds, TimesAndProviderOfAnItem)
{
    // One missing time is enough for a kind that needs both.
    EXPECT_TRUE(SvcTimesMissing(q(u"訪問看護(介護保険)"), q(u"9:00"), QString()));
    EXPECT_FALSE(SvcTimesMissing(q(u"訪問看護(介護保険)"), q(u"9:00"), q(u"9:30")));
    // A kind that needs no times is never short of them, even with both empty.
    EXPECT_FALSE(SvcTimesMissing(q(u"訪問リハ"), QString(), QString()));

    ScheduleItem item;
    // This kind stores no times, so the two given are dropped while the provider is kept.
    StoreSvcTimesAndProvider(item, q(u"短期入所生活介護"), q(u"9:00"), q(u"17:00"), q(u"1310000002"));
    EXPECT_EQ(item.sub[kSubStartTime], QString());
    EXPECT_EQ(item.sub[kSubEndTime], QString());
    EXPECT_EQ(item.sub[kSubPvdNo], q(u"1310000002"));
    // The same item is used again: the empty provider must overwrite the number left by the first
    // call.
    StoreSvcTimesAndProvider(item, q(u"看介"), q(u"9:00"), q(u"9:30"), QString());
    EXPECT_EQ(item.sub[kSubStartTime], q(u"9:00"));
    EXPECT_EQ(item.sub[kSubEndTime], q(u"9:30"));
    EXPECT_EQ(item.sub[kSubPvdNo], QString());
}

TEST(ServiceKinds, ToolKinds)
{
    EXPECT_EQ(GetToolKindCd(q(u"移動用リフト")), q(u"12"));
    EXPECT_EQ(GetToolKindName(q(u"10")), q(u"歩行補助つえ"));
    // An unknown code or name gives an empty string.
    EXPECT_EQ(GetToolKindName(q(u"13")), QString());
    EXPECT_EQ(GetToolKindCd(q(u"杖")), QString());
    const QStringList combo = ToolComboNames();
    ASSERT_EQ(combo.size(), 12);
    // The combo has its own order: the tool with code 12 stands at index 6, so an index must not
    // be taken for a code.
    EXPECT_EQ(combo[6], q(u"移動用リフト"));
    EXPECT_EQ(combo[7], q(u"手すり"));
    EXPECT_EQ(combo[11], q(u"痴呆性老人徘徊感知器"));
}

TEST(PatternLetters, NineLettersAndTheirComboEntries)
{
    EXPECT_EQ(GetPatternLetter(0), q(u"A"));
    EXPECT_EQ(GetPatternLetter(8), q(u"I"));
    EXPECT_EQ(GetPatternLetter(9), QString());
    EXPECT_EQ(GetPatternLetter(-1), QString());
    // The third entry lacks the space before its letter, so C is not found. The match is exact and
    // respects case, which is why b fails too.
    const QStringList combo { q(u"パターン A"), q(u"パターン B"), q(u"パターンC") };
    EXPECT_EQ(FindPatternIndex(combo, q(u"B")), 1);
    EXPECT_EQ(FindPatternIndex(combo, q(u"C")), -1);
    EXPECT_EQ(FindPatternIndex(combo, q(u"b")), -1);
}

TEST(ScheduleItemColumns, DetailNumbersAndSubItems)
{
    // Up to 8 the numbers agree; from 9 on the sub item is 5 higher, so 9 becomes 14 and 25
    // becomes 30.
    const struct {
        int dtl, sub;
    } pairs[] = { { 1, 1 }, { 8, 8 }, { 9, 14 }, { 25, 30 } };
    for (const auto& p : pairs) {
        EXPECT_EQ(DtlNoToSubItem(p.dtl), p.sub);
        EXPECT_EQ(SubItemToDtlNo(p.sub), p.dtl);
    }
    EXPECT_EQ(DtlNoToSubItem(0), 0);
    EXPECT_EQ(DtlNoToSubItem(-3), 0);
    // Sub items 9 to 13 lie in the gap of that shift and hold no detail column, so they answer 0
    // like numbers below 1.
    for (int k : { 0, -1, 9, 11, 13 })
        EXPECT_EQ(SubItemToDtlNo(k), 0) << k;
}

TEST(ServiceKinds, PatternListsOfAKind)
{
    // The filter goes by the type code at the front of the tag; the text merely repeats it here.
    auto pattern = [](const char* tag) {
        ScheduleItem item;
        item.text = QString::fromLatin1(tag);
        item.tag = QString::fromLatin1(tag);
        return item;
    };
    // The last tag is a bare code without a dash and must still count as kind 15.
    const QList<ScheduleItem> all = { pattern("23-1"), pattern("15-2"), pattern("22-3"), pattern("16-4"),
        pattern("21-5"), pattern("15") };
    // Matches keep the order of the full list, so 23-1 comes before 22-3. A known kind without
    // patterns and an unknown kind both give an empty list.
    const struct {
        const char16_t* name;
        QStringList tags;
    } cases[] = {
        // Both facility codes of short-stay medical care are listed.
        { u"短期入所療養介護", { "23-1", "22-3" } },
        { u"短療", { "23-1", "22-3" } },
        { u"通所介護", { "15-2", "15" } },
        { u"短期入所生活介護", { "21-5" } },
        { u"福祉用具貸与", {} },
        { u"知らない種類", {} },
    };
    for (const auto& c : cases) {
        QStringList tags;
        for (const ScheduleItem& item : FilterTempList(all, q(c.name)))
            tags << item.tag;
        EXPECT_EQ(tags, c.tags) << q(c.name).toStdString();
    }
}
