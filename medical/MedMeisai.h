#pragma once

#include "db/DbSession.h"
#include "medical/MedFeeItems.h"
#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"
#include "platform/types/Value.h"

#include <QList>
#include <QMap>
#include <array>

namespace tvn::medical {

// The fee lines of a medical statement, kept item by item in med_meisai:
// one row per statement (print_work01.id) and item id, holding a unit price,
// a count or an amount in yen, or null for an empty item. An item id is the
// statement code (the line of the statement form) x 100 + the sub-item:
//   1 unit price (for code 510 the first-day price), 2 count (for 510 the
//   price of the further days), 3 (510 only) count of the further days,
//   0 amount, 10 part borne by public expense 1, 20 by public expense 2.
// Code 390.5 numbers its sub-items from 50 (ids 39050 to 39070).

// Quantities earned per fee item index in one insurance period: in the
// whole period, and on the days each public expense of the period was valid
// (up to two reach the statement).
struct MedFeeCounts {
    using PerItem = std::array<int, kMedFeeItemCount>;
    PerItem period {};
    QList<PerItem> pubExp; // one per public expense of the period

    int n(int index) const { return index >= 0 && index < kMedFeeItemCount ? period[size_t(index)] : 0; }
    // The count of public expense slot (0-based); 0 for a slot the period lacks.
    int e(int slot, int index) const
    {
        return slot < pubExp.size() && index >= 0 && index < kMedFeeItemCount ? pubExp[slot][size_t(index)]
                                                                              : 0;
    }
};

// The statement's amount and the parts of public expense 1 and 2, raised by
// every line written.
struct MedMeisaiTotals {
    Currency amount;
    Currency pubExp1;
    Currency pubExp2;
};

// The rows of one statement in memory: item id to value (null for an empty
// item). Loaded from and stored to med_meisai as a whole.
class MedMeisaiRows {
public:
    explicit MedMeisaiRows(qint32 statementId = 0)
        : id_(statementId)
    {
    }
    qint32 id() const { return id_; }
    const QMap<int, Value>& items() const { return items_; }
    QMap<int, Value>& items() { return items_; }

    // Replaces the rows by the statement's stored ones.
    db::DbFault Load(dao::Database& db, qint32 statementId);
    // Replaces the statement's stored rows by these, all or nothing (a
    // savepoint when the caller's transaction is open).
    db::DbFault Store(dao::Database& db) const;

private:
    qint32 id_;
    QMap<int, Value> items_;
};

// Code x 100 + sub-item + half offset (0, or 50 for the half code), the code
// taken as a whole number.
int MakeMedMeisaiItemID(double code, int halfOffset, int subItem);
// Sets the item (a null value stores an empty item).
void PutMedMeisaiItem(MedMeisaiRows& rows, int itemId, const Value& value);
// The item's value; 0 when the item is missing or empty.
Currency GetMedMeisaiItem(const MedMeisaiRows& rows, int itemId);
// Adds the value to the item; a null value changes nothing.
void AddMedMeisaiItem(MedMeisaiRows& rows, int itemId, const Value& value);

// A price, or null when the count with it is 0.
Value PriceIfCounted(Currency price, int count);
// A count, or null when 0.
Value CountOrNull(int count);

// What every line writer works on.
struct MedMeisaiWriter {
    MedMeisaiRows& rows;
    const MedFeeCounts& counts;
    int pubExpCount; // public expenses of the statement: 0, 1 or 2
    bool specialArea; // the patient's home lies in a special area: the base fees are raised
    MedMeisaiTotals& totals;
};

// Price, count, amount and public-expense parts of one item.
void PutMedFeeLine(MedMeisaiWriter& w, int index, double code);
// The management fee (code 510): first-day item f and the further days (95).
void PutKanriRyouyouhiLine(MedMeisaiWriter& w, int firstDayIndex, double code = 510);
// One charge for the month: item a when earned, else item b when earned.
void PutMedAlternativeFeeLine(MedMeisaiWriter& w, int first, int second, double code);
// The price once, whatever the count.
void PutMedMonthlyFeeLine(MedMeisaiWriter& w, int index, double code);
// As PutMedMonthlyFeeLine, adding to what the items hold.
void AddMedMonthlyFeeLine(MedMeisaiWriter& w, int index, double code);
// The amount alone (count x price).
void PutMedFeeAmountLine(MedMeisaiWriter& w, int index, double code);

// The first-day item of the management fee: the first of 92, 93, 94 earned
// in the period, else 91.
int KanriFirstDayIndex(const MedFeeCounts& counts);

// Writes every line of the statement from the period's counts into rows
// (emptied first) at the patient's prices, raising the totals. Every code
// but 600 gets its rows, most of them empty; 600 only when an
// information-provision kind was earned.
void WriteMedMeisaiLines(MedMeisaiRows& rows, const MedFeeCounts& counts, int pubExpCount, bool specialArea,
    MedMeisaiTotals& totals);

// The statement's items in item-id order, as the editor reads them.
struct MedMeisaiItem {
    int itemId = 0;
    Value value;
};
db::DbFault ReadMedMeisaiItems(dao::Database& db, qint32 statementId, QList<MedMeisaiItem>& out);

} // namespace tvn::medical
