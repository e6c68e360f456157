#pragma once

#include "db/ReportStat.h"
#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"
#include "platform/types/Value.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace tvn::medical {

// The invoices of the medical home-nursing fees (訪問看護療養費請求書) of an
// office and month, built at print time from the queued statements: one
// social-insurance invoice (社保: an f10 row with its cells in f10meisai), one
// national-health-insurance invoice per insurer name (国保: f09) and one
// late-elderly invoice per insurer name (後期: f09kouki). Every build adds new
// rows; older rows stay.

// The columns of a statement (print_work01) that the build reads. Texts hold
// "" for Null; the days and amounts keep Null, which adds nothing.
struct F10Statement {
    qint32 id = 0;
    qint32 patId = 0;
    QString f04 {}; // station code
    int f05 = 0; // insurance kind: 0 none, 1 社保, 2 国保, 3 公費単独, 4 後期
    int f06 = 0; // 1 late-elderly mark, 2 retired-person mark
    int f07 = 0; // payers: 1 単独, 2 2併, 3 3併
    int f08 = 0; // 1 本人, 2 家族, 3 六歳, 4 高齢一, 5 高齢7
    QString f15 {}; // insurer number; its first two digits are the law number
    QString f18 {}; // patient name
    QString f23 {}; // reason of duty: "1 職上", "2 下３", "3 通災" or ""
    QString f24 {}; // office block
    // Days: insurance, public expense 1, public expense 2.
    Value f73 {};
    Value f74 {};
    Value f75 {};
    // Insurance claim and burden, then those of public expense 1 and 2 (yen).
    Value f84 {};
    Value f85 {};
    Value f88 {};
    Value f89 {};
    Value f90 {};
    Value f91 {};
    // Public-expense labels beginning with the law number ("12(生保)").
    QString f114 {};
    QString f116 {};
    QString insurerName {}; // med_insr_nm
};

// Which invoice takes a statement in the call for one insurer name.
enum class MedInvoiceKind { None, Shaho, Kokuho, Kouki };
// Kinds 1 and 3, and kind 2 of law number 63 or 72 to 75, go to the one
// social-insurance invoice (made by the first call only); other kind-2
// statements to the 国保 invoice of their insurer name; kind 4, and any other
// kind with the late-elderly mark, to the 後期 invoice of their insurer name.
MedInvoiceKind RouteMedStatement(const F10Statement& s, const QString& insurerName, bool firstCall);

// The law number of a public-expense label or an insurer number: the
// numeric value of its first two characters (0 when there is none).
int LawNumberOf(const QString& text);

// Social-insurance invoice ----------------------------------------------------

constexpr int kShahoCellCount = 276;

// The social-insurance invoice of one build: cells 0 to 275 (counts, days
// and yen), each with a flag set once something was added to it, and the
// texts t00 (office block) and t04 to t21 (public-expense row labels).
struct F10Invoice {
    std::array<Currency, kShahoCellCount> cells {};
    std::array<bool, kShahoCellCount> used {};
    std::array<QString, 23> t; // t00 .. t22
};

// A new invoice: empty cells, and the first row of each of the three
// public-expense groups (t04, t10, t16) labelled "12(生保)".
F10Invoice NewF10Invoice();
// Adds the value (its text read as a number) to the cell and marks it used;
// a Null value or an empty text adds nothing and leaves the cell unmarked.
void AddToShahoCell(F10Invoice& inv, int cell, const Value& v);

// The five blocks of the medical-insurance part, by f08.
enum class ShahoBlock { Honnin, Kazoku, Rokusai, Kourei1, Kourei7 };
ShahoBlock ShahoBlockOf(int f08);
// The row position (1..10) of a statement of insurance alone in its block,
// by its law number (1 for an insurer number of four characters) and, for
// 船員 and 共済, its reason of duty.
int GetShahoRowOffset(const F10Statement& s, ShahoBlock block);

// The count, days, amount and burden cells of a statement's
// medical-insurance row.
struct ShahoRowCells {
    int count = 0;
    int days = 0;
    int amount = 0;
    int burden = 0;
    friend bool operator==(const ShahoRowCells&, const ShahoRowCells&) = default;
};
ShahoRowCells ShahoInsuranceRow(const F10Statement& s);

// Public-expense rows 4 to 21: count r + 70, amount r + 89, deduction r + 107.
// Each finder answers the row (or rows) found, or -1 / nullopt when every row
// of the group holds another law number. which: 2 public expense 1 (f114),
// 3 public expense 2 (f116).
int FindShahoKouhiSlot(const F10Statement& s, const F10Invoice& inv, int which); // rows 4..9
int FindShahoKouhiTandokuSlot(const F10Statement& s, const F10Invoice& inv); // rows 16..21
// Rows of public expense 1 and 2 in the pairs 10/11, 12/13, 14/15.
std::optional<std::pair<int, int>> FindShahoKouhiPairSlots(const F10Statement& s, const F10Invoice& inv);

// Tallies one statement into the invoice's cells and public-expense rows;
// answers its kind of claim: 0 public expense alone, 1 insurance alone, 2 or
// 3 insurance with one or two public expenses.
int TallyShahoStatement(const F10Statement& s, F10Invoice& inv);

// Sets the target to the sum of the used parts and marks it used; without a
// used part the target stays as it is. Answers the sum.
Currency SumShahoCells(F10Invoice& inv, int target, const QList<int>& parts);
// The subtotals and totals, in their order.
void CalcShahoTotals(F10Invoice& inv);
// Stores the cells of the f10 row f10Id in f10meisai, in place of any stored
// before: for a month before 2015 the cells whose value is not 0, from 2015
// the used cells whatever their value. Throws dao::Error.
void WriteF10Meisai(dao::Database& db, qint32 f10Id, const QDate& month, const F10Invoice& inv);

// National-health-insurance and late-elderly invoices -----------------------

// An f09 (cells n01..n100) or f09kouki (n01..n80) row of one build: the cells
// by number (index 0 unused), each with a used flag, and the public-expense
// labels t03 to t20.
struct F09Invoice {
    explicit F09Invoice(int cellCount)
        : cells(size_t(cellCount) + 1)
        , used(size_t(cellCount) + 1)
    {
    }
    std::vector<std::optional<qint64>> cells;
    std::vector<bool> used;
    std::array<QString, 21> t; // t00 .. t20; t03..t20 are the labels
    int cellCount() const { return int(cells.size()) - 1; }
};
constexpr int kF09CellCount = 100;
constexpr int kF09KoukiCellCount = 80;

// Adds a value to a cell (an empty cell counts as 0) and marks it used. A
// Null value or an empty text adds nothing; AddToF09Cell then also empties a
// cell that holds a value not added in this build.
void AddToF09Cell(F09Invoice& inv, int cell, const Value& v);
void AddToF09KoukiCell(F09Invoice& inv, int cell, const Value& v);
// The label row t03..t20 of a public expense (which: 2 or 3, as above): the
// first empty one or the first of the same law number; -1 when none.
int FindKokuhoKouhiSlot(const F10Statement& s, const F09Invoice& inv, int which);
int FindKoukiKouhiSlot(const F10Statement& s, const F09Invoice& inv, int which);
// The first of the four cells (count, days, amount, burden) of a statement's
// insurance row on the 国保 invoice, by f06 and f08.
int KokuhoInsuranceCell(const F10Statement& s);
// Tally one statement into its 国保 or 後期 row; answer 1, or f07 when it is
// 2 or 3.
int TallyKokuhoStatement(const F10Statement& s, F09Invoice& inv);
int TallyKoukiStatement(const F10Statement& s, F09Invoice& inv);

// The build ---------------------------------------------------------------

// What a build hands back to the print run.
struct MakeF10Result {
    bool ok = true; // false: a trapped failure; fault holds the text to show
    QString fault; // shown in a box titled kMakeF10FaultTitle
    QStringList notInvoiceable; // f18 of the statements that cannot be invoiced
};
inline const QString kMakeF10FaultTitle = QStringLiteral("エラーメッセージ");

// The warning about the statements that cannot be invoiced: the message, a
// line break, then each name on its own line after an empty line.
QString NotInvoiceableWarning(const QStringList& names);

// Builds the invoices of one office and month from the statements of the
// patients queued in w_print_queue for them, on the caller's connection and
// inside its transaction. Each insurer name is built in a savepoint of its
// own: a failure drops that name's unsaved rows, is added to the fault and
// the build goes on with the next name. Each new row id is appended to its
// comma-separated list (shahoIds: f10, kokuhoIds: f09, koukiIds: f09kouki).
// Every statement goes to report state 4 of "MedRSLT", except one that no
// invoice takes (kind 0), which keeps its state and is named in
// notInvoiceable. billDate: the invoices' date; today when it is not valid.
// The states go into recorder, the print run's (nullptr outside one).
MakeF10Result basFncMakeF10_2(dao::Database& db, const QDate& ym, const QString& pvdNo, const QDate& billDate,
    QString& shahoIds, QString& kokuhoIds, QString& koukiIds, db::ReportStatRecorder* recorder);

// One office and month as every insurer name's call sees it.
struct MakeF10Month {
    QDate month; // first day
    QString pvdNo;
    QDate billDate;
    QString operatorName; // jigyoushashimei of the office
    bool officeBlock = true; // PrintPvdNmOnMedBill is not 0
    db::ReportStatRecorder* recorder = nullptr; // the print run's, which the states join
};
// The rows one call added (-1: none) and, on the first call, the names of the
// statements of kind 0 it did not take.
struct MakeF10Ids {
    qint32 shaho = -1;
    qint32 kokuho = -1;
    qint32 kouki = -1;
    QStringList notInvoiceable;
};
// Builds the invoices of one insurer name (and on the first call the
// social-insurance invoice) from the month's statements in a savepoint of its
// own, and writes the report states. Throws dao::Error (the savepoint rolled
// back).
MakeF10Ids basFncMakeF10(dao::Database& db, const MakeF10Month& m, const QList<F10Statement>& statements,
    bool firstCall, const QString& insurerName);

// The queued statements of an office and month (w_print_queue joined with
// print_work01), in the order of the queue and then of the statements.
// Throws dao::Error.
QList<F10Statement> ReadQueuedStatements(dao::Database& db, const QDate& month, const QString& pvdNo);

} // namespace tvn::medical
