/*
 * Builds a month's invoices from the queued medical statements and stores them as rows of f10, f09
 * and f09kouki. The outer function reads the statements once and then runs the build for each
 * insurer name; each run routes every statement to one kind of invoice or to none, adds it to a
 * grid in memory and stores the grids that received something. A grid consists of row labels,
 * numbered cells and a used mark for each cell. Public-expense rows are claimed by label as
 * statements arrive, so the order of the statements decides which row a law number gets.
 * Social-insurance totals are computed after the last statement and before storing.
 */
#include "medical/MkF10.h"

#include "db/DbSession.h"
#include "db/ProgramContext.h"
#include "db/ReportStat.h"

#include <algorithm>

namespace tvn::medical {

namespace {

// The label every public-expense group keeps in its first row.
const QString kSeihoLabel = QStringLiteral("12(生保)");
// The size of the office-block columns f10.t00 and f09.t02 (characters).
constexpr int kOfficeBlockSize = 255;

bool isBlank(const Value& v)
{
    if (v.isNull())
        return true;
    // Only Null and the empty text are blank. A zero is a value: it marks its cell as used, which
    // later decides whether the cell is stored.
    const QString* text = v.textIf();
    return text && text->isEmpty();
}

// The value as a currency amount; a text by its leading number.
Currency amountOf(const Value& v)
{
    if (const QString* text = v.textIf())
        return ValCur(*text);
    return v.toCurrency();
}

QList<int> cellRange(int first, int last)
{
    QList<int> cells;
    for (int c = first; c <= last; ++c)
        cells << c;
    return cells;
}

// The first row from first to last whose label is empty or has the law
// number of label; -1 when every row holds another law number.
template <class Labels> int findLabelRow(const Labels& t, int first, int last, const QString& label)
{
    // Labels are compared by law number, not by text, so "12(生保)" and another label beginning with
    // 12 share a row. Rows fill from the top, so the first empty row is reached only after the
    // occupied rows above it have failed to match.
    const int law = LawNumberOf(label);
    for (int r = first; r <= last; ++r)
        if (t[size_t(r)].isEmpty() || LawNumberOf(t[size_t(r)]) == law)
            return r;
    return -1;
}

const QString& kouhiLabel(const F10Statement& s, int which)
{
    return which == 3 ? s.f116 : s.f114;
}

// Counts one public expense in row r of the social-insurance invoice.
void countShahoKouhi(F10Invoice& inv, int r, const QString& label, const Value& claim, const Value& burden)
{
    // A row of -1 means that the group has no row left for this law number; the invoice then stays
    // unchanged.
    if (r < 0)
        return;
    // The label is overwritten at each count, so the row ends up with the text of the last
    // statement counted there; the law number stays the same.
    inv.t[size_t(r)] = label;
    // The three cells of a row lie at fixed distances from its number: row 4 counts in cell 74,
    // adds its claim to 93 and its burden to 111.
    AddToShahoCell(inv, r + 70, Value(1));
    AddToShahoCell(inv, r + 89, claim);
    AddToShahoCell(inv, r + 107, burden);
}

using F09Adder = void (*)(F09Invoice&, int, const Value&);

// Adds the count, days, amount and burden of one payer from cell first on.
void addF09Row(
    F09Invoice& inv, F09Adder add, int first, const Value& days, const Value& amount, const Value& burden)
{
    add(inv, first, Value(1));
    add(inv, first + 1, days);
    add(inv, first + 2, amount);
    add(inv, first + 3, burden);
}

using F09SlotFinder = int (*)(const F10Statement&, const F09Invoice&, int);

// The public expenses of a 国保 or 後期 statement, each in the row its
// finder chooses: row i's cells begin at 4i + offset.
void tallyF09Kouhi(const F10Statement& s, F09Invoice& inv, F09Adder add, F09SlotFinder find, int offset)
{
    if (s.f07 != 2 && s.f07 != 3)
        return;
    if (const int i = find(s, inv, 2); i >= 0) {
        // The label must be in place before the second expense is looked up: the next search then
        // sees this row as taken, or shares it when the law numbers agree.
        inv.t[size_t(i)] = s.f114;
        addF09Row(inv, add, 4 * i + offset, s.f74, s.f88, s.f89);
    }
    if (s.f07 != 3)
        return;
    if (const int i = find(s, inv, 3); i >= 0) {
        inv.t[size_t(i)] = s.f116;
        addF09Row(inv, add, 4 * i + offset, s.f75, s.f90, s.f91);
    }
}

void addF09(F09Invoice& inv, int cell, const Value& v, bool emptyUnused)
{
    const size_t c = size_t(cell);
    if (isBlank(v)) {
        // With emptyUnused a blank value empties a cell that nothing has been added to, so
        // storeF09 sets no column for it. Without it the cell keeps the content it started with.
        if (emptyUnused && !inv.used[c])
            inv.cells[c].reset();
        return;
    }
    // The cells are 32-bit integers: each addition is stored whole, rounded
    // as the database rounds a number into an integer field.
    const qint64 add = amountOf(v).rounded(Rounding::HalfEven).wholePart();
    // Each addend is rounded on its own, so two amounts of 2.5 add up to 4, not 5.
    inv.cells[c] = add + inv.cells[c].value_or(0);
    inv.used[c] = true;
}

QString faultText(const char* where, const std::exception& e)
{
    const db::DbFault fault = db::DbFaultOf(e);
    return QString::fromLatin1(where) + QStringLiteral("\r\nNo=") + QString::number(fault.number)
        + QStringLiteral(" : ") + fault.message + QStringLiteral("\r\n処理を中断します。");
}

void appendId(QString& ids, qint32 id)
{
    // An id of -1 adds nothing, so an invoice kind without a row leaves no gap in the
    // comma-separated list.
    if (id == -1)
        return;
    if (!ids.isEmpty())
        ids += u',';
    ids += QString::number(id);
}

QString officeBlock(const MakeF10Month& m, const F10Statement& opener)
{
    // The text is cut to the column size here, since an f24 longer than 255 characters would not
    // fit the field.
    return m.officeBlock ? opener.f24.left(kOfficeBlockSize) : QString();
}

// Adds the invoice's f10 row with its key and cells; answers its id.
qint32 storeF10(dao::Database& db, const MakeF10Month& m, const F10Invoice& inv)
{
    auto rs = db.OpenRecordset(QStringLiteral("f10"), dao::dbOpenDynaset, dao::dbAppendOnly);
    rs->AddNew();
    rs->setValue(QStringLiteral("pvd_no"), m.pvdNo);
    rs->setValue(QStringLiteral("d00"), DateValue(m.month));
    rs->setValue(QStringLiteral("d01"), DateValue(m.billDate));
    rs->setValue(QStringLiteral("jigyoushashimei"), m.operatorName);
    rs->setValue(QStringLiteral("t00"), inv.t[0]);
    // Labels left empty are not set. Rows 4, 10 and 16 carry the label given by NewF10Invoice, so
    // these three are stored even when nothing was counted in them.
    for (int r = 4; r <= 21; ++r)
        if (!inv.t[size_t(r)].isEmpty())
            rs->setValue(QStringLiteral("t%1").arg(r, 2, 10, QLatin1Char('0')), inv.t[size_t(r)]);
    rs->Update();
    // After Update the new record is not the current one; moving to lastModified makes it current,
    // so that ID is read from the right row. key_id repeats that ID and therefore needs a second
    // edit.
    rs->setBookmark(rs->lastModified());
    const qint32 id = qint32(rs->value(QStringLiteral("ID")).toInt());
    rs->Edit();
    rs->setValue(QStringLiteral("key_id"), id);
    rs->Update();
    // The cells go to a table of their own keyed by the invoice id, so they can be written only
    // once the id is known.
    WriteF10Meisai(db, id, m.month, inv);
    return id;
}

// Adds an f09 or f09kouki row; answers its id.
qint32 storeF09(dao::Database& db, const QString& table, const MakeF10Month& m, const QString& insurerName,
    const F09Invoice& inv)
{
    auto rs = db.OpenRecordset(table, dao::dbOpenDynaset, dao::dbAppendOnly);
    rs->AddNew();
    rs->setValue(QStringLiteral("d00"), DateValue(m.month));
    rs->setValue(QStringLiteral("d01"), DateValue(m.billDate));
    rs->setValue(QStringLiteral("jigyoushashimei"), m.operatorName);
    rs->setValue(QStringLiteral("insr_no"), QString());
    rs->setValue(QStringLiteral("insr_nm"), insurerName);
    // t02, the office block, is stored even when it is empty; the other empty labels are left
    // unset.
    for (int i = 1; i <= 20; ++i)
        if (!inv.t[size_t(i)].isEmpty() || i == 2)
            rs->setValue(QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')), inv.t[size_t(i)]);
    // A cell without a value leaves its column unset, which differs from a stored 0. Numbers are
    // padded to two digits: n01, n10, n100.
    for (int n = 1; n <= inv.cellCount(); ++n)
        if (const std::optional<qint64>& v = inv.cells[size_t(n)])
            rs->setValue(QStringLiteral("n%1").arg(n, 2, 10, QLatin1Char('0')), Value(qlonglong(*v)));
    rs->Update();
    rs->setBookmark(rs->lastModified());
    const qint32 id = qint32(rs->value(QStringLiteral("ID")).toInt());
    rs->Edit();
    rs->setValue(QStringLiteral("key_id"), id);
    rs->Update();
    return id;
}

// The insurer names of the statements, each once (Null as ""), in text order.
QStringList insurerNames(const QList<F10Statement>& statements)
{
    QStringList names;
    for (const F10Statement& s : statements)
        names << s.insurerName;
    std::sort(names.begin(), names.end());
    // unique removes only neighbouring duplicates, so the names must be sorted first. A name left
    // in twice would have its statements invoiced twice.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

QString operatorNameOf(dao::Database& db, const QString& pvdNo)
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT jigyoushashimei FROM m_pvd WHERE pvd_no=?"),
        dao::dbOpenSnapshot, dao::dbReadOnly, { pvdNo });
    // An office without a row in m_pvd gives an empty operator name, and the build goes on.
    return rs->Eof() ? QString() : rs->value(0).toString();
}

} // namespace

int LawNumberOf(const QString& text)
{
    // Only the first two characters count: "12(生保)" gives 12, and an empty text gives 0.
    return int(Val(QStringView(text).left(2)));
}

// Decides by f05 first, so a statement with f05 = 1 or 2 does not reach the late-elderly invoice
// even when f06 is 1; ShahoInsuranceRow and KokuhoInsuranceCell have cells for that case.
// Social-insurance statements ignore the insurer name and are accepted in the first call only,
// otherwise they would be counted again for each further name. The other kinds are accepted in the
// call for their own insurer name.
MedInvoiceKind RouteMedStatement(const F10Statement& s, const QString& insurerName, bool firstCall)
{
    if (s.f05 == 1 || s.f05 == 3)
        return firstCall ? MedInvoiceKind::Shaho : MedInvoiceKind::None;
    if (s.f05 == 2) {
        const QString law = s.f15.left(2);
        // With f05 = 2 the law numbers 63 and 72 to 75 go to the social-insurance invoice.
        // Comparing as text works because law has at most two characters: "7" sorts before "72"
        // and is not taken.
        if (law == QLatin1String("63") || (law >= QLatin1String("72") && law <= QLatin1String("75")))
            return firstCall ? MedInvoiceKind::Shaho : MedInvoiceKind::None;
        return s.insurerName == insurerName ? MedInvoiceKind::Kokuho : MedInvoiceKind::None;
    }
    if ((s.f05 == 4 || s.f06 == 1) && s.insurerName == insurerName)
        return MedInvoiceKind::Kouki;
    return MedInvoiceKind::None;
}

// Social-insurance invoice ----------------------------------------------------

F10Invoice NewF10Invoice()
{
    F10Invoice inv;
    // The three labels open the three groups of six rows: 4 to 9 for expenses beside an insurance,
    // 10 to 15 for pairs of public expenses, 16 to 21 for a public expense alone.
    inv.t[4] = kSeihoLabel;
    inv.t[10] = kSeihoLabel;
    inv.t[16] = kSeihoLabel;
    return inv;
}

void AddToShahoCell(F10Invoice& inv, int cell, const Value& v)
{
    if (isBlank(v))
        return;
    // A zero changes no sum but still marks the cell as used, and from 2015 on WriteF10Meisai
    // stores used cells. A blank value has returned above and leaves no mark.
    inv.cells[size_t(cell)] += amountOf(v);
    inv.used[size_t(cell)] = true;
}

ShahoBlock ShahoBlockOf(int f08)
{
    switch (f08) {
    case 2:
        return ShahoBlock::Kazoku;
    case 3:
        return ShahoBlock::Rokusai;
    case 4:
        return ShahoBlock::Kourei1;
    case 5:
        return ShahoBlock::Kourei7;
    default:
        // 本人 is the block for code 1 and also for 0 and any code not listed.
        return ShahoBlock::Honnin;
    }
}

// Answers the position of the statement's law number within its block, counted from 1;
// ShahoInsuranceRow adds it to the block's base cell. The largest positions (10, 7, 7, 9 and 7)
// match the lengths of the ranges summed in CalcShahoTotals, so a new position needs a wider range
// there, or it would run into the subtotal cell.
int GetShahoRowOffset(const F10Statement& s, ShahoBlock block)
{
    // The positions of one law number in the blocks 本人, 家族, 六歳,
    // 七〇以上一般・低所得 and 七〇以上七割.
    const auto pick = [block](int honnin, int kazoku, int rokusai, int kourei1, int kourei7) {
        switch (block) {
        case ShahoBlock::Honnin:
            return honnin;
        case ShahoBlock::Kazoku:
            return kazoku;
        case ShahoBlock::Rokusai:
            return rokusai;
        case ShahoBlock::Kourei1:
            return kourei1;
        case ShahoBlock::Kourei7:
            return kourei7;
        }
        return 1;
    };
    // An f15 of four characters is taken as law 1 whatever its digits, and so ends at position 1
    // like any law number not listed below.
    const int law = s.f15.size() == 4 ? 1 : LawNumberOf(s.f15);
    if (law == 2)
        return s.f23.startsWith(u'1') ? pick(2, 2, 2, 2, 2) : pick(3, 2, 2, 3, 3);
    if (law == 3)
        return pick(4, 3, 3, 4, 1);
    if (law == 4)
        return pick(5, 4, 4, 5, 1);
    if (law >= 31 && law <= 34)
        return s.f23.startsWith(u'2') ? pick(6, 5, 5, 6, 4) : pick(7, 5, 5, 7, 5);
    if (law == 6)
        return pick(8, 6, 6, 8, 6);
    if (law == 7)
        return pick(9, 1, 1, 1, 1);
    if (law == 63 || (law >= 72 && law <= 75))
        return pick(10, 7, 7, 9, 7);
    return 1;
}

ShahoRowCells ShahoInsuranceRow(const F10Statement& s)
{
    const bool withKouhi = s.f07 == 2 || s.f07 == 3;
    // Late-elderly statements have cells of their own that no total reads.
    if (s.f06 == 1) {
        if (s.f08 == 5)
            return withKouhi ? ShahoRowCells { 131, 135, 137, 71 } : ShahoRowCells { 132, 136, 138, 72 };
        return withKouhi ? ShahoRowCells { 0, 25, 48, 71 } : ShahoRowCells { 1, 26, 49, 72 };
    }
    const ShahoBlock block = ShahoBlockOf(s.f08);
    ShahoRowCells base;
    switch (block) {
    case ShahoBlock::Honnin:
        base = { 3, 27, 50, 246 };
        break;
    case ShahoBlock::Kazoku:
        base = { 15, 39, 62, 258 };
        break;
    case ShahoBlock::Rokusai:
        base = { 159, 188, 217, 267 };
        break;
    case ShahoBlock::Kourei1:
        base = { 139, 168, 197, 226 };
        break;
    case ShahoBlock::Kourei7:
        base = { 150, 179, 208, 237 };
        break;
    }
    // A statement combined with public expense goes to the base cell itself, which lies outside
    // the block's subtotal range: for 本人 the count goes to cell 3, while subtotal 14 covers cells
    // 4 to 13.
    if (withKouhi)
        return base;
    // Insurance alone moves all four cells by the same position: law 6 in the 本人 block has
    // position 8 and uses cells 11, 35, 58 and 254.
    const int k = GetShahoRowOffset(s, block);
    return { base.count + k, base.days + k, base.amount + k, base.burden + k };
}

int FindShahoKouhiSlot(const F10Statement& s, const F10Invoice& inv, int which)
{
    return findLabelRow(inv.t, 4, 9, kouhiLabel(s, which));
}

int FindShahoKouhiTandokuSlot(const F10Statement& s, const F10Invoice& inv)
{
    return findLabelRow(inv.t, 16, 21, s.f114);
}

// Answers the rows for f114 and f116 in that order, whichever comes first in the invoice, so the
// caller can count each expense without comparing labels. No value means that all three pairs hold
// other law numbers.
std::optional<std::pair<int, int>> FindShahoKouhiPairSlots(const F10Statement& s, const F10Invoice& inv)
{
    const int l1 = LawNumberOf(s.f114);
    const int l2 = LawNumberOf(s.f116);
    // Public assistance takes the first pair while its second row is free.
    if ((l1 == 12 || l2 == 12) && inv.t[11].isEmpty())
        return l1 == 12 ? std::pair(10, 11) : std::pair(11, 10);
    for (int a = 10; a <= 14; a += 2) {
        const QString& ta = inv.t[size_t(a)];
        const QString& tb = inv.t[size_t(a + 1)];
        if (ta.isEmpty() && tb.isEmpty())
            return std::pair(a, a + 1);
        const int la = LawNumberOf(ta);
        const int lb = LawNumberOf(tb);
        if ((la == l1 && lb == l2) || (la == l2 && lb == l1))
            return la == l1 ? std::pair(a, a + 1) : std::pair(a + 1, a);
    }
    return std::nullopt;
}

// Adds one statement to the grid and answers how many payers it was counted for: 1 for insurance
// alone, f07 when that is 2 or 3, and 0 for a statement of public expense only. The insurance row
// is skipped for f05 = 3, which has no insurance to count.
int TallyShahoStatement(const F10Statement& s, F10Invoice& inv)
{
    if (s.f05 != 3) {
        const ShahoRowCells row = ShahoInsuranceRow(s);
        AddToShahoCell(inv, row.count, Value(1));
        AddToShahoCell(inv, row.days, s.f73);
        AddToShahoCell(inv, row.amount, s.f84);
        AddToShahoCell(inv, row.burden, s.f85);
        if (s.f07 != 2 && s.f07 != 3)
            return 1;
        // Public expense 2 is looked up from the first row again, so two
        // public expenses of one law number count twice in one row.
        countShahoKouhi(inv, FindShahoKouhiSlot(s, inv, 2), s.f114, s.f88, s.f89);
        if (s.f07 == 3)
            countShahoKouhi(inv, FindShahoKouhiSlot(s, inv, 3), s.f116, s.f90, s.f91);
        return s.f07;
    }
    // Without insurance f07 = 2 means two public expenses, counted as a pair; any other f07 counts
    // f114 alone in the third group.
    if (s.f07 == 2) {
        if (const auto rows = FindShahoKouhiPairSlots(s, inv)) {
            countShahoKouhi(inv, rows->first, s.f114, s.f88, s.f89);
            countShahoKouhi(inv, rows->second, s.f116, s.f90, s.f91);
        }
    } else {
        countShahoKouhi(inv, FindShahoKouhiTandokuSlot(s, inv), s.f114, s.f88, s.f89);
    }
    return 0;
}

Currency SumShahoCells(F10Invoice& inv, int target, const QList<int>& parts)
{
    Currency sum;
    bool any = false;
    // The target is set only when one of its parts is used, so an empty block gets no subtotal and
    // no stored 0. It is assigned, not added to, so summing again gives the same result.
    for (int c : parts)
        if (inv.used[size_t(c)]) {
            sum += inv.cells[size_t(c)];
            any = true;
        }
    if (any) {
        inv.cells[size_t(target)] = sum;
        inv.used[size_t(target)] = true;
    }
    return sum;
}

void CalcShahoTotals(F10Invoice& inv)
{
    // Subtotals of count, days and amount of each block; the burden
    // subtotal cells (236, 245, 257, 266, 275) get none.
    const int subtotals[][3] = {
        { 14, 4, 13 }, { 38, 28, 37 }, { 61, 51, 60 }, // 本人
        { 23, 16, 22 }, { 47, 40, 46 }, { 70, 63, 69 }, // 家族
        { 149, 140, 148 }, { 178, 169, 177 }, { 207, 198, 206 }, // 七〇以上一般・低所得
        { 158, 151, 157 }, { 187, 180, 186 }, { 216, 209, 215 }, // 七〇以上七割
        { 167, 160, 166 }, { 196, 189, 195 }, { 225, 218, 224 }, // 六歳
    };
    // The subtotals must come first, because the totals below read them: cell 24 takes in 14 and
    // 23, and cell 129 takes in 24. In another order they would be missing from the sums.
    for (const auto& t : subtotals)
        SumShahoCells(inv, t[0], cellRange(t[1], t[2]));
    SumShahoCells(inv, 24, { 3, 14, 15, 23, 139, 149, 150, 158, 159, 167 }); // ①合計
    // Cells 74 to 91 are the counts of the public-expense rows 4 to 21 (row + 70).
    SumShahoCells(inv, 92, cellRange(74, 91)); // ②合計
    SumShahoCells(inv, 129, { 24, 92 }); // 総件数①＋②
    // Total of the claimed amounts. Cells 105 to 110 are the claims of rows 16 to 21 (row + 89),
    // the public expenses without insurance.
    SumShahoCells(
        inv, 130, QList<int> { 50, 61, 62, 70, 197, 207, 208, 216, 217, 225 } + cellRange(105, 110));
}

void WriteF10Meisai(dao::Database& db, qint32 f10Id, const QDate& month, const F10Invoice& inv)
{
    // Removing the invoice's stored cells first lets the same id be written again without a second
    // row for a cell.
    db.Execute(QStringLiteral("DELETE FROM f10meisai WHERE f10id=?"), dao::dbFailOnError, { f10Id });
    // Before 2015 the form printed a 0 nowhere, so only non-zero cells were
    // kept; from 2015 a used cell is kept even when it sums to 0.
    const bool onlyNonZero = month < QDate(2015, 1, 1);
    for (int c = 0; c < kShahoCellCount; ++c) {
        const bool keep = onlyNonZero ? !inv.cells[size_t(c)].isZero() : inv.used[size_t(c)];
        if (keep)
            db.Execute(QStringLiteral("INSERT INTO f10meisai (f10id, nid, nvalue) VALUES (?, ?, ?)"),
                dao::dbFailOnError, { f10Id, c, Value(inv.cells[size_t(c)]) });
    }
}

// National-health-insurance and late-elderly invoices -----------------------

void AddToF09Cell(F09Invoice& inv, int cell, const Value& v)
{
    addF09(inv, cell, v, true);
}

void AddToF09KoukiCell(F09Invoice& inv, int cell, const Value& v)
{
    addF09(inv, cell, v, false);
}

int FindKokuhoKouhiSlot(const F10Statement& s, const F09Invoice& inv, int which)
{
    return findLabelRow(inv.t, 3, 20, kouhiLabel(s, which));
}

int FindKoukiKouhiSlot(const F10Statement& s, const F09Invoice& inv, int which)
{
    return findLabelRow(inv.t, 3, 20, kouhiLabel(s, which));
}

// Answers the first of four neighbouring cells, which addF09Row fills with count, days, amount and
// burden. f06 is tested before f08: f06 = 2 with f08 = 3 gives 25 and so cells 25 to 28, while f08
// = 3 without it gives 13.
int KokuhoInsuranceCell(const F10Statement& s)
{
    if (s.f06 == 1)
        return s.f08 == 5 ? 5 : 1; // 70歳以上7割, else 70歳以上一般・低所得者
    if (s.f06 == 2) // 退職者
        return s.f08 == 2 ? 21 : s.f08 == 3 ? 25 : 17;
    switch (s.f08) {
    case 3:
        return 13; // 6歳
    case 4:
        return 1;
    case 5:
        return 5;
    default:
        return 9; // 一般被保険者
    }
}

int TallyKokuhoStatement(const F10Statement& s, F09Invoice& inv)
{
    addF09Row(inv, &AddToF09Cell, KokuhoInsuranceCell(s), s.f73, s.f84, s.f85);
    // Offset 17 places row 3 at cell 4 x 3 + 17 = 29, right after the last insurance cells 25 to
    // 28; row 20 then ends at cell 100.
    tallyF09Kouhi(s, inv, &AddToF09Cell, &FindKokuhoKouhiSlot, 17);
    return s.f07 == 2 || s.f07 == 3 ? s.f07 : 1;
}

int TallyKoukiStatement(const F10Statement& s, F09Invoice& inv)
{
    addF09Row(inv, &AddToF09KoukiCell, s.f08 == 5 ? 5 : 1, s.f73, s.f84, s.f85);
    // This invoice has only eight insurance cells, so offset -3 places row 3 at cell 9, and row 20
    // ends at cell 80.
    tallyF09Kouhi(s, inv, &AddToF09KoukiCell, &FindKoukiKouhiSlot, -3);
    return s.f07 == 2 || s.f07 == 3 ? s.f07 : 1;
}

// The build ---------------------------------------------------------------

QString NotInvoiceableWarning(const QStringList& names)
{
    QString text = QStringLiteral("以下の方々の保険情報は正しくないため、請求書が出力できません。"
                                  "再集計または編集を行ってください。\r\n");
    // The heading already ends with a line break, so the break before the first name leaves an
    // empty line between them.
    for (const QString& name : names)
        text += QStringLiteral("\r\n") + name;
    return text;
}

QList<F10Statement> ReadQueuedStatements(dao::Database& db, const QDate& month, const QString& pvdNo)
{
    // The queue's order is kept because it matters later: the first statement of an invoice
    // supplies its f04 and office block, and public-expense rows are claimed in turn.
    auto rs = db.OpenRecordset(
        QStringLiteral(
            "SELECT w.id, w.pat_id, w.f04, w.f05, w.f06, w.f07, w.f08, w.f15, w.f18, w.f23, w.f24, "
            "w.f73, w.f74, w.f75, w.f84, w.f85, w.f88, w.f89, w.f90, w.f91, w.f114, w.f116, "
            "w.med_insr_nm FROM w_print_queue AS m INNER JOIN print_work01 AS w "
            "ON m.pat_id = w.pat_id AND m.ym = w.f02 AND m.pvd_no = w.pvd_no "
            "WHERE m.ym = ? AND m.pvd_no = ? ORDER BY m.id, w.id"),
        dao::dbOpenForwardOnly, dao::dbReadOnly, { DateValue(month), pvdNo });
    QList<F10Statement> list;
    for (; !rs->Eof(); rs->MoveNext()) {
        F10Statement s;
        // The positions follow the SELECT list above; a column inserted there moves every later
        // number here.
        s.id = qint32(rs->valueRef(0).toInt());
        s.patId = qint32(rs->valueRef(1).toInt());
        s.f04 = rs->valueRef(2).toString();
        s.f05 = int(rs->valueRef(3).toInt());
        s.f06 = int(rs->valueRef(4).toInt());
        s.f07 = int(rs->valueRef(5).toInt());
        s.f08 = int(rs->valueRef(6).toInt());
        s.f15 = rs->valueRef(7).toString();
        s.f18 = rs->valueRef(8).toString();
        s.f23 = rs->valueRef(9).toString();
        s.f24 = rs->valueRef(10).toString();
        // The days and amounts stay Values, so that Null remains different from 0 for the blank
        // tests in the tallies.
        s.f73 = rs->valueRef(11);
        s.f74 = rs->valueRef(12);
        s.f75 = rs->valueRef(13);
        s.f84 = rs->valueRef(14);
        s.f85 = rs->valueRef(15);
        s.f88 = rs->valueRef(16);
        s.f89 = rs->valueRef(17);
        s.f90 = rs->valueRef(18);
        s.f91 = rs->valueRef(19);
        s.f114 = rs->valueRef(20).toString();
        s.f116 = rs->valueRef(21).toString();
        s.insurerName = rs->valueRef(22).toString();
        list << s;
    }
    return list;
}

// Runs over all statements, not just those of insurerName, and leaves the selection to
// RouteMedStatement. An invoice comes into being with its first statement, so a kind without
// statements stores no row.
MakeF10Ids basFncMakeF10(dao::Database& db, const MakeF10Month& m, const QList<F10Statement>& statements,
    bool firstCall, const QString& insurerName)
{
    MakeF10Ids ids;
    if (statements.isEmpty())
        return ids;
    // The rows of this insurer name go together or not at all; the calls of
    // the other names keep theirs.
    dao::Transaction step(db, "medical/basFncMakeF10");
    std::optional<F10Invoice> shaho;
    std::optional<F09Invoice> kokuho;
    std::optional<F09Invoice> kouki;
    const DateTime ym = DateTime::fromDate(m.month);
    for (const F10Statement& s : statements) {
        const MedInvoiceKind kind = RouteMedStatement(s, insurerName, firstCall);
        switch (kind) {
        case MedInvoiceKind::None:
            // Only the first call collects these names; each later call meets the same statements
            // again and would repeat them in the warning.
            if (firstCall && s.f05 == 0)
                ids.notInvoiceable << s.f18;
            break;
        case MedInvoiceKind::Shaho:
            if (!shaho) {
                shaho = NewF10Invoice();
                shaho->t[0] = officeBlock(m, s);
            }
            TallyShahoStatement(s, *shaho);
            break;
        case MedInvoiceKind::Kokuho:
            if (!kokuho) {
                kokuho.emplace(kF09CellCount);
                kokuho->t[1] = s.f04;
                kokuho->t[2] = officeBlock(m, s);
            }
            TallyKokuhoStatement(s, *kokuho);
            break;
        case MedInvoiceKind::Kouki:
            if (!kouki) {
                kouki.emplace(kF09KoukiCellCount);
                kouki->t[1] = s.f04;
                kouki->t[2] = officeBlock(m, s);
            }
            TallyKoukiStatement(s, *kouki);
            break;
        }
        // A statement of no insurance kind that no invoice takes is not
        // being invoiced, so its state stays where it was.
        if (kind != MedInvoiceKind::None || s.f05 != 0)
            db::WriteReportStat(db, db::kReportMedResult, s.patId, ym, 4, true, m.recorder);
    }
    if (shaho) {
        CalcShahoTotals(*shaho);
        ids.shaho = storeF10(db, m, *shaho);
    }
    if (kokuho)
        ids.kokuho = storeF09(db, QStringLiteral("f09"), m, insurerName, *kokuho);
    if (kouki)
        ids.kouki = storeF09(db, QStringLiteral("f09kouki"), m, insurerName, *kouki);
    step.commit();
    return ids;
}

MakeF10Result basFncMakeF10_2(dao::Database& db, const QDate& ym, const QString& pvdNo, const QDate& billDate,
    QString& shahoIds, QString& kokuhoIds, QString& koukiIds, db::ReportStatRecorder* recorder)
{
    MakeF10Result result;
    MakeF10Month m;
    m.recorder = recorder;
    // The month is set to its first day, the form in which the queue is searched and d00 is
    // stored.
    m.month = QDate(ym.year(), ym.month(), 1);
    m.pvdNo = pvdNo;
    m.billDate = billDate.isValid() ? billDate : DateTime::today().date();
    m.officeBlock = db::settings().PrintPvdNmOnMedBill != 0;
    QList<F10Statement> statements;
    QStringList names;
    try {
        statements = ReadQueuedStatements(db, m.month, pvdNo);
        names = insurerNames(statements);
        m.operatorName = operatorNameOf(db, pvdNo);
    } catch (const std::exception& e) {
        // Without the statements or the operator name nothing can be built, so an error here ends
        // the run before anything is stored.
        result.ok = false;
        result.fault = faultText("basFncMakeF10_2", e);
        return result;
    }
    for (int i = 0; i < names.size(); ++i) {
        try {
            // The first name's call also builds the one social-insurance invoice of the month,
            // whatever that name is. When this call fails, the later ones do not make up for it.
            const MakeF10Ids ids = basFncMakeF10(db, m, statements, i == 0, names[i]);
            // Ids are added only after the call has returned, so the rows of a failed call are not
            // listed. The caller's strings are extended, not cleared.
            appendId(shahoIds, ids.shaho);
            appendId(kokuhoIds, ids.kokuho);
            appendId(koukiIds, ids.kouki);
            result.notInvoiceable << ids.notInvoiceable;
        } catch (const std::exception& e) {
            // One name's failure does not stop the others; the fault texts are collected with an
            // empty line between them, and ok stays false.
            result.ok = false;
            if (!result.fault.isEmpty())
                result.fault += QStringLiteral("\r\n\r\n");
            result.fault += faultText("basFncMakeF10", e);
            // After the engine has rolled the whole transaction back every
            // further write is refused: the other names cannot be built.
            if (db.transactionLost())
                break;
        }
    }
    return result;
}

} // namespace tvn::medical
