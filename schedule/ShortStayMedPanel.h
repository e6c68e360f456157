#pragma once

#include "schedule/PanelState.h"

#include <QStringList>
#include <array>

namespace tvn::schedule {

// The six facility kinds of 短期入所療養介護 in the order of FacCmb and of the
// sub-frames ShortStayFrame(1..6).
const QStringList& ShortStayFacilities();
// The sub-frame of a facility name, 1..6; 0 for an empty or unknown name.
int ShortStayFrameOf(const QString& facility);

inline const QString kFeeNotSet = QStringLiteral("設定なし");
inline const QString kFeeSet = QStringLiteral("設定あり");

// The panel of 短期入所療養介護 (frame 6): the facility combo, the sub-frame
// shown (0 none), options 601..673, boxes 601..661, and for the sub-frames
// with a fee button the setting text (SrvDetailStr, hidden) and its label
// (SrvDetail, "設定あり" or "設定なし"), by sub-frame index.
struct ShortStayMedPanelState {
    PanelCombo facCmb;
    int frame = 0;
    PanelCtls<601, 673> opt;
    PanelCtls<601, 661> chk;
    std::array<QString, 7> srvDetailStr;
    std::array<QString, 7> srvDetail { kFeeNotSet, kFeeNotSet, kFeeNotSet, kFeeNotSet, kFeeNotSet, kFeeNotSet,
        kFeeNotSet };

    friend bool operator==(const ShortStayMedPanelState&, const ShortStayMedPanelState&) = default;
};

// Resetting when the kind is chosen: FacCmb emptied with no choice and no
// sub-frame shown; every option, box and fee setting of the sub-frames
// cleared as well, so a new item starts from an empty panel.
void ClearShortStayMed(ShortStayMedPanelState& s);
// An office chosen: its facility kinds (LoadPvdFacTypes) into FacCmb, no
// sub-frame shown; when it offers exactly one, that one is chosen.
void ChooseShortStayProvider(ShortStayMedPanelState& s, const QStringList& facilities);
// FacCmb entry index chosen: its sub-frame is shown.
void ChooseShortStayFacility(ShortStayMedPanelState& s, int index);
void ClickShortStayMedOpt(ShortStayMedPanelState& s, int index);
void ClickShortStayMedChk(ShortStayMedPanelState& s, int index, bool ticked);

// "Get". An item whose facility the office no longer offers keeps it: the
// facility is added to FacCmb and chosen, the item's values load into its
// sub-frame, and message says so for the screen to show. Without a facility
// of the six in dtl01 the current choice stays and the values load into it.
struct ShortStayGetResult {
    bool ok = true; // false when a slot is no valid code
    QString message;
};
ShortStayGetResult GetShortStayMed(ShortStayMedPanelState& s, const ScheduleItem& item);
// The message of an item whose facility the chosen provider does not offer.
QString FacilityNotOfferedMessage(const QString& facility);
// "Set": by the facility chosen; none chosen writes nothing.
void SetShortStayMed(const ShortStayMedPanelState& s, ScheduleItem& item, const QString& nrsStat);
// "Chk": a facility chosen and each option group of its sub-frame chosen.
bool ChkShortStayMed(const ShortStayMedPanelState& s);

// The label of a special-fee setting: "設定あり" when its second "!"-field
// reads as a number other than 0, else "設定なし".
QString SpecFeeLabel(const QString& setting);

// The fee dialogs of the short-stay sub-frames: 特定治療費 (frmSetSpTrtFee,
// sub-frame 1, five boxes) and 特定診療費 (frmSetCnslFee, sub-frames 2, 3, 4
// and 6, 33 boxes and the combo Xnum "部位" beside box 13).
enum class SpecFeeDialog { SpTrtFee, CnslFee };
const QStringList& SpecFeeCaptions(SpecFeeDialog dialog);
struct SpecFeeDialogState {
    SpecFeeDialog dialog = SpecFeeDialog::CnslFee;
    QList<PanelCtl> boxes; // chkSrvDetail(1..n) at 0..n-1
    PanelCombo xnum; // "1" .. "50"; 特定治療費 has none (no entries)

    friend bool operator==(const SpecFeeDialogState&, const SpecFeeDialogState&) = default;
};
// The dialog opened for the sub-frame shown, filled from its setting text:
// the number before the first "!" is the Xnum index, then one digit per box
// ("1" ticked; a missing digit unticked). 感染対策指導管理 is disabled for the
// clinics (sub-frames 3 and 5).
SpecFeeDialogState LoadSpecFeeSetting(SpecFeeDialog dialog, const ShortStayMedPanelState& s);
// Box n (1..) ticked or unticked; box 13 enables Xnum and chooses "1" when
// ticked, disables and clears it when not.
void TickSpecFeeBox(SpecFeeDialogState& d, int box, bool on);
// The setting text: the Xnum index when box 13 is ticked, else "-1"; "!";
// one digit per box.
QString MakeSpecFeeSettingStr(const SpecFeeDialogState& d);
// "設定(&S)": the setting and its label into the sub-frame shown.
void SaveSpecFeeSetting(const SpecFeeDialogState& d, ShortStayMedPanelState& s);

} // namespace tvn::schedule
