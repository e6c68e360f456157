/*
 * Checks the rules of the medical insurance nursing panel on plain state values. Each test clears
 * a panel for a month, applies clicks or writes flags directly, and then looks at the state, at
 * the 25 slots stored in a schedule item, or at the problems the check reports. Clicking an option
 * applies a table of allowed combinations of nursing kind, base fee and staff, which enables or
 * clears other controls, so the order of clicks matters. Some slots pack several controls into one
 * text, and some rules depend on whether the month lies before April 2012 or April 2014.
 */
#include "schedule/VisitNursMedPanel.h"
#include "tests/schedule/PanelFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tvn::schedule;
using namespace tvn::test;

namespace {

// No office row is applied here, unlike the care panel. The result is not yet complete: a time of
// day still has to be chosen before the check passes.
MedNursPanelState freshMed(const PanelContext& ctx)
{
    MedNursPanelState s;
    ClearVisitNursMed(s, ctx);
    return s;
}

// Storing needs the month as well, since the same state can give different codes; dtl04 is an
// example in ExtensionByMonth.
ScheduleItem storedMed(const MedNursPanelState& s, const PanelContext& ctx)
{
    ScheduleItem item;
    item.text = q(u"看医");
    SetVisitNursMed(s, item, ctx);
    return item;
}

// Clicks the options first and then ticks the boxes, each in list order, because an option can
// disable or clear boxes. An option that returns a message fails the test here, so a combination
// meant to be refused has to be clicked directly.
void clickAll(MedNursPanelState& s, const PanelContext& ctx, std::initializer_list<int> opts,
    std::initializer_list<int> boxes)
{
    for (int i : opts)
        EXPECT_TRUE(ClickVisitNursMedOpt(s, i, ctx).isEmpty()) << i;
    for (int i : boxes)
        ClickVisitNursMedChk(s, i, true, ctx);
}

// A recipe of clicks on a fresh panel with the 25 slots it must give. The cases run in one month,
// so no context is kept with them.
struct MedCase {
    const char* name;
    std::function<void(MedNursPanelState&, const PanelContext&)> user;
    const char16_t* dtl; // dtl01 .. dtl25
    // False marks a case whose stored slots include one that loading cannot read. The panel must
    // come back the same even then.
    bool loads = true; // every slot a valid code
};

std::vector<MedCase> medCases()
{
    return {
        { "fresh panel with 通常", [](auto& s, auto& c) { clickAll(s, c, { 312 }, {}); },
            u"1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|2|1|1111" },
        { "精神科 Ⅲ under 30 minutes early, recipients and terminal care",
            [](MedNursPanelState& s, const PanelContext& c) {
                // 311 comes before 307 because the nursing kind decides what the fee options mean:
                // the same 307 stands for Ⅲ of 精神科 here and for Ⅲ of 訪問看護 elsewhere. Boxes 322,
                // 323 and 326 give "2122" in dtl25.
                clickAll(s, c, { 311, 307, 317, 313 }, { 314, 322, 323, 326, 308, 307, 328, 303, 321 });
                s.terminalCombo.index = 1;
                EXPECT_TRUE(EnterMedNursRecipient(s, 0, q(u"A市")).isEmpty());
                // The middle recipient is left out, so two tabs stand side by side in dtl16 and
                // keep the third one in its place.
                EXPECT_TRUE(EnterMedNursRecipient(s, 2, q(u"B病院")).isEmpty());
                // dtl24 is the index plus one: entry 2 is stored as "3", and entry 0 as "1".
                s.kinouCombo.index = 2;
            },
            u"1|6|1|1|1|1|2|1|1|1|1|3|1|1|1|2A市\t\t4B病院|1|3|1|1|1|2|1|3|2122" },
        { "訪問看護 Ⅱ 准看 with a second staff member and add-ons",
            [](MedNursPanelState& s, const PanelContext& c) {
                clickAll(s, c, { 304, 306, 312 }, { 317, 301, 310, 320, 324, 305, 311, 312, 315, 304, 309 });
                // The entry is set after box 317 is ticked. dtl20 is the index plus two, here "4",
                // while the cases without a second staff member have "1".
                s.staffCombo.index = 2; // "PT/OT"
            },
            u"1|2|2|1|2|2|1|2|2|2|1|1|2|2|2|1|1|1|1|4|2|1|2|1|1211" },
        // Ⅳ switches the time of day off: dtl22 keeps the new item's empty
        // text, which loading counts as a failed slot.
        { "精神科 Ⅳ",
            [](MedNursPanelState& s, const PanelContext& c) {
                clickAll(s, c, { 311, 308 }, {});
            },
            u"1|7|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1||2|1|1111", false },
    };
}

} // namespace

TEST(VisitNursMedPanel, StoresTheSlotsOfEachPanel)
{
    const PanelContext ctx = panelMonth(2019, 4);
    for (const MedCase& c : medCases()) {
        MedNursPanelState s = freshMed(ctx);
        c.user(s, ctx);
        EXPECT_EQ(dtlRow(storedMed(s, ctx), 25), q(c.dtl)) << c.name;
        // The Ⅳ case passes as well, although it has no time of day, so the check does not ask for
        // one where the panel has switched it off.
        EXPECT_TRUE(ChkVisitNursMed(s, ctx).isEmpty()) << c.name;
    }
}

TEST(VisitNursMedPanel, LoadingStoredSlotsGivesThePanelBack)
{
    const PanelContext ctx = panelMonth(2019, 4);
    for (const MedCase& c : medCases()) {
        MedNursPanelState edited = freshMed(ctx);
        c.user(edited, ctx);
        const ScheduleItem item = storedMed(edited, ctx);
        MedNursPanelState loaded = freshMed(ctx);
        QStringList messages;
        // The list of messages stays empty even for the case that returns false: an unreadable
        // slot is reported through the result, not as a message.
        EXPECT_EQ(GetVisitNursMed(loaded, item, ctx, &messages), c.loads) << c.name;
        EXPECT_TRUE(messages.isEmpty()) << c.name;
        EXPECT_EQ(panelValues(loaded), panelValues(edited)) << c.name;
        // The whole item has to match again without a correction, including the empty dtl22 of the
        // Ⅳ case.
        EXPECT_EQ(storedMed(loaded, ctx), item) << c.name;
    }
}

TEST(VisitNursMedPanel, PackedSlots)
{
    const PanelContext ctx = panelMonth(2019, 4);
    MedNursPanelState s = freshMed(ctx);
    clickAll(s, ctx, { 311, 303, 305, 318, 312 }, { 317 });
    // The last step of the index rule needs two digits: 10 plus 2 gives "12".
    s.staffCombo.index = 10;
    EXPECT_EQ(s.staffCombo.text(), q(u"PSW"));
    EXPECT_EQ(DtlValue(storedMed(s, ctx), 20), q(u"12"));

    // Only イ and 同一日3人以上; a ticked but disabled 加算のみ counts as not set.
    MedNursPanelState f = freshMed(ctx);
    clickAll(f, ctx, { 304, 305, 312 }, { 323, 322, 324 });
    // Switched off by hand after the click. The second character of dtl25 therefore stays "1",
    // whereas the Ⅱ case above, with 324 enabled, has "1211".
    f.chk[324].enabled = false;
    EXPECT_EQ(DtlValue(storedMed(f, ctx), 25), q(u"1122"));
    ScheduleItem item = storedMed(f, ctx);
    // Just the first character is "2", which belongs to 326. Each of the other boxes must come out
    // unticked, which shows that the positions are not mixed up.
    SetDtlValue(item, 25, q(u"2111"));
    MedNursPanelState g = freshMed(ctx);
    GetVisitNursMed(g, item, ctx);
    for (int box : { 322, 323, 324, 325, 326 })
        EXPECT_EQ(g.chk[box].on, box == 326) << box;

    // The recipients: 市区町村等 and 医療機関等 ticked, 学校 not.
    ScheduleItem r = storedMed(f, ctx);
    SetDtlValue(r, 16, q(u"2A市\t\t4B病院"));
    MedNursPanelState h = freshMed(ctx);
    GetVisitNursMed(h, r, ctx);
    EXPECT_TRUE(h.chk[307].on && h.chk[328].on);
    EXPECT_FALSE(h.chk[327].on);
    EXPECT_EQ(h.recipients[0].text, q(u"A市"));
    EXPECT_TRUE(h.recipients[1].text.isEmpty());
    // A recipient's field follows its box: with 327 unticked the field is disabled and empty, and
    // the list still writes its empty place.
    EXPECT_FALSE(h.recipients[1].enabled);
    EXPECT_EQ(h.recipients[2].text, q(u"B病院"));
    EXPECT_EQ(MedNursRecipientList(h), q(u"2A市\t\t4B病院"));

    // 機能強化 "-" stores "1".
    h.kinouCombo.index = 0;
    EXPECT_EQ(DtlValue(storedMed(h, ctx), 24), q(u"1"));
}

TEST(VisitNursMedPanel, ExtensionByMonth)
{
    // The same panel: 延長 ticked with its second entry while ExTime is hidden.
    for (const PanelContext& ctx : { panelMonth(2019, 4), panelMonth(2011, 4) }) {
        // The flags are written directly to get a ticked box with a hidden list. From April 2012
        // the hidden list is ignored and dtl04 is "1"; before that the entry still counts, and
        // index 1 plus 2 gives "3".
        MedNursPanelState s = freshMed(ctx);
        s.chk[302].on = true;
        s.exTime.index = 1;
        s.exTime.visible = false;
        EXPECT_EQ(DtlValue(storedMed(s, ctx), 4), ctx.from2012() ? q(u"1") : q(u"3"));
    }
    // 精神科 Ⅱ (as an item loads it) shows the extension hours alone.
    const PanelContext ctx = panelMonth(2019, 4);
    MedNursPanelState s = freshMed(ctx);
    GetVisitNursMed(
        s, itemWithDtl(q(u"看医"), q(u"1|5|1|4|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|1|2|1|1111")), ctx);
    // Loading reverses the same rule: "4" in dtl04 selects index 2. Index 4, chosen below, is then
    // stored as "6".
    EXPECT_EQ(s.exTime.index, 2);
    EXPECT_TRUE(s.exTime.visible && s.exTime.enabled);
    EXPECT_FALSE(s.timeCategoryBoxVisible);
    EXPECT_EQ(s.timeLabel, q(u"延長時間"));
    s.exTime.index = 4;
    EXPECT_EQ(DtlValue(storedMed(s, ctx), 4), q(u"6"));
}

TEST(VisitNursMedPanel, MedicalInstitutionLoadsNothingElse)
{
    const PanelContext ctx = panelMonth(2019, 4);
    MedNursPanelState s = freshMed(ctx);
    // The first slot "2" means a medical institution. The other slots hold readable codes that
    // would change the panel if they were used, so the empty result shows that loading stops after
    // the first one.
    const ScheduleItem item
        = itemWithDtl(q(u"看医"), q(u"2|2|2|3|2|2|2|2|2|2|2|2|2|2|2|2A市|2|2|2|3|2|2|1|2|2222"));
    EXPECT_TRUE(GetVisitNursMed(s, item, ctx));
    EXPECT_TRUE(s.opt[302].on);
    for (int i = 303; i <= 306; ++i)
        EXPECT_FALSE(s.opt[i].on || s.opt[i].enabled) << i;
    for (int i = 301; i <= 308; ++i)
        EXPECT_FALSE(s.chk[i].on || s.chk[i].enabled) << i;
    EXPECT_FALSE(s.chk[326].on);
    EXPECT_TRUE(s.recipients[0].text.isEmpty());

    // Checking makes it a station's visit; with no base fee left it fails.
    EXPECT_EQ(ChkVisitNursMed(s, ctx), QList { VisitNursMedProblem::NoBaseFee });
    EXPECT_TRUE(s.opt[301].on);
    EXPECT_TRUE(s.opt[305].enabled && s.chk[301].enabled);
}

TEST(VisitNursMedPanel, CombinationTable)
{
    const PanelContext ctx = panelMonth(2019, 4);
    // 精神科 with Ⅱ selected takes Ⅱ away; the rest stays until a fee is chosen.
    MedNursPanelState s = freshMed(ctx);
    clickAll(s, ctx, { 304, 312 }, {});
    // Taken before the click, so that the comparisons below can show which controls the click left
    // alone.
    MedNursPanelState before = s;
    ClickVisitNursMedOpt(s, 311, ctx);
    EXPECT_FALSE(s.opt[304].on || s.opt[304].enabled);
    // The code has one character each for nursing kind, fee and staff. "2*1" is 精神科 with no fee
    // chosen and 正看等; the star marks the gap.
    EXPECT_EQ(MedNursCombCode(s), q(u"2*1"));
    // 同一日3人以上 follows the nursing kind and fee at once; the additions wait.
    EXPECT_FALSE(s.chk[322].enabled);
    // Copies over the one box that is expected to change, which lets the remaining boxes be
    // compared in one go.
    before.chk[322] = s.chk[322];
    EXPECT_EQ(s.chk, before.chk);
    EXPECT_EQ(s.opt[306].enabled, before.opt[306].enabled);

    // 訪問看護 Ⅲ: 准看 and 専門 off; with 正看等 every addition and the time of day off.
    MedNursPanelState t = freshMed(ctx);
    // 312 is clicked first on purpose: the fee Ⅲ has to clear a time of day that is already
    // chosen, not just disable it.
    clickAll(t, ctx, { 312, 307 }, {});
    EXPECT_FALSE(t.opt[306].enabled || t.opt[309].enabled);
    EXPECT_EQ(MedNursCombCode(t), q(u"131"));
    for (int i = 312; i <= 315; ++i)
        EXPECT_FALSE(t.opt[i].enabled || t.opt[i].on) << i;
    for (int box : { 301, 316, 310, 314, 317, 320, 304, 309, 305, 306, 303, 321, 311, 312, 315 })
        EXPECT_FALSE(t.chk[box].enabled) << box;
    EXPECT_TRUE(ChkVisitNursMed(t, ctx).isEmpty());

    // 精神科 Ⅰ 正看等 offers the time category; 30分未満 takes 複数名 away. Before
    // April 2014 複数回 stays off.
    for (const PanelContext& c : { panelMonth(2019, 4), panelMonth(2013, 4) }) {
        MedNursPanelState u = freshMed(c);
        clickAll(u, c, { 311 }, {});
        EXPECT_TRUE(u.timeCategoryBoxVisible);
        EXPECT_EQ(u.timeLabel, q(u"時間区分"));
        EXPECT_EQ(u.opt316Caption, q(u"OT"));
        ClickVisitNursMedChk(u, 317, true, c);
        // Option 317 is the short time category, while box 317 of the line before is 複数名. The
        // option clears and disables the box and its staff list.
        ClickVisitNursMedOpt(u, 317, c);
        EXPECT_FALSE(u.chk[317].on || u.chk[317].enabled);
        EXPECT_FALSE(u.staffCombo.enabled);
        EXPECT_EQ(u.chk[301].enabled, c.from2014());
    }

    // A full code outside the table: only when a disabled staff kind is still selected.
    MedNursPanelState v = freshMed(ctx);
    // A click cannot leave a disabled option selected, so the state is written by hand. Choosing a
    // fee then completes a code that the table does not contain, and the click returns the
    // message.
    v.opt[305].on = false;
    v.opt[309].on = true;
    v.opt[309].enabled = false;
    EXPECT_EQ(ClickVisitNursMedOpt(v, 307, ctx), QStringList { q(u"不正な組み合わせです。") });

    // 同一日3人以上 from April 2014 only for 訪問看護 Ⅱ and 精神科 Ⅲ.
    const struct {
        std::initializer_list<int> opts;
        bool offered;
    } sameDay[] = { { { 304 }, true }, { { 311, 307 }, true }, { { 303 }, false }, { { 311, 303 }, false } };
    for (const auto& c : sameDay) {
        MedNursPanelState w = freshMed(ctx);
        clickAll(w, ctx, c.opts, {});
        EXPECT_EQ(w.chk[322].enabled, c.offered) << MedNursCombCode(w).toStdString();
    }
}

TEST(VisitNursMedPanel, RulesBeforeApril2012)
{
    const PanelContext ctx = panelMonth(2011, 4);
    MedNursPanelState s = freshMed(ctx);
    clickAll(s, ctx, { 310, 303, 305, 314 }, { 301 });
    // Expects the panel to replace the chosen 314 with 312 by itself and to clear box 301, which
    // was ticked before.
    ClickVisitNursMedOpt(s, 309, ctx); // 専門: back to 通常, no early, night or late visit
    EXPECT_TRUE(s.opt[312].on);
    for (int i = 313; i <= 315; ++i)
        EXPECT_FALSE(s.opt[i].enabled) << i;
    EXPECT_FALSE(s.chk[301].on || s.chk[301].enabled);

    // Ⅱ offers the extension and takes 准看 away.
    MedNursPanelState t = freshMed(ctx);
    // 准看 is chosen before Ⅱ, so that there is a selection for the fee to take away.
    clickAll(t, ctx, { 310, 306, 304 }, {});
    EXPECT_FALSE(t.opt[306].on || t.opt[306].enabled);
    EXPECT_TRUE(t.chk[302].enabled);
    ClickVisitNursMedChk(t, 302, true, ctx);
    EXPECT_TRUE(t.exTime.enabled);
    // Ticking 302 opens the list without choosing an entry, and the check asks for one.
    EXPECT_EQ(ChkVisitNursMed(t, ctx), QList { VisitNursMedProblem::NoExtension });

    // 複数名 needs one of the two 正看 boxes.
    MedNursPanelState u = freshMed(ctx);
    clickAll(u, ctx, { 310, 303, 305 }, { 317 });
    EXPECT_EQ(ChkVisitNursMed(u, ctx), QList { VisitNursMedProblem::NoSecondStaff });
    ClickVisitNursMedChk(u, 319, true, ctx);
    EXPECT_TRUE(ChkVisitNursMed(u, ctx).isEmpty());
    // Ⅰ without 正看等 or 准看.
    u.opt[305].on = false;
    EXPECT_EQ(ChkVisitNursMed(u, ctx), QList { VisitNursMedProblem::NoStaff });
}

TEST(VisitNursMedPanel, CheckFromApril2012)
{
    const PanelContext ctx = panelMonth(2019, 4);
    MedNursPanelState s = freshMed(ctx);
    EXPECT_EQ(ChkVisitNursMed(s, ctx), QList { VisitNursMedProblem::NoTimeOfDay });
    ClickVisitNursMedOpt(s, 312, ctx);
    ClickVisitNursMedChk(s, 317, true, ctx);
    EXPECT_EQ(ChkVisitNursMed(s, ctx), QList { VisitNursMedProblem::NoSecondStaff });
    // Index 0 is a real entry and satisfies the check, so it must not be used to mean that nothing
    // is chosen.
    s.staffCombo.index = 0;
    EXPECT_TRUE(ChkVisitNursMed(s, ctx).isEmpty());

    MedNursPanelState t = freshMed(ctx);
    clickAll(t, ctx, { 311, 312 }, {});
    t.opt[317].on = t.opt[318].on = false;
    EXPECT_EQ(ChkVisitNursMed(t, ctx), QList { VisitNursMedProblem::NoTimeCategory });
    // The time category is still missing, but the result names the staff alone: this problem is
    // reported instead of the other, not next to it.
    t.opt[305].on = false;
    EXPECT_EQ(ChkVisitNursMed(t, ctx), QList { VisitNursMedProblem::NoStaff });
}

TEST(VisitNursMedPanel, RecipientTextsThatWouldBreakTheSlotAreRefused)
{
    const PanelContext ctx = panelMonth(2019, 4);
    MedNursPanelState s = freshMed(ctx);
    EXPECT_TRUE(EnterMedNursRecipient(s, 1, q(u"第一小学校")).isEmpty());
    // A tab separates the recipients in dtl16, so one inside a name would shift those after it. A
    // refused text leaves the earlier one standing.
    EXPECT_EQ(EnterMedNursRecipient(s, 1, q(u"第一\t小学校")), kRecipientTabError);
    EXPECT_EQ(s.recipients[1].text, q(u"第一小学校"));
    EXPECT_EQ(EnterMedNursRecipient(s, 0, QString(246, QLatin1Char('x'))), kRecipientLengthError);
    EXPECT_TRUE(EnterMedNursRecipient(s, 0, QString(245, QLatin1Char('x'))).isEmpty());

    // The longest list still fits dtl16 (255 characters) and comes back whole.
    for (int box : { 307, 327, 328 })
        ClickVisitNursMedChk(s, box, true, ctx);
    ClickVisitNursMedOpt(s, 312, ctx);
    const ScheduleItem item = storedMed(s, ctx);
    // 245 and 5 characters of text, one code digit for each of the three ticked boxes and two tabs
    // make 255. The third recipient is empty but its digit is still written.
    EXPECT_EQ(DtlValue(item, 16).size(), 255);
    MedNursPanelState loaded = freshMed(ctx);
    GetVisitNursMed(loaded, item, ctx);
    EXPECT_EQ(loaded.recipients, s.recipients);
}
