#pragma once

#include "schedule/PanelState.h"

#include <QList>
#include <array>

namespace tvn::schedule {

// The panel of 訪問看護(医療保険) (frame 3): options optSvcDetail(301..318),
// check boxes chkSvcDetail(301..328), the combos cmbSvcDetail(301..304) and
// ExTime, the three information recipients, and what the option rules show,
// hide and caption.
struct MedNursPanelState {
    // As designed: the boxes that follow an unticked box (正看 after 複数名,
    // 特別管理指導 after 退院時共同指導) start disabled.
    MedNursPanelState()
    {
        for (int i : { 318, 319, 321 })
            chk[i].enabled = false;
    }

    PanelCtls<301, 318> opt;
    PanelCtls<301, 328> chk;
    PanelCombo staffCombo { {}, {}, -1,
        false }; // cmbSvcDetail(301): the second staff member (dtl20 = item data)
    PanelCombo kinouCombo
        = { { QStringLiteral("-"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") }, {},
              0 }; // cmbSvcDetail(302) 機能強化
    PanelCombo visitsCombo = { { QStringLiteral("1回"), QStringLiteral("2回"), QStringLiteral("3回～") }, {},
        -1 }; // cmbSvcDetail(303): no slot, no rule
    PanelCombo terminalCombo
        = { { QStringLiteral("1"), QStringLiteral("2") }, {}, -1, false }; // cmbSvcDetail(304)
    PanelCombo exTime = { { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                              QStringLiteral("4"), QStringLiteral("5") },
        {}, -1, false }; // ExTime: hours of extension
    // txtJouhouTeikyousaki(0..2): 市区町村等, 学校, 医療機関等, each usable while its box is ticked.
    std::array<PanelText, 3> recipients { { { {}, false }, { {}, false }, { {}, false } } };
    bool timeCategoryBoxVisible = true; // Picture1(41), holding 30分未満 / 30分以上
    bool timeLabelVisible = true; // lblSvc00Jikan
    QString timeLabel = QStringLiteral("時間"); // "時間区分" or "延長時間" once the rules show it
    QString opt316Caption = QStringLiteral("PT/OT"); // "OT" for 精神科訪問看護
    QString chk301Caption = QStringLiteral("複数回 (2回)");
    PanelTimes times;

    friend bool operator==(const MedNursPanelState&, const MedNursPanelState&) = default;
};

// The staff entries of cmbSvcDetail(301) for 訪問看護 (nursing kind 1) and
// 精神科訪問看護 (2), with the item data dtl20 stores.
struct StaffEntry {
    const char16_t* text;
    int itemData;
};
QList<StaffEntry> MedNursStaffEntries(int nursingKind);

// Resetting the panel when the kind is chosen or the lists change: times
// emptied, options 301..306 deselected and enabled; from April 2012 the
// layout of the combination rules (訪問看護, Ⅰ, 正看等, 30分以上 selected,
// 延長 and the time fields hidden); boxes 301..320 but 318 and 319 unticked
// and enabled; 指定訪問看護ステーション selected; 終末期相談支援 disabled; no
// extension and no second staff member chosen; the recipients emptied.
void ClearVisitNursMed(MedNursPanelState& s, const PanelContext& ctx);

// "Get": the item's slots into the panel. A 医療機関 item loads its office kind
// and nothing else. False when a slot is no valid code; that slot's control
// is skipped and the rest is loaded. messages receives what the option rules
// would show ("不正な組み合わせです。" while values are loaded one by one).
bool GetVisitNursMed(
    MedNursPanelState& s, const ScheduleItem& item, const PanelContext& ctx, QStringList* messages = nullptr);
// "Set": the panel into dtl01..dtl25, whatever the office kind.
void SetVisitNursMed(const MedNursPanelState& s, ScheduleItem& item, const PanelContext& ctx);

// "Chk": first selects 指定訪問看護ステーション (its rule re-enables the
// station's controls), then answers the first rule the panel breaks, or
// nothing.
enum class VisitNursMedProblem {
    NoBaseFee, // none of Ⅰ, Ⅱ, Ⅲ, Ⅳ
    NoStaff, // no 職員種別 (before April 2012: Ⅰ or Ⅲ without 正看等 or 准看)
    NoTimeCategory, // 30分未満 / 30分以上 offered and neither chosen
    NoTimeOfDay, // 通常 .. 深夜 offered and none chosen
    NoExtension, // 延長 ticked and no hours chosen
    NoSecondStaff, // 複数名 ticked and no second staff member chosen
};
QList<VisitNursMedProblem> ChkVisitNursMed(MedNursPanelState& s, const PanelContext& ctx);

// The user (or the program) selects option index (301..318), or ticks or
// unticks box index (301..328); the option rules follow. The returned texts
// are the messages to show ("不正な組み合わせです。", OK button, no icon).
QStringList ClickVisitNursMedOpt(MedNursPanelState& s, int index, const PanelContext& ctx);
void ClickVisitNursMedChk(MedNursPanelState& s, int index, bool ticked, const PanelContext& ctx);

// MedNursCombCode: nursing kind, base fee and staff kind, "*" for a part with
// no option selected ("131" 訪問看護 Ⅲ 正看等).
QString MedNursCombCode(const MedNursPanelState& s);

// dtl16 of the checked recipients: code digit ("2" 市区町村等, "3" 学校,
// "4" 医療機関等) and text, the three parts joined with TAB; "1" for none.
QString MedNursRecipientList(const MedNursPanelState& s);
// A recipient's text as typed into txtJouhouTeikyousaki(which). A text with a
// TAB, or one that would make the three together longer than the slot
// holds, is refused: the text stays as it was and the message is returned
// ("" when taken).
QString EnterMedNursRecipient(MedNursPanelState& s, int which, const QString& text);
inline constexpr int kRecipientTextsMax = 250; // 255 characters of dtl16 less three digits and two TABs
inline const QString kRecipientTabError = QStringLiteral("情報提供先にタブ文字は使えません。");
inline const QString kRecipientLengthError
    = QStringLiteral("情報提供先は3件合わせて250文字までにしてください。");

} // namespace tvn::schedule
