/*
 * Moves a 短期入所療養介護 item between its dtl fields and the panel state, using one slot table per
 * sub-frame instead of separate code for each facility. The facility name in FacCmb gives the
 * sub-frame number, and that number picks the table and the fee setting. A provider is chosen
 * before an item is loaded, since GetShortStayMed looks the facility up in the entries filled by
 * then and otherwise reports it as not offered. The fee dialog works on its own
 * SpecFeeDialogState, built from the setting text, and its changes reach the panel through
 * SaveSpecFeeSetting.
 */
#include "schedule/ShortStayMedPanel.h"

#include "common/TextUtil.h"
#include "platform/types/Value.h"
#include "schedule/PanelCascade.h"
#include "schedule/PanelSlots.h"

namespace tvn::schedule {

namespace {
// The table of each sub-frame; dtl09 of sub-frames 2, 3, 4 and 6 holds the
// special-fee setting, kept apart.
constexpr PanelSlot kRoukenSlots[] = {
    { 2, SlotKind::Options, { 601, 602 } },
    { 3, SlotKind::CareLevel, {} },
    { 4, SlotKind::Options, { 603, 604, 605 } },
    { 5, SlotKind::Check, { 601 } },
    { 6, SlotKind::Check, { 602 } },
    { 7, SlotKind::Check, { 603 } },
    { 8, SlotKind::Check, { 604 } },
    { 9, SlotKind::Check, { 605 } },
};
// Option 611 and box 611 share a number but live in separate arrays, opt and chk, so dtl02 and
// dtl08 do not clash here.
constexpr PanelSlot kSanaHospSlots[] = {
    { 2, SlotKind::Options, { 611, 612, 613, 614 } },
    { 3, SlotKind::CareLevel, {} },
    { 4, SlotKind::Options, { 615, 616, 617 } },
    { 5, SlotKind::Options, { 618, 619, 620, 621, 622, 623 } },
    { 6, SlotKind::Options, { 624, 625, 626, 627 } },
    { 7, SlotKind::Options, { 628, 629 } },
    { 8, SlotKind::Check, { 611 } },
};
constexpr PanelSlot kSanaClinicSlots[] = {
    { 2, SlotKind::Options, { 631, 632 } },
    { 3, SlotKind::CareLevel, {} },
    { 4, SlotKind::Options, { 633, 634, 635 } },
    { 5, SlotKind::Options, { 636, 637, 638 } },
    { 8, SlotKind::Check, { 631 } },
};
constexpr PanelSlot kDementiaWardSlots[] = {
    { 2, SlotKind::Options, { 641, 642, 643, 644 } },
    { 3, SlotKind::CareLevel, {} },
    { 4, SlotKind::Options, { 645, 646, 647 } },
    { 8, SlotKind::Check, { 641 } },
};
// No option group comes before the care level here, so it sits in dtl02 and not in dtl03 as in the
// other five tables.
constexpr PanelSlot kStdClinicSlots[] = {
    { 2, SlotKind::CareLevel, {} },
    { 3, SlotKind::Options, { 651, 652, 653 } },
    { 8, SlotKind::Check, { 651 } },
};
constexpr PanelSlot kCareHospSlots[] = {
    { 2, SlotKind::Options, { 661, 662, 663, 664 } },
    { 3, SlotKind::CareLevel, {} },
    { 4, SlotKind::Options, { 665, 666, 667 } },
    { 5, SlotKind::Options, { 668, 669, 670, 671, 672, 673 } },
    { 8, SlotKind::Check, { 661 } },
};

// The slot table of sub-frame 1..6; empty for 0.
std::span<const PanelSlot> slotsOf(int frame)
{
    switch (frame) {
    case 1:
        return kRoukenSlots;
    case 2:
        return kSanaHospSlots;
    case 3:
        return kSanaClinicSlots;
    case 4:
        return kDementiaWardSlots;
    case 5:
        return kStdClinicSlots;
    case 6:
        return kCareHospSlots;
    default:
        return {};
    }
}

// The sub-frames whose dtl09 is the special-fee setting.
bool keepsFeeSetting(int frame)
{
    // Sub-frame 1 must stay out of this list because its table uses dtl09 for box 605, which the
    // fee text would overwrite. A new sub-frame belongs here only if its table has no dtl09 slot.
    return frame == 2 || frame == 3 || frame == 4 || frame == 6;
}

// Every option group of the six sub-frames (they do not overlap).
const std::vector<std::initializer_list<int>>& shortStayGroups()
{
    // Built once, on first use. Copying an initializer_list copies no numbers, only a reference to
    // the array behind it, so these groups hold good only while those arrays exist.
    static const std::vector<std::initializer_list<int>> groups = [] {
        std::vector<std::initializer_list<int>> all;
        for (int frame = 1; frame <= 6; ++frame)
            for (std::initializer_list<int> group : SlotOptionGroups(slotsOf(frame)))
                all.push_back(group);
        return all;
    }();
    return groups;
}

class ShortStayRules : public PlainPanelRules<ShortStayMedPanelState> {
public:
    explicit ShortStayRules(ShortStayMedPanelState& s)
        : PlainPanelRules(s, shortStayGroups(), {})
    {
    }
};

const QString kFeeSep = QStringLiteral("!");
// Counted from 1, this is 単純エックス線撮影・診断 in the 特定診療費 captions; the number has to follow if that
// caption moves.
constexpr int kXnumBox = 13;
}

const QStringList& ShortStayFacilities()
{
    static const QStringList names { QStringLiteral("介護老人保健施設"),
        QStringLiteral("療養型病床群を有する病院"), QStringLiteral("療養型病床群を有する診療所"),
        QStringLiteral("老人性痴呆疾患病棟"), QStringLiteral("基準適合診療所"),
        QStringLiteral("介護力強化病院") };
    return names;
}

int ShortStayFrameOf(const QString& facility)
{
    // indexOf gives -1 for a name not in the list, which becomes 0; 基準適合診療所 at index 4 becomes 5.
    // The order of the names therefore fixes the sub-frame numbers.
    return int(ShortStayFacilities().indexOf(facility)) + 1;
}

void ClearShortStayMed(ShortStayMedPanelState& s)
{
    s = ShortStayMedPanelState {};
}

// Resets only the combo and the sub-frame shown; options, boxes and fee settings keep their values
// until ClearShortStayMed. The entries must be in place before the single facility is chosen,
// because ChooseShortStayFacility checks the index against them.
void ChooseShortStayProvider(ShortStayMedPanelState& s, const QStringList& facilities)
{
    s.frame = 0;
    s.facCmb.entries = facilities;
    s.facCmb.index = -1;
    if (facilities.size() == 1)
        ChooseShortStayFacility(s, 0);
}

void ChooseShortStayFacility(ShortStayMedPanelState& s, int index)
{
    if (index < 0 || index >= s.facCmb.entries.size())
        return;
    s.facCmb.index = index;
    s.frame = ShortStayFrameOf(s.facCmb.text());
}

void ClickShortStayMedOpt(ShortStayMedPanelState& s, int index)
{
    ShortStayRules(s).select(index);
}

void ClickShortStayMedChk(ShortStayMedPanelState& s, int index, bool ticked)
{
    ShortStayRules(s).tick(index, ticked);
}

QString FacilityNotOfferedMessage(const QString& facility)
{
    return QStringLiteral("選択中の事業所は「%1」を提供していません。この予定は「%1」のまま表示しています。")
        .arg(facility);
}

ShortStayGetResult GetShortStayMed(ShortStayMedPanelState& s, const ScheduleItem& item)
{
    ShortStayGetResult result;
    const QString facility = DtlValue(item, 1);
    const int entry = int(s.facCmb.entries.indexOf(facility));
    if (entry >= 0) {
        if (entry != s.facCmb.index)
            ChooseShortStayFacility(s, entry);
    } else if (ShortStayFrameOf(facility) > 0) {
        // Loading the item into another facility's controls would store it
        // as that facility: the item keeps its own.
        s.facCmb.entries << facility;
        ChooseShortStayFacility(s, int(s.facCmb.entries.size()) - 1);
        result.message = FacilityNotOfferedMessage(facility);
    }

    // Looked up again because the branches above may have changed the choice. With no facility
    // chosen this is 0, and the function returns with ok still true and no slot read.
    const int frame = ShortStayFrameOf(s.facCmb.text());
    if (keepsFeeSetting(s.frame))
        s.srvDetail[std::size_t(s.frame)] = SpecFeeLabel(DtlValue(item, 9));
    if (frame == 0)
        return result;
    ShortStayRules rules(s);
    // Clearing has to come before reading; the other way round it would wipe the values just
    // loaded.
    ClearPanelSlots(rules, s, slotsOf(frame));
    result.ok = GetPanelSlots(rules, item, slotsOf(frame));
    if (keepsFeeSetting(frame))
        s.srvDetailStr[std::size_t(frame)] = DtlValue(item, 9);
    if (!result.ok)
        LogUnreadableSlots(item);
    return result;
}

void SetShortStayMed(const ShortStayMedPanelState& s, ScheduleItem& item, const QString& nrsStat)
{
    // Taken from the facility name and not from s.frame, so the name written to dtl01 and the slot
    // table used agree.
    const int frame = ShortStayFrameOf(s.facCmb.text());
    if (frame == 0)
        return;
    SetDtlValue(item, 1, s.facCmb.text());
    SetPanelSlots(s, item, slotsOf(frame), nrsStat);
    if (keepsFeeSetting(frame))
        SetDtlValue(item, 9, s.srvDetailStr[std::size_t(frame)]);
}

bool ChkShortStayMed(const ShortStayMedPanelState& s)
{
    if (s.facCmb.text().isEmpty())
        return false;
    return PanelGroupsChosen(s, slotsOf(ShortStayFrameOf(s.facCmb.text())));
}

QString SpecFeeLabel(const QString& setting)
{
    // The box digits are read as one number, so a single ticked box makes it non-zero: "-1!00100"
    // gives 100 and 設定あり, "-1!00000" gives 0 and 設定なし.
    return Val(GetDelimField(setting, 2, kFeeSep)) != 0 ? kFeeSet : kFeeNotSet;
}

const QStringList& SpecFeeCaptions(SpecFeeDialog dialog)
{
    // A caption's position is its box number and the place of its digit in the setting text, so
    // inserting or reordering captions would shift the meaning of settings already stored.
    static const QStringList spTrt { QStringLiteral("リハビリテーション"), QStringLiteral("処置"),
        QStringLiteral("手術"), QStringLiteral("麻酔"), QStringLiteral("放射線治療") };
    static const QStringList cnsl { QStringLiteral("感染対策指導管理"), QStringLiteral("特定施設管理"),
        QStringLiteral("特定施設管理個室加算"), QStringLiteral("特定施設管理２人部屋加算"),
        QStringLiteral("初期入院診療管理"), QStringLiteral("重症皮膚潰瘍管理指導"),
        QStringLiteral("重症皮膚潰瘍管理指導（月途中）"), QStringLiteral("介護栄養食事指導"),
        QStringLiteral("薬剤管理指導"), QStringLiteral("特別薬剤管理指導"),
        QStringLiteral("医学情報提供（Ⅰ）"), QStringLiteral("医学情報提供（Ⅱ）"),
        QStringLiteral("単純エックス線撮影・診断"), QStringLiteral("理学療法（Ⅰ）入院６月以内"),
        QStringLiteral("理学療法（Ⅰ）入院６月超"), QStringLiteral("理学療法（Ⅱ）入院６月以内"),
        QStringLiteral("理学療法（Ⅱ）入院６月超"), QStringLiteral("理学療法（Ⅲ）"),
        QStringLiteral("理学療法（Ⅳ）"), QStringLiteral("理学療法リハビリ計画加算①"),
        QStringLiteral("理学療法リハビリ計画加算②"), QStringLiteral("理学療法日常動作訓練指導加算"),
        QStringLiteral("作業療法（Ⅰ）入院６月以内"), QStringLiteral("作業療法（Ⅰ）入院６月超"),
        QStringLiteral("作業療法（Ⅱ）入院６月以内"), QStringLiteral("作業療法（Ⅱ）入院６月超"),
        QStringLiteral("作業療法リハビリ計画加算①"), QStringLiteral("作業療法リハビリ計画加算②"),
        QStringLiteral("作業療法日常動作訓練指導加算"), QStringLiteral("言語療法"),
        QStringLiteral("摂食機能療法"), QStringLiteral("精神科作業療法"),
        QStringLiteral("痴呆性老人入院精神療法") };
    return dialog == SpecFeeDialog::SpTrtFee ? spTrt : cnsl;
}

SpecFeeDialogState LoadSpecFeeSetting(SpecFeeDialog dialog, const ShortStayMedPanelState& s)
{
    SpecFeeDialogState d;
    d.dialog = dialog;
    for (qsizetype i = 0; i < SpecFeeCaptions(dialog).size(); ++i)
        d.boxes << PanelCtl {};
    if (dialog == SpecFeeDialog::CnslFee) {
        for (int n = 1; n <= 50; ++n)
            d.xnum.entries << QString::number(n);
        d.xnum.enabled = false;
    }
    // 感染対策指導管理 is not offered to a clinic.
    if (s.frame == 3 || s.frame == 5)
        d.boxes[0].enabled = false;
    const QString setting = s.frame >= 1 && s.frame <= 6 ? s.srvDetailStr[std::size_t(s.frame)] : QString();
    if (setting.isEmpty())
        return d;
    const qsizetype sep = setting.indexOf(kFeeSep);
    const double xnumIndex = Val(sep < 0 ? setting : setting.left(sep));
    const QString digits = sep < 0 ? QString() : setting.mid(sep + 1);
    for (int box = 1; box <= d.boxes.size(); ++box)
        TickSpecFeeBox(d, box, Val(digits.mid(box - 1, 1)) == 1);
    // Must follow the ticking, because TickSpecFeeBox sets the index to 0 when box 13 goes on.
    // With 4 before the "!" and box 13 ticked, the index becomes 0 and then 4, which is the entry
    // "5".
    if (!d.xnum.entries.isEmpty() && xnumIndex >= -1 && xnumIndex < d.xnum.entries.size())
        d.xnum.index = int(xnumIndex);
    return d;
}

void TickSpecFeeBox(SpecFeeDialogState& d, int box, bool on)
{
    // Leaving when nothing changes also protects the Xnum choice: ticking box 13 when it is
    // already on would otherwise set it back to the first entry.
    if (box < 1 || box > d.boxes.size() || d.boxes[box - 1].on == on)
        return;
    d.boxes[box - 1].on = on;
    if (box == kXnumBox && !d.xnum.entries.isEmpty()) {
        d.xnum.enabled = on;
        d.xnum.index = on ? 0 : -1;
    }
}

QString MakeSpecFeeSettingStr(const SpecFeeDialogState& d)
{
    // 特定治療費 has no Xnum entries and so gets "-1". With only the third of its five boxes ticked the
    // text is "-1!00100".
    const bool xray = !d.xnum.entries.isEmpty() && d.boxes.size() >= kXnumBox && d.boxes[kXnumBox - 1].on;
    QString text = xray ? QString::number(d.xnum.index) : QStringLiteral("-1");
    text += kFeeSep;
    for (const PanelCtl& box : d.boxes)
        text += box.on ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

void SaveSpecFeeSetting(const SpecFeeDialogState& d, ShortStayMedPanelState& s)
{
    // Sub-frame 0 has no setting of its own. The label is derived from the very text being stored,
    // so the two stay in step.
    if (s.frame < 1 || s.frame > 6)
        return;
    const QString setting = MakeSpecFeeSettingStr(d);
    s.srvDetailStr[std::size_t(s.frame)] = setting;
    s.srvDetail[std::size_t(s.frame)] = SpecFeeLabel(setting);
}

} // namespace tvn::schedule
