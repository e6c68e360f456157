/*
 * Moves detail values between a schedule item and the panel states, and applies each panel's rules
 * when a control changes. Four panels are driven by a constant slot table, which SlotPanel ties to
 * the state type along with its rules. Home help and the row texts have their own functions,
 * because a combo or joined texts stand among their slots. Rule objects are built per call and
 * hold just references, so all lasting data is in the state passed in. Loading runs the same rules
 * as a click, so slot order matters.
 */
#include "schedule/OtherSvcPanels.h"

#include "common/TextUtil.h"
#include "schedule/PanelCascade.h"
#include "schedule/PanelSlots.h"

namespace tvn::schedule {

namespace {
// The position in a list is the stored code: dtl02 holding "3" selects 506. Reordering the options
// would change what items already stored mean.
constexpr PanelSlot kDayRehabSlots[] = {
    { 1, SlotKind::Options, { 501, 502, 503 } },
    { 2, SlotKind::Options, { 504, 505, 506, 507 } },
    { 3, SlotKind::Check, { 501 } },
    { 4, SlotKind::Options, { 508, 509, 510 } },
    { 5, SlotKind::Check, { 502 } },
    { 6, SlotKind::Check, { 503 } },
    { 7, SlotKind::Check, { 504 } },
    { 8, SlotKind::CareLevel, {} },
};

constexpr PanelSlot kDayCareSlots[] = {
    { 1, SlotKind::Options, { 901, 902, 903, 904 } },
    { 2, SlotKind::Options, { 905, 906, 907, 908 } },
    { 3, SlotKind::CareLevel, {} },
    { 4, SlotKind::Check, { 901 } },
    { 5, SlotKind::Check, { 902 } },
    { 6, SlotKind::Options, { 909, 910, 911 } },
    { 7, SlotKind::Check, { 903 } },
    { 8, SlotKind::Check, { 904 } },
};

// dtl03 (TimeCls) stands between the two halves.
constexpr PanelSlot kHomeHelpHead[] = {
    { 1, SlotKind::Options, { 701, 702, 703 } },
    { 2, SlotKind::Check, { 701 } },
};
constexpr PanelSlot kHomeHelpTail[] = {
    { 4, SlotKind::Options, { 704, 705 } },
    { 5, SlotKind::Options, { 706, 707 } },
    { 6, SlotKind::Options, { 708, 709, 710, 711 } },
};
// The cascade takes one list of groups, so both halves are written out here. An option added to a
// head or tail row must be added here too, or selecting it would not deselect the others.
constexpr std::initializer_list<int> kHomeHelpGroups[]
    = { { 701, 702, 703 }, { 704, 705 }, { 706, 707 }, { 708, 709, 710, 711 } };

constexpr PanelSlot kVisitBathSlots[] = {
    { 1, SlotKind::Options, { 801, 802 } },
    { 2, SlotKind::Check, { 801 } },
};

// Slot order differs from control order: 1009 and 1010 belong to dtl04, 1006 to 1008 to dtl06. No
// row names dtl07, so storing leaves that slot as it was.
constexpr PanelSlot kShortLifeSlots[] = {
    { 1, SlotKind::Options, { 1001, 1002 } },
    { 2, SlotKind::Options, { 1003, 1004, 1005 } },
    { 3, SlotKind::CareLevel, {} },
    { 4, SlotKind::Options, { 1009, 1010 } },
    { 5, SlotKind::Check, { 1001 } },
    { 6, SlotKind::Options, { 1006, 1007, 1008 } },
    { 8, SlotKind::Check, { 1002 } },
};

// The vector is static because PanelCascade keeps a span of it, not a copy. It is filled on the
// first call for a State and the table of later calls is ignored, so a State must have one table.
template <class State> std::span<const std::initializer_list<int>> groupsOf(std::span<const PanelSlot> table)
{
    // One list per panel state type; the slot tables are constants.
    static const std::vector<std::initializer_list<int>> groups = SlotOptionGroups(table);
    return groups;
}

// 通所リハ and 通所介護: a duration option sets the time class of its length;
// the bathing box bath and the special one bath + 1 exclude each other by
// disabling the other while ticked.
template <class State, int Bath> class DayServiceRules : public PanelCascade<State> {
public:
    DayServiceRules(State& s, std::span<const PanelSlot> table)
        : PanelCascade<State>(s, groupsOf<State>(table), {})
    {
    }

private:
    void onOption(int index) override
    {
        // Zero means the option is no duration, and the time class stays. Option 506 gives 12 half
        // hours, so a start of 9:00 gets the end 15:00.
        if (const int halfHours = DayServiceTimeClass(index))
            SetTimeClass(this->s.times, halfHours, false);
    }

    void onCheck(int index) override
    {
        if (index == Bath)
            this->s.chk[Bath + 1].enabled = !this->s.chk[Bath].on;
        else if (index == Bath + 1)
            this->s.chk[Bath].enabled = !this->s.chk[Bath + 1].on;
    }
};
using DayRehabRules = DayServiceRules<DayRehabPanelState, 502>;
using DayCareRules = DayServiceRules<DayCarePanelState, 903>;

// The rule-less panels take their groups from the slot table.
template <class State> class TablePanelRules : public PlainPanelRules<State> {
public:
    TablePanelRules(State& s, std::span<const PanelSlot> table)
        : PlainPanelRules<State>(s, groupsOf<State>(table), {})
    {
    }
};

// The slot table and rules of each panel whose controls map one to one
// onto slots.
template <class State> struct SlotPanel;
template <> struct SlotPanel<DayRehabPanelState> {
    static constexpr std::span<const PanelSlot> table = kDayRehabSlots;
    using Rules = DayRehabRules;
};
template <> struct SlotPanel<DayCarePanelState> {
    static constexpr std::span<const PanelSlot> table = kDayCareSlots;
    using Rules = DayCareRules;
};
template <> struct SlotPanel<VisitBathPanelState> {
    static constexpr std::span<const PanelSlot> table = kVisitBathSlots;
    using Rules = TablePanelRules<VisitBathPanelState>;
};
template <> struct SlotPanel<ShortStayLifePanelState> {
    static constexpr std::span<const PanelSlot> table = kShortLifeSlots;
    using Rules = TablePanelRules<ShortStayLifePanelState>;
};

template <class State> typename SlotPanel<State>::Rules rulesOf(State& s)
{
    return typename SlotPanel<State>::Rules(s, SlotPanel<State>::table);
}

template <class State> void clearDayService(State& s)
{
    s.times = {};
    auto rules = rulesOf(s);
    ClearPanelSlots(rules, s, SlotPanel<State>::table);
    // Unticking a box that is already unticked runs no rule, so the enabled flags are set here and
    // not left to onCheck.
    for (PanelCtl& c : s.opt.ctl)
        c.enabled = true;
    for (PanelCtl& c : s.chk.ctl)
        c.enabled = true;
}

// 訪問介護: 通常 .. 深夜 set the start; 身体介護中心 and 複合型 allow
// "1.5時間以上家事中心", 家事中心 does not; the time category never falls
// below what the service allows.
class HomeHelpRules : public PanelCascade<HomeHelpPanelState> {
public:
    explicit HomeHelpRules(HomeHelpPanelState& s)
        : PanelCascade(s, kHomeHelpGroups, {})
    {
    }

    // The class is derived after the minimum has been applied. With box 701 ticked, index 0 is
    // raised to 3 by a nested call, giving 4 half hours: a start of 9:00 ends at 11:00. The outer
    // call then sets the same class again.
    void chooseTimeCls(int index)
    {
        s.timeCls.index = index;
        applyMinTimeClass();
        SetTimeClass(s.times, s.timeCls.index + 1, false);
    }

private:
    // The nesting ends because a raised index already meets the minimum. The index is never
    // lowered: unticking box 701 keeps the longer class. An empty combo (-1) stays empty.
    void applyMinTimeClass()
    {
        const int least
            = HomeHelpMinTimeClass(s.timeCls.index, s.opt[702].on || s.opt[703].on, s.chk[701].on);
        // A choice changed by the program runs the combo's rule again.
        if (least != s.timeCls.index)
            chooseTimeCls(least);
    }

    void onOption(int index) override
    {
        switch (index) {
        case 701:
        case 703:
            s.chk[701].enabled = true;
            applyMinTimeClass();
            break;
        case 702:
            untickAndDisable(701);
            // Needed when the box was not ticked: unticking then runs no rule, yet 702 itself
            // raises index 0 to 1.
            applyMinTimeClass();
            break;
        case 708:
        case 709:
        case 710:
        case 711:
            SetTimeOfDay(s.times, index - 707, false);
            break;
        default:
            break;
        }
    }

    void onCheck(int index) override
    {
        if (index == 701)
            applyMinTimeClass();
    }
};

// Whether a pair of row texts comes back whole from its stored slot.
bool rowPairKeeps(const QString& first, const QString& second)
{
    // Joins and splits as SetRowTextPanel and GetRowTextPanel do. "a!" and "b" give "a!!!!b",
    // where the separator can no longer be told from the text before it.
    const QString slot = first + kRowTextSeparator + second;
    return GetDelimField(slot, 1, kRowTextSeparator) == first
        && GetDelimField(slot, 2, kRowTextSeparator) == second;
}
}

void ClearDayRehab(DayRehabPanelState& s)
{
    clearDayService(s);
}

void ClearDayCare(DayCarePanelState& s)
{
    clearDayService(s);
}

void ClearVisitBath(VisitBathPanelState& s)
{
    s.opt[801].on = true;
    s.opt[802].on = false;
    s.chk[801].on = false;
}

void ClearShortStayLife(ShortStayLifePanelState& s)
{
    for (PanelCtl& c : s.opt.ctl)
        c = { false, true, c.visible };
    s.chk[1001].on = false;
    s.chk[1001].enabled = true;
}

template <class State> void ClickSlotPanelOpt(State& s, int index)
{
    rulesOf(s).select(index);
}

template <class State> void ClickSlotPanelChk(State& s, int index, bool ticked)
{
    rulesOf(s).tick(index, ticked);
}

template <class State> bool GetSlotPanel(State& s, const ScheduleItem& item)
{
    // The boxes of the table are unticked first, 30日超 of 短期入所生活介護
    // included, so the item's own values show and not those the last item
    // left.
    auto rules = rulesOf(s);
    // Deselecting first also makes select run the rule of each option read. An option left on from
    // the last item would count as already selected, and its time class would not be set.
    ClearPanelSlots(rules, s, SlotPanel<State>::table);
    const bool ok = GetPanelSlots(rules, item, SlotPanel<State>::table);
    if (!ok)
        LogUnreadableSlots(item);
    return ok;
}

template <class State> void SetSlotPanel(const State& s, ScheduleItem& item, const QString& nrsStat)
{
    SetPanelSlots(s, item, SlotPanel<State>::table, nrsStat);
}

template <class State> bool ChkSlotPanel(const State& s)
{
    return PanelGroupsChosen(s, SlotPanel<State>::table);
}

// The template bodies stand in this file, so callers elsewhere link against these instantiations.
// A new panel state needs a SlotPanel specialisation and a line below.
#define TVN_SLOT_PANEL(State)                                                                                \
    template void ClickSlotPanelOpt(State&, int);                                                            \
    template void ClickSlotPanelChk(State&, int, bool);                                                      \
    template bool GetSlotPanel(State&, const ScheduleItem&);                                                 \
    template void SetSlotPanel(const State&, ScheduleItem&, const QString&);                                 \
    template bool ChkSlotPanel(const State&);
TVN_SLOT_PANEL(DayRehabPanelState)
TVN_SLOT_PANEL(DayCarePanelState)
TVN_SLOT_PANEL(VisitBathPanelState)
TVN_SLOT_PANEL(ShortStayLifePanelState)
#undef TVN_SLOT_PANEL

void ClearHomeHelp(HomeHelpPanelState& s)
{
    s.times = {};
    HomeHelpRules rules(s);
    // select ignores an option that is already on, so without this step a selected 708 would not
    // set the start again after the times were emptied.
    for (PanelCtl& c : s.opt.ctl)
        c.on = false;
    // With no entry chosen and an empty time class, selecting 708 sets the starts to 9:00 but
    // leaves the ends empty.
    s.timeCls.index = -1;
    rules.tick(701, false);
    rules.select(704);
    rules.select(706);
    rules.select(708);
}

void ClickHomeHelpOpt(HomeHelpPanelState& s, int index)
{
    HomeHelpRules(s).select(index);
}

void ClickHomeHelpChk(HomeHelpPanelState& s, int index, bool ticked)
{
    HomeHelpRules(s).tick(index, ticked);
}

void ChooseHomeHelpTimeCls(HomeHelpPanelState& s, int index)
{
    if (index >= 0 && index < s.timeCls.entries.size())
        HomeHelpRules(s).chooseTimeCls(index);
}

// Each step needs the one before: the service and box 701 fix the least time class, dtl03 sets the
// class, and the time of day computes the ends from it. If dtl03 moves the combo to "4" and dtl06
// is "2", the start is 6:00 and the end 8:00.
bool GetHomeHelp(HomeHelpPanelState& s, const ScheduleItem& item)
{
    HomeHelpRules rules(s);
    for (PanelCtl& c : s.opt.ctl)
        c.on = false;
    rules.tick(701, false);
    bool ok = GetPanelSlots(rules, item, kHomeHelpHead);
    const std::optional<int> timeCls = SlotNumber(DtlValue(item, 3));
    if (timeCls && *timeCls >= 1 && *timeCls <= s.timeCls.entries.size()) {
        // dtl03 counts from 1, the combo from 0. An equal index runs no rule, so the time class
        // stays.
        if (*timeCls - 1 != s.timeCls.index)
            rules.chooseTimeCls(*timeCls - 1);
    } else {
        ok = false;
    }
    // The &= evaluates its right side even when ok is already false, so the tail is still loaded
    // after a bad slot; && would skip it.
    ok &= GetPanelSlots(rules, item, kHomeHelpTail);
    if (!ok)
        LogUnreadableSlots(item);
    return ok;
}

void SetHomeHelp(const HomeHelpPanelState& s, ScheduleItem& item)
{
    SetPanelSlots(s, item, kHomeHelpHead, {});
    // Without a chosen entry dtl03 keeps its old value, like the slot of a group with no
    // selection.
    if (s.timeCls.index >= 0)
        SetDtlValue(item, 3, QString::number(s.timeCls.index + 1));
    SetPanelSlots(s, item, kHomeHelpTail, {});
}

bool ChkHomeHelp(const HomeHelpPanelState& s)
{
    return PanelGroupsChosen(s, kHomeHelpHead) && s.timeCls.index >= 0 && PanelGroupsChosen(s, kHomeHelpTail);
}

void ClearRowTextPanel(RowTextPanelState& s, const QStringList& masterTexts)
{
    // value() yields an empty string past the end of the list, so a shorter master leaves the
    // remaining rows blank.
    for (int k = 0; k < 10; ++k)
        s.texts[std::size_t(k)].text = masterTexts.value(k);
    for (PanelCtl& c : s.opt.ctl)
        c.on = false;
}

void ClickRowTextOpt(RowTextPanelState& s, int row)
{
    for (PanelCtl& c : s.opt.ctl)
        c.on = false;
    s.opt[row].on = true;
}

QString EditRowText(RowTextPanelState& s, int row, const QString& text)
{
    const bool first = row % 2 == 1;
    // Rows count from 1, texts from 0. Row 3 comes first in its pair, and its partner is texts[3],
    // row 4; row 4 looks back to texts[2], row 3.
    const QString& partner = s.texts[std::size_t(first ? row : row - 2)].text;
    if (!(first ? rowPairKeeps(text, partner) : rowPairKeeps(partner, text)))
        return kRowTextRefused;
    s.texts[std::size_t(row - 1)].text = text;
    return {};
}

// Only the row number in dtl01 can make this return false; the texts are taken as they come.
bool GetRowTextPanel(RowTextPanelState& s, const ScheduleItem& item)
{
    bool ok = true;
    for (PanelCtl& c : s.opt.ctl)
        c.on = false;
    const std::optional<int> row = SlotNumber(DtlValue(item, 1));
    if (row && *row >= 1 && *row <= 10)
        s.opt[*row].on = true;
    else
        ok = false;
    for (int pair = 0; pair < 5; ++pair) {
        const QString slot = DtlValue(item, pair + 2);
        s.texts[std::size_t(2 * pair)].text = GetDelimField(slot, 1, kRowTextSeparator);
        s.texts[std::size_t(2 * pair + 1)].text = GetDelimField(slot, 2, kRowTextSeparator);
    }
    if (!ok)
        LogUnreadableSlots(item);
    return ok;
}

void SetRowTextPanel(const RowTextPanelState& s, ScheduleItem& item)
{
    for (int k = 1; k <= 10; ++k) {
        if (s.opt[k].on) {
            SetDtlValue(item, 1, QString::number(k));
            break;
        }
    }
    // Pairs are written even when blank: two empty rows store the bare separator.
    for (int pair = 0; pair < 5; ++pair)
        SetDtlValue(item, pair + 2,
            s.texts[std::size_t(2 * pair)].text + kRowTextSeparator
                + s.texts[std::size_t(2 * pair + 1)].text);
}

bool ChkRowTextPanel(const RowTextPanelState& s)
{
    for (int pair = 0; pair < 5; ++pair)
        if (!rowPairKeeps(s.texts[std::size_t(2 * pair)].text, s.texts[std::size_t(2 * pair + 1)].text))
            return false;
    for (const PanelCtl& c : s.opt.ctl)
        if (c.on)
            return true;
    return false;
}

} // namespace tvn::schedule
