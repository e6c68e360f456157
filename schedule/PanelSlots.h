#pragma once

#include "schedule/PanelState.h"

#include <initializer_list>
#include <span>
#include <vector>

namespace tvn::schedule {

// How a panel whose controls map one to one onto detail table keeps them: an
// option group as the one-digit code of its selected option ("1" for the
// first listed), a check box as "2" or "1", the care-level snapshot (the
// caption of NrsStat) written on storing only.
enum class SlotKind { Options, Check, CareLevel };

struct PanelSlot {
    int dtl; // dtl01 .. dtl25
    SlotKind kind;
    std::initializer_list<int> ctls; // the group's options in code order, or the one check box
};

// The option groups of a slot table, for the panel's cascade (selecting one
// option deselects the rest of its group). The table must outlive them.
inline std::vector<std::initializer_list<int>> SlotOptionGroups(std::span<const PanelSlot> table)
{
    std::vector<std::initializer_list<int>> groups;
    for (const PanelSlot& slot : table)
        if (slot.kind == SlotKind::Options)
            groups.push_back(slot.ctls);
    return groups;
}

// "Get" of such a panel, after the caller has cleared what the panel clears:
// each group selects options[code - 1] and each box is ticked for "2", in
// table order through the panel's rules (so an option's rule runs as the
// slot is read). False when a slot is no number or a code outside its
// group; that control is skipped and the rest is loaded.
template <class Rules>
bool GetPanelSlots(Rules& rules, const ScheduleItem& item, std::span<const PanelSlot> table)
{
    bool ok = true;
    for (const PanelSlot& slot : table) {
        if (slot.kind == SlotKind::CareLevel)
            continue;
        const std::optional<int> v = SlotNumber(DtlValue(item, slot.dtl));
        if (!v) {
            ok = false;
        } else if (slot.kind == SlotKind::Check) {
            if (*v == 2)
                rules.tick(*slot.ctls.begin(), true);
        } else if (*v >= 1 && *v <= int(slot.ctls.size())) {
            rules.select(slot.ctls.begin()[*v - 1]);
        } else {
            ok = false;
        }
    }
    return ok;
}

// The code of the first selected option of a group, "1" for the first;
// "" when none is selected.
template <class State> QString SelectedOptionCode(const State& s, std::initializer_list<int> options)
{
    int code = 1;
    for (int i : options) {
        if (s.opt[i].on)
            return QString::number(code);
        ++code;
    }
    return {};
}

// "Set" of such a panel: a group with no selection keeps its slot; boxes
// write "2" or "1" whether enabled or not; nrsStat is the care-level
// snapshot.
template <class State>
void SetPanelSlots(
    const State& s, ScheduleItem& item, std::span<const PanelSlot> table, const QString& nrsStat)
{
    for (const PanelSlot& slot : table) {
        switch (slot.kind) {
        case SlotKind::Options:
            if (const QString code = SelectedOptionCode(s, slot.ctls); !code.isEmpty())
                SetDtlValue(item, slot.dtl, code);
            break;
        case SlotKind::Check:
            SetDtlValue(item, slot.dtl, CheckCode(s.chk[*slot.ctls.begin()].on));
            break;
        case SlotKind::CareLevel:
            SetDtlValue(item, slot.dtl, nrsStat);
            break;
        }
    }
}

// "Chk" of such a panel: every option group has a selection.
template <class State> bool PanelGroupsChosen(const State& s, std::span<const PanelSlot> table)
{
    for (const PanelSlot& slot : table)
        if (slot.kind == SlotKind::Options && SelectedOptionCode(s, slot.ctls).isEmpty())
            return false;
    return true;
}

// The options and boxes of a slot table cleared before "Get": every option
// deselected (no rule runs), every box unticked through the rules.
template <class Rules, class State>
void ClearPanelSlots(Rules& rules, State& s, std::span<const PanelSlot> table)
{
    for (const PanelSlot& slot : table) {
        if (slot.kind == SlotKind::Options)
            for (int i : slot.ctls)
                s.opt[i].on = false;
        else if (slot.kind == SlotKind::Check)
            rules.tick(*slot.ctls.begin(), false);
    }
}

} // namespace tvn::schedule
