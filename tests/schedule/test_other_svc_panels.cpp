/*
 * Checks the rules of the service panels on plain state objects: which controls a click changes,
 * how the choices become the slots of a ScheduleItem, and how they are read back. A panel is
 * cleared first, then edited by clicks, stored by its Set function and loaded by its Get function,
 * while its Chk function tells whether it may be stored. The first tests send whole panels through
 * that round trip with checkCases; the later ones take up single rules, such as boxes that exclude
 * each other, slots that cannot be read and texts that would break their slot.
 */
#include "schedule/OtherSvcPanels.h"
#include "tests/schedule/PanelFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tvn::schedule;
using namespace tvn::test;

namespace {

// What a panel of options and boxes shows as chosen.
template <class State> QString values(const State& s)
{
    // Gives one line of chosen numbers for each group, such as "opt 911" and "chk 901 903", so two
    // panels can be compared as text and a failure shows which control differs.
    return chosenCtls("opt", s.opt) + chosenCtls("chk", s.chk);
}
QString values(const HomeHelpPanelState& s)
{
    // The time category is added by its index, -1 when none is chosen.
    return chosenCtls("opt", s.opt) + chosenCtls("chk", s.chk) + QString::number(s.timeCls.index);
}
QString values(const RowTextPanelState& s)
{
    // The brackets keep empty texts visible, so a text that slipped into the next row changes the
    // result.
    QString out = chosenCtls("row", s.opt);
    for (const PanelText& t : s.texts)
        out += QLatin1Char('[') + t.text + QLatin1Char(']');
    return out;
}

// One panel's cases: what the user does on a freshly cleared panel, the
// slots it stores and, where the panel moves them, the times.
template <class State> struct PanelCase {
    const char* name;
    std::function<void(State&)> user;
    // The slots are joined by "|", and a slot the panel does not write stays empty.
    const char* dtl; // dtl01 .. dtl08
    PanelTimes times = {}; // for the panels that move the times
};

// Stores each case from a cleared panel, loads the stored item into another
// cleared panel and stores that again: the slots are those of the case, the
// loaded panel shows what was edited, and storing it again changes nothing.
template <class State>
void checkCases(const std::vector<PanelCase<State>>& cases, std::function<void(State&)> clear,
    std::function<bool(State&, const ScheduleItem&)> get,
    std::function<void(const State&, ScheduleItem&)> set, std::function<bool(const State&)> chk)
{
    for (const PanelCase<State>& c : cases) {
        State edited;
        clear(edited);
        c.user(edited);
        ScheduleItem item;
        set(edited, item);
        EXPECT_EQ(dtlRow(item, 8), QString::fromUtf8(c.dtl)) << c.name;
        EXPECT_TRUE(chk(edited)) << c.name;
        // Panels without times skip this check when compiled. For a panel that has them, a case
        // that names no times expects them all empty.
        if constexpr (requires { edited.times; }) {
            EXPECT_EQ(edited.times, c.times) << c.name;
        }

        State loaded;
        // Loading leaves a control alone when its slot is bad, so the panel must start from a
        // known state.
        clear(loaded);
        EXPECT_TRUE(get(loaded, item)) << c.name;
        // Needed beside the last check: a Set function keeps the old slot when nothing is chosen,
        // so a choice lost in loading would not show in the stored item.
        EXPECT_EQ(values(loaded), values(edited)) << c.name;
        // Starts as a copy, so the comparison also covers the fields that the panel must not
        // touch.
        ScheduleItem again = item;
        set(loaded, again);
        EXPECT_EQ(again, item) << c.name;
    }
}

// The care level is no control of the panel. It is handed to SetSlotPanel and stored as it stands:
// in dtl08 for day rehab, in dtl03 for day care and the short stay.
const QString kNrs = q(u"要介護３");

} // namespace

TEST(OtherSvcPanels, DayRehabSlots)
{
    checkCases<DayRehabPanelState>(
        {
            { "small clinic, 4 to 6 hours, both ways, special bath",
                [](DayRehabPanelState& s) {
                    // An option is stored as its place in its group: 502, 506 and 510 give 2, 3
                    // and 3, while 501, 504 and 508 below each give 1. A box gives 2 when ticked
                    // and 1 when not.
                    for (int o : { 502, 506, 510 })
                        ClickSlotPanelOpt(s, o);
                    for (int b : { 501, 503, 504 })
                        ClickSlotPanelChk(s, b, true);
                },
                "2|3|2|3|1|2|2|要介護３", { {}, {}, {}, {}, q(u"12") } },
            { "hospital, 2 to 3 hours, no transport, bath",
                [](DayRehabPanelState& s) {
                    // The last time field counts half hours up to the upper limit of the chosen
                    // duration: 2 to 3 hours gives 6, and 4 to 6 hours above gives 12.
                    for (int o : { 501, 504, 508 })
                        ClickSlotPanelOpt(s, o);
                    ClickSlotPanelChk(s, 502, true);
                },
                "1|1|1|1|2|1|1|要介護３", { {}, {}, {}, {}, q(u"6") } },
        },
        ClearDayRehab, GetSlotPanel<DayRehabPanelState>,
        [](const auto& s, auto& item) { SetSlotPanel(s, item, kNrs); }, ChkSlotPanel<DayRehabPanelState>);
}

TEST(OtherSvcPanels, DayCareSlots)
{
    checkCases<DayCarePanelState>(
        {
            { "dementia annex, 4 to 6 hours, both ways, bath only",
                [](DayCarePanelState& s) {
                    // The slots do not follow the order of the controls: 904 and 907 fill dtl01
                    // and dtl02, but 911 fills dtl06, after the boxes 901 and 902.
                    for (int o : { 904, 907, 911 })
                        ClickSlotPanelOpt(s, o);
                    ClickSlotPanelChk(s, 903, true);
                },
                "4|3|要介護３|1|1|3|2|1", { {}, {}, {}, {}, q(u"12") } },
            { "single, 6 to 8 hours, one way, training, meal, special bath",
                [](DayCarePanelState& s) {
                    for (int o : { 901, 908, 910 })
                        ClickSlotPanelOpt(s, o);
                    for (int b : { 901, 902, 904 })
                        ClickSlotPanelChk(s, b, true);
                },
                "1|4|要介護３|2|2|2|1|2", { {}, {}, {}, {}, q(u"16") } },
        },
        ClearDayCare, GetSlotPanel<DayCarePanelState>,
        [](const auto& s, auto& item) { SetSlotPanel(s, item, kNrs); }, ChkSlotPanel<DayCarePanelState>);
}

TEST(OtherSvcPanels, HomeHelpSlots)
{
    checkCases<HomeHelpPanelState>(
        {
            { "housework, fifth time category, grade 3, two staff, early",
                [](HomeHelpPanelState& s) {
                    // The service comes first because it can move the time category.
                    ClickHomeHelpOpt(s, 702);
                    // The index counts from 0 and the slot from 1, so 4 is stored as 5. The
                    // category ends at two and a half hours, and 709 starts at 6:00, which gives
                    // 8:30 and 5 half hours.
                    ChooseHomeHelpTimeCls(s, 4);
                    for (int o : { 705, 707, 709 })
                        ClickHomeHelpOpt(s, o);
                },
                "2|1|5|2|2|2||", { q(u"6:00"), q(u"8:30"), q(u"6:00"), q(u"8:30"), q(u"5") } },
            { "body care with long housework, late night",
                [](HomeHelpPanelState& s) {
                    ClickHomeHelpOpt(s, 701);
                    ClickHomeHelpChk(s, 701, true);
                    // Chosen after the box, since ticking it can move the category. Three hours
                    // from 22:00 pass midnight and end at 1:00.
                    ChooseHomeHelpTimeCls(s, 5);
                    ClickHomeHelpOpt(s, 711);
                },
                "1|2|6|1|1|4||", { q(u"22:00"), q(u"1:00"), q(u"22:00"), q(u"1:00"), q(u"6") } },
        },
        ClearHomeHelp, GetHomeHelp, SetHomeHelp, ChkHomeHelp);
    EXPECT_EQ(HomeHelpTimeClassEntries().value(4), q(u"2時間以上    2時間半未満"));
}

TEST(OtherSvcPanels, VisitBathAndShortStayLifeSlots)
{
    checkCases<VisitBathPanelState>(
        {
            { "as cleared", [](VisitBathPanelState&) {}, "1|1||||||" },
            { "three carers, partial bath",
                [](VisitBathPanelState& s) {
                    // The cleared panel is already complete, as the case above shows, so this
                    // click replaces a choice rather than making the first one.
                    ClickSlotPanelOpt(s, 802);
                    s.chk[801].on = true;
                },
                "2|2||||||" },
        },
        ClearVisitBath, GetSlotPanel<VisitBathPanelState>,
        [](const auto& s, auto& item) { SetSlotPanel(s, item, {}); }, ChkSlotPanel<VisitBathPanelState>);
    checkCases<ShortStayLifePanelState>(
        {
            { "annex, type II, reduced, training, one way, over 30 days",
                [](ShortStayLifePanelState& s) {
                    // 1010 is clicked before 1007, yet the slots come out in their fixed order.
                    // dtl07 is left empty, and dtl08 holds box 1002.
                    for (int o : { 1002, 1004, 1010, 1007 })
                        ClickSlotPanelOpt(s, o);
                    s.chk[1001].on = s.chk[1002].on = true;
                },
                "2|2|要介護３|2|2|2||2" },
            { "single, type III, standard, no transport",
                [](ShortStayLifePanelState& s) {
                    for (int o : { 1001, 1005, 1009, 1006 })
                        ClickSlotPanelOpt(s, o);
                },
                "1|3|要介護３|1|1|1||1" },
        },
        ClearShortStayLife, GetSlotPanel<ShortStayLifePanelState>,
        [](const auto& s, auto& item) { SetSlotPanel(s, item, kNrs); },
        ChkSlotPanel<ShortStayLifePanelState>);
}

TEST(OtherSvcPanels, RowTextSlots)
{
    // Ten texts go in pairs into dtl02 to dtl06 with "!!!" between them. The eighth begins with
    // "!", so its slot reads 囲碁!!!!注意; cut at the first "!!!", it still gives back both texts.
    const QStringList master { q(u"通院"), q(u"買物"), q(u"散歩"), q(u"体操"), q(u"読書"), q(u""), q(u"囲碁"),
        q(u"!注意"), q(u"旅行"), q(u"") };
    checkCases<RowTextPanelState>(
        {
            { "row 3 of the master's texts", [](RowTextPanelState& s) { ClickRowTextOpt(s, 3); },
                "3|通院!!!買物|散歩!!!体操|読書!!!|囲碁!!!!注意|旅行!!!||" },
            { "row 10 after editing",
                [](RowTextPanelState& s) {
                    ClickRowTextOpt(s, 10);
                    // An empty message means the text was accepted. Rows 5 and 6 are now both
                    // empty, and their slot holds the separator alone.
                    EXPECT_EQ(EditRowText(s, 5, {}), QString());
                    EXPECT_EQ(EditRowText(s, 10, q(u"!!")), QString());
                },
                "10|通院!!!買物|散歩!!!体操|!!!|囲碁!!!!注意|旅行!!!!!||" },
        },
        [&master](RowTextPanelState& s) { ClearRowTextPanel(s, master); }, GetRowTextPanel, SetRowTextPanel,
        ChkRowTextPanel);
}

TEST(OtherSvcPanels, SetWithoutAChoiceKeepsTheSlot)
{
    VisitBathPanelState bath;
    ClearVisitBath(bath);
    // With no option chosen there is nothing to write to dtl01, so the old 2 stays, while the
    // unticked box still writes its 1.
    bath.opt[801].on = false;
    ScheduleItem item = itemWithDtl(q(u"入浴"), q(u"2|"));
    SetSlotPanel(bath, item, {});
    EXPECT_EQ(dtlRow(item, 2), q(u"2|1"));
    EXPECT_FALSE(ChkSlotPanel(bath));

    RowTextPanelState other;
    // No master texts leave ten empty rows, so the five pairs are bare separators, while dtl01
    // keeps its 7 for want of a chosen row.
    ClearRowTextPanel(other, {});
    item = itemWithDtl(q(u"他"), q(u"7"));
    SetRowTextPanel(other, item);
    EXPECT_EQ(dtlRow(item, 6), q(u"7|!!!|!!!|!!!|!!!|!!!"));
    EXPECT_FALSE(ChkRowTextPanel(other));
}

TEST(OtherSvcPanels, LoadingBadSlotsSkipsOnlyTheirControls)
{
    DayCarePanelState s;
    ClearDayCare(s);
    // The 5 lies beyond the four options of its group, x is no number and dtl08 is empty, so those
    // controls stay as cleared. The good slots still load: 2 ticks 901, 3 chooses 911 and 2 ticks
    // 903.
    EXPECT_FALSE(GetSlotPanel(s, itemWithDtl(q(u"通介"), q(u"5|x|要介護１|2|1|3|2|"))));
    EXPECT_EQ(values(s), q(u"opt 911\nchk 901 903\n"));

    HomeHelpPanelState h;
    ClearHomeHelp(h);
    // Category 49 is not in the list, so the index stays at -1 while the options from the other
    // slots are set.
    EXPECT_FALSE(GetHomeHelp(h, itemWithDtl(q(u"訪介"), q(u"3|1|49|1|2|1"))));
    EXPECT_EQ(values(h), q(u"opt 703 704 707 708\nchk\n-1"));
}

TEST(OtherSvcPanels, HomeHelpTimeCategoryFollowsTheService)
{
    HomeHelpPanelState s;
    ClearHomeHelp(s);
    EXPECT_EQ(values(s), q(u"opt 704 706 708\nchk\n-1"));
    EXPECT_EQ(s.times, (PanelTimes { q(u"9:00"), {}, q(u"9:00"), {}, {} }));

    ClickHomeHelpOpt(s, 701);
    // The first category is half an hour, from 9:00 to 9:30.
    ChooseHomeHelpTimeCls(s, 0);
    EXPECT_EQ(s.times.end, q(u"9:30"));
    // The box raises the category from index 0 to 3, which ends at two hours: 9:00 to 11:00, or 4
    // half hours.
    ClickHomeHelpChk(s, 701, true);
    EXPECT_EQ(s.timeCls.text(), q(u"1時間半以上  2時間未満"));
    EXPECT_EQ(s.times, (PanelTimes { q(u"9:00"), q(u"11:00"), q(u"9:00"), q(u"11:00"), q(u"4") }));

    // 702 does not allow the box, so it is unticked and disabled, but the category the box had
    // raised stays at 3.
    ClickHomeHelpOpt(s, 702);
    EXPECT_FALSE(s.chk[701].on);
    EXPECT_FALSE(s.chk[701].enabled);
    EXPECT_EQ(s.timeCls.index, 3);
    // Under 702 the half hour is not accepted: index 0 becomes 1, and the end moves to 10:00.
    ChooseHomeHelpTimeCls(s, 0);
    EXPECT_EQ(s.timeCls.index, 1);
    EXPECT_EQ(s.times.end, q(u"10:00"));

    ClickHomeHelpOpt(s, 703);
    EXPECT_TRUE(s.chk[701].enabled);
    // The start moves to 18:00 and the end follows by the chosen category of one hour. Both pairs
    // of times move together.
    ClickHomeHelpOpt(s, 710);
    EXPECT_EQ(s.times, (PanelTimes { q(u"18:00"), q(u"19:00"), q(u"18:00"), q(u"19:00"), q(u"2") }));
}

TEST(OtherSvcPanels, BathingBoxesExcludeEachOther)
{
    DayCarePanelState care;
    ClearDayCare(care);
    ClickSlotPanelChk(care, 903, true);
    EXPECT_FALSE(care.chk[904].enabled);
    ClickSlotPanelChk(care, 903, false);
    EXPECT_TRUE(care.chk[904].enabled);
    ClickSlotPanelChk(care, 904, true);
    EXPECT_FALSE(care.chk[903].enabled);
    // Clearing must also enable the boxes again, or 903 would stay locked by the earlier tick on
    // 904.
    ClearDayCare(care);
    EXPECT_TRUE(care.chk[903].enabled && !care.chk[904].on);

    DayRehabPanelState rehab;
    ClearDayRehab(rehab);
    ClickSlotPanelChk(rehab, 503, true);
    EXPECT_FALSE(rehab.chk[502].enabled);
    EXPECT_TRUE(rehab.chk[504].enabled);
}

TEST(OtherSvcPanels, ShortStayLifeKeepsOver30DaysForTheNextStayButLoadsTheItemsOwn)
{
    ShortStayLifePanelState s;
    ClearShortStayLife(s);
    s.chk[1001].on = s.chk[1002].on = true;
    // The second clear is the one under test: it resets 1001 but leaves 1002 as the last stay had
    // it.
    ClearShortStayLife(s);
    EXPECT_TRUE(s.chk[1002].on);
    EXPECT_FALSE(s.chk[1001].on);

    // An item stored without 30日超 shows it unticked, whatever the last
    // item left in the panel.
    EXPECT_TRUE(GetSlotPanel(s, itemWithDtl(q(u"短生"), q(u"1|1|要介護１|1|1|1||1"))));
    EXPECT_FALSE(s.chk[1002].on);
    s.chk[1002].on = true;
    // An empty dtl08 counts as a bad slot, so the result is false, but the box is still unticked;
    // the tick set just before must not pass for the item's own.
    EXPECT_FALSE(GetSlotPanel(s, itemWithDtl(q(u"短生"), q(u"1|1|要介護１|1|1|1||"))));
    EXPECT_FALSE(s.chk[1002].on);
}

TEST(OtherSvcPanels, RowTextsThatWouldBreakTheirSlotAreRefused)
{
    RowTextPanelState s;
    ClearRowTextPanel(s, { q(u"a"), q(u""), q(u"b"), q(u"c!") });
    // Rows 1 and 3 stand before a separator, so a final "!" is refused: 注意! would be stored as
    // 注意!!!! and read back as 注意 and "!". Rows 2 and 4 come after it, where "!!" does no harm,
    // since the slot is cut at the first "!!!".
    const struct {
        int row;
        const char16_t* text;
        bool accepted;
    } cases[] = {
        { 2, u"x!!!y", false }, // the separator itself
        { 1, u"注意!", false }, // its "!" would run into the separator
        { 1, u"注意！", true }, // the full-width mark is no separator
        { 2, u"!!y", true }, // read back after the separator
        { 3, u"b!!", false },
        { 4, u"c!!", true },
        { 6, u"!!!", false },
    };
    for (const auto& c : cases) {
        // Each case edits its own copy, so an accepted text does not reach the next case.
        RowTextPanelState edited = s;
        const QString message = EditRowText(edited, c.row, q(c.text));
        EXPECT_EQ(message.isEmpty(), c.accepted) << c.row << " " << q(c.text).toStdString();
        // A refused text leaves the row as it was. Rows count from 1, the texts from 0.
        EXPECT_EQ(edited.texts[std::size_t(c.row - 1)].text,
            c.accepted ? q(c.text) : s.texts[std::size_t(c.row - 1)].text);
        if (!c.accepted) {
            EXPECT_EQ(message, kRowTextRefused);
        }
    }
    // A master text that would break is caught before storing.
    ClearRowTextPanel(s, { q(u"買物!") });
    // A row is chosen so that only the text can make the check fail.
    ClickRowTextOpt(s, 1);
    EXPECT_FALSE(ChkRowTextPanel(s));
}
