/*
 * Drives the panel for short-stay medical care as a user would and checks the detail slots it
 * stores in a schedule item, then loads such slots back. The state must be cleared, given a
 * provider's facilities and have one facility chosen before options mean anything, because the
 * facility decides the frame and which slots are used. Options and boxes are known by control
 * number and stored as codes. The fee dialogs work on a copy taken from the panel and write their
 * setting back only when saved.
 */
#include "schedule/ShortStayMedPanel.h"
#include "tests/schedule/PanelFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tvn::schedule;
using namespace tvn::test;

namespace {

QString shownValues(const ShortStayMedPanelState& s)
{
    // Three lines: the facility, the chosen options, and the ticked boxes, followed by the frame's
    // fee setting and label. With an empty setting the last line is a space and 設定なし.
    return s.facCmb.text() + QLatin1Char('\n') + chosenCtls("opt", s.opt) + chosenCtls("chk", s.chk)
        + s.srvDetailStr[std::size_t(s.frame)] + QLatin1Char(' ') + s.srvDetail[std::size_t(s.frame)];
}

// The panel of an office that offers every facility kind, with one chosen.
ShortStayMedPanelState panelFor(const QString& facility)
{
    // The order matters: the provider fills the facility combo, and only then can an index in it
    // be chosen.
    ShortStayMedPanelState s;
    ClearShortStayMed(s);
    ChooseShortStayProvider(s, ShortStayFacilities());
    ChooseShortStayFacility(s, int(ShortStayFacilities().indexOf(facility)));
    return s;
}

// 33 digits of 特定診療費, the boxes listed ticked.
QString cnslDigits(std::initializer_list<int> ticked)
{
    // Boxes count from 1 and characters from 0, so box 13 is digits[12].
    QString digits(33, QLatin1Char('0'));
    for (int box : ticked)
        digits[box - 1] = QLatin1Char('1');
    return digits;
}

// What the user does on the panel of one facility, and the slots expected from it, joined by bars.
struct ShortCase {
    const char16_t* facility;
    std::function<void(ShortStayMedPanelState&)> user;
    QString dtl; // dtl01 .. dtl09
};

std::vector<ShortCase> shortCases()
{
    // Options go through the click call, which clears the others of their group; boxes are
    // independent and are set directly. The lists are captured by copy because the returned
    // function outlives this call.
    const auto click = [](std::vector<int> opts, std::vector<int> boxes) {
        return [opts, boxes](ShortStayMedPanelState& s) {
            for (int o : opts)
                ClickShortStayMedOpt(s, o);
            for (int b : boxes)
                s.chk[b].on = true;
        };
    };
    // In the first case option 602 is stored as 2 and 604 as 2, being second in its group. The
    // five boxes follow with 2 for ticked and 1 for unticked, so 602 and 605 give 1|2|1|1|2. For
    // 基準適合診療所 the care level moves up to the second slot.
    return {
        { u"介護老人保健施設", click({ 602, 604 }, { 602, 605 }),
            q(u"介護老人保健施設|2|要介護４|2|1|2|1|1|2") },
        { u"療養型病床群を有する病院",
            [](ShortStayMedPanelState& s) {
                // The clicks store 3, 1, 2, 3 and 2, in the order given here; box 611 then adds a
                // 2.
                for (int o : { 613, 615, 619, 626, 629 })
                    ClickShortStayMedOpt(s, o);
                s.chk[611].on = true;
                // The fee setting fills the last slot. The dialog must be saved to reach the
                // panel.
                SpecFeeDialogState d = LoadSpecFeeSetting(SpecFeeDialog::CnslFee, s);
                TickSpecFeeBox(d, 2, true);
                TickSpecFeeBox(d, 13, true);
                // Set after box 13 is ticked, because ticking it enables the combo and chooses an
                // entry. Index 2 becomes the 2 before the exclamation mark.
                d.xnum.index = 2;
                SaveSpecFeeSetting(d, s);
            },
            q(u"療養型病床群を有する病院|3|要介護４|1|2|3|2|2|2!") + cnslDigits({ 2, 13 }) },
        { u"療養型病床群を有する診療所", click({ 631, 635, 637 }, {}),
            q(u"療養型病床群を有する診療所|1|要介護４|3|2|||1|") },
        { u"老人性痴呆疾患病棟", click({ 644, 645 }, { 641 }), q(u"老人性痴呆疾患病棟|4|要介護４|1||||2|") },
        { u"基準適合診療所", click({ 653 }, { 651 }), q(u"基準適合診療所|要介護４|3|||||2|") },
        { u"介護力強化病院", click({ 662, 667, 670 }, {}), q(u"介護力強化病院|2|要介護４|3|3|||1|") },
    };
}

} // namespace

TEST(ShortStayMedPanel, StoresTheSlotsOfEachFacility)
{
    for (const ShortCase& c : shortCases()) {
        ShortStayMedPanelState s = panelFor(q(c.facility));
        c.user(s);
        // Every group of the facility has a choice, so the panel may be stored.
        EXPECT_TRUE(ChkShortStayMed(s)) << q(c.facility).toStdString();
        ScheduleItem item;
        // The care level is not a control of this panel; the caller passes it in.
        SetShortStayMed(s, item, q(u"要介護４"));
        EXPECT_EQ(dtlRow(item, 9), c.dtl);
    }
}

TEST(ShortStayMedPanel, LoadingStoredSlotsGivesThePanelBack)
{
    for (const ShortCase& c : shortCases()) {
        ShortStayMedPanelState edited = panelFor(q(c.facility));
        c.user(edited);
        ScheduleItem item;
        SetShortStayMed(edited, item, q(u"要介護４"));

        // Another facility is chosen when the item is taken in.
        ShortStayMedPanelState loaded = panelFor(q(u"介護力強化病院"));
        // Start from yet another facility when the item is for this one, so the load always has to
        // switch frames.
        if (q(c.facility) == q(u"介護力強化病院"))
            loaded = panelFor(q(u"介護老人保健施設"));
        const ShortStayGetResult r = GetShortStayMed(loaded, item);
        EXPECT_TRUE(r.ok) << q(c.facility).toStdString();
        EXPECT_EQ(r.message, QString());
        // Compares what is visible: facility, options, boxes and fee setting.
        EXPECT_EQ(shownValues(loaded), shownValues(edited));
        // Storing the loaded panel over a copy must change nothing, so opening and saving an item
        // loses no slot.
        ScheduleItem again = item;
        SetShortStayMed(loaded, again, q(u"要介護４"));
        EXPECT_EQ(again, item) << q(c.facility).toStdString();
    }
}

TEST(ShortStayMedPanel, CodesSelectTheirOptions)
{
    ShortStayMedPanelState s = panelFor(q(u"介護力強化病院"));
    // A code counts from the first option of its group: 2 in the group from 665 is 666, and 6 in
    // the group from 668 is 673. Option 661 and box 661 are separate controls.
    EXPECT_TRUE(GetShortStayMed(s, itemWithDtl(q(u"短療"), q(u"介護力強化病院|1|要介護１|2|6|||2|"))).ok);
    EXPECT_EQ(shownValues(s), q(u"介護力強化病院\nopt 661 666 673\nchk 661\n 設定なし"));

    s = panelFor(q(u"介護老人保健施設"));
    // The panel stood on another facility, and the one named in the item takes over.
    EXPECT_TRUE(GetShortStayMed(s, itemWithDtl(q(u"短療"), q(u"基準適合診療所|要介護２|3|||||1|"))).ok);
    EXPECT_EQ(shownValues(s), q(u"基準適合診療所\nopt 653\nchk\n 設定なし"));

    // A bad code skips its own group only.
    s = panelFor(q(u"療養型病床群を有する病院"));
    // 5 is no code of the first group and x is no number, so the result is false. The codes 1, 1
    // and 2 still choose 615, 624 and 629.
    EXPECT_FALSE(
        GetShortStayMed(s, itemWithDtl(q(u"短療"), q(u"療養型病床群を有する病院|5|要介護１|1|x|1|2|1|"))).ok);
    EXPECT_EQ(shownValues(s), q(u"療養型病床群を有する病院\nopt 615 624 629\nchk\n 設定なし"));
}

TEST(ShortStayMedPanel, AFacilityTheOfficeNoLongerOffersStaysTheItems)
{
    ShortStayMedPanelState s;
    ClearShortStayMed(s);
    // A provider with a single facility has it chosen at once, which opens frame 5.
    ChooseShortStayProvider(s, { q(u"基準適合診療所") });
    EXPECT_EQ(s.facCmb.text(), q(u"基準適合診療所"));
    EXPECT_EQ(s.frame, 5);

    const ScheduleItem item = itemWithDtl(q(u"短療"), q(u"介護老人保健施設|1|要介護１|3|2|1|1|2|2"));
    // The load succeeds and only adds a message: the item's facility is shown although the
    // provider does not offer it.
    const ShortStayGetResult r = GetShortStayMed(s, item);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, FacilityNotOfferedMessage(q(u"介護老人保健施設")));
    EXPECT_EQ(s.frame, 1);
    EXPECT_EQ(shownValues(s), q(u"介護老人保健施設\nopt 601 605\nchk 601 604 605\n 設定なし"));
    ScheduleItem again = item;
    // Storing again keeps that facility and all its slots.
    SetShortStayMed(s, again, q(u"要介護１"));
    EXPECT_EQ(again, item);

    // An item without a facility of the six loads into the facility shown.
    ClearShortStayMed(s);
    ChooseShortStayProvider(s, { q(u"基準適合診療所") });
    // Without a facility in the item the slots are read by the rules of the one on the panel, so
    // code 2 chooses 652, and there is nothing to report.
    EXPECT_EQ(GetShortStayMed(s, itemWithDtl(q(u"短療"), q(u"|要介護１|2|||||1|"))).message, QString());
    EXPECT_EQ(shownValues(s), q(u"基準適合診療所\nopt 652\nchk\n 設定なし"));
}

TEST(ShortStayMedPanel, ProvidersAndChecks)
{
    ShortStayMedPanelState s;
    ClearShortStayMed(s);
    // With no facility chosen the check fails, and storing leaves the item's slots untouched.
    EXPECT_FALSE(ChkShortStayMed(s));
    ScheduleItem item = itemWithDtl(q(u"短療"), q(u"x|y"));
    SetShortStayMed(s, item, q(u"要介護１"));
    EXPECT_EQ(dtlRow(item, 2), q(u"x|y"));

    // With two facilities nothing is chosen for the user, so no frame is open yet.
    ChooseShortStayProvider(s, { q(u"介護老人保健施設"), q(u"介護力強化病院") });
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(s.facCmb.index, -1);
    ChooseShortStayFacility(s, 1);
    EXPECT_EQ(s.frame, 6);
    ClickShortStayMedOpt(s, 661);
    ClickShortStayMedOpt(s, 665);
    // Each group needs a choice, and one is still empty.
    EXPECT_FALSE(ChkShortStayMed(s)); // 668 .. 673 unchosen
    ClickShortStayMedOpt(s, 669);
    // 669 and 672 belong to the same group, so the second click takes the first choice back.
    ClickShortStayMedOpt(s, 672);
    EXPECT_TRUE(ChkShortStayMed(s));
    EXPECT_FALSE(s.opt[669].on);

    // Clearing must reset every field, as the whole state is compared with a new one.
    ClearShortStayMed(s);
    EXPECT_EQ(s, ShortStayMedPanelState {});
}

TEST(ShortStayMedPanel, FeeLabelsReadTheDigits)
{
    // The site number stands before the exclamation mark and one digit per box after it. The label
    // depends on whether a box is ticked, so an empty setting or one without digits reads as 設定なし.
    const struct {
        const char* setting;
        const char16_t* label;
    } cases[] = {
        { "", u"設定なし" },
        { "-1!00000", u"設定なし" },
        { "4!00000", u"設定なし" }, // the X-ray site alone
        { "-1!00010", u"設定あり" },
        { "-1!", u"設定なし" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpecFeeLabel(QString::fromLatin1(c.setting)), q(c.label)) << c.setting;

    ShortStayMedPanelState s = panelFor(q(u"療養型病床群を有する病院"));
    GetShortStayMed(
        s, itemWithDtl(q(u"短療"), q(u"療養型病床群を有する病院|1||1|1|1|1|1|-1!") + cnslDigits({ 30 })));
    // The label is worked out when the item is loaded; index 2 is the frame of this facility.
    EXPECT_EQ(s.srvDetail[2], q(u"設定あり"));
    // A second load with nothing ticked must turn the label back.
    GetShortStayMed(
        s, itemWithDtl(q(u"短療"), q(u"療養型病床群を有する病院|1||1|1|1|1|1|-1!") + cnslDigits({})));
    EXPECT_EQ(s.srvDetail[2], q(u"設定なし"));
}

TEST(ShortStayMedPanel, FeeDialogsLoadAndSaveTheSetting)
{
    ShortStayMedPanelState s = panelFor(q(u"療養型病床群を有する病院"));
    SpecFeeDialogState d = LoadSpecFeeSetting(SpecFeeDialog::CnslFee, s);
    ASSERT_EQ(d.boxes.size(), 33);
    EXPECT_TRUE(d.boxes[0].enabled);
    // The site can be chosen only while box 13 is ticked.
    EXPECT_FALSE(d.xnum.enabled);
    EXPECT_EQ(d.xnum.entries.size(), 50);

    TickSpecFeeBox(d, 13, true);
    EXPECT_TRUE(d.xnum.enabled);
    EXPECT_EQ(d.xnum.text(), q(u"1"));
    // Ticking box 2 afterwards must leave this choice alone, as the string below shows.
    d.xnum.index = 2;
    TickSpecFeeBox(d, 2, true);
    EXPECT_EQ(MakeSpecFeeSettingStr(d), q(u"2!") + cnslDigits({ 2, 13 }));
    SaveSpecFeeSetting(d, s);
    EXPECT_EQ(s.srvDetail[2], q(u"設定あり"));
    // Loading what was saved gives an equal dialog, including which controls are enabled.
    EXPECT_EQ(LoadSpecFeeSetting(SpecFeeDialog::CnslFee, s), d);

    // Nothing ticked: 設定なし, the site cleared.
    s.srvDetailStr[2] = q(u"-1!") + cnslDigits({});
    d = LoadSpecFeeSetting(SpecFeeDialog::CnslFee, s);
    // -1 before the exclamation mark means that no site is chosen.
    EXPECT_EQ(d.xnum.index, -1);
    for (const PanelCtl& box : d.boxes)
        EXPECT_FALSE(box.on);
    SaveSpecFeeSetting(d, s);
    EXPECT_EQ(s.srvDetail[2], q(u"設定なし"));

    // A setting written with fewer boxes leaves the rest unticked.
    s.srvDetailStr[2] = q(u"-1!01");
    d = LoadSpecFeeSetting(SpecFeeDialog::CnslFee, s);
    // Two digits were read but all 33 are written back, the absent ones as 0.
    EXPECT_EQ(MakeSpecFeeSettingStr(d), q(u"-1!") + cnslDigits({ 2 }));

    // Unticking box 13 clears the site.
    s.srvDetailStr[2] = q(u"7!") + cnslDigits({ 13 });
    d = LoadSpecFeeSetting(SpecFeeDialog::CnslFee, s);
    // The stored number is the combo's index itself, not the text of the entry.
    EXPECT_EQ(d.xnum.index, 7);
    TickSpecFeeBox(d, 13, false);
    EXPECT_EQ(MakeSpecFeeSettingStr(d), q(u"-1!") + cnslDigits({}));

    // 感染対策指導管理 is not offered to a clinic.
    EXPECT_FALSE(LoadSpecFeeSetting(SpecFeeDialog::CnslFee, panelFor(q(u"療養型病床群を有する診療所")))
                     .boxes[0]
                     .enabled);

    // 特定治療費: five boxes, no site; its setting has no slot.
    ShortStayMedPanelState rouken = panelFor(q(u"介護老人保健施設"));
    // The other dialog belongs to frame 1 and shares the same functions; its kind decides the
    // number of boxes.
    d = LoadSpecFeeSetting(SpecFeeDialog::SpTrtFee, rouken);
    ASSERT_EQ(d.boxes.size(), 5);
    TickSpecFeeBox(d, 3, true);
    SaveSpecFeeSetting(d, rouken);
    // The third digit is box 3. The site stays -1, as this dialog has none.
    EXPECT_EQ(rouken.srvDetailStr[1], q(u"-1!00100"));
    EXPECT_EQ(rouken.srvDetail[1], q(u"設定あり"));
    // Captions count from 0, so value(2) is box 3 and value(12) is box 13, the X-ray box that the
    // site combo depends on.
    EXPECT_EQ(SpecFeeCaptions(SpecFeeDialog::SpTrtFee).value(2), q(u"手術"));
    EXPECT_EQ(SpecFeeCaptions(SpecFeeDialog::CnslFee).value(12), q(u"単純エックス線撮影・診断"));
}
