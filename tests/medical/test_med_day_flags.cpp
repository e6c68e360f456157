/*
 * Checks how the values of several visit rows of one day merge into a single flags object. The
 * setters are called in the order the rows would come, and the getters then give the day's result.
 * In the normal mode a stronger value already held survives a weaker one that follows, while
 * overwrite mode lets the last value stand. Out-of-range use and a missing first visit do not stop
 * the work but show up as text in ErrorInfo(), which InitFlag() resets. No database is needed.
 */
#include "medical/HoumonKangoIryouH2604.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tvn::medical;

namespace {

QString t(const char* s)
{
    return QString::fromUtf8(s);
}

const QString kNoFirstVisit
    = t("(1回目の実績(※「複数回(2回)」「3回」のチェックが付いていない実績)が存在しない)");

} // namespace

TEST(MedDayFlags, ValuesOfSeveralRowsMerge)
{
    using Flags = clsHoumonKangoIryouH2604;
    // rows plays the day's rows into the object and read turns the result into text, so cases
    // about different getters can share one table.
    struct Case {
        const char* name;
        std::function<void(Flags&)> rows;
        std::function<QString(Flags&)> read;
        const char* expected;
    };
    // In these codes "2" says yes and "1" no. Many cases come in pairs with the calls swapped, to
    // prove that the result does not depend on the order of the rows.
    const Case cases[] = {
        { "LongVisitYesThenNo", [](Flags& f) { f.setChoujikan(t("2")), f.setChoujikan(t("1")); },
            [](Flags& f) { return f.Choujikan(); }, "2" },
        { "LongVisitNoThenYes", [](Flags& f) { f.setChoujikan(t("1")), f.setChoujikan(t("2")); },
            [](Flags& f) { return f.Choujikan(); }, "2" },
        { "LowerStaffTypeWins",
            [](Flags& f) { f.setShokuinShubetsu(1, t("4")), f.setShokuinShubetsu(1, t("1")); },
            [](Flags& f) { return f.ShokuinShubetsu(1); }, "1" },
        { "FirstStaffTypeStaysAgainstAHigherOne",
            [](Flags& f) { f.setShokuinShubetsu(2, t("2")), f.setShokuinShubetsu(2, t("3")); },
            [](Flags& f) { return f.ShokuinShubetsu(2); }, "2" },
        { "SecondThenThirdVisit", [](Flags& f) { f.setNanbyoutou2(t("2")), f.setNanbyoutou3(t("2")); },
            [](Flags& f) { return f.NanbyoutouFukusuukaiHoumon(); }, "3" },
        { "ThirdThenSecondVisit", [](Flags& f) { f.setNanbyoutou3(t("2")), f.setNanbyoutou2(t("2")); },
            [](Flags& f) { return f.NanbyoutouFukusuukaiHoumon(); }, "3" },
        { "SecondVisitThenNo", [](Flags& f) { f.setNanbyoutou2(t("2")), f.setNanbyoutou2(t("1")); },
            [](Flags& f) { return f.NanbyoutouFukusuukaiHoumon(); }, "2" },
        { "ContactNoAfterResponse",
            [](Flags& f) { f.setNijuuyojikanTaiou(t("2")), f.setNijuuyojikanRenraku(t("1")); },
            [](Flags& f) { return f.NijuuyojikanKasan(); }, "3" },
        { "ContactAfterResponseStaysResponse",
            [](Flags& f) { f.setNijuuyojikanTaiou(t("2")), f.setNijuuyojikanRenraku(t("2")); },
            [](Flags& f) { return f.NijuuyojikanKasan(); }, "3" },
        { "ContactAlone", [](Flags& f) { f.setNijuuyojikanRenraku(t("2")); },
            [](Flags& f) { return f.NijuuyojikanKasan(); }, "2" },
        { "SevereAfterOrdinary", [](Flags& f) { f.setJuushoushaFutuu(t("2")), f.setJuushoushaTakai(t("2")); },
            [](Flags& f) { return f.JuushoushaKasan(); }, "3" },
        { "DischargeGuidanceWithSpecialManagement", [](Flags& f) { f.setTaiinjiKyoudoushidou(t("3")); },
            [](Flags& f) { return f.TaiinjiKyoudoushidou(); }, "3" },
        { "TypeZeroMarksNothing", [](Flags& f) { f.setKihonRyouyouhi(t("0")); },
            [](Flags& f) { return QString::number(f.KihonRyouyouhiFlag(1) + f.KihonRyouyouhiFlag(7)); },
            "0" },
        { "TypeEightMarksNothing", [](Flags& f) { f.setKihonRyouyouhi(t("8")); },
            [](Flags& f) {
                // Adds up the flags of types 1 to 7, so a sum of 0 proves that type "8" set none
                // of them.
                int n = 0;
                for (int k = 1; k <= 7; ++k)
                    n += f.KihonRyouyouhiFlag(k);
                return QString::number(n);
            },
            "0" },
        { "PsychiatricType", [](Flags& f) { f.setKihonRyouyouhi(t("6")); },
            [](Flags& f) { return QString::number(f.Seishinka()); }, "1" },
        { "NightThree", [](Flags& f) { f.setYakanSouchouShinyaKasan(t("3")); },
            [](Flags& f) { return f.YakanSouchouKasan() + f.Shinyakasan() + f.YakanSouchouShinyaKasan(); },
            "2"
            "2" },
        { "LateNightFour", [](Flags& f) { f.setYakanSouchouShinyaKasan(t("4")); },
            [](Flags& f) {
                // The bars show which part is empty: value "4" leaves the first getter empty and
                // gives 2 and 3 for the others. Joined without bars, "23" would not tell.
                return f.YakanSouchouKasan() + u'|' + f.Shinyakasan() + u'|' + f.YakanSouchouShinyaKasan();
            },
            "|2|3" },
        { "FiveCountsAsNone", [](Flags& f) { f.setYakanSouchouShinyaKasan(t("5")); },
            [](Flags& f) { return f.YakanSouchouKasan() + f.Shinyakasan() + f.YakanSouchouShinyaKasan(); },
            "111" },
        { "PsychiatricStaffFiveThenThree",
            [](Flags& f) {
                // The type is set before the staff values because it decides how they merge. With
                // type 4, "5" followed by "3" ends as "3"; with type 1 below, "3" followed by "4"
                // ends as "4".
                f.setKihonRyouyouhi(t("4"));
                f.setFukusuumeiHoumonKasan(t("5"));
                f.setFukusuumeiHoumonKasan(t("3"));
            },
            [](Flags& f) { return f.FukusuumeiHoumonKasan(); }, "3" },
        { "OtherStaffThreeThenFour",
            [](Flags& f) {
                f.setKihonRyouyouhi(t("1"));
                f.setFukusuumeiHoumonKasan(t("3"));
                f.setFukusuumeiHoumonKasan(t("4"));
            },
            [](Flags& f) { return f.FukusuumeiHoumonKasan(); }, "4" },
        { "OtherStaffFourThenThree",
            [](Flags& f) {
                // No type is set here, and "4" still holds against a later "3", so the order of
                // these two values makes no difference outside the psychiatric types.
                f.setFukusuumeiHoumonKasan(t("4"));
                f.setFukusuumeiHoumonKasan(t("3"));
            },
            [](Flags& f) { return f.FukusuumeiHoumonKasan(); }, "4" },
        { "InformationProvisionParts",
            [](Flags& f) { f.SetJouhouTeikyouRyouyouhiStatus(t("2中野区役所\t\t4山田医院\t1x\t5y")); },
            [](Flags& f) {
                // The tab-separated text is spread over three parts. The entry that began with 4
                // comes back from part 3 with a leading 2, part 2 stays empty, and the entries
                // "1x" and "5y" leave no trace.
                return f.JouhouTeikyouRyouyouhi(1) + u'|' + f.JouhouTeikyouRyouyouhi(2) + u'|'
                    + f.JouhouTeikyouRyouyouhi(3);
            },
            "2中野区役所||2山田医院" },
        { "AdditionsOnlyMergesHigher", [](Flags& f) { f.setKasanNomi(t("2")), f.setKasanNomi(t("0")); },
            [](Flags& f) { return f.KasanNomi(); }, "2" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new object; flags left by an earlier case would merge into this one.
        Flags f;
        c.rows(f);
        EXPECT_EQ(c.read(f), t(c.expected));
    }
}

TEST(MedDayFlags, AFreshDayReadsNoneAndMissesItsFirstVisit)
{
    clsHoumonKangoIryouH2604 f;
    // With nothing set, these getters answer "1", the code for no, and not an empty text.
    EXPECT_EQ(f.NanbyoutouFukusuukaiHoumon(), u"1");
    EXPECT_EQ(f.NijuuyojikanKasan(), u"1");
    EXPECT_EQ(f.JuushoushaKasan(), u"1");
    EXPECT_EQ(f.TaiinjiKyoudoushidou(), u"1");
    EXPECT_EQ(f.YakanSouchouShinyaKasan(), u"1");
    EXPECT_FALSE(f.DataFlag());
    EXPECT_EQ(f.ErrorInfo(), kNoFirstVisit);
    // A staff type for visit 1 is enough to count as the first visit, so the complaint disappears
    // without any reset.
    f.setShokuinShubetsu(1, t("1"));
    EXPECT_EQ(f.ErrorInfo(), QString());
}

TEST(MedDayFlags, ProblemsAreCollectedWithTheirValues)
{
    clsHoumonKangoIryouH2604 f;
    // Visit 1 is filled in first so that the missing-visit text does not mix with the problems
    // under test.
    f.setShokuinShubetsu(1, t("1"));
    f.setShokuinShubetsu(0, t("2"));
    f.setShokuinShubetsu(9, t("1"));
    // Visit numbers 0 and 9 are refused, and each refusal is noted as number and value, joined by
    // a line break in the order of the calls.
    EXPECT_EQ(f.ErrorInfo(), t("(職員種別:0,2)\r\n(職員種別:9,1)"));
    // Reading can add a problem too: asking for visit 8 returns an empty text and appends a [Get]
    // entry. ErrorInfo() therefore depends on which getters ran before it.
    EXPECT_EQ(f.ShokuinShubetsu(8), QString());
    EXPECT_TRUE(f.ErrorInfo().endsWith(t("\r\n([Get]職員種別:8)")));
    // The reset drops the collected problems and also the staff type of visit 1, which is why the
    // missing-visit text is back.
    f.InitFlag();
    EXPECT_EQ(f.ErrorInfo(), kNoFirstVisit);
}

TEST(MedDayFlags, OverwriteModeReplacesInsteadOfMerging)
{
    clsHoumonKangoIryouH2604 f;
    // The mode is switched on before the first value, so each setter below replaces what is there.
    f.setOverWriteMode(true);
    f.setChoujikan(t("2"));
    f.setChoujikan(t("1"));
    EXPECT_EQ(f.Choujikan(), u"1");
    f.setNanbyoutou3(t("2"));
    f.setNanbyoutou2(t("2"));
    // In merging mode the same two calls give "3", as the table above expects; here the later
    // second-visit flag wins.
    EXPECT_EQ(f.NanbyoutouFukusuukaiHoumon(), u"2");
    // A "no" also takes the flag back to "1", where merging would have kept "2".
    f.setNanbyoutou2(t("1"));
    EXPECT_EQ(f.NanbyoutouFukusuukaiHoumon(), u"1");
}
