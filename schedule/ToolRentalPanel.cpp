/*
 * Holds the rules of the rented tool panel without any widgets: functions change a ToolPanelState,
 * and the frame displays the result. Rows live as a list while edited and are packed into eight
 * text slots only when an item is read or written. AddTool keeps the two forms in step by refusing
 * a row that would not survive packing and unpacking.
 */
#include "schedule/ToolRentalPanel.h"

#include "common/TextUtil.h"

#include <algorithm>

namespace tvn::schedule {

namespace {
void emptyToolEntry(ToolPanelState& s)
{
    s.pointNum.text.clear();
    s.spPointNum.text.clear();
    s.summary.text.clear();
}

// The fields and buttons usable or not, nothing chosen, the list emptied.
void resetToolPanel(ToolPanelState& s, bool enabled, bool spEnabled)
{
    s.enabled = enabled;
    s.spPointNum.enabled = spEnabled;
    s.toolMst.index = -1;
    emptyToolEntry(s);
    s.rows.clear();
    s.selected = -1;
}

QString packToolRow(const ToolRow& row)
{
    // The kind is stored as its code, not its name. The remark must stay last, because unpacking
    // takes whatever remains as the remark.
    return GetToolKindCd(row.name) + kToolFieldSep + row.units + kToolFieldSep + row.spUnits + kToolFieldSep
        + row.remark;
}
}

std::array<QString, 8> PackToolRows(const QList<ToolRow>& rows)
{
    std::array<QString, 8> packed;
    std::size_t slot = 0;
    // The place of the row within its slot, from 1 to 5. Seven rows put five in packed[0] and two
    // in packed[1].
    int count = 1;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        packed[slot] += packToolRow(rows[r]);
        if (count == 5) {
            // After the 40th row no slot is left, and further rows are not packed.
            if (slot == packed.size() - 1)
                break;
            ++slot;
            count = 1;
        } else {
            ++count;
            // No separator follows the last row or the fifth of a slot.
            if (r != rows.size() - 1)
                packed[slot] += kToolRowSep;
        }
    }
    return packed;
}

QList<ToolRow> UnpackToolRows(const std::array<QString, 8>& packed)
{
    QList<ToolRow> rows;
    for (QString rest : packed) {
        // Each slot is read up to its first empty row. From "code・500・・A・B" come units "500",
        // empty special units and the remark "A・B".
        for (QString row = CutToken(rest, kToolRowSep); !row.isEmpty(); row = CutToken(rest, kToolRowSep)) {
            ToolRow tool;
            tool.name = GetToolKindName(CutToken(row, kToolFieldSep));
            tool.units = CutToken(row, kToolFieldSep);
            tool.spUnits = CutToken(row, kToolFieldSep);
            // The remark is the rest of the row and may hold "・" itself.
            tool.remark = row;
            rows << tool;
        }
    }
    return rows;
}

void ClearToolRental(ToolPanelState& s)
{
    resetToolPanel(s, false, false);
}

void EnableToolPanel(ToolPanelState& s, bool specialArea)
{
    resetToolPanel(s, true, specialArea);
}

void ChooseToolKind(ToolPanelState& s, int index)
{
    // -1 is allowed and means no kind; other indexes outside the list change nothing.
    if (index < -1 || index >= s.toolMst.entries.size())
        return;
    s.toolMst.index = index;
    emptyToolEntry(s);
}

void ChooseToolRow(ToolPanelState& s, int row)
{
    if (row < 0 || row >= s.rows.size())
        return;
    s.selected = row;
    const ToolRow& tool = s.rows[row];
    const int kind = int(s.toolMst.entries.indexOf(tool.name));
    // Must run before the texts are set, because ChooseToolKind empties them. A name not in the
    // list gives -1.
    if (kind != s.toolMst.index)
        ChooseToolKind(s, kind);
    s.pointNum.text = tool.units;
    s.spPointNum.text = tool.spUnits;
    s.summary.text = tool.remark;
}

QString AddTool(ToolPanelState& s)
{
    if (s.rows.size() >= kMaxToolRows)
        return kToolListFull;
    if (!AddChkToolRental(s))
        return kSvcDetailIncomplete;
    const ToolRow tool { s.toolMst.text(), s.pointNum.text, s.spPointNum.text, s.summary.text };
    // A line that would not come back whole from the packed form is refused
    // (a remark pasted with "：", units with either separator).
    const QString packed = packToolRow(tool);
    // A remark "A：B" comes back as two rows, and units "5・0" move the 0 into the special units, so
    // neither equals the entry.
    if (UnpackToolRows({ packed }) != QList<ToolRow> { tool })
        return kToolSeparatorRefused;
    // If the packed row has 56 characters, 20 of them remark, the other parts take 36 and the
    // message allows 50 - 36 = 14. The lower bound of 0 applies when those parts alone exceed 50.
    if (packed.size() > kMaxToolRowLength)
        return ToolRowTooLong(
            int(std::max<qsizetype>(0, kMaxToolRowLength - (packed.size() - tool.remark.size()))));
    s.rows << tool;
    return {};
}

QString ToolRowTooLong(int remarkMax)
{
    return QStringLiteral("1行に記録できるのは用具・単位数・特地加算・摘要を合わせて%1文字までです。\r\n"
                          "この行の摘要は%2文字以内にしてください。")
        .arg(kMaxToolRowLength)
        .arg(remarkMax);
}

void DelTool(ToolPanelState& s)
{
    if (s.selected < 0 || s.selected >= s.rows.size())
        return;
    s.rows.removeAt(s.selected);
    // Clearing the selection keeps a second press from removing the line that moved up.
    s.selected = -1;
}

QChar SummaryKey(QChar typed)
{
    // "・" is let through, since the remark is read last and may contain it.
    if (kToolRowSep.front() == typed)
        return {};
    return typed.toUpper();
}

bool GetToolRental(ToolPanelState& s, const ScheduleItem& item)
{
    s.toolMst.index = -1;
    emptyToolEntry(s);
    s.selected = -1;
    std::array<QString, 8> packed;
    for (int n = 1; n <= 8; ++n)
        packed[std::size_t(n - 1)] = DtlValue(item, n);
    s.rows = UnpackToolRows(packed);
    return true;
}

void SetToolRental(const ToolPanelState& s, ScheduleItem& item)
{
    const std::array<QString, 8> packed = PackToolRows(s.rows);
    // All eight slots are written, empty ones too, so a shortened list leaves no old rows behind.
    for (int n = 1; n <= 8; ++n)
        SetDtlValue(item, n, packed[std::size_t(n - 1)]);
}

bool ChkToolRental(const ToolPanelState& s)
{
    return !s.rows.isEmpty();
}

bool AddChkToolRental(const ToolPanelState& s)
{
    // Empty special units are refused only while their field is usable.
    return !s.pointNum.text.isEmpty() && s.toolMst.index >= 0
        && !(s.spPointNum.enabled && s.spPointNum.text.isEmpty());
}

} // namespace tvn::schedule
