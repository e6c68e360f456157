/*
 * Checks the rules behind the nursing care panel and the small home care management panel on plain
 * state values, without a window. A panel is cleared for a month, given the office's row, changed
 * by simulated clicks, and then stored as codes in the numbered dtl slots of a schedule item. The
 * same slots are loaded into another panel to show that nothing is lost on the way. Options and
 * check boxes are two separate arrays that reuse the same numbers, so opt[207] and chk[207] are
 * different controls. Months on either side of April 2012 are used because several rules change
 * there.
 */
#include "schedule/VisitNursCarePanel.h"
#include "tests/schedule/PanelFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tvn::schedule;
using namespace tvn::test;

namespace {

using PvdRow = QHash<QString, QString>;

// The two defaulted arguments take "2", which leaves boxes 201, 202 and 210 usable;
// ProviderPresets passes "1" for both and finds them disabled. An empty kango value is used where
// no 看護体制強化 box is to be preset.
PvdRow pvdRow(const char* est, const char* teikyou, const char* kango, const char* emergency = "2",
    const char* spMgmt = "2")
{
    return { { QStringLiteral("svc13_est"), QString::fromLatin1(est) },
        { QStringLiteral("svc13_teikyoutaiseikyouka"), QString::fromLatin1(teikyou) },
        { QStringLiteral("svc13_kangotaiseikyouka"), QString::fromLatin1(kango) },
        { QStringLiteral("svc13_emergency"), QString::fromLatin1(emergency) },
        { QStringLiteral("svc13_sp_management"), QString::fromLatin1(spMgmt) } };
}

// The panel as choosing 訪問看護(介護保険) and then the office leaves it.
VisitNursPanelState freshPanel(const PanelContext& ctx, const PvdRow& row)
{
    VisitNursPanelState s;
    // Clearing comes first, because the office's row is laid over the cleared defaults and adds
    // its own ticks and disabled boxes to them.
    ClearVisitNursCare(s, ctx);
    SetPvdOptVisitNurs(s, row, ctx);
    return s;
}

// Starts from a new item, so a slot that storing leaves alone shows up as empty in the comparison.
// The panel is taken as const, so one state can be stored several times within a test.
ScheduleItem stored(const VisitNursPanelState& s)
{
    ScheduleItem item;
    item.text = q(u"看介");
    SetVisitNursCare(s, item);
    return item;
}

// One panel recipe with its expected result. The month and the row build the starting panel, the
// clicks edit it, and the slots and times are compared afterwards. Both the storing and the
// loading test run over the same cases.
struct CareCase {
    const char* name;
    PanelContext ctx;
    PvdRow row;
    // Runs after freshPanel, so it has to contain just the user's own changes and not the office's
    // presets.
    std::function<void(VisitNursPanelState&, const PanelContext&)> user;
    const char* dtl; // dtl01 .. dtl20
    PanelTimes times;
};

std::vector<CareCase> careCases()
{
    // The two months fall on either side of April 2012, so the cases cover both answers of
    // from2012().
    const PanelContext y2019 = panelMonth(2019, 4);
    const PanelContext y2011 = panelMonth(2011, 10);
    return {
        { "fresh station panel", y2019, pvdRow("1", "1", ""), [](auto&, auto&) {},
            "1|1|2|1|1|1|1|1|1|1|1|1|1|1|1||1|1|1|1",
            { q(u"9:00"), q(u"10:00"), q(u"9:00"), q(u"10:00"), q(u"2") } },
        { "therapist at night with two staff", y2019, pvdRow("1", "2", "2"),
            [](VisitNursPanelState& s, const PanelContext& c) {
                // 205 is a therapist's visit, which from April 2012 has no time category; dtl03 is
                // therefore expected empty. 211 moves the start to 18:00, and the twenty-minute
                // length gives the end 18:20.
                ClickVisitNursCareOpt(s, 205, c);
                ClickVisitNursCareOpt(s, 211, c);
                // 218 is ticked before 207, because 207 becomes usable through 206 or 218.
                // Together they give "4" in dtl10. 209 opens the remark, whose text "15" is
                // expected in dtl16.
                for (int box : { 201, 202, 218, 207, 209, 212 })
                    ClickVisitNursCareChk(s, box, true, c);
                s.remark.text = q(u"15");
            },
            "1|3||3|2|2|1|2|1|4|1|2|1|2|1|15|2|1|1|1",
            { q(u"18:00"), q(u"18:20"), q(u"18:00"), q(u"18:20"), q(u"0") } },
        { "regular round", y2019, pvdRow("3", "1", ""),
            [](VisitNursPanelState& s, const PanelContext& c) {
                // The three ticks show up in two slots, dtl18 as "3" and dtl19 as "2", so the
                // boxes do not each have a slot of their own.
                for (int box : { 214, 217, 215 })
                    ClickVisitNursCareChk(s, box, true, c);
            },
            "3|1|0|1|1|1|1|1|1|1|1|1|1|1|1||1|3|2|1",
            { q(u"9:00"), q(u"9:20"), q(u"9:00"), q(u"9:20"), q(u"1") } },
        { "hospital, twenty minutes early in 2011", y2011, pvdRow("2", "2", "3"),
            [](VisitNursPanelState& s, const PanelContext& c) {
                // The time category goes first: before April 2012, choosing 213 also takes 通常
                // away. 210 then sets a time of day again and moves the start to 6:00, so the
                // visit ends at 6:20.
                ClickVisitNursCareOpt(s, 213, c);
                ClickVisitNursCareOpt(s, 210, c);
                ClickVisitNursCareChk(s, 206, true, c);
                ClickVisitNursCareChk(s, 208, true, c);
            },
            "2|1|0|2|1|1|1|2|1|3|2|1|1|1|1||3|1|1|1",
            { q(u"6:00"), q(u"6:20"), q(u"6:00"), q(u"6:20"), q(u"1") } },
    };
}

} // namespace

// Besides the slots, the times are compared separately, as they are no part of the dtl row. Each
// case must also pass the completeness check, so a new case has to be a panel that a user could
// really save.
TEST(VisitNursCarePanel, StoresTheSlotsOfEachPanel)
{
    for (const CareCase& c : careCases()) {
        VisitNursPanelState s = freshPanel(c.ctx, c.row);
        c.user(s, c.ctx);
        EXPECT_EQ(dtlRow(stored(s), 20), QString::fromUtf8(c.dtl)) << c.name;
        EXPECT_EQ(s.times, c.times) << c.name;
        EXPECT_TRUE(ChkVisitNursCare(s).isEmpty()) << c.name;
    }
}

TEST(VisitNursCarePanel, LoadingStoredSlotsGivesThePanelBack)
{
    for (const CareCase& c : careCases()) {
        VisitNursPanelState edited = freshPanel(c.ctx, c.row);
        c.user(edited, c.ctx);
        const ScheduleItem item = stored(edited);

        // The loading panel gets the same month and office row as the edited one, since the slots
        // hold the choices while the row decides which boxes are offered.
        VisitNursPanelState loaded = freshPanel(c.ctx, c.row);
        EXPECT_TRUE(GetVisitNursCare(loaded, item, c.ctx)) << c.name;
        EXPECT_EQ(panelValues(loaded), panelValues(edited)) << c.name;
        // Storing goes into a copy of the loaded item, so the final comparison covers the whole
        // item and not just its slots.
        ScheduleItem again = item;
        SetVisitNursCare(loaded, again);
        if (DtlValue(item, 3).isEmpty()) {
            // A therapist's visit keeps no time category; loading reads the
            // empty slot as 20分未満 (disabled under PT/OT/ST), so it is
            // stored again as "0", which the conversion does not read for
            // a therapist.
            EXPECT_TRUE(loaded.opt[213].on && !loaded.opt[213].enabled) << c.name;
            // Puts the empty slot back so that the rest of the item can still be compared as a
            // whole.
            SetDtlValue(again, 3, {});
        }
        EXPECT_EQ(again, item) << c.name;
    }
}

// Writes the flags directly instead of clicking, because the click handlers would untick one box
// of a pair before such a state could arise.
TEST(VisitNursCarePanel, PairsAndDisabledBoxes)
{
    const PanelContext ctx = panelMonth(2019, 4);
    VisitNursPanelState s = freshPanel(ctx, pvdRow("1", "2", ""));
    // Boxes that both stand ticked (as a loaded item may leave them): the first wins.
    s.chk[202].on = s.chk[210].on = true;
    // The second pair works like the first: 212 wins over 219, and dtl14 becomes "2".
    s.chk[212].on = s.chk[219].on = true;
    // Ticked but disabled boxes count as not ticked.
    s.chk[208].on = true;
    s.chk[208].enabled = false;
    s.chk[204].enabled = false;
    // Makes sure that the office's row really ticked 204. Otherwise dtl08 would be "1" simply
    // because the box was off, and the disabled flag would go untested.
    ASSERT_TRUE(s.chk[204].on);
    const ScheduleItem item = stored(s);
    EXPECT_EQ(DtlValue(item, 6), q(u"2"));
    EXPECT_EQ(DtlValue(item, 14), q(u"2"));
    EXPECT_EQ(DtlValue(item, 8), q(u"1"));
    EXPECT_EQ(DtlValue(item, 11), q(u"1"));

    // 2人訪問 Ⅱ with 30分未満 stores "4"; Ⅰ without it "3", and loading "3"
    // ticks Ⅰ alone.
    ClickVisitNursCareOpt(s, 213, ctx);
    ClickVisitNursCareChk(s, 218, true, ctx);
    // Set without a click. It counts as long as ticking 218 has left the box enabled, since a
    // disabled box is stored as not ticked.
    s.chk[207].on = true;
    EXPECT_EQ(DtlValue(stored(s), 10), q(u"4"));
    ScheduleItem three = item;
    SetDtlValue(three, 10, q(u"3"));
    VisitNursPanelState loaded = freshPanel(ctx, pvdRow("1", "2", ""));
    GetVisitNursCare(loaded, three, ctx);
    EXPECT_TRUE(loaded.chk[206].on);
    EXPECT_FALSE(loaded.chk[218].on);
    EXPECT_FALSE(loaded.chk[207].on);
}

TEST(VisitNursCarePanel, LoadingEmptySlotsSelectsOnlyTwentyMinutesAndFails)
{
    const PanelContext ctx = panelMonth(2019, 4);
    // This row ticks 204 and 213 beforehand, so the loop over the check boxes below shows that
    // loading clears old ticks as well as setting new ones.
    VisitNursPanelState s = freshPanel(ctx, pvdRow("1", "2", "2"));
    ScheduleItem empty;
    empty.text = q(u"看介");
    // A false result does not mean that the panel is untouched: the old choices are gone and the
    // empty time category has been read as 213.
    EXPECT_FALSE(GetVisitNursCare(s, empty, ctx));
    for (int i = 201; i <= 215; ++i)
        EXPECT_EQ(s.opt[i].on, i == 213) << i;
    for (int i = 201; i <= 220; ++i)
        EXPECT_FALSE(s.chk[i].on) << i;

    // A bad slot is skipped; the others still load.
    VisitNursPanelState t = freshPanel(ctx, pvdRow("1", "2", "2"));
    EXPECT_FALSE(GetVisitNursCare(t, itemWithDtl(q(u"看介"), q(u"1|x|2|1|2")), ctx));
    EXPECT_TRUE(t.opt[201].on);
    // A fresh panel has a staff kind selected. The unreadable "x" in dtl02 leaves that group
    // without a choice instead of keeping the earlier one, while dtl03 "2" still selects 207 and
    // dtl05 "2" still ticks 201.
    EXPECT_FALSE(t.opt[203].on || t.opt[204].on || t.opt[205].on);
    EXPECT_TRUE(t.opt[207].on);
    EXPECT_TRUE(t.chk[201].on);
}

TEST(VisitNursCarePanel, CheckNamesWhatIsMissing)
{
    const PanelContext ctx = panelMonth(2019, 4);
    VisitNursPanelState s = freshPanel(ctx, pvdRow("1", "2", ""));
    ClickVisitNursCareOpt(s, 205, ctx); // a therapist's visit needs no time category
    EXPECT_TRUE(ChkVisitNursCare(s).isEmpty());
    // Ticking 209 makes the remark compulsory, and an empty remark counts as not numeric until "3"
    // is entered.
    ClickVisitNursCareChk(s, 209, true, ctx);
    EXPECT_EQ(ChkVisitNursCare(s), QList { VisitNursCareProblem::RemarkNotNumeric });
    s.remark.text = q(u"3");
    EXPECT_TRUE(ChkVisitNursCare(s).isEmpty());

    // A default-constructed state has nothing selected, so each required group is reported. The
    // lists are compared in order, which fixes the order of the problems too.
    VisitNursPanelState none;
    EXPECT_EQ(ChkVisitNursCare(none),
        (QList { VisitNursCareProblem::NoProviderKind, VisitNursCareProblem::NoStaff,
            VisitNursCareProblem::NoTimeCategory, VisitNursCareProblem::NoTimeOfDay }));
    EXPECT_EQ(kSvcDetailIncomplete, q(u"内容詳細に不備があります"));
}

TEST(VisitNursCarePanel, TimeCategoryAndTimeOfDayMoveTheTimes)
{
    const PanelContext ctx = panelMonth(2019, 4);
    VisitNursPanelState s = freshPanel(ctx, pvdRow("1", "2", ""));
    EXPECT_EQ(s.times.start, q(u"9:00"));
    EXPECT_EQ(s.times.end, q(u"10:00"));
    ClickVisitNursCareOpt(s, 212, ctx); // 深夜
    // The one-hour length of the fresh panel is kept when the start moves from 9:00 to 22:00. The
    // second pair of times follows the first.
    EXPECT_EQ(s.times, (PanelTimes { q(u"22:00"), q(u"23:00"), q(u"22:00"), q(u"23:00"), q(u"2") }));
    // This category counts as two hours: 22:00 plus two hours is 24:00, which is written as 0:00.
    ClickVisitNursCareOpt(s, 214, ctx); // 1.5時間以上: the end wraps past midnight
    EXPECT_EQ(s.times.end, q(u"0:00"));
    EXPECT_EQ(s.times.end2, q(u"0:00"));

    // 20分未満 after 30分～1時間 at 9:00 ends at 9:20; before April 2012 it
    // also takes 通常 away.
    for (const PanelContext& c : { panelMonth(2019, 4), panelMonth(2012, 3) }) {
        VisitNursPanelState t = freshPanel(c, pvdRow("1", "2", ""));
        ClickVisitNursCareOpt(t, 213, c);
        EXPECT_EQ(t.times.end, q(u"9:20"));
        EXPECT_EQ(t.opt[209].on, c.from2012());
        EXPECT_EQ(t.opt[209].enabled, c.from2012());
    }

    // PT/OT/ST from April 2012 leaves no time category and a twenty-minute
    // end; before, 30分未満 and 30分～1時間 stay.
    for (const PanelContext& c : { panelMonth(2019, 4), panelMonth(2012, 3) }) {
        VisitNursPanelState t = freshPanel(c, pvdRow("1", "2", ""));
        ClickVisitNursCareOpt(t, 205, c);
        // The two sides of the change are opposites: from April 2012 options 206 and 207 are out
        // and the end is 9:20, while before it 207 stays selected and its hour still ends at
        // 10:00.
        EXPECT_EQ(t.opt[206].enabled, !c.from2012());
        EXPECT_EQ(t.opt[207].on, !c.from2012());
        EXPECT_FALSE(t.opt[213].enabled || t.opt[208].enabled || t.opt[214].enabled);
        EXPECT_EQ(t.times.end, c.from2012() ? q(u"9:20") : q(u"10:00"));
    }
}

TEST(VisitNursCarePanel, TwoStaffUnderThirtyMinutesFollowsOneRule)
{
    const PanelContext ctx = panelMonth(2019, 4);
    // Runs one click sequence for Ⅰ and for Ⅱ. With box 206 ticked, option 208 keeps chk[207]
    // usable, options 206 and 213 take it away, and option 207 gives it back.
    for (int box : { 206, 218 }) {
        VisitNursPanelState s = freshPanel(ctx, pvdRow("1", "2", ""));
        ClickVisitNursCareChk(s, box, true, ctx);
        EXPECT_TRUE(s.chk[207].enabled) << box;
        ClickVisitNursCareOpt(s, 208, ctx); // another time category keeps it usable
        EXPECT_TRUE(s.chk[207].enabled) << box;
        ClickVisitNursCareOpt(s, 206, ctx); // 30分未満 takes it away, for Ⅰ and Ⅱ alike
        EXPECT_FALSE(s.chk[207].enabled) << box;
        ClickVisitNursCareOpt(s, 213, ctx);
        EXPECT_FALSE(s.chk[207].enabled) << box;
        ClickVisitNursCareOpt(s, 207, ctx);
        EXPECT_TRUE(s.chk[207].enabled) << box;
    }
    // Ⅱ unticks Ⅰ; no box of the pair leaves 30分未満 unusable.
    VisitNursPanelState s = freshPanel(ctx, pvdRow("1", "2", ""));
    ClickVisitNursCareChk(s, 206, true, ctx);
    ClickVisitNursCareChk(s, 218, true, ctx);
    EXPECT_FALSE(s.chk[206].on);
    EXPECT_TRUE(s.chk[207].enabled);
    // Unticking Ⅱ does not bring Ⅰ back, so the pair is empty and chk[207] loses its basis.
    ClickVisitNursCareChk(s, 218, false, ctx);
    EXPECT_FALSE(s.chk[207].enabled);
}

TEST(VisitNursCarePanel, CheckBoxInterlocks)
{
    const PanelContext ctx = panelMonth(2019, 4);
    VisitNursPanelState s = freshPanel(ctx, pvdRow("1", "2", ""));
    ClickVisitNursCareChk(s, 209, true, ctx);
    EXPECT_TRUE(s.remark.enabled);
    s.remark.text = q(u"12");
    ClickVisitNursCareChk(s, 208, true, ctx); // 初回 unticks 退院時共同指導 and empties its remark
    EXPECT_FALSE(s.chk[209].on);
    EXPECT_FALSE(s.remark.enabled);
    EXPECT_TRUE(s.remark.text.isEmpty());
    // With clicks the later box of the pair wins and 202 goes off, unlike storing, where 202 wins
    // if both stand ticked.
    ClickVisitNursCareChk(s, 202, true, ctx);
    ClickVisitNursCareChk(s, 210, true, ctx);
    EXPECT_FALSE(s.chk[202].on);
    ClickVisitNursCareChk(s, 220, true, ctx);
    EXPECT_TRUE(s.chk[220].on);
    EXPECT_FALSE(s.chk[213].on);
}

TEST(VisitNursCarePanel, ProviderPresets)
{
    const PanelContext ctx = panelMonth(2019, 4);
    // 定期巡回: the round layout at once, with 9:00 and a twenty-minute end.
    VisitNursPanelState round = freshPanel(ctx, pvdRow("3", "2", "3"));
    EXPECT_TRUE(round.opt[215].on);
    EXPECT_FALSE(round.opt[202].enabled);
    // The time of day and the time category are selected although their controls are hidden.
    // Storing and the twenty-minute end still depend on them, so hiding must not unselect them.
    EXPECT_TRUE(round.opt[209].on);
    EXPECT_FALSE(round.opt[209].visible);
    EXPECT_TRUE(round.opt[213].on);
    EXPECT_FALSE(round.opt[213].visible);
    EXPECT_FALSE(round.futariLabelVisible);
    EXPECT_EQ(round.tab, 1);
    EXPECT_TRUE(round.chk[214].enabled);
    EXPECT_EQ(round.times.end, q(u"9:20"));
    // 看護体制強化 Ⅱ is ticked but hidden and disabled: it is not stored.
    EXPECT_TRUE(round.chk[220].on);
    EXPECT_EQ(DtlValue(stored(round), 17), q(u"1"));

    // Offers not made disable their boxes without changing them.
    VisitNursPanelState s = freshPanel(ctx, pvdRow("1", "1", "2", "1", "1"));
    // The row's last two values, "1" and "1", disable 201 and the pair 202 and 210. The teikyou
    // value "1" switches 204 off, and the kango value "2" ticks 213.
    EXPECT_FALSE(s.chk[201].enabled);
    EXPECT_FALSE(s.chk[202].enabled || s.chk[210].enabled);
    EXPECT_FALSE(s.chk[204].on || s.chk[204].enabled);
    EXPECT_TRUE(s.chk[213].on);
    EXPECT_TRUE(s.chk[203].enabled);

    // A care level of support only: ターミナル and 連携強化 are off whatever the office offers.
    const PanelContext support = panelMonth(2019, 4, q(u"要支援２"));
    VisitNursPanelState t = freshPanel(support, pvdRow("1", "2", ""));
    EXPECT_FALSE(t.chk[203].enabled);
    EXPECT_FALSE(t.chk[211].enabled);
}

TEST(HomeCareMgmtPanel, AlwaysNursingStaff)
{
    const PanelContext ctx = panelMonth(2019, 4);
    HomeCareMgmtPanelState s;
    ClearHomeCareMgmt(s, ctx);
    EXPECT_TRUE(s.chk[101].visible);
    // The item starts with "9" in its first slot to show that storing replaces it with "6"
    // whatever was there. Option 103 and the ticked box then give "2" each.
    ScheduleItem item = itemWithDtl(q(u"居宅"), q(u"9|1|1"));
    // Both flags are written, because setting one directly does not unselect the other as a click
    // would.
    s.opt[102].on = false;
    s.opt[103].on = true;
    s.chk[101].on = true;
    SetHomeCareMgmt(s, item);
    EXPECT_EQ(dtlRow(item, 3), q(u"6|2|2"));

    HomeCareMgmtPanelState loaded;
    ClearHomeCareMgmt(loaded, ctx);
    EXPECT_TRUE(GetHomeCareMgmt(loaded, item));
    EXPECT_EQ(loaded, s);
    EXPECT_TRUE(ChkHomeCareMgmt(loaded));

    HomeCareMgmtPanelState none;
    // With neither 102 nor 103 selected the check fails, yet option 101 is on afterwards.
    none.opt[102].on = none.opt[103].on = false;
    EXPECT_FALSE(ChkHomeCareMgmt(none));
    EXPECT_TRUE(none.opt[101].on);

    HomeCareMgmtPanelState old;
    ClearHomeCareMgmt(old, panelMonth(2012, 3));
    EXPECT_FALSE(old.chk[101].visible);
}
