/*
 * Runs the interlocks of the frame 2 panel and moves that panel to and from the twenty detail
 * slots of a schedule item; the small frame 1 panel at the end is handled by plain assignments.
 * Clicks, resetting, loading and the office presets each build a short-lived CareRules over the
 * caller's state and go through its select and tick, so one choice can show, enable, untick or
 * retime other controls. Storing and checking read the state directly and run no rule. Loading
 * selects the options first and ticks the boxes afterwards, because the option rules switch boxes
 * on and off.
 */
#include "schedule/VisitNursCarePanel.h"

#include "schedule/PanelCascade.h"

#include <algorithm>
#include <initializer_list>

namespace tvn::schedule {

namespace {
// The option groups of frame 2: selecting one deselects the others.
constexpr std::initializer_list<int> kCareProviderOpts = { 201, 202, 215 };
// The place in this list is the stored code: 203 is 1, 204 is 2 and 205 is 3. Reordering it would
// change what loading and storing mean.
constexpr std::initializer_list<int> kCareStaffOpts = { 203, 204, 205 };
// The order here is not the stored one: 213 is code 0 and 214 is code 4, so loading and storing
// spell that mapping out themselves.
constexpr std::initializer_list<int> kCareTimeCatOpts = { 206, 207, 208, 213, 214 };
constexpr std::initializer_list<int> kCareTimeOfDayOpts = { 209, 210, 211, 212 };

constexpr std::initializer_list<int> kCareGroups[]
    = { kCareProviderOpts, kCareStaffOpts, kCareTimeCatOpts, kCareTimeOfDayOpts };
// Four of these pairs share one slot, where 2 means the first box and 3 the second: 202/210 in
// slot 6, 206/218 in slot 10, 212/219 in slot 14 and 213/220 in slot 17. 208 and 209 have slots of
// their own, 11 and 12.
constexpr std::pair<int, int> kCarePairs[]
    = { { 202, 210 }, { 206, 218 }, { 208, 209 }, { 212, 219 }, { 213, 220 } };

// The rules of frame 2.
class CareRules : public PanelCascade<VisitNursPanelState> {
public:
    // The context is kept by reference, so it must outlive the object.
    CareRules(VisitNursPanelState& s, const PanelContext& ctx)
        : PanelCascade(s, kCareGroups, kCarePairs)
        , ctx(ctx)
    {
    }

private:
    // The 20-minute flag is taken from options 213 and 205 as they stand at the call, so a rule
    // has to settle those before it calls this.
    void setTimeClass(int halfHours) { SetTimeClass(s.times, halfHours, Is20MinSvc(s)); }

    // Changes the enabled flag only, not the tick. Its inputs are boxes 206 and 218 and the staff
    // and time options, so the rules of all of these call it.
    void updateFutariUnder30() { s.chk[207].enabled = FutariUnder30Enabled(s); }

    // Writes the options directly instead of through select, so no rule runs for them and the
    // group may be left with nothing selected.
    void disableAndDeselect(std::initializer_list<int> opts)
    {
        for (int i : opts) {
            s.opt[i].enabled = false;
            s.opt[i].on = false;
        }
    }

    void enableChecks(std::initializer_list<int> boxes, bool on)
    {
        for (int i : boxes)
            s.chk[i].enabled = on;
    }

    void onOption(int index) override
    {
        switch (index) {
        case 201:
        case 202:
            for (int i = 206; i <= 214; ++i)
                s.opt[i].visible = true;
            for (int i : { 206, 207, 212, 213, 218, 219, 220 })
                s.chk[i].visible = true;
            s.futariLabelVisible = s.kangoLabelVisible = true;
            // These are boxes 214 and 215, not the options with the same numbers. They are usable
            // only under option 215, whose rule enables them.
            untickAndDisable(214);
            untickAndDisable(215);
            enableChecks({ 206, 218, 212, 219, 213, 220 }, true);
            break;
        case 215:
            for (int i = 209; i <= 212; ++i)
                s.opt[i].visible = false;
            // Both are selected through their rules, which also set the times. A hidden option
            // still counts as selected: with 213 on, slot 3 stores "0" although the user no longer
            // sees the choice.
            select(209);
            select(213);
            s.opt[213].visible = false;
            for (int i : { 206, 207, 208, 214 })
                s.opt[i].visible = false;
            // Slot 10 is stored from the ticks of 206 and 207 without a look at visibility, so a
            // tick left on them when hidden would still reach the item.
            for (int i : { 206, 207, 212, 213 }) {
                tick(i, false);
                s.chk[i].visible = false;
            }
            for (int i : { 218, 219, 220 })
                s.chk[i].visible = false;
            s.futariLabelVisible = s.kangoLabelVisible = false;
            enableChecks({ 214, 215 }, true);
            enableChecks({ 206, 218, 212, 219, 213, 220 }, false);
            if (s.tab == 0)
                s.tab = 1;
            break;
        case 203:
        case 204:
            // Takes back the disabling done by 205. An option that 205 deselected is not selected
            // again, so the user has to choose a time category anew.
            for (int i : kCareTimeCatOpts)
                s.opt[i].enabled = true;
            updateFutariUnder30();
            break;
        case 205:
            disableAndDeselect({ 213, 208, 214 });
            // With 205 selected the result does not depend on 206 or 213, so it does not matter
            // that 206 is deselected only further down.
            updateFutariUnder30();
            // From 2012 all five time options are off with 205, so no option is left to give a
            // class and 0 is set instead. In earlier months 206 and 207 stay usable.
            if (ctx.from2012()) {
                disableAndDeselect({ 206, 207 });
                setTimeClass(0);
            }
            break;
        case 206:
        case 207:
        case 208:
        case 214:
            // 206, 207 and 208 give 1, 2 and 3 half hours, for example 207 - 205 = 2. 214 lies
            // outside that run and gives 4.
            setTimeClass(index == 214 ? 4 : index - 205);
            s.opt[209].enabled = true;
            updateFutariUnder30();
            break;
        case 213:
            // The class is the same as for 206; the 20-minute flag, true while 213 is selected,
            // tells the two apart.
            setTimeClass(1);
            if (ctx.from2012()) {
                s.opt[209].enabled = true;
            } else {
                // Before 2012, 209 cannot go with 213. The time-of-day group may then be empty,
                // which ChkVisitNursCare reports as NoTimeOfDay.
                s.opt[209].enabled = false;
                s.opt[209].on = false;
            }
            updateFutariUnder30();
            break;
        case 209:
        case 210:
        case 211:
        case 212:
            // 209 to 212 become 1 to 4, the same numbers that slot 4 holds: 211 gives 3.
            SetTimeOfDay(s.times, index - 208, Is20MinSvc(s));
            break;
        default:
            break;
        }
    }

    void onCheck(int index) override
    {
        switch (index) {
        case 206:
        case 218:
            updateFutariUnder30();
            break;
        case 209:
            s.remark.enabled = s.chk[209].on;
            if (!s.chk[209].on)
                s.remark.text.clear();
            break;
        case 214:
            // 217 only refines 214, so it is usable with it and loses its tick with it.
            if (s.chk[214].on) {
                s.chk[217].enabled = true;
            } else {
                untickAndDisable(217);
            }
            break;
        default:
            break;
        }
    }

    const PanelContext& ctx;
};

bool counts(const PanelCtl& c)
{
    return c.on && c.enabled;
}

// Used for slots 17 to 20, whose boxes depend on the layout the provider kind has chosen.
bool countsShown(const PanelCtl& c)
{
    return c.on && c.enabled && c.visible;
}

// A check slot into its box: "2" ticks it; a slot that is no number fails.
bool tickFromSlot(CareRules& rules, const ScheduleItem& item, int n, int box)
{
    const std::optional<int> v = SlotNumber(DtlValue(item, n));
    if (!v)
        return false;
    // Any other number is a success too but leaves the box as it is, so the caller must untick the
    // boxes beforehand.
    if (*v == 2)
        rules.tick(box, true);
    return true;
}

// A pair slot into its boxes (2 the first, 3 the second); a slot that is no
// number fails.
bool tickPairFromSlot(CareRules& rules, const ScheduleItem& item, int n, int first, int second)
{
    const std::optional<int> v = SlotNumber(DtlValue(item, n));
    if (!v)
        return false;
    rules.tickPair(*v, first, second);
    return true;
}

// The option of a group whose code is v (options[code - 1]); false for no
// number or a code outside the group.
bool selectFromSlot(CareRules& rules, std::optional<int> v, std::initializer_list<int> options)
{
    // Both bounds are tested before the list is indexed through a bare pointer. With the staff
    // options, 2 picks entry 1, which is 204, while 4 fails.
    if (!v || *v < 1 || *v > int(options.size()))
        return false;
    rules.select(options.begin()[*v - 1]);
    return true;
}

// The code of the first selected option of a group, "1" for the first.
std::optional<QString> selectedCode(const VisitNursPanelState& s, std::initializer_list<int> options,
    std::initializer_list<const char*> codes)
{
    // The two lists run in parallel, so codes needs an entry for each option. With options 206,
    // 207, 208, 213, 214 and codes 1, 2, 3, 0, 4, a selected 213 is found at place 3 and gives
    // "0".
    for (std::size_t i = 0; i < options.size(); ++i)
        if (s.opt[options.begin()[i]].on)
            return QString::fromLatin1(codes.begin()[i]);
    return std::nullopt;
}

void setSelectedCode(const VisitNursPanelState& s, ScheduleItem& item, int n,
    std::initializer_list<int> options, std::initializer_list<const char*> codes)
{
    if (const std::optional<QString> code = selectedCode(s, options, codes))
        SetDtlValue(item, n, *code);
}

// "2" for the first box that counts, "3" for the second, else "1".
QString pairCode(bool first, bool second)
{
    return first ? QStringLiteral("2") : second ? QStringLiteral("3") : QStringLiteral("1");
}
}

bool Is20MinSvc(const VisitNursPanelState& s)
{
    return s.opt[213].on || (s.opt[205].on && s.opt[205].enabled);
}

bool FutariUnder30Enabled(const VisitNursPanelState& s)
{
    // Box 206 and option 206 are different controls here. With box 206 ticked and option 206
    // selected the answer is false; with option 207 instead it is true; with 205 selected the time
    // option no longer matters.
    return (s.chk[206].on || s.chk[218].on) && (s.opt[205].on || !(s.opt[213].on || s.opt[206].on));
}

void ClearVisitNursCare(VisitNursPanelState& s, const PanelContext& ctx)
{
    s.times = {};
    CareRules rules(s, ctx);
    // Written directly so that no rule runs while the panel is half cleared; the third value
    // carries the visibility over.
    for (int i = 201; i <= 215; ++i)
        s.opt[i] = { false, true, s.opt[i].visible };
    for (int i = 201; i <= 220; ++i) {
        // Unticking can run a rule that disables another box, as 214 does with 217. Enabling each
        // box after its own untick lets 217, which comes later, end up enabled.
        rules.tick(i, false);
        s.chk[i].enabled = true;
    }
    s.opt[202].enabled = false;
    // The staff option goes first because its rule enables the time options from which 207 is then
    // chosen.
    rules.select(203);
    rules.select(207);
    rules.select(209);
}

bool GetVisitNursCare(VisitNursPanelState& s, const ScheduleItem& item, const PanelContext& ctx)
{
    CareRules rules(s, ctx);
    bool ok = true;
    for (int i = 201; i <= 215; ++i)
        s.opt[i].on = false;
    for (int i = 201; i <= 203; ++i)
        rules.tick(i, false);

    if (const std::optional<int> kind = SlotNumber(DtlValue(item, 1))) {
        bool on201 = true, on202 = true, on215 = true;
        // The kind also decides which kinds can still be picked: 1 and 3 leave 201 and 215
        // enabled, 2 leaves 201 and 202. Another number selects nothing and leaves all three
        // enabled.
        switch (*kind) {
        case 1:
            rules.select(201);
            on202 = false;
            break;
        case 2:
            rules.select(202);
            on215 = false;
            break;
        case 3:
            rules.select(215);
            on202 = false;
            break;
        default:
            break;
        }
        s.opt[201].enabled = on201;
        s.opt[202].enabled = on202;
        s.opt[215].enabled = on215;
    } else {
        ok = false;
    }
    // The &= still makes the call when ok is already false, so one bad slot does not keep the
    // later ones from being loaded.
    ok &= selectFromSlot(rules, SlotNumber(DtlValue(item, 2)), kCareStaffOpts);
    // An empty time category reads as 0 (20分未満).
    const QString cat = DtlValue(item, 3);
    const std::optional<int> catCode = cat.isEmpty() ? std::optional<int>(0) : SlotNumber(cat);
    // Codes 0 and 4 fall outside the run 206 to 208 and are matched by hand. An unreadable slot
    // equals neither, so it reaches the last branch and fails there.
    if (catCode == 0)
        rules.select(213);
    else if (catCode == 4)
        rules.select(214);
    else
        ok &= selectFromSlot(rules, catCode, { 206, 207, 208 });
    ok &= selectFromSlot(rules, SlotNumber(DtlValue(item, 4)), kCareTimeOfDayOpts);

    // Has to stand between the options and the slots: the option rules have run by now, and the
    // helpers below only add ticks.
    for (int i = 201; i <= 220; ++i)
        rules.tick(i, false);
    ok &= tickFromSlot(rules, item, 5, 201);
    ok &= tickPairFromSlot(rules, item, 6, 202, 210);
    ok &= tickFromSlot(rules, item, 7, 203);
    // The office preset can disable 204; its slot is then not read at all, so an unreadable value
    // in it is not reported either.
    if (s.chk[204].enabled)
        ok &= tickFromSlot(rules, item, 8, 204);
    ok &= tickFromSlot(rules, item, 9, 205);
    // One number holds two facts: 2 and 3 mean 206, 4 and 5 mean 218, and the even ones add 207.
    // For 4 the second test ticks 218 and the third ticks 207.
    if (const std::optional<int> v = SlotNumber(DtlValue(item, 10))) {
        if (*v == 2 || *v == 3)
            rules.tick(206, true);
        if (*v == 4 || *v == 5)
            rules.tick(218, true);
        if (*v == 2 || *v == 4)
            rules.tick(207, true);
    } else {
        ok = false;
    }
    ok &= tickFromSlot(rules, item, 11, 208);
    ok &= tickFromSlot(rules, item, 12, 209);
    ok &= tickFromSlot(rules, item, 13, 211);
    ok &= tickPairFromSlot(rules, item, 14, 212, 219);
    // Must follow the tick of 209 from slot 12, since the rule of an unticked 209 empties this
    // text.
    s.remark.text = DtlValue(item, 16);
    ok &= tickPairFromSlot(rules, item, 17, 213, 220);
    if (const std::optional<int> v = SlotNumber(DtlValue(item, 18))) {
        // 2 is 214 alone and 3 is 214 with 217. 214 is ticked first because its rule is what
        // enables 217.
        if (*v == 2 || *v == 3) {
            rules.tick(214, true);
            rules.tick(217, *v == 3);
        }
    } else {
        ok = false;
    }
    ok &= tickFromSlot(rules, item, 19, 215);
    ok &= tickFromSlot(rules, item, 20, 216);
    if (!ok)
        LogUnreadableSlots(item);
    return ok;
}

void SetVisitNursCare(const VisitNursPanelState& s, ScheduleItem& item)
{
    setSelectedCode(s, item, 1, kCareProviderOpts, { "1", "2", "3" });
    setSelectedCode(s, item, 2, kCareStaffOpts, { "1", "2", "3" });
    setSelectedCode(s, item, 3, { 206, 207, 208, 213, 214 }, { "1", "2", "3", "0", "4" });
    setSelectedCode(s, item, 4, kCareTimeOfDayOpts, { "1", "2", "3", "4" });
    // Slots 5, 6, 7, 9 and 10 take the bare tick, even of a disabled box; slots 8 and 11 to 14
    // also want the box enabled, and slots 17 to 20 want it visible as well.
    SetDtlValue(item, 5, CheckCode(s.chk[201].on));
    SetDtlValue(item, 6, pairCode(s.chk[202].on, s.chk[210].on));
    SetDtlValue(item, 7, CheckCode(s.chk[203].on));
    SetDtlValue(item, 8, CheckCode(counts(s.chk[204])));
    SetDtlValue(item, 9, CheckCode(s.chk[205].on));
    const bool under30 = s.chk[207].on;
    QString futari = QStringLiteral("1");
    // Without 206 or 218 the value stays "1" and a tick on 207 is ignored.
    if (s.chk[206].on)
        futari = under30 ? QStringLiteral("2") : QStringLiteral("3");
    else if (s.chk[218].on)
        futari = under30 ? QStringLiteral("4") : QStringLiteral("5");
    SetDtlValue(item, 10, futari);
    SetDtlValue(item, 11, CheckCode(counts(s.chk[208])));
    SetDtlValue(item, 12, CheckCode(counts(s.chk[209])));
    SetDtlValue(item, 13, CheckCode(counts(s.chk[211])));
    SetDtlValue(item, 14, pairCode(counts(s.chk[212]), counts(s.chk[219])));
    // No control of this panel feeds slot 15: loading skips it and storing writes "1" each time.
    SetDtlValue(item, 15, QStringLiteral("1"));
    SetDtlValue(item, 16, s.chk[209].on ? s.remark.text : QString());
    SetDtlValue(item, 17, pairCode(countsShown(s.chk[213]), countsShown(s.chk[220])));
    QString daily = QStringLiteral("1");
    if (countsShown(s.chk[214]))
        daily = countsShown(s.chk[217]) ? QStringLiteral("3") : QStringLiteral("2");
    SetDtlValue(item, 18, daily);
    SetDtlValue(item, 19, CheckCode(countsShown(s.chk[215])));
    SetDtlValue(item, 20, CheckCode(countsShown(s.chk[216])));
}

QList<VisitNursCareProblem> ChkVisitNursCare(const VisitNursPanelState& s)
{
    // Looks at the selection only, so a hidden option counts. This lets the layout of 215 pass,
    // where 213 is selected but hidden.
    const auto anyOn = [&s](std::initializer_list<int> opts) {
        for (int i : opts)
            if (s.opt[i].on)
                return true;
        return false;
    };
    // All the tests run, so the list can hold several problems at once.
    QList<VisitNursCareProblem> problems;
    if (!anyOn(kCareProviderOpts))
        problems << VisitNursCareProblem::NoProviderKind;
    if (!anyOn(kCareStaffOpts))
        problems << VisitNursCareProblem::NoStaff;
    if (!anyOn(kCareTimeCatOpts) && !s.opt[205].on)
        problems << VisitNursCareProblem::NoTimeCategory;
    if (!anyOn(kCareTimeOfDayOpts))
        problems << VisitNursCareProblem::NoTimeOfDay;
    if (s.chk[209].on && !IsNumericText(s.remark.text))
        problems << VisitNursCareProblem::RemarkNotNumeric;
    return problems;
}

void ClickVisitNursCareOpt(VisitNursPanelState& s, int index, const PanelContext& ctx)
{
    // The rules object keeps nothing between clicks; whatever has to last is in s.
    CareRules(s, ctx).select(index);
}

void ClickVisitNursCareChk(VisitNursPanelState& s, int index, bool ticked, const PanelContext& ctx)
{
    CareRules(s, ctx).tick(index, ticked);
}

void SetPvdOptVisitNurs(
    VisitNursPanelState& s, const QHash<QString, QString>& pvdRow, const PanelContext& ctx)
{
    CareRules rules(s, ctx);
    // A missing column reads as an empty text, which matches neither comparison, so the office is
    // then treated like one of kind 201.
    const QString est = pvdRow.value(QStringLiteral("svc13_est"));
    if (est == u"3") {
        s.opt[215].enabled = s.opt[201].enabled = true;
        s.opt[202].enabled = false;
        rules.select(215);
    } else if (est == u"2") {
        s.opt[202].enabled = s.opt[201].enabled = s.opt[215].enabled = true;
        rules.select(202);
    } else {
        s.opt[201].enabled = s.opt[215].enabled = true;
        s.opt[202].enabled = false;
        rules.select(201);
    }
    // This and the next test only disable; the boxes are enabled again by ClearVisitNursCare, not
    // here.
    if (pvdRow.value(QStringLiteral("svc13_emergency")) == u"1")
        s.chk[201].enabled = false;
    if (pvdRow.value(QStringLiteral("svc13_sp_management")) == u"1")
        s.chk[202].enabled = s.chk[210].enabled = false;
    // The sense is reversed here: "1" takes 204 away, while any other value or a missing column
    // enables and ticks it.
    if (pvdRow.value(QStringLiteral("svc13_teikyoutaiseikyouka")) == u"1") {
        rules.untickAndDisable(204);
    } else {
        s.chk[204].enabled = true;
        rules.tick(204, true);
    }
    // A missing or unreadable value is passed on as 0, which names neither box of the pair.
    rules.tickPair(SlotNumber(pvdRow.value(QStringLiteral("svc13_kangotaiseikyouka"))).value_or(0), 213, 220);
    if (!ctx.nrsStatStr.contains(QStringLiteral("介護"))) {
        rules.untickAndDisable(203);
        rules.untickAndDisable(211);
    }
}

void ClearHomeCareMgmt(HomeCareMgmtPanelState& s, const PanelContext& ctx)
{
    // This panel has no cascade, so the code that changes 102 or 103 has to set both to keep them
    // exclusive.
    s.opt[101].on = true;
    s.opt[102].on = true;
    s.opt[103].on = false;
    s.chk[101].visible = ctx.from2012();
    s.chk[101].on = false;
}

bool GetHomeCareMgmt(HomeCareMgmtPanelState& s, const ScheduleItem& item)
{
    bool ok = true;
    s.opt[101].on = true;
    s.chk[101].on = false;
    const std::optional<int> staff = SlotNumber(DtlValue(item, 2));
    // Any other number counts as unreadable, just like text, and leaves 102 and 103 as they were.
    if (staff == 1 || staff == 2) {
        s.opt[102].on = staff == 1;
        s.opt[103].on = staff == 2;
    } else {
        ok = false;
    }
    const std::optional<int> sameBuilding = SlotNumber(DtlValue(item, 3));
    // Any number but 2 unticks the box and still counts as a valid slot.
    if (sameBuilding)
        s.chk[101].on = *sameBuilding == 2;
    else
        ok = false;
    if (!ok)
        LogUnreadableSlots(item);
    return ok;
}

void SetHomeCareMgmt(const HomeCareMgmtPanelState& s, ScheduleItem& item)
{
    SetDtlValue(item, 1, QStringLiteral("6"));
    SetDtlValue(item, 2, s.opt[103].on ? QStringLiteral("2") : QStringLiteral("1"));
    SetDtlValue(item, 3, CheckCode(s.chk[101].on));
}

bool ChkHomeCareMgmt(HomeCareMgmtPanelState& s)
{
    s.opt[101].on = true;
    return s.opt[102].on || s.opt[103].on;
}

} // namespace tvn::schedule
