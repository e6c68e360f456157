/*
 * Runs the rules of the frame 3 panel and moves it to and from the item's slots. From 2012 on, the
 * selected kind, fee and staff options form a three-digit code, and the row of a combination table
 * that holds this code decides which options, boxes and time fields are usable; earlier months
 * follow simpler rules per option. MedRules applies this inside select and tick and collects a
 * message when no row fits, which the click and load functions hand back. Loading runs the same
 * rules, so it settles office, kind, fee and staff, in that order, before the boxes and lists that
 * depend on them.
 */
#include "schedule/VisitNursMedPanel.h"

#include "schedule/PanelCascade.h"

#include <algorithm>
#include <initializer_list>

namespace tvn::schedule {

namespace {
// In these lists the place has a meaning: medPart turns the first selected entry into its place
// counted from 1, and storing derives slot codes from the same places. A new order would break
// both the keys of the combination table and the stored values.
constexpr std::initializer_list<int> kMedProviderOpts = { 301, 302 };
constexpr std::initializer_list<int> kMedKindOpts = { 310, 311 };
// The fee digits are 303 = 1, 304 = 2, 307 = 3 and 308 = 4, so 311 with 308 starts a code with 24.
constexpr std::initializer_list<int> kMedFeeOpts = { 303, 304, 307, 308 };
// Not in numeric order of meaning elsewhere: digit 3 is 309 and digit 4 is 316.
constexpr std::initializer_list<int> kMedStaffOpts = { 305, 306, 309, 316 };
constexpr std::initializer_list<int> kMedTimeOfDayOpts = { 312, 313, 314, 315 };
constexpr std::initializer_list<int> kMedTimeCatOpts = { 317, 318 };
// Switched as one by the combination table.
constexpr std::initializer_list<int> kMedAddOnGroup = { 304, 309, 305, 306, 303, 321, 311, 312, 315 };

const QString kBadCombination = QStringLiteral("不正な組み合わせです。");

// "1" for the first selected option of a group, "*" for none.
QString medPart(const MedNursPanelState& s, std::initializer_list<int> options)
{
    for (std::size_t i = 0; i < options.size(); ++i)
        if (s.opt[options.begin()[i]].on)
            return QString::number(i + 1);
    // The star marks a part not chosen yet; optMatrix looks for it to tell an unfinished code from
    // a wrong one.
    return QStringLiteral("*");
}

// What the combination table switches for one full code.
struct AddOnRow {
    QStringList codes;
    // The rows in optMatrix fill these flags by position, so a flag added or moved here must be
    // added or moved in each row as well.
    bool timeCategory, extension, timeOfDay, twice, longVisit, emergency, several, infant, group;
};

constexpr std::initializer_list<int> kMedGroups[]
    = { kMedProviderOpts, kMedKindOpts, kMedFeeOpts, kMedStaffOpts, kMedTimeOfDayOpts, kMedTimeCatOpts };
// 323 and 325 share the tens digit of slot 25, while 301/316 and 305/306 are stored in separate
// slots.
constexpr std::pair<int, int> kMedPairs[] = { { 301, 316 }, { 305, 306 }, { 318, 319 }, { 323, 325 } };

// The rules of frame 3 (訪問看護(医療保険)).
class MedRules : public PanelCascade<MedNursPanelState> {
public:
    MedRules(MedNursPanelState& s, const PanelContext& ctx)
        : PanelCascade(s, kMedGroups, kMedPairs)
        , ctx(ctx)
    {
    }

    // Filled by optMatrix and read by the caller after its last select.
    QStringList messages;

    void pvdKind(bool station)
    {
        if (station) {
            for (int i = 303; i <= 306; ++i)
                s.opt[i].enabled = true;
            for (int i = 301; i <= 308; ++i)
                s.chk[i].enabled = true;
        } else {
            for (int i = 303; i <= 306; ++i) {
                s.opt[i].on = false;
                s.opt[i].enabled = false;
            }
            for (int i = 301; i <= 308; ++i)
                untickAndDisable(i);
            s.exTime.index = -1;
        }
        // The extension list starts disabled for either office; box 302 or the combination table
        // makes it usable again.
        s.exTime.enabled = false;
    }

private:
    // SetOptEnabled / SetChkEnabled: only a change of the enabled state does
    // anything; switching off deselects or unticks.
    void setOptEnabled(int index, bool on)
    {
        if (s.opt[index].enabled == on)
            return;
        s.opt[index].enabled = on;
        // Deselected directly, without a rule, so optMatrix, which works through this method, is
        // not entered again from inside itself.
        if (!on)
            s.opt[index].on = false;
    }

    void setChkEnabled(int index, bool on)
    {
        if (s.chk[index].enabled == on)
            return;
        // The untick comes before the flag is written, so the box ends with the requested state
        // whatever its rule does.
        if (!on)
            tick(index, false);
        s.chk[index].enabled = on;
    }

    void basicFee()
    {
        // Used before 2012 only. 303 and 307 act alike and 304 is their opposite; with none of the
        // three selected nothing is touched.
        const bool fee1or3 = s.opt[303].on || s.opt[307].on;
        if (!fee1or3 && !s.opt[304].on)
            return;
        s.opt[305].enabled = s.opt[306].enabled = fee1or3;
        if (!fee1or3)
            s.opt[306].on = false;
        for (int i : { 301, 316, 310 }) {
            if (fee1or3)
                s.chk[i].enabled = true;
            else
                untickAndDisable(i);
        }
        // 302 runs against 301, 316 and 310: it is usable with 304 only.
        if (fee1or3)
            untickAndDisable(302);
        else
            s.chk[302].enabled = true;
        s.exTime.index = -1;
        s.exTime.enabled = false;
    }

    void staffKind(bool restricted)
    {
        if (restricted) {
            for (int i = 313; i <= 315; ++i)
                s.opt[i].enabled = false;
            // With 313 to 315 disabled, 312 is the one time of day left, and selecting it replaces
            // whichever of them was chosen.
            select(312);
            for (int i : { 301, 310, 314, 316, 320, 317 })
                untickAndDisable(i);
        } else {
            for (int i = 313; i <= 315; ++i)
                s.opt[i].enabled = true;
            for (int i : { 301, 310, 314, 316, 320 })
                s.chk[i].enabled = true;
            // 316 keeps 317 switched off even where the other boxes are given back.
            if (s.opt[316].on)
                untickAndDisable(317);
            else
                s.chk[317].enabled = true;
        }
    }

    void staffOpts(bool regular, bool assistant, bool special, bool therapist)
    {
        setOptEnabled(305, regular);
        setOptEnabled(306, assistant);
        setOptEnabled(309, special);
        setOptEnabled(316, therapist);
    }

    void showTimeFields(bool timeCategory, bool extension)
    {
        setOptEnabled(317, timeCategory);
        setOptEnabled(318, timeCategory);
        s.timeCategoryBoxVisible = timeCategory;
        s.exTime.enabled = s.exTime.visible = extension;
        // One label serves both fields. If both were asked for, the time category would name it;
        // with neither it is hidden and its old text stays.
        s.timeLabelVisible = timeCategory || extension;
        if (s.timeLabelVisible)
            s.timeLabel = timeCategory ? QStringLiteral("時間区分") : QStringLiteral("延長時間");
    }

    void addOnOpts(const AddOnRow& row)
    {
        showTimeFields(row.timeCategory, row.extension);
        for (int i : kMedTimeOfDayOpts)
            setOptEnabled(i, row.timeOfDay);
        setChkEnabled(301, row.twice);
        setChkEnabled(316, row.twice);
        setChkEnabled(310, row.longVisit);
        setChkEnabled(314, row.emergency);
        setChkEnabled(317, row.several);
        setChkEnabled(320, row.infant);
        // These numbers are boxes, not the options that share some of them.
        for (int i : kMedAddOnGroup)
            setChkEnabled(i, row.group);
    }

    void optMatrix()
    {
        const QString k = medPart(s, kMedKindOpts);
        // 308 is enabled except with 310, and 304 only with 310. This comes before the fee is read
        // because disabling an enabled option deselects it: going from 311 with 308 to 310 gives
        // "1*", not "14".
        setOptEnabled(308, k != u"1");
        setOptEnabled(304, k == u"1");
        const QString kf = k + medPart(s, kMedFeeOpts);
        // The four flags stand for 305, 306, 309 and 316. For example, 310 with 307 gives "13",
        // which leaves 305 and 316 usable. While the kind or fee is missing, no branch applies and
        // the staff options stay as they are.
        if (kf == u"11" || kf == u"12")
            staffOpts(true, true, true, true);
        else if (kf == u"13" || kf == u"22" || kf == u"24")
            staffOpts(true, false, false, true);
        else if (kf == u"14")
            staffOpts(false, false, false, false);
        else if (kf == u"21" || kf == u"23")
            staffOpts(true, true, false, true);
        // 322 goes with 310 and 304, or with 311 and 307. In earlier months the box is left alone.
        if (ctx.from2014()) {
            if (kf == u"12" || kf == u"23")
                s.chk[322].enabled = true;
            else
                untickAndDisable(322);
        }
        // Read only now because the staff step may have deselected something: 310, 307 and an
        // enabled 306 would be 132, but 306 has just been disabled, so the code is "13*".
        const QString code = MedNursCombCode(s);
        // Without a staff option only the time fields can be settled, and the boxes wait for a
        // full code. A star in the first or second place changes nothing here.
        if (code.contains(QLatin1Char('*'))) {
            if (code == u"11*" || code == u"12*" || code == u"13*" || code == u"14*" || code == u"24*")
                showTimeFields(false, false);
            else if (code == u"21*" || code == u"23*")
                showTimeFields(true, false);
            else if (code == u"22*")
                showTimeFields(false, true);
            return;
        }
        const bool from2014 = ctx.from2014();
        const bool under30 = s.opt[317].on;
        // Built on each call because one row depends on the moment: with 311 and 303 or 307, boxes
        // 301 and 316 need 2014 or later, and box 317 is off while option 317 is selected.
        const AddOnRow rows[] = {
            { { "111", "112", "114", "121", "122", "124" }, false, false, true, true, true, true, true, true,
                true },
            { { "113", "123", "131", "134" }, false, false, false, false, false, false, false, false, false },
            { { "211", "212", "214", "231", "232", "234" }, true, false, true, from2014, true, true, !under30,
                false, true },
            { { "221", "222", "224" }, false, true, false, false, false, false, false, false, true },
            { { "241", "242", "244" }, false, false, false, false, false, false, false, false, false },
        };
        // No code stands in two rows, so the first match is the only one.
        for (const AddOnRow& row : rows)
            if (row.codes.contains(code)) {
                addOnOpts(row);
                return;
            }
        // Reached by a complete code that no row lists, such as 213; the boxes then stay as the
        // previous code left them.
        messages << kBadCombination;
    }

    void staffCombo(int index)
    {
        // The two kinds have different lists, so the choice is dropped with the entries. Texts and
        // numbers are then added in step, since an index into one is used for the other.
        s.staffCombo.entries.clear();
        s.staffCombo.itemData.clear();
        s.staffCombo.index = -1;
        for (const StaffEntry& e : MedNursStaffEntries(index == 310 ? 1 : 2)) {
            s.staffCombo.entries << QString::fromUtf16(e.text);
            s.staffCombo.itemData << e.itemData;
        }
        if (index == 310) {
            s.opt[308].on = false;
            s.opt[308].enabled = false;
            s.chk[302].visible = false;
            s.exTime.visible = false;
            s.opt316Caption = QStringLiteral("PT/OT");
        } else {
            s.opt[308].enabled = true;
            s.opt316Caption = QStringLiteral("OT");
        }
    }

    void onOption(int index) override
    {
        // The office is no part of the combination code, so its rule stands alone and is the same
        // in all months.
        if (index == 301 || index == 302) {
            pvdKind(index == 301);
            return;
        }
        if (!ctx.from2012()) {
            if (index == 303 || index == 304 || index == 307)
                basicFee();
            else if (index == 305 || index == 306 || index == 309 || index == 316)
                staffKind(s.opt[309].on || s.opt[307].on);
            else if (index == 310 || index == 311)
                staffCombo(index);
            return;
        }
        // These ranges cover the fee, staff and time category options. 317 and 318 are no part of
        // the code either, but one table row depends on 317.
        if ((index >= 303 && index <= 309) || (index >= 316 && index <= 318)) {
            optMatrix();
            // 316 sets class 0, as option 205 does in frame 2 from 2012.
            if (index == 316)
                SetTimeClass(s.times, 0, false);
        } else if (index == 310 || index == 311) {
            // The table goes first so that staffCombo has the last word for 310, where it hides
            // the extension list and switches 308 off.
            optMatrix();
            staffCombo(index);
        }
    }

    void onCheck(int index) override
    {
        const bool on = s.chk[index].on;
        switch (index) {
        case 302:
            // -1 means no choice. Ticking leaves the list blank, and ChkVisitNursMed reports
            // NoExtension until an entry is picked.
            if (!on)
                s.exTime.index = -1;
            s.exTime.enabled = on;
            break;
        case 303:
            // 321 only refines 303, and both are stored in slot 12, so it cannot stay ticked
            // alone.
            if (on)
                s.chk[321].enabled = true;
            else
                untickAndDisable(321);
            break;
        case 307:
            // Unticking keeps the text in the field; MedNursRecipientList leaves it out of what is
            // stored.
            s.recipients[0].enabled = on;
            break;
        case 327:
        case 328:
            // 327 gives place 1 and 328 place 2, matching kRecipients, where 307 has place 0.
            s.recipients[std::size_t(index - 326)].enabled = on;
            break;
        case 308:
            s.terminalCombo.enabled = on;
            // Ticking picks the first entry at once, so there is always a choice to store. Code
            // that wants another entry must set it after the tick.
            s.terminalCombo.index = on ? 0 : -1;
            break;
        case 317:
            // From 2012 the second staff member comes from one list; before that, from the two
            // boxes 318 and 319.
            if (ctx.from2012()) {
                s.staffCombo.enabled = on;
            } else if (on) {
                s.chk[318].enabled = s.chk[319].enabled = true;
            } else {
                untickAndDisable(318);
                untickAndDisable(319);
            }
            break;
        default:
            break;
        }
    }

    const PanelContext& ctx;
};

// The thirteen slots that are one check box each, in the order "Get" loads them.
constexpr std::pair<int, int> kMedCheckSlots[] = { { 5, 301 }, { 6, 310 }, { 7, 314 }, { 8, 304 }, { 9, 309 },
    { 10, 305 }, { 11, 306 }, { 13, 311 }, { 14, 312 }, { 15, 315 }, { 17, 313 }, { 19, 316 }, { 21, 320 } };

// The recipients: code digit, box, text box.
struct Recipient {
    char code;
    int box;
};
// The place in this table is also the index into s.recipients. The codes begin at '2' because a
// slot holding just "1" means no recipient.
constexpr Recipient kRecipients[] = { { '2', 307 }, { '3', 327 }, { '4', 328 } };

// LoadJouhouTeikyousaki: the first TAB-separated part whose first character
// is the recipient's code ticks its box and gives its text; none unticks the
// box and empties the text.
void loadRecipient(MedRules& rules, MedNursPanelState& s, std::size_t which, const QString& list)
{
    const Recipient& r = kRecipients[which];
    for (const QString& part : list.split(QLatin1Char('\t'))) {
        // The test for an empty part must come first, as it has no first character to read. In
        // "2abc", an empty part and "4xyz", place 0 gets abc, place 1 gets nothing and place 2
        // gets xyz.
        if (!part.isEmpty() && part[0] == QLatin1Char(r.code)) {
            rules.tick(r.box, true);
            s.recipients[which].text = part.mid(1);
            return;
        }
    }
    rules.tick(r.box, false);
    s.recipients[which].text.clear();
}

// The digit of dtl25 at place (1 units .. 1000 thousands).
int digitAt(int v, int place)
{
    // For 2131 and place 10 this is 213 % 10 = 3.
    return v / place % 10;
}
}

QList<StaffEntry> MedNursStaffEntries(int nursingKind)
{
    // The same number means different staff in the two lists: 5 is 看護補助者（ハ） here and 准看護師 1日1回
    // below. Slot 20 can therefore be read only once the kind is known. The numbers start at 2
    // because 1 stands for no second staff member.
    if (nursingKind == 1)
        return { { u"看護師等", 2 }, { u"准看護師", 3 }, { u"PT/OT", 4 }, { u"看護補助者（ハ）", 5 },
            { u"看護補助者（ニ）1日1回", 6 }, { u"看護補助者（ニ）1日2回", 7 },
            { u"看護補助者（ニ）1日3回以上", 8 } };
    return { { u"看護師等 1日1回", 2 }, { u"看護師等 1日2回", 3 }, { u"看護師等 1日3回以上", 4 },
        { u"准看護師 1日1回", 5 }, { u"准看護師 1日2回", 6 }, { u"准看護師 1日3回以上", 7 },
        { u"OT 1日1回", 8 }, { u"OT 1日2回", 9 }, { u"OT 1日3回以上", 10 }, { u"看護補助者", 11 },
        { u"PSW", 12 } };
}

QString MedNursCombCode(const MedNursPanelState& s)
{
    // 310, 304 and 316 give "124"; without a staff option it would be "12*".
    return medPart(s, kMedKindOpts) + medPart(s, kMedFeeOpts) + medPart(s, kMedStaffOpts);
}

void ClearVisitNursMed(MedNursPanelState& s, const PanelContext& ctx)
{
    s.times = {};
    MedRules rules(s, ctx);
    for (int i = 301; i <= 306; ++i)
        s.opt[i] = { false, true, s.opt[i].visible };
    if (ctx.from2012()) {
        s.opt[311].enabled = true;
        for (int i : { 308, 309, 316 })
            s.opt[i].visible = true;
        s.timeLabelVisible = true;
        rules.select(310);
        s.staffCombo.visible = true;
        s.staffCombo.enabled = false;
        s.chk[318].visible = s.chk[319].visible = false;
        rules.select(303);
        s.chk[302].visible = false;
        s.exTime.visible = s.exTime.enabled = false;
        s.timeLabelVisible = s.timeCategoryBoxVisible = false;
        s.chk[302].enabled = false;
        s.opt[317].enabled = s.opt[318].enabled = false;
        s.chk[316].visible = true;
        s.chk301Caption = QStringLiteral("複数回 (2回)");
        // Selected after the flags above were set by hand, so that the rules settle the panel for
        // 310, 303 and 305, which is code 111.
        for (int i : { 310, 303, 305, 318 })
            rules.select(i);
    }
    for (int i = 301; i <= 320; ++i) {
        // Before 2012, unticking 317 disables these two; enabling them here would undo that.
        if (i == 318 || i == 319)
            continue;
        rules.tick(i, false);
        s.chk[i].enabled = true;
    }
    rules.select(301);
    // Has to follow the loop, which has just enabled this box.
    s.chk[313].enabled = false;
    s.exTime.index = -1;
    s.staffCombo.index = -1;
    for (PanelText& t : s.recipients)
        t.text.clear();
}

bool GetVisitNursMed(
    MedNursPanelState& s, const ScheduleItem& item, const PanelContext& ctx, QStringList* messages)
{
    MedRules rules(s, ctx);
    bool ok = true;
    // A slot that is no number makes the result false but does not stop the load; its controls are
    // simply not set from it.
    const auto number = [&ok, &item](int n) {
        const std::optional<int> v = SlotNumber(DtlValue(item, n));
        if (!v)
            ok = false;
        return v;
    };
    // Both ways out pass through here, so messages and logging are handled alike. The caller may
    // pass null when it does not want the messages.
    const auto finish = [&]() {
        if (messages)
            *messages << rules.messages;
        if (!ok)
            LogUnreadableSlots(item);
        return ok;
    };

    const std::optional<int> office = number(1);
    if (office == 1 || office == 2)
        rules.select(300 + *office);
    else
        ok = false;
    // For this office the remaining slots are not read, and controls that pvdKind does not touch
    // stay as they were.
    if (s.opt[302].on) {
        rules.pvdKind(false);
        return finish();
    }
    // Also reached when slot 1 holds no valid office and 302 is not selected: the panel is then
    // set up as for 301 and loaded on, with false as the result.
    rules.pvdKind(true);

    // One number holds kind and fee: 1 to 3 go with 310 and 4 to 7 with 311. For 5, 311 is
    // selected and entry 4 gives 304. The kind goes first because its rule switches the fee
    // options and rebuilds the list of second staff.
    if (const std::optional<int> fee = number(2); fee && *fee >= 1 && *fee <= 7) {
        static constexpr int kFeeOpts[] = { 303, 304, 307, 303, 304, 307, 308 };
        rules.select(*fee <= 3 ? 310 : 311);
        rules.select(kFeeOpts[*fee - 1]);
    }
    if (const std::optional<int> staff = number(3); staff && *staff >= 1 && *staff <= 4)
        rules.select(kMedStaffOpts.begin()[*staff - 1]);
    if (const std::optional<int> guidance = number(12)) {
        if (*guidance == 1) {
            rules.tick(303, false);
        } else if (*guidance == 2 || *guidance == 3) {
            rules.tick(303, true);
            // After 303, whose rule enables 321 when ticked.
            rules.tick(321, *guidance == 3);
        }
    }
    if (const std::optional<int> ext = number(4)) {
        if (*ext >= 1 && *ext <= 6)
            s.exTime.index = *ext - 2;
        else
            ok = false;
    }
    if (const std::optional<int> several = number(20)) {
        if (*several > 1) {
            rules.tick(317, true);
            // Looks the number up in the list built for the selected kind: with 310, 5 is found at
            // index 3. A number the list lacks gives -1, so the box is ticked with no choice.
            s.staffCombo.index = int(s.staffCombo.itemData.indexOf(*several));
        } else {
            rules.tick(317, false);
        }
    }
    if (const std::optional<int> tod = number(22))
        rules.select(*tod >= 2 && *tod <= 4 ? 311 + *tod : 312);
    if (const std::optional<int> length = number(23))
        rules.select(*length == 1 ? 317 : 318);
    if (const std::optional<int> kinou = number(24))
        s.kinouCombo.index = *kinou >= 2 && *kinou <= 4 ? *kinou - 1 : 0;
    // Four digits packed into one number. For 2131 the units leave 322 unticked, the tens 3 tick
    // 325, the hundreds leave 324 unticked and the thousands tick 326.
    if (const std::optional<int> flags = number(25)) {
        rules.tick(322, digitAt(*flags, 1) == 2);
        rules.tickPair(digitAt(*flags, 10), 323, 325);
        rules.tick(324, digitAt(*flags, 100) == 2);
        rules.tick(326, digitAt(*flags, 1000) == 2);
    }
    if (const std::optional<int> terminal = number(18)) {
        if (*terminal == 2 || *terminal == 3) {
            rules.tick(308, true);
            // Set after the tick, whose rule puts the list on its first entry; 3 moves it to index
            // 1.
            s.terminalCombo.index = *terminal - 2;
        } else {
            rules.tick(308, false);
        }
    }
    for (std::size_t which = 0; which < 3; ++which)
        loadRecipient(rules, s, which, DtlValue(item, 16));
    // Comes last so that the stored ticks stand over what the option rules did to these boxes. Any
    // number but 2 unticks.
    for (const auto& [n, box] : kMedCheckSlots)
        if (const std::optional<int> v = number(n))
            rules.tick(box, *v == 2);
    return finish();
}

QString MedNursRecipientList(const MedNursPanelState& s)
{
    QStringList parts;
    bool any = false;
    for (std::size_t which = 0; which < 3; ++which) {
        const Recipient& r = kRecipients[which];
        const bool on = s.chk[r.box].on;
        any = any || on;
        // An unticked recipient still adds an empty part, so the joined text has three parts. With
        // only 327 ticked and the text abc it is a TAB, 3abc and another TAB.
        parts << (on ? QLatin1Char(r.code) + s.recipients[which].text : QString());
    }
    return any ? parts.join(QLatin1Char('\t')) : QStringLiteral("1");
}

QString EnterMedNursRecipient(MedNursPanelState& s, int which, const QString& text)
{
    // The TAB separates the recipients in slot 16, so one inside a text would cut it in two on
    // loading.
    if (text.contains(QLatin1Char('\t')))
        return kRecipientTabError;
    // The limit is for the three texts together: the new text counts in place of the old one, and
    // the texts of unticked recipients count too. On either error the old text is kept.
    qsizetype total = text.size();
    for (int i = 0; i < 3; ++i)
        if (i != which)
            total += s.recipients[std::size_t(i)].text.size();
    if (total > kRecipientTextsMax)
        return kRecipientLengthError;
    s.recipients.at(std::size_t(which)).text = text;
    return {};
}

void SetVisitNursMed(const MedNursPanelState& s, ScheduleItem& item, const PanelContext& ctx)
{
    const auto code = [](int v) { return QString::number(v); };
    // Gives the place counted from 1, or 0 for no selection; the callers then skip the write, so
    // the slot keeps its old value.
    const auto firstOn = [&s](std::initializer_list<int> options) -> int {
        for (std::size_t i = 0; i < options.size(); ++i)
            if (s.opt[options.begin()[i]].on)
                return int(i) + 1;
        return 0;
    };

    if (const int office = firstOn(kMedProviderOpts))
        SetDtlValue(item, 1, code(office));
    if (s.opt[310].on) {
        if (const int fee = firstOn({ 303, 304, 307 }))
            SetDtlValue(item, 2, code(fee));
    } else if (s.opt[311].on) {
        // The inverse of loading: 311 with 307 is place 3, stored as 3 + 3 = 6.
        if (const int fee = firstOn(kMedFeeOpts))
            SetDtlValue(item, 2, code(fee + 3));
    } else {
        SetDtlValue(item, 2, QStringLiteral("1"));
    }
    if (const int staff = firstOn(kMedStaffOpts))
        SetDtlValue(item, 3, code(staff));
    // From 2012 the list itself tells whether an extension applies; before that, box 302 does.
    // With no entry chosen, -1 + 2 gives 1, the code for none.
    const bool extension = ctx.from2012() ? s.exTime.enabled && s.exTime.visible : s.chk[302].on;
    SetDtlValue(item, 4, extension ? code(s.exTime.index + 2) : QStringLiteral("1"));
    if (!s.chk[317].on)
        SetDtlValue(item, 20, QStringLiteral("1"));
    else if (s.staffCombo.index >= 0 && s.staffCombo.index < s.staffCombo.itemData.size())
        SetDtlValue(item, 20, code(s.staffCombo.itemData[s.staffCombo.index]));
    SetDtlValue(item, 12,
        s.chk[303].on ? (s.chk[321].on ? QStringLiteral("3") : QStringLiteral("2")) : QStringLiteral("1"));
    if (const int tod = firstOn(kMedTimeOfDayOpts))
        SetDtlValue(item, 22, code(tod));
    SetDtlValue(item, 23, s.opt[317].on ? QStringLiteral("1") : QStringLiteral("2"));
    for (const auto& [n, box] : kMedCheckSlots)
        SetDtlValue(item, n, CheckCode(s.chk[box].on));
    const int kinou = s.kinouCombo.index;
    // The number comes from the text of the entry, not from its index, so the text has to be a
    // number: "1" is stored as 2, while toInt gives 0 for other text.
    SetDtlValue(
        item, 24, kinou >= 1 && kinou <= 3 ? code(s.kinouCombo.text().toInt() + 1) : QStringLiteral("1"));
    const auto counts = [&s](int box) { return s.chk[box].on && s.chk[box].enabled; };
    const QString tens = counts(323) ? QStringLiteral("2")
        : counts(325)                ? QStringLiteral("3")
                                     : QStringLiteral("1");
    // Texts joined from thousands to units, not numbers added, so each part must be a single
    // digit. 324 and 325 alone give 1231.
    SetDtlValue(item, 25, CheckCode(s.chk[326].on) + CheckCode(counts(324)) + tens + CheckCode(counts(322)));
    QString terminal = QStringLiteral("1");
    // Any index but 1, even -1, is stored as "2".
    if (s.chk[308].on)
        terminal = s.terminalCombo.index == 1 ? QStringLiteral("3") : QStringLiteral("2");
    SetDtlValue(item, 18, terminal);
    SetDtlValue(item, 16, MedNursRecipientList(s));
}

QList<VisitNursMedProblem> ChkVisitNursMed(MedNursPanelState& s, const PanelContext& ctx)
{
    MedRules rules(s, ctx);
    // Runs the rule of 301, so this check can change the panel it is given.
    rules.select(301);
    const auto anyOn = [&s](std::initializer_list<int> options) {
        for (int i : options)
            if (s.opt[i].on)
                return true;
        return false;
    };
    // Unlike the frame 2 check, this one stops at the first problem, so the order of the tests
    // decides which one the user sees.
    if (s.opt[301].on && !anyOn(kMedFeeOpts))
        return { VisitNursMedProblem::NoBaseFee };
    if (!ctx.from2012()) {
        // Before 2012 a staff option is asked for with 303 and 307 only, as basicFee disables 305
        // and 306 under 304.
        if ((s.opt[303].on || s.opt[307].on) && !anyOn({ 305, 306 }))
            return { VisitNursMedProblem::NoStaff };
    } else {
        if (!anyOn(kMedStaffOpts))
            return { VisitNursMedProblem::NoStaff };
        const PanelCtl& under30 = s.opt[317];
        // Asked for only while the field is shown and usable; the table hides it for code 111, for
        // example, and nothing is missing then.
        if (s.timeCategoryBoxVisible && under30.visible && under30.enabled && !anyOn(kMedTimeCatOpts))
            return { VisitNursMedProblem::NoTimeCategory };
        // The box of the time-of-day options is never hidden by the rules.
        const PanelCtl& normal = s.opt[312];
        // The table rows without a time of day disable 312, and this test then passes with none
        // selected.
        if (normal.visible && normal.enabled && !anyOn(kMedTimeOfDayOpts))
            return { VisitNursMedProblem::NoTimeOfDay };
    }
    if (s.chk[302].on && s.exTime.index < 0)
        return { VisitNursMedProblem::NoExtension };
    if (s.chk[317].on) {
        const bool chosen = ctx.from2012() ? s.staffCombo.index >= 0 : (s.chk[318].on || s.chk[319].on);
        if (!chosen)
            return { VisitNursMedProblem::NoSecondStaff };
    }
    return {};
}

QStringList ClickVisitNursMedOpt(MedNursPanelState& s, int index, const PanelContext& ctx)
{
    MedRules rules(s, ctx);
    rules.select(index);
    // Empty unless the selection led to a complete code that the combination table does not hold.
    return rules.messages;
}

void ClickVisitNursMedChk(MedNursPanelState& s, int index, bool ticked, const PanelContext& ctx)
{
    MedRules(s, ctx).tick(index, ticked);
}

} // namespace tvn::schedule
