/*
 * Tests the spreadsheet-like grid through its own calls and through real clicks and keys. Cells
 * are addressed by column first and row second, both from 1, and value() gives what is stored
 * while text() gives what is shown. One table of cases covers the cell formats; the other tests
 * cover lists, redraw, check cells, sorting, formulas, locking, loading and selection. The annex
 * row tests build one row whose formulas feed each other, change an input and compare all the
 * amounts at once. Typing goes through a helper that opens the cell's editor and ends the edit
 * with Enter.
 */
#include "platform/controls/ImDate.h"
#include "platform/controls/SpreadGrid.h"
#include "platform/types/DateTime.h"
#include "tests/platform/controls/TestKeys.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::controls;

namespace {

QPoint cellCentre(SpreadGrid& g, int col, int row)
{
    // The model counts from 0 and takes the row first, the reverse of the grid's own calls, so
    // both numbers are shifted and swapped here.
    return g.visualRect(g.model()->index(row - 1, col - 1)).center();
}

void clickCell(SpreadGrid& g, int col, int row)
{
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, col, row));
}

// Types text into the active cell as a user does: the first key opens the
// editor, Enter ends the edit.
void typeInto(SpreadGrid& g, int col, int row, const QString& text)
{
    g.setFocus();
    g.setActiveCell(col, row);
    QTest::keyClicks(&g, text.left(1));
    // The first key went to the grid; once the editor is open it holds the focus, so the rest of
    // the text must be sent there.
    QWidget* editor = QApplication::focusWidget();
    // A failed assertion leaves only this helper, and the checks in the calling test still run.
    ASSERT_NE(editor, &g) << "no editor opened";
    tvn::test::typeText(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the grid commits the edit queued
}

class SpreadGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setFixed(QDateTime(QDate(2021, 3, 1), QTime(9, 0)));
        grid.resize(900, 400);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    SpreadGrid grid;
};

// One input for a cell of a given format: whether setText accepts it, what is stored, and what is
// shown.
struct TypeCase {
    const char* name;
    CellFormat format;
    const char16_t* in;
    bool accepted;
    const char16_t* value;
    const char16_t* shown;
};

class CellTypes : public ::testing::TestWithParam<TypeCase> { };

TEST_P(CellTypes, StoreAndShow)
{
    SpreadGrid g;
    g.setMaxCols(1);
    g.setMaxRows(1);
    g.setColumnFormat(1, GetParam().format);
    // A cell that already had an input must end up the same as a new one, so nothing of the first
    // text may remain, even when the second is refused.
    g.setText(1, 1, QStringLiteral("junk")); // refused or stored, then replaced
    EXPECT_EQ(g.setText(1, 1, QString::fromUtf16(GetParam().in)), GetParam().accepted);
    EXPECT_EQ(g.value(1, 1), QString::fromUtf16(GetParam().value));
    EXPECT_EQ(g.text(1, 1), QString::fromUtf16(GetParam().shown));
}

// Refused input returns false and leaves the cell empty. A check cell takes any text, but only "1"
// ticks it, so "True" is stored as 0. The decimal cell stores 11.4 as given and adds the second
// place only for show. Three kana take 6 bytes, so a text cell of 4 bytes keeps two of them and
// still reports success.
INSTANTIATE_TEST_SUITE_P(SpreadGrid, CellTypes,
    ::testing::Values(TypeCase { "TickedCheckReadsOne", CellFormat::check(), u"1", true, u"1", u"1" },
        TypeCase { "OtherCheckTextUnticks", CellFormat::check(), u"True", true, u"0", u"0" },
        TypeCase { "DateFromYyyymmdd", CellFormat::date(QStringLiteral("g ee/mm/dd")), u"20190501", true,
            u"20190501", u"R 01/05/01" },
        TypeCase { "DateShownInShortEra", CellFormat::date(QStringLiteral("gee/mm/dd")), u"19900101", true,
            u"19900101", u"H02/01/01" },
        TypeCase { "DateFromEraText", CellFormat::date(QStringLiteral("yyyy/mm/dd")), u"令和2年5月1日", true,
            u"20200501", u"2020/05/01" },
        TypeCase { "NotADateEmptiesTheCell", CellFormat::date(), u"20201340", false, u"", u"" },
        TypeCase {
            "IntegerWithSeparators", CellFormat::integer(-999999, 999999), u"1,500", true, u"1500", u"1500" },
        TypeCase { "IntegerOutOfRange", CellFormat::integer(0, 100), u"101", false, u"", u"" },
        TypeCase { "IntegerRefusesFraction", CellFormat::integer(0, 100), u"1.5", false, u"", u"" },
        TypeCase { "DecimalShowsItsPlaces", CellFormat::decimal(2, Currency(), Currency::fromInt(99)),
            u"11.4", true, u"11.4", u"11.40" },
        TypeCase { "ListEntry", CellFormat::list({ QStringLiteral("新規申請"), QStringLiteral("更新申請") }),
            u"更新申請", true, u"更新申請", u"更新申請" },
        TypeCase { "ListRefusesOtherText", CellFormat::list({ QStringLiteral("新規申請") }), u"変更申請",
            false, u"", u"" },
        TypeCase { "TextCutInBytes", CellFormat::text(4), u"あいう", true, u"あい", u"あい" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpreadGridTest, ListCellsAreSetByIndex)
{
    grid.setMaxCols(1);
    grid.setMaxRows(1);
    grid.setColumnFormat(
        1, CellFormat::list({ QStringLiteral("非更新"), QStringLiteral("非該当"), QStringLiteral("死亡") }));
    // List entries count from 0, unlike rows and columns, so 2 is the third entry. Index 3 is past
    // the end: it empties the cell, and the index then reads -1.
    grid.setListIndex(1, 1, 2);
    EXPECT_EQ(grid.text(1, 1), QStringLiteral("死亡"));
    EXPECT_EQ(grid.listIndex(1, 1), 2);
    grid.setListIndex(1, 1, 3); // no such entry
    EXPECT_EQ(grid.text(1, 1), QString());
    EXPECT_EQ(grid.listIndex(1, 1), -1);
}

// Filling with redraw off tells the view once, when redraw comes back on;
// the cells hold what was put in, dates as they were given.
TEST_F(SpreadGridTest, FillingWithRedrawOffTellsTheViewOnceAtTheEnd)
{
    grid.setMaxCols(3);
    grid.setColumnFormat(2, CellFormat::date(QStringLiteral("gee/mm/dd")));
    grid.setMaxRows(2);
    // The spy listens to the model, since dataChanged is what makes the view read cells again.
    QSignalSpy spy(grid.model(), &QAbstractItemModel::dataChanged);
    grid.setRedraw(false);
    for (int row = 1; row <= 2; ++row) {
        grid.setText(1, row, QStringLiteral("r%1").arg(row));
        grid.setDate(2, row, QDate(1990, 1, row));
        grid.setRowForeColor(row, Qt::red);
    }
    EXPECT_EQ(spy.count(), 0);
    grid.setRedraw(true);
    ASSERT_EQ(spy.count(), 1);
    // The one signal spans the whole grid, from the first cell to row 2, column 3, and not just
    // the last cell changed.
    EXPECT_EQ(spy[0][0].value<QModelIndex>(), grid.model()->index(0, 0));
    EXPECT_EQ(spy[0][1].value<QModelIndex>(), grid.model()->index(1, 2));
    EXPECT_EQ(grid.value(2, 2), QStringLiteral("19900102"));
    EXPECT_EQ(grid.text(2, 2), QStringLiteral("H02/01/02"));
    // Column 3 was never given a text, yet it has the colour, because the colour was set for the
    // whole row.
    EXPECT_EQ(grid.foreColor(3, 1), QColor(Qt::red));
    // No date empties the cell, and with redraw on again this single change sends the second
    // signal.
    grid.setDate(2, 1, std::nullopt);
    EXPECT_EQ(grid.value(2, 1), QString());
    EXPECT_EQ(spy.count(), 2) << "with redraw on, each change is told";
}

TEST_F(SpreadGridTest, ClickTogglesUnlockedCheckCellsOnly)
{
    grid.setMaxCols(2);
    grid.setMaxRows(2);
    grid.setColumnFormat(1, CellFormat::check());
    grid.setColumnFormat(2, CellFormat::check());
    // A lock counts only while the grid is protected, which it is from the start: the click on
    // this column does nothing until setProtected(false).
    grid.setColumnLocked(2, true);
    QSignalSpy clicked(&grid, &SpreadGrid::buttonClicked);

    clickCell(grid, 1, 2);
    EXPECT_EQ(grid.value(1, 2), QStringLiteral("1"));
    ASSERT_EQ(clicked.size(), 1);
    // The signal carries the column, the row and the new state, in that order.
    EXPECT_EQ(clicked[0][0].toInt(), 1);
    EXPECT_EQ(clicked[0][1].toInt(), 2);
    EXPECT_TRUE(clicked[0][2].toBool());

    QTest::keyClick(&grid, Qt::Key_Space); // the active cell is the one clicked
    EXPECT_EQ(grid.value(1, 2), QStringLiteral("0"));

    clickCell(grid, 2, 1); // locked in a protected grid
    EXPECT_EQ(grid.value(2, 1), QString());
    grid.setProtected(false);
    clickCell(grid, 2, 1);
    EXPECT_EQ(grid.value(2, 1), QStringLiteral("1"));
    // Three signals: the first click, the Space key and the click after protection was lifted. The
    // click on the locked cell sent none.
    EXPECT_EQ(clicked.size(), 3);
}

TEST_F(SpreadGridTest, HeaderClickSortsAscendingThenDescending)
{
    grid.setMaxCols(3);
    grid.setColumnFormat(1, CellFormat::check());
    grid.setColumnFormat(2, CellFormat::integer(0, 9999));
    // Each row holds a tick, a number and a letter. The letters name the rows, so reading column 3
    // from top to bottom gives the order after each sort.
    const QList<std::array<const char*, 3>> rows { { "0", "10", "c" }, { "1", "", "a" }, { "1", "2", "b" },
        { "0", "2", "d" } };
    for (const auto& r : rows) {
        const int row = grid.appendRow();
        for (int c = 0; c < 3; ++c)
            grid.setText(c + 1, row, QString::fromUtf8(r[size_t(c)]));
    }
    grid.setRowHidden(4, true); // "d" stays hidden wherever it goes
    grid.setUserSort(true);
    QSignalSpy headers(&grid, &SpreadGrid::headerClicked);
    auto column3 = [&] {
        QString s;
        for (int r = 1; r <= grid.maxRows(); ++r)
            s += grid.value(3, r);
        return s;
    };
    auto clickHeader = [&](int col) {
        const QHeaderView* h = grid.horizontalHeader();
        // The click lands in the middle of the section, away from its edges, where a header would
        // take it as the start of a resize.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
            QPoint(h->sectionViewportPosition(col - 1) + h->sectionSize(col - 1) / 2, h->height() / 2));
    };

    // Keys are c 10, a empty, b 2 and d 2. Compared as text, 10 would come before 2; by value the
    // order is a, b, d, c. The hidden mark moves with its row, so d is now hidden as row 3.
    clickHeader(2); // numbers by value, the empty cell first, equal keys in their order
    EXPECT_EQ(column3(), QStringLiteral("abdc"));
    EXPECT_TRUE(grid.isRowHidden(3));
    // The second click on the same header turns the order round, but b still comes before d: rows
    // with equal keys keep their order and are not reversed.
    clickHeader(2);
    EXPECT_EQ(column3(), QStringLiteral("cbda"));
    // A different header starts again with ascending order. It sorts the rows as they stand, c b d
    // a, so the unticked c and d come first, then b and a.
    clickHeader(1); // the check column: unticked first, ticked rows last
    EXPECT_EQ(column3(), QStringLiteral("cdba"));
    ASSERT_EQ(headers.size(), 3);
    EXPECT_EQ(headers[2][0].toInt(), 1);
    grid.sortRows(1, Qt::DescendingOrder); // ticked rows first
    EXPECT_EQ(column3(), QStringLiteral("bacd"));
}

// One kind row of the voucher annex: e units, i above the limit, j within
// it, k unit price, l cost, m benefit rate, n benefit, o the user's share,
// p the user's share above the limit.
class AnnexRowTest : public SpreadGridTest {
protected:
    void SetUp() override
    {
        SpreadGridTest::SetUp();
        grid.setMaxCols(16);
        // Columns are numbers here and letters in the formulas: 5 is e, 9 is i, 10 is j, 11 is k,
        // 12 is l, 13 is m, 14 is n, 15 is o and 16 is p.
        for (int c : { 5, 9, 10, 12, 14, 15, 16 })
            grid.setColumnFormat(c, CellFormat::integer(-99999999, 99999999));
        grid.setColumnFormat(11, CellFormat::decimal(2, Currency(), Currency::parse(u"99.99").value()));
        grid.setColumnFormat(13, CellFormat::integer(0, 100));
        grid.appendRow();
        grid.setText(5, 1, QStringLiteral("2000"));
        grid.setText(10, 1, QStringLiteral("2000"));
        grid.setText(11, 1, QStringLiteral("11.40"));
        grid.setText(13, 1, QStringLiteral("90"));
        // A change to j runs through the whole row: it changes i and l, l changes n, both of these
        // change o, and i changes p.
        ASSERT_TRUE(grid.setFormula(9, 1, QStringLiteral("e#-j#")));
        ASSERT_TRUE(grid.setFormula(12, 1, QStringLiteral("TRUNCATE(j#*k#,0)")));
        ASSERT_TRUE(grid.setFormula(14, 1, QStringLiteral("TRUNCATE(l#*m#/100,0)")));
        ASSERT_TRUE(grid.setFormula(15, 1, QStringLiteral("l#-n#")));
        ASSERT_TRUE(grid.setFormula(16, 1, QStringLiteral("TRUNCATE(i#*k#,0)")));
    }
    // Joins i, j, l, n, o and p in that order, so one comparison covers the row and a failure
    // shows every amount.
    QString amounts()
    {
        QStringList s;
        for (int c : { 9, 10, 12, 14, 15, 16 })
            s << grid.value(c, 1);
        return s.join(u' ');
    }
};

TEST_F(AnnexRowTest, TypedUnitsRecalculateTheRow)
{
    // 2000 * 11.40 = 22800, 90 percent of it is 20520, and the user pays the remaining 2280.
    // Nothing is above the limit, so the first and last amounts are 0.
    EXPECT_EQ(amounts(), QStringLiteral("0 2000 22800 20520 2280 0"));
    QSignalSpy edits(&grid, &SpreadGrid::editModeChanged);

    typeInto(grid, 10, 1, QStringLiteral("1500"));

    // 500 units now lie above the limit and cost 500 * 11.40 = 5700. The 1500 within it cost
    // 17100, split into 15390 and 1710.
    EXPECT_EQ(amounts(), QStringLiteral("500 1500 17100 15390 1710 5700"));
    ASSERT_EQ(edits.size(), 2);
    EXPECT_TRUE(edits[0][2].toBool()); // editing begins
    EXPECT_FALSE(edits[1][2].toBool()); // and ends
    EXPECT_TRUE(edits[1][3].toBool()); // with a change
    // The first argument of the signal is the column of the cell edited.
    EXPECT_EQ(edits[1][0].toInt(), 10);
}

TEST_F(AnnexRowTest, TypingOverAFormulaReplacesIt)
{
    typeInto(grid, 9, 1, QStringLiteral("300"));
    EXPECT_EQ(grid.formula(9, 1), QString());
    // The screen then lets column 10 follow column 9.
    ASSERT_TRUE(grid.setFormula(10, 1, QStringLiteral("e#-i#")));
    // j becomes 2000 - 300 = 1700, which costs 19380; the 300 above the limit cost 3420.
    EXPECT_EQ(amounts(), QStringLiteral("300 1700 19380 17442 1938 3420"));
}

TEST_F(AnnexRowTest, WithoutAutoCalcFormulasWaitForRecalc)
{
    grid.setAutoCalc(false);
    grid.setText(10, 1, QStringLiteral("1000"));
    // Column 9 still shows the result for 2000 units and only recalc() brings it to 2000 - 1000.
    EXPECT_EQ(grid.value(9, 1), QStringLiteral("0"));
    grid.recalc();
    EXPECT_EQ(grid.value(9, 1), QStringLiteral("1000"));
    // One recalc() also reaches formulas that rest on other formulas: 1000 * 11.40 = 11400, of
    // which 90 percent is 10260.
    EXPECT_EQ(grid.number(14, 1), Currency::fromInt(10260));
}

TEST_F(SpreadGridTest, FormulaFailuresShowAsErrors)
{
    grid.setMaxCols(2);
    grid.setMaxRows(1);
    grid.setFormula(1, 1, QStringLiteral("b#+1"));
    grid.setFormula(2, 1, QStringLiteral("a#+1")); // each needs the other
    // A circle of references must end in an error for its cells and not in endless evaluation.
    EXPECT_TRUE(grid.hasFormulaError(1, 1));
    EXPECT_EQ(grid.text(2, 1), QStringLiteral("#VALUE!"));
    EXPECT_FALSE(grid.setFormula(1, 1, QStringLiteral("1+"))); // not a formula: the old one stays
    // An empty formula removes the one in the cell. That breaks the circle, so once b holds 4, the
    // formula kept in column 1 recovers from its error and gives 5.
    grid.setFormula(2, 1, QString());
    grid.setText(2, 1, QStringLiteral("4"));
    EXPECT_EQ(grid.value(1, 1), QStringLiteral("5"));
}

TEST_F(SpreadGridTest, TypedEraDateIsStoredAsYyyymmdd)
{
    grid.setMaxCols(1);
    grid.setMaxRows(1);
    grid.setColumnFormat(1, CellFormat::date(QStringLiteral("gee/mm/dd")));
    typeInto(grid, 1, 1, QStringLiteral("R2/5/1"));
    // What is stored does not depend on the column's pattern: the typed era date becomes eight
    // Western digits, and the pattern is applied only by text().
    EXPECT_EQ(grid.value(1, 1), QStringLiteral("20200501"));
    EXPECT_EQ(grid.text(1, 1), QStringLiteral("R02/05/01"));
    EXPECT_EQ(grid.date(1, 1), QDate(2020, 5, 1));
}

TEST_F(SpreadGridTest, LockedCellsRefuseEditing)
{
    grid.setMaxCols(2);
    grid.setMaxRows(1);
    grid.setColumnLocked(1, true);
    grid.setFocus();
    grid.setActiveCell(1, 1);
    QTest::keyClicks(&grid, QStringLiteral("x"));
    // The focus is still on the grid, which shows that no editor opened. The typing helper cannot
    // be used here because it demands one.
    EXPECT_EQ(QApplication::focusWidget(), &grid);
    EXPECT_EQ(grid.value(1, 1), QString());
    EXPECT_FALSE(grid.isEditable(1, 1));
    EXPECT_TRUE(grid.isEditable(2, 1));
}

TEST_F(SpreadGridTest, LoadsTabSeparatedText)
{
    grid.setMaxCols(3);
    grid.setColumnFormat(1, CellFormat::check());
    grid.setMaxRows(5);
    // Lines may end in CR LF or LF alone, and the last line end adds no empty row, so two rows are
    // read.
    EXPECT_EQ(grid.loadTabText(QStringLiteral("1\tA01\t山田\r\n0\tA02\t鈴木\t余り\n")), 2);
    // Loading fits the grid to the text: the five rows shrink to two, and the fourth field of the
    // second line adds a column. Column 1 keeps its check format, so its 1 and 0 read as ticked
    // and not ticked.
    EXPECT_EQ(grid.maxRows(), 2);
    EXPECT_EQ(grid.maxCols(), 4);
    EXPECT_TRUE(grid.isChecked(1, 1));
    EXPECT_FALSE(grid.isChecked(1, 2));
    EXPECT_EQ(grid.value(3, 2), QStringLiteral("鈴木"));
    EXPECT_EQ(grid.value(4, 2), QStringLiteral("余り"));
    // A file that cannot be read returns -1, which sets it apart from an empty result of 0 rows.
    EXPECT_EQ(grid.loadTabFile(QStringLiteral("/nonexistent/file.txt")), -1);
}

TEST_F(SpreadGridTest, HiddenColumnsRowsAndSelection)
{
    grid.setMaxCols(3);
    grid.setMaxRows(3);
    // A width of 0 hides the column, and any later width above 0 has to show it again.
    grid.setColumnWidthChars(2, 0);
    EXPECT_TRUE(grid.isColumnHidden(2));
    grid.setColumnWidthChars(2, 5);
    EXPECT_FALSE(grid.isColumnHidden(2));

    grid.setSelectionMode(SpreadGrid::SelectionMode::SingleRow);
    QSignalSpy leave(&grid, &SpreadGrid::leaveCell);
    clickCell(grid, 3, 2);
    // A click selects the whole row in this mode, but the active cell still keeps the column
    // clicked.
    EXPECT_EQ(grid.selectedRows(), QList<int> { 2 });
    EXPECT_EQ(grid.activeRow(), 2);
    EXPECT_EQ(grid.activeCol(), 3);
    ASSERT_FALSE(leave.isEmpty());
    // The fourth argument of leaveCell is the row being entered, here the row clicked.
    EXPECT_EQ(leave.last()[3].toInt(), 2);

    grid.setSelectionMode(SpreadGrid::SelectionMode::Cells);
    grid.selectBlock({ 1, 1, 2, 3 });
    EXPECT_EQ(grid.selectionBlock(), (CellBlock { 1, 1, 2, 3 }));

    // With no count given, one row is deleted and three become two.
    grid.deleteRows(1);
    EXPECT_EQ(grid.maxRows(), 2);
}

} // namespace
