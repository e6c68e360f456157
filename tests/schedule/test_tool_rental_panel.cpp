/*
 * Checks how the tool rental panel edits its list of lines and how that list travels to and from
 * the first eight detail slots of a schedule item. Rows are packed five to a slot, and loading
 * must give back the rows that were stored. The entry tests drive one panel state through
 * choosing, adding and deleting, so their steps depend on order: each works on the fields,
 * selection and rows the earlier ones left.
 */
#include "schedule/ToolRentalPanel.h"
#include "tests/schedule/PanelFixture.h"

#include <gtest/gtest.h>

using namespace tvn::schedule;
using namespace tvn::test;

namespace {

// n rows of every kind in turn, each with its number as units.
QList<ToolRow> toolRows(int n)
{
    const QStringList names = ToolComboNames();
    QList<ToolRow> rows;
    // Special units fall on rows 0, 3, 6 and remarks on rows 0, 4, 8. Row 4 gets "月額・4", whose
    // middle dot is also the field separator, so the round trip has to cope with it.
    for (int i = 0; i < n; ++i)
        rows << ToolRow { names[i % names.size()], QString::number(100 + i), i % 3 ? QString() : q(u"15"),
            i % 4 ? QString() : q(u"月額・") + QString::number(i) };
    return rows;
}

ToolPanelState panelWith(const QList<ToolRow>& rows)
{
    ToolPanelState s;
    EnableToolPanel(s, true);
    // The rows bypass AddTool and its checks, so a test can start from a full list.
    s.rows = rows;
    return s;
}

ScheduleItem storedTools(const ToolPanelState& s)
{
    // The "old" texts in slots 1 and 8 must vanish even when there are no rows to store.
    ScheduleItem item = itemWithDtl(q(u"用具"), q(u"old|||||||old|next"));
    SetToolRental(s, item);
    EXPECT_EQ(DtlValue(item, 9), q(u"next")); // the tools' slots only
    return item;
}

} // namespace

TEST(ToolRentalPanel, PacksRowsFiveToASlot)
{
    // A row is kind number, units, special units and remark; empty special units leave two dots
    // together. Only the first three dots divide fields, so "12・50・・A・B" keeps "A・B" whole.
    const QString rows3 = q(u"7・200・・：1・300・15・月額：12・50・・A・B");
    const struct {
        const char* name;
        QList<ToolRow> rows;
        QString dtl; // dtl01 .. dtl08
    } cases[] = {
        { "three rows, a remark with a middle dot",
            { { q(u"手すり"), q(u"200"), {}, {} }, { q(u"車いす"), q(u"300"), q(u"15"), q(u"月額") },
                { q(u"移動用リフト"), q(u"50"), {}, q(u"A・B") } },
            rows3 + q(u"|||||||") },
        { "no rows", {}, q(u"|||||||") },
    };
    for (const auto& c : cases) {
        const ScheduleItem item = storedTools(panelWith(c.rows));
        EXPECT_EQ(dtlRow(item, 8), c.dtl) << c.name;
        // Starting with three other rows shows that loading replaces the list, also with an empty
        // one.
        ToolPanelState loaded = panelWith(toolRows(3));
        EXPECT_TRUE(GetToolRental(loaded, item));
        EXPECT_EQ(loaded.rows, c.rows) << c.name;
        EXPECT_EQ(ChkToolRental(loaded), !c.rows.isEmpty()) << c.name;
    }
}

TEST(ToolRentalPanel, SlotCountsAndTheFortyRowLimit)
{
    const struct {
        int rows;
        std::array<int, 8> rowsPerSlot;
        int kept;
    } cases[] = {
        { 7, { 5, 2, 0, 0, 0, 0, 0, 0 }, 7 }, { 5, { 5, 0, 0, 0, 0, 0, 0, 0 }, 5 },
        { 6, { 5, 1, 0, 0, 0, 0, 0, 0 }, 6 }, { 40, { 5, 5, 5, 5, 5, 5, 5, 5 }, 40 },
        { 43, { 5, 5, 5, 5, 5, 5, 5, 5 }, 40 }, // rows past forty are not stored
    };
    for (const auto& c : cases) {
        const QList<ToolRow> rows = toolRows(c.rows);
        const std::array<QString, 8> packed = PackToolRows(rows);
        for (std::size_t k = 0; k < 8; ++k) {
            EXPECT_EQ(packed[k].count(kToolRowSep), std::max(c.rowsPerSlot[k] - 1, 0))
                << c.rows << " slot " << k;
            // A slot with one row has no separator either, as the second slot of six rows, so
            // emptiness is checked apart.
            EXPECT_EQ(packed[k].isEmpty(), c.rowsPerSlot[k] == 0) << c.rows << " slot " << k;
        }
        EXPECT_EQ(UnpackToolRows(packed), rows.mid(0, c.kept)) << c.rows;
    }
}

TEST(ToolRentalPanel, AddingLines)
{
    ToolPanelState s;
    ClearToolRental(s);
    EXPECT_FALSE(s.enabled);
    // Passing false still enables the panel; it is the special units field that stays disabled.
    EnableToolPanel(s, false);
    EXPECT_TRUE(s.enabled);
    EXPECT_FALSE(s.spPointNum.enabled);

    // AddChk: units and a kind; special units only while usable.
    EXPECT_EQ(AddTool(s), kSvcDetailIncomplete);
    // The kind comes before the units because choosing a kind empties the entry fields.
    ChooseToolKind(s, int(s.toolMst.entries.indexOf(q(u"手すり"))));
    EXPECT_EQ(AddTool(s), kSvcDetailIncomplete);
    s.pointNum.text = q(u"200");
    EXPECT_TRUE(AddChkToolRental(s));
    s.spPointNum.enabled = true;
    EXPECT_FALSE(AddChkToolRental(s));
    s.spPointNum.text = q(u"30");
    s.summary.text = q(u"A・B");
    EXPECT_EQ(AddTool(s), QString());
    EXPECT_EQ(s.rows, (QList<ToolRow> { { q(u"手すり"), q(u"200"), q(u"30"), q(u"A・B") } }));

    // Separators that would break the stored line.
    for (auto [units, remark] : { std::pair { u"200", u"月額：1" }, std::pair { u"2・00", u"" } }) {
        // A row separator is refused in the remark and a field separator in the units, where it
        // would shift the later fields.
        s.pointNum.text = q(units);
        s.summary.text = q(remark);
        EXPECT_EQ(AddTool(s), kToolSeparatorRefused) << q(units).toStdString();
    }
    EXPECT_EQ(s.rows.size(), 1);
    EXPECT_EQ(SummaryKey(QChar(u'：')), QChar());
    EXPECT_EQ(SummaryKey(QChar(u'a')), QChar(u'A'));
    EXPECT_EQ(SummaryKey(QChar(u'・')), QChar(u'・'));

    // A line longer than a fifth of its slot is refused, naming the room its
    // remark has: "7・200・30・" leaves 50 - 9 characters.
    s.pointNum.text = q(u"200");
    // The special units are still "30" from the line added above, which makes the prefix 9
    // characters.
    s.summary.text = QString(42, u'あ');
    EXPECT_EQ(AddTool(s), ToolRowTooLong(41));
    EXPECT_TRUE(ToolRowTooLong(41).contains(QStringLiteral("41文字以内")));
    s.summary.text = QString(41, u'あ');
    EXPECT_EQ(AddTool(s), QString());
    EXPECT_EQ(s.rows.size(), 2);
    // Lines of the longest remark ("7・1234・・" and 42 characters) fill their
    // slots within 255 characters, also after a deletion moves them.
    s = panelWith({});
    s.spPointNum.enabled = false;
    ChooseToolKind(s, int(s.toolMst.entries.indexOf(q(u"手すり"))));
    for (int i = 0; i < 11; ++i) {
        s.pointNum.text = q(u"1234");
        // The eleventh remark has 43 characters, making a line of 8 + 43 = 51, one over the limit.
        s.summary.text = QString(42 + (i == 10), u'い');
        EXPECT_EQ(AddTool(s), i < 10 ? QString() : ToolRowTooLong(42)) << i;
    }
    ASSERT_EQ(s.rows.size(), 10);
    for (bool deleted : { false, true }) {
        if (deleted)
            s.rows.removeAt(0);
        // Five lines of 50 and four separators make 254. After the deletion the slots hold five
        // and four lines, 254 and 203 characters.
        for (const QString& slot : PackToolRows(s.rows))
            EXPECT_LE(slot.size(), 255) << deleted;
    }

    // The forty-first line is refused before any validation.
    s = panelWith(toolRows(40));
    // With no kind chosen, validation would answer kSvcDetailIncomplete, so kToolListFull proves
    // the count is checked first.
    s.toolMst.index = -1;
    EXPECT_EQ(AddTool(s), kToolListFull);
    EXPECT_EQ(s.rows.size(), 40);
}

TEST(ToolRentalPanel, ChoosingAndDeletingLines)
{
    ToolPanelState s = panelWith(toolRows(3));
    ChooseToolRow(s, 0);
    EXPECT_EQ(s.toolMst.text(), s.rows[0].name);
    EXPECT_EQ(s.pointNum.text, q(u"100"));
    EXPECT_EQ(s.spPointNum.text, q(u"15"));
    EXPECT_EQ(s.summary.text, q(u"月額・0"));
    ChooseToolKind(s, 3);
    EXPECT_TRUE(s.pointNum.text.isEmpty() && s.spPointNum.text.isEmpty() && s.summary.text.isEmpty());

    ChooseToolRow(s, 1);
    DelTool(s);
    EXPECT_EQ(s.rows, (QList<ToolRow> { toolRows(3)[0], toolRows(3)[2] }));
    DelTool(s); // nothing selected
    EXPECT_EQ(s.rows.size(), 2);

    // Loading empties the entry fields and replaces the list.
    ChooseToolRow(s, 0);
    // Number 13 yields an empty kind name, yet the row keeps its units and remark.
    EXPECT_TRUE(GetToolRental(s, itemWithDtl(q(u"用具"), q(u"13・1・・x：3・2・・"))));
    EXPECT_EQ(s.toolMst.index, -1);
    EXPECT_TRUE(s.pointNum.text.isEmpty());
    EXPECT_EQ(s.rows, (QList<ToolRow> { { {}, q(u"1"), {}, q(u"x") }, { q(u"特殊寝台"), q(u"2"), {}, {} } }));
}
