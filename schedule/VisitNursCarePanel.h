#pragma once

#include "schedule/PanelState.h"

#include <QHash>
#include <QList>

namespace tvn::schedule {

// The panel of 訪問看護(介護保険) (frame 2): options optSvcDetail(201..215),
// check boxes chkSvcDetail(201..220), the remark of 退院時共同指導, the two
// labels beside the staff pairs, the tab strip and the time fields its rules
// move.
struct VisitNursPanelState {
    PanelCtls<201, 215> opt;
    PanelCtls<201, 220> chk;
    PanelText remark { {}, false }; // txtTaiinjiKyoudouSidouTekiyouran, usable while 退院時共同指導 is ticked
    bool futariLabelVisible = true; // lblFutariHoumon "2人訪問"
    bool kangoLabelVisible = true; // lblKangoTaiseiKyouka "看護体制強化"
    int tab = 0; // SSTab2: the tab shown
    PanelTimes times;

    friend bool operator==(const VisitNursPanelState&, const VisitNursPanelState&) = default;
};

// Resetting the panel when a kind is chosen or the screen's lists change: the
// four time fields and TimeClass emptied; every option deselected and
// enabled, every box unticked and enabled, 医療機関 disabled; then 正看等,
// 30分～1時間 and 通常 selected, so the times read 9:00 to 10:00. Controls
// a 定期巡回 layout hid stay hidden until a provider kind is chosen.
void ClearVisitNursCare(VisitNursPanelState& s, const PanelContext& ctx);

// "Get": the item's dtl01..dtl20 into the panel, each selection running its
// rule. False when a slot is no valid code; that slot's control stays
// cleared and the rest is loaded. The times are not touched (the caller
// copies the item's times afterwards).
bool GetVisitNursCare(VisitNursPanelState& s, const ScheduleItem& item, const PanelContext& ctx);
// "Set": the panel into the item's dtl01..dtl20. A group with no selection
// keeps its slot; boxes that count only while enabled (and shown) store "1"
// otherwise.
void SetVisitNursCare(const VisitNursPanelState& s, ScheduleItem& item);

// "Chk": what keeps the panel from being stored; empty when it may be.
enum class VisitNursCareProblem {
    NoProviderKind, // none of 指定訪問看護ステーション, 医療機関, 定期巡回
    NoStaff, // none of 正看等, 准看, PT/OT/ST
    NoTimeCategory, // no 時間区分 (a PT/OT/ST visit needs none)
    NoTimeOfDay, // none of 通常, 早朝, 夜間, 深夜
    RemarkNotNumeric, // 退院時共同指導 ticked and its remark not a number
};
QList<VisitNursCareProblem> ChkVisitNursCare(const VisitNursPanelState& s);

// The user (or the program) selects option index (201..215), or ticks or
// unticks box index (201..220); the interlocks of the panel follow.
void ClickVisitNursCareOpt(VisitNursPanelState& s, int index, const PanelContext& ctx);
void ClickVisitNursCareChk(VisitNursPanelState& s, int index, bool ticked, const PanelContext& ctx);

// Is20MinSvc while this panel shows: 20分未満 selected, or PT/OT/ST selected
// and enabled.
bool Is20MinSvc(const VisitNursPanelState& s);
// Whether "30分未満" of 2人訪問 may be ticked: Ⅰ or Ⅱ ticked, and PT/OT/ST
// selected or neither 20分未満 nor 30分未満 selected. One rule for both
// boxes and for the time options.
bool FutariUnder30Enabled(const VisitNursPanelState& s);

// SetPvdOptVisitNurs: the presets of the chosen office (its m_pvd row, column
// name to text): provider kind by svc13_est, 緊急時 and 特別管理 disabled
// when not offered, サービス提供体制 and 看護体制強化 from the office, and
// ターミナル and 連携強化 off for a month whose care level is no 介護.
void SetPvdOptVisitNurs(
    VisitNursPanelState& s, const QHash<QString, QString>& pvdRow, const PanelContext& ctx);

// The panel of 居宅療養管理指導 (frame 1): 看護職員 (101), 正看等 (102) or
// 准看 (103), and the box 同一建物居住者 (101).
struct HomeCareMgmtPanelState {
    PanelCtls<101, 103> opt;
    PanelCtls<101, 101> chk;

    friend bool operator==(const HomeCareMgmtPanelState&, const HomeCareMgmtPanelState&) = default;
};
// Resetting: 看護職員 and 正看等 selected; the box unticked, shown only from
// April 2012.
void ClearHomeCareMgmt(HomeCareMgmtPanelState& s, const PanelContext& ctx);
bool GetHomeCareMgmt(HomeCareMgmtPanelState& s, const ScheduleItem& item);
// dtl01 is always "6" (看護職員); dtl02 "2" for 准看, else "1".
void SetHomeCareMgmt(const HomeCareMgmtPanelState& s, ScheduleItem& item);
// Selects 看護職員, then answers whether 正看等 or 准看 is chosen.
bool ChkHomeCareMgmt(HomeCareMgmtPanelState& s);

} // namespace tvn::schedule
