#pragma once

#include <algorithm>
#include <initializer_list>
#include <span>
#include <utility>

namespace tvn::schedule {

// The cascade every detail panel follows, on a panel state with option and
// check-box arrays (opt, chk): selecting an option deselects the others of
// its group and runs the option's rule when it becomes selected; changing a
// box runs its rule on every change of value, an exclusive pair first
// unticking the partner of a ticked box. Setting the value a control already
// has runs nothing. The rules of one panel derive from this.
template <class State> class PanelCascade {
public:
    PanelCascade(State& state, std::span<const std::initializer_list<int>> optionGroups,
        std::span<const std::pair<int, int>> exclusivePairs)
        : s(state)
        , groups(optionGroups)
        , pairs(exclusivePairs)
    {
    }
    virtual ~PanelCascade() = default;

    void select(int index)
    {
        if (s.opt[index].on)
            return;
        for (std::initializer_list<int> group : groups) {
            if (std::find(group.begin(), group.end(), index) != group.end()) {
                for (int member : group)
                    s.opt[member].on = false;
                break;
            }
        }
        s.opt[index].on = true;
        onOption(index);
    }

    void tick(int index, bool on)
    {
        if (s.chk[index].on == on)
            return;
        s.chk[index].on = on;
        if (on) {
            for (const auto& [a, b] : pairs) {
                if (index == a || index == b) {
                    tick(index == a ? b : a, false);
                    break;
                }
            }
        }
        onCheck(index);
    }

    void untickAndDisable(int index)
    {
        tick(index, false);
        s.chk[index].enabled = false;
    }

    // A pair kept as one code: 2 ticks first, 3 ticks second, anything else
    // unticks both.
    void tickPair(int code, int first, int second)
    {
        if (code == 2) {
            tick(first, true);
        } else if (code == 3) {
            tick(second, true);
        } else {
            tick(first, false);
            tick(second, false);
        }
    }

protected:
    // The rule of an option that became selected, of a box that changed.
    virtual void onOption(int index) = 0;
    virtual void onCheck(int index) = 0;

    State& s;

private:
    std::span<const std::initializer_list<int>> groups;
    std::span<const std::pair<int, int>> pairs;
};

// The cascade of a panel whose options and boxes have no rules of their own:
// selecting still deselects the rest of the group.
template <class State> class PlainPanelRules : public PanelCascade<State> {
public:
    using PanelCascade<State>::PanelCascade;

private:
    void onOption(int) override { }
    void onCheck(int) override { }
};

} // namespace tvn::schedule
