#pragma once

#include "schedule/PanelState.h"
#include "schedule/ServiceData.h"

#include <QList>
#include <array>

namespace tvn::schedule {

// One line of the rented tools (ToolList "用具リスト"): the tool kind's name as
// ToolMst lists it, units (単位数), special-area units (特地加算) and the
// remark (摘要), texts as typed.
struct ToolRow {
    QString name;
    QString units;
    QString spUnits;
    QString remark;

    friend bool operator==(const ToolRow&, const ToolRow&) = default;
};

inline constexpr int kMaxToolRows = 40;

// The panel of 福祉用具貸与 (frame 11): the entry fields ToolMst "用具",
// PointNum "単位数", SpPointNum "特地加算", Summary "摘要", the list and its
// selected line (-1 none). enabled stands for the entry fields, their labels
// and the buttons 設定, 削除 and 表示 together (SpPointNum has its own).
struct ToolPanelState {
    PanelCombo toolMst { .entries = ToolComboNames(), .itemData = {} };
    PanelText pointNum;
    PanelText spPointNum;
    PanelText summary;
    QList<ToolRow> rows;
    int selected = -1;
    bool enabled = true;

    friend bool operator==(const ToolPanelState&, const ToolPanelState&) = default;
};

// The packed form: each row "code・units・special units・remark" (code of the
// kind, "・" the full-width middle dot), five rows to a slot joined by "："
// (full-width colon), dtl01 first, at most 40 rows in dtl01..dtl08.
inline const QString kToolFieldSep = QStringLiteral("・");
inline const QString kToolRowSep = QStringLiteral("：");
std::array<QString, 8> PackToolRows(const QList<ToolRow>& rows);
QList<ToolRow> UnpackToolRows(const std::array<QString, 8>& packed);

// Resetting when the kind is chosen: the fields and buttons disabled and
// emptied, the list emptied (the screen also fixes Period at one day).
void ClearToolRental(ToolPanelState& s);
// EnableToolPanel: an office chosen; SpPointNum usable only for an office in
// a special area (GetPvdSpAreaFlg); fields and list emptied.
void EnableToolPanel(ToolPanelState& s, bool specialArea);
// A kind chosen in ToolMst: the three texts emptied.
void ChooseToolKind(ToolPanelState& s, int index);
// A list line chosen: its kind and texts into the entry fields.
void ChooseToolRow(ToolPanelState& s, int row);
// The longest packed line: five lines and their four separators fit the 255
// characters of a slot, whichever lines share it (a deletion moves lines
// from slot to slot).
inline constexpr int kMaxToolRowLength = 50;
// "設定": the entry fields as a new line. Refused with the message to show
// ("" when added): a full list, an entry "AddChk" refuses, a separator that
// would break the packed row, or a line longer than kMaxToolRowLength
// packed (ToolRowTooLong).
QString AddTool(ToolPanelState& s);
// The refusal of a line too long to be stored, naming how long its remark
// may be.
QString ToolRowTooLong(int remarkMax);
inline const QString kToolListFull = QStringLiteral("詳細リストの空きがありません");
inline const QString kToolSeparatorRefused
    = QStringLiteral("「：」は用具の区切りに、単位数の「・」は項目の区切りに使われるため入力できません。");
// "削除": the selected line removed.
void DelTool(ToolPanelState& s);
// A character typed into Summary: its upper-case form, or nothing (a null
// QChar) for "：", which would split the line when stored.
QChar SummaryKey(QChar typed);
// "表示" opens 用具の詳細 (frmViewToolDetail), a read-only copy of the lines
// under these column headers; it needs an office chosen, else the warning.
inline const QString kChooseProviderFirst = QStringLiteral("事業所を選択してください");
inline const QStringList kToolViewColumns { QStringLiteral("用具種類"), QStringLiteral("単位数"),
    QStringLiteral("特別地域加算単位数"), QStringLiteral("レセプト摘要欄記載内容") };

bool GetToolRental(ToolPanelState& s, const ScheduleItem& item);
void SetToolRental(const ToolPanelState& s, ScheduleItem& item);
// "Chk": at least one line.
bool ChkToolRental(const ToolPanelState& s);
// "AddChk": units typed, a kind chosen, and special units typed while usable.
bool AddChkToolRental(const ToolPanelState& s);

} // namespace tvn::schedule
