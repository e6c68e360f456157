#pragma once

#include "schedule/PanelState.h"

#include <QStringList>
#include <array>

namespace tvn::schedule {

// The detail panels of the services besides nursing, medical management,
// short-stay medical care and tool rental. Each has Clear (the panel reset
// when the kind is chosen), Click (the user's or the program's selection,
// with the panel's rules), Get (an item into the panel; false when a slot is
// no valid code, that control skipped and the rest loaded), Set (the panel
// into the item; nrsStat is the care-level snapshot, the caption of NrsStat)
// and Chk (whether the panel may be stored). 訪問リハ has no controls: its
// panel changes nothing and always passes.

// 通所リハ (frame 5): options 501..510, boxes 501..504; the duration options
// set the time class, 入浴介助加算 and 特別入浴介助加算 exclude each other.
struct DayRehabPanelState {
    PanelCtls<501, 510> opt;
    PanelCtls<501, 504> chk;
    PanelTimes times;

    friend bool operator==(const DayRehabPanelState&, const DayRehabPanelState&) = default;
};
// 通所介護 (frame 9): options 901..911, boxes 901..904; the duration options
// set the time class, 入浴加算 and 特別入浴加算 exclude each other.
struct DayCarePanelState {
    PanelCtls<901, 911> opt;
    PanelCtls<901, 904> chk;
    PanelTimes times;

    friend bool operator==(const DayCarePanelState&, const DayCarePanelState&) = default;
};
// Options deselected and enabled, boxes unticked and enabled, times emptied.
void ClearDayRehab(DayRehabPanelState& s);
void ClearDayCare(DayCarePanelState& s);

// 訪問入浴介護 (frame 8): options 801, 802 and the box 部分浴・清拭のみ (801).
struct VisitBathPanelState {
    PanelCtls<801, 802> opt;
    PanelCtls<801, 801> chk;

    friend bool operator==(const VisitBathPanelState&, const VisitBathPanelState&) = default;
};
// 看護職員1人 ＋ 介護職員2人 selected, the box unticked.
void ClearVisitBath(VisitBathPanelState& s);

// 短期入所生活介護 (frame 10): options 1001..1010, boxes 機能訓練体制加算
// (1001) and 30日超 (1002). Loading shows the item's own 30日超 (unticked
// unless its dtl08 is "2").
struct ShortStayLifePanelState {
    PanelCtls<1001, 1010> opt;
    PanelCtls<1001, 1002> chk;

    friend bool operator==(const ShortStayLifePanelState&, const ShortStayLifePanelState&) = default;
};
// Options deselected and enabled, 機能訓練体制加算 unticked and enabled; 30日超
// keeps its state for the next stay.
void ClearShortStayLife(ShortStayLifePanelState& s);

// The four panels above map their controls one to one onto slots; these
// serve each of them (DayRehabPanelState, DayCarePanelState,
// VisitBathPanelState, ShortStayLifePanelState).
template <class State> void ClickSlotPanelOpt(State& s, int index);
template <class State> void ClickSlotPanelChk(State& s, int index, bool ticked);
template <class State> bool GetSlotPanel(State& s, const ScheduleItem& item);
// nrsStat goes to the care-level slot of 通所リハ, 通所介護 and 短期入所生活介護.
template <class State> void SetSlotPanel(const State& s, ScheduleItem& item, const QString& nrsStat);
template <class State> bool ChkSlotPanel(const State& s);

// 訪問介護 (frame 7): options 701..711, the box 1.5時間以上家事中心 (701) and
// the time category combo TimeCls (HomeHelpTimeClassEntries).
struct HomeHelpPanelState {
    PanelCtls<701, 711> opt;
    PanelCtls<701, 701> chk;
    PanelCombo timeCls { .entries = HomeHelpTimeClassEntries(), .itemData = {} };
    PanelTimes times;

    friend bool operator==(const HomeHelpPanelState&, const HomeHelpPanelState&) = default;
};
// Options and TimeCls deselected, the box unticked, then 3級以外, 1人 and
// 通常 selected (start 9:00).
void ClearHomeHelp(HomeHelpPanelState& s);
void ClickHomeHelpOpt(HomeHelpPanelState& s, int index);
void ClickHomeHelpChk(HomeHelpPanelState& s, int index, bool ticked);
// A TimeCls entry chosen (index from 0): raised to the least the panel
// allows, then the time class of the entry (index + 1 half hours) and the
// ends follow.
void ChooseHomeHelpTimeCls(HomeHelpPanelState& s, int index);
bool GetHomeHelp(HomeHelpPanelState& s, const ScheduleItem& item);
void SetHomeHelp(const HomeHelpPanelState& s, ScheduleItem& item);
bool ChkHomeHelp(const HomeHelpPanelState& s);

// その他 (frame 12, controls 1201..1210) and 主な日常生活上の活動 (frame 13,
// 1301..1310): ten rows, each an option (row k is optSvcDetail(base + k))
// and a text; dtl01 the chosen row, dtl02..dtl06 the texts of the rows
// (1, 2) .. (9, 10) joined by "!!!".
struct RowTextPanelState {
    PanelCtls<1, 10> opt; // rows 1 .. 10
    std::array<PanelText, 10> texts; // txtSvcDetail(base + 1 .. base + 10)

    friend bool operator==(const RowTextPanelState&, const RowTextPanelState&) = default;
};
inline const QString kRowTextSeparator = QStringLiteral("!!!");
// The longest text of a row: the texts of a pair and the separator fit the
// 255 characters of their slot.
inline constexpr int kRowTextMaxLength = 126;
// The master's ten texts into the rows, no row chosen.
void ClearRowTextPanel(RowTextPanelState& s, const QStringList& masterTexts);
void ClickRowTextOpt(RowTextPanelState& s, int row);
// Typing into row k (1..10): a text that would not come back whole from its
// stored pair (it holds "!!!", or joins the separator into a longer run of
// "!") is refused: the row keeps its text and the message is returned ("" on
// success).
QString EditRowText(RowTextPanelState& s, int row, const QString& text);
inline const QString kRowTextRefused
    = QStringLiteral("「!!!」を含む文字や「!」で終わる文字は、区切りと紛れるため入力できません。");
bool GetRowTextPanel(RowTextPanelState& s, const ScheduleItem& item);
void SetRowTextPanel(const RowTextPanelState& s, ScheduleItem& item);
// A row chosen, and every pair comes back whole (texts from the master are
// not typed, so they are checked here too).
bool ChkRowTextPanel(const RowTextPanelState& s);

} // namespace tvn::schedule
