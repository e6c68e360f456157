/*
 * Turns the counts of earned fee items into the numbered rows of a medical statement and moves
 * those rows to and from med_meisai. WriteMedMeisaiLines empties the rows, then sends each
 * statement code through the line writer that fits its way of charging: per count, once a month,
 * one of two items, or added together. The writers share one MedMeisaiWriter, so each puts its
 * rows and raises the same totals in one step. Empty items are kept as null rows instead of being
 * left out. MedMeisaiRows then stores the map as a whole, replacing what the statement had.
 */
#include "medical/MedMeisai.h"

#include <cmath>

namespace tvn::medical {

namespace {

// Turns a zero amount into null, so that the form shows an empty item where nothing was charged.
Value amountOrNull(Currency amount)
{
    return amount.isZero() ? Value() : Value(amount);
}

// Adds a non-null value to a running total.
void addTo(Currency& total, const Value& v)
{
    // Null means no charge here, so it is skipped and never converted.
    if (!v.isNull())
        total = total + v.toCurrency();
}

int halfOffsetOf(double code)
{
    // A code with a fraction gets 50, a whole code 0: 390.5 gives 50 and 390 gives 0. Comparing
    // doubles exactly works because halves have an exact binary form.
    return code != std::floor(code) ? 50 : 0;
}

// The item ids of one statement code. The order of the fields must match the order of the values
// in idsOf, which fills them by position.
struct Ids {
    int price, count, extra, amount, pub1, pub2;
};

Ids idsOf(double code)
{
    // Code 510 gives 51001, 51002, 51003, 51000, 51010 and 51020. Code 390.5 gives 39051, 39052,
    // 39053, 39050, 39060 and 39070, clear of the ids of code 390, which end at 39020.
    const int h = halfOffsetOf(code);
    return { MakeMedMeisaiItemID(code, h, 1), MakeMedMeisaiItemID(code, h, 2),
        MakeMedMeisaiItemID(code, h, 3), MakeMedMeisaiItemID(code, h, 0), MakeMedMeisaiItemID(code, h, 10),
        MakeMedMeisaiItemID(code, h, 20) };
}

// The public-expense part of a charge: null without that public expense.
Value pubPart(const MedMeisaiWriter& w, int slot, const Value& part)
{
    // The slot counts from 0, so slot 1 needs two public expenses on the statement. Without it the
    // part stays null even if the counts hold something.
    return w.pubExpCount > slot ? part : Value();
}

// Amount and public-expense parts of a monthly charge of item i (null when
// the item was not earned).
struct MonthlyValues {
    Value amount, pub1, pub2;
};

MonthlyValues monthlyValues(const MedMeisaiWriter& w, int i)
{
    // The default result has three nulls, which the put and add functions take as "nothing
    // charged".
    if (w.counts.n(i) <= 0)
        return {};
    // The price is charged once, and a public expense bears all of it if the item was earned at
    // least once on that expense's days. With a count of 3, of which 1 falls on days of expense 1,
    // both the amount and the first part equal one price.
    const Currency p = GetMedFeeItemPrice(i, w.specialArea);
    return { Value(p), pubPart(w, 0, w.counts.e(0, i) > 0 ? Value(p) : Value()),
        pubPart(w, 1, w.counts.e(1, i) > 0 ? Value(p) : Value()) };
}

// Writes the three amount rows and raises the totals from the same values, so the two can't drift
// apart. Nulls overwrite the rows with empty items and leave the totals alone.
void putCharge(MedMeisaiWriter& w, const Ids& ids, const MonthlyValues& v)
{
    PutMedMeisaiItem(w.rows, ids.amount, v.amount);
    PutMedMeisaiItem(w.rows, ids.pub1, v.pub1);
    PutMedMeisaiItem(w.rows, ids.pub2, v.pub2);
    addTo(w.totals.amount, v.amount);
    addTo(w.totals.pubExp1, v.pub1);
    addTo(w.totals.pubExp2, v.pub2);
}

// The insert of n rows of (id, itemid, itemvalue).
QString insertSql(int n)
{
    // Builds one statement with three placeholders per row. The first group is in the base text,
    // so n must be at least 1 and the loop starts at 1.
    QString sql = QStringLiteral("INSERT INTO med_meisai (id, itemid, itemvalue) VALUES (?, ?, ?)");
    for (int i = 1; i < n; ++i)
        sql += QStringLiteral(", (?, ?, ?)");
    return sql;
}

} // namespace

int MakeMedMeisaiItemID(double code, int halfOffset, int subItem)
{
    // Code 113 with sub-item 10 and no offset gives 11310. The floor drops the half of 390.5,
    // which is why the caller must pass the offset separately.
    return int(std::floor(code)) * 100 + subItem + halfOffset;
}

void PutMedMeisaiItem(MedMeisaiRows& rows, int itemId, const Value& value)
{
    // Inserting replaces an earlier value under the same id. Non-null values are converted to
    // Currency, so every row written this way holds the same type.
    rows.items().insert(itemId, value.isNull() ? Value() : Value(value.toCurrency()));
}

Currency GetMedMeisaiItem(const MedMeisaiRows& rows, int itemId)
{
    const auto it = rows.items().constFind(itemId);
    return it == rows.items().cend() || it->isNull() ? Currency() : it->toCurrency();
}

void AddMedMeisaiItem(MedMeisaiRows& rows, int itemId, const Value& value)
{
    // Returning here also means no row is created for a null, which is how code 600 stays absent
    // when none of its items was earned.
    if (value.isNull())
        return;
    PutMedMeisaiItem(rows, itemId, Value(GetMedMeisaiItem(rows, itemId) + value.toCurrency()));
}

Value PriceIfCounted(Currency price, int count)
{
    return count == 0 ? Value() : Value(price);
}

Value CountOrNull(int count)
{
    return count == 0 ? Value() : Value(Currency::fromInt(count));
}

// An unearned item still gets its rows, all null, and the totals don't change. The sub-item 3 row
// is left to PutKanriRyouyouhiLine.
void PutMedFeeLine(MedMeisaiWriter& w, int i, double code)
{
    const Ids ids = idsOf(code);
    const int n = w.counts.n(i);
    if (n <= 0) {
        for (int id : { ids.price, ids.count, ids.amount, ids.pub1, ids.pub2 })
            PutMedMeisaiItem(w.rows, id, {});
        return;
    }
    const Currency p = GetMedFeeItemPrice(i, w.specialArea);
    PutMedMeisaiItem(w.rows, ids.price, Value(p));
    PutMedMeisaiItem(w.rows, ids.count, Value(Currency::fromInt(n)));
    // Item 0 at 5550 yen with 3 visits, 2 of them on days of public expense 1, gives an amount of
    // 16650 and a first part of 11100.
    const MonthlyValues v { amountOrNull(p * n), pubPart(w, 0, amountOrNull(p * w.counts.e(0, i))),
        pubPart(w, 1, amountOrNull(p * w.counts.e(1, i))) };
    putCharge(w, ids, v);
}

// Puts two items on one line, so the sub-items shift: the count row takes the further-day price
// and the extra row takes the number of further days. One first day at 7400 and nine further days
// at 2980 give 7400 + 26820 = 34220.
void PutKanriRyouyouhiLine(MedMeisaiWriter& w, int f, double code)
{
    const Ids ids = idsOf(code);
    const int nf = w.counts.n(f);
    const int n95 = w.counts.n(95);
    if (nf <= 0 && n95 <= 0) {
        for (int id : { ids.price, ids.count, ids.extra, ids.amount, ids.pub1, ids.pub2 })
            PutMedMeisaiItem(w.rows, id, {});
        return;
    }
    const Currency pf = GetMedFeeItemPrice(f, w.specialArea);
    const Currency p95 = GetMedFeeItemPrice(95, w.specialArea);
    PutMedMeisaiItem(w.rows, ids.price, PriceIfCounted(pf, nf));
    PutMedMeisaiItem(w.rows, ids.count, PriceIfCounted(p95, n95));
    PutMedMeisaiItem(w.rows, ids.extra, CountOrNull(n95));
    const auto part = [&](int slot) {
        return pubPart(w, slot, amountOrNull(pf * w.counts.e(slot, f) + p95 * w.counts.e(slot, 95)));
    };
    putCharge(w, ids, { amountOrNull(pf * nf + p95 * n95), part(0), part(1) });
}

void PutMedAlternativeFeeLine(MedMeisaiWriter& w, int a, int b, double code)
{
    // The order of the arguments is the priority. For code 530 item 98 comes before 97, so when
    // both were earned the charge is 5000 and the 2500 is dropped.
    const int x = w.counts.n(a) > 0 ? a : w.counts.n(b) > 0 ? b : -1;
    putCharge(w, idsOf(code), x < 0 ? MonthlyValues {} : monthlyValues(w, x));
}

void PutMedMonthlyFeeLine(MedMeisaiWriter& w, int i, double code)
{
    putCharge(w, idsOf(code), monthlyValues(w, i));
}

void AddMedMonthlyFeeLine(MedMeisaiWriter& w, int i, double code)
{
    const Ids ids = idsOf(code);
    // Items 107 to 109 all go to code 600: two of them earned leave 1500 + 1500 = 3000 in item
    // 60000. The sum is right only if the rows were emptied before the first addition.
    const MonthlyValues v = monthlyValues(w, i);
    AddMedMeisaiItem(w.rows, ids.amount, v.amount);
    AddMedMeisaiItem(w.rows, ids.pub1, v.pub1);
    AddMedMeisaiItem(w.rows, ids.pub2, v.pub2);
    addTo(w.totals.amount, v.amount);
    addTo(w.totals.pubExp1, v.pub1);
    addTo(w.totals.pubExp2, v.pub2);
}

// Charges every count but leaves out the price and count rows: item 101 earned twice writes 12000
// as the amount.
void PutMedFeeAmountLine(MedMeisaiWriter& w, int i, double code)
{
    const Ids ids = idsOf(code);
    const int n = w.counts.n(i);
    if (n <= 0) {
        putCharge(w, ids, {});
        return;
    }
    const Currency p = GetMedFeeItemPrice(i, w.specialArea);
    putCharge(w, ids,
        { Value(p * n), pubPart(w, 0, amountOrNull(p * w.counts.e(0, i))),
            pubPart(w, 1, amountOrNull(p * w.counts.e(1, i))) });
}

int KanriFirstDayIndex(const MedFeeCounts& counts)
{
    for (int f : { 92, 93, 94 })
        if (counts.n(f) >= 1)
            return f;
    // 91 is answered even if it wasn't earned; PutKanriRyouyouhiLine checks its count and writes
    // an empty line in that case.
    return 91;
}

void WriteMedMeisaiLines(MedMeisaiRows& rows, const MedFeeCounts& counts, int pubExpCount, bool specialArea,
    MedMeisaiTotals& totals)
{
    // Clears the rows but not the totals, which go on from what the caller passes in. For the sum
    // of one statement they must start at zero.
    rows.items().clear();
    MedMeisaiWriter w { rows, counts, pubExpCount, specialArea, totals };
    // Runs of line codes fed by consecutive fee items.
    const auto lines = [&](int firstCode, int firstIndex, int count) {
        // Codes and items advance together: lines(110, 0, 4) sends items 0 to 3 to codes 110 to
        // 113. A run fits only where both are consecutive, so 114 is written separately as a
        // monthly charge.
        for (int k = 0; k < count; ++k)
            PutMedFeeLine(w, firstIndex + k, firstCode + k);
    };
    lines(110, 0, 4);
    PutMedMonthlyFeeLine(w, 4, 114);
    lines(120, 5, 2);
    lines(130, 7, 4);
    lines(134, 15, 4);
    PutMedMonthlyFeeLine(w, 19, 138);
    lines(140, 11, 4);
    lines(220, 34, 2);
    lines(310, 36, 4);
    lines(320, 40, 4);
    lines(330, 44, 4);
    lines(340, 48, 8);
    lines(350, 56, 8);
    lines(360, 64, 8);
    lines(430, 89, 2);
    PutKanriRyouyouhiLine(w, KanriFirstDayIndex(counts), 510);
    lines(150, 20, 2);
    PutMedFeeLine(w, 22, 160);
    PutMedFeeLine(w, 23, 170);
    PutMedFeeLine(w, 24, 180);
    lines(190, 25, 7);
    PutMedFeeLine(w, 32, 200);
    PutMedFeeLine(w, 33, 210);
    PutMedFeeLine(w, 72, 370);
    PutMedFeeLine(w, 73, 380);
    lines(390, 74, 9);
    PutMedFeeLine(w, 83, 399);
    // The run before this fills codes 390 to 398, and 399 is taken too, so item 84 goes to the
    // half code with ids from 39050.
    PutMedFeeLine(w, 84, 390.5);
    PutMedFeeLine(w, 85, 400);
    PutMedFeeLine(w, 86, 410);
    lines(420, 87, 2);
    PutMedAlternativeFeeLine(w, 96, 96, 520);
    PutMedAlternativeFeeLine(w, 98, 97, 530);
    lines(540, 99, 2);
    PutMedFeeAmountLine(w, 101, 550);
    PutMedMonthlyFeeLine(w, 102, 560);
    PutMedFeeLine(w, 103, 570);
    PutMedAlternativeFeeLine(w, 104, 105, 580);
    PutMedMonthlyFeeLine(w, 106, 590);
    for (int i : { 107, 108, 109 })
        AddMedMonthlyFeeLine(w, i, 600);
    PutMedAlternativeFeeLine(w, 110, 111, 700);
}

// The id changes even if reading fails, but the rows are then empty, so a partly read statement is
// never left behind.
db::DbFault MedMeisaiRows::Load(dao::Database& db, qint32 statementId)
{
    id_ = statementId;
    items_.clear();
    try {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT itemid, itemvalue FROM med_meisai WHERE id=?"),
            dao::dbOpenSnapshot, 0, { statementId });
        for (; !rs->Eof(); rs->MoveNext()) {
            const Value v = rs->value(1);
            items_.insert(int(rs->value(0).toInt()), v.isNull() ? Value() : Value(v.toCurrency()));
        }
    } catch (const std::exception& e) {
        items_.clear();
        return db::DbFaultOf(e);
    }
    return {};
}

db::DbFault MedMeisaiRows::Store(dao::Database& db) const
{
    try {
        dao::Transaction step(db, "medical/MedMeisaiRows::Store");
        // The old rows go first, which also removes items that the new map no longer holds. Delete
        // and inserts share one transaction, so a failed insert doesn't lose the old rows.
        db.Execute(QStringLiteral("DELETE FROM med_meisai WHERE id=?"), dao::dbFailOnError, { id_ });
        // A statement has some 500 rows: they go in batches of one text.
        constexpr int kBatch = 100;
        // The text of a full batch is the same each time, so it is built once per process. Its 100
        // rows take 300 parameters.
        static const QString batchSql = insertSql(kBatch);
        QList<Value> params;
        params.reserve(3 * kBatch);
        int inBatch = 0;
        for (auto it = items_.cbegin(); it != items_.cend(); ++it) {
            // The three values must follow the column order of insertSql. The parameters are
            // cleared after each full batch so that their number matches the placeholders.
            params << Value(id_) << Value(it.key()) << it.value();
            if (++inBatch == kBatch) {
                db.Execute(batchSql, dao::dbFailOnError, params);
                params.clear();
                inBatch = 0;
            }
        }
        // The remainder gets a text of its own length: 250 rows go as 100, 100 and 50. The test
        // also keeps insertSql from being asked for 0 rows.
        if (inBatch > 0)
            db.Execute(insertSql(inBatch), dao::dbFailOnError, params);
        step.commit();
    } catch (const std::exception& e) {
        return db::DbFaultOf(e);
    }
    return {};
}

db::DbFault ReadMedMeisaiItems(dao::Database& db, qint32 statementId, QList<MedMeisaiItem>& out)
{
    out.clear();
    try {
        auto rs = db.OpenRecordset(
            QStringLiteral("SELECT itemid, itemvalue FROM med_meisai WHERE id=? ORDER BY itemid"),
            dao::dbOpenSnapshot, 0, { statementId });
        for (; !rs->Eof(); rs->MoveNext()) {
            const Value v = rs->value(1);
            out.append({ int(rs->value(0).toInt()), v.isNull() ? Value() : Value(v.toCurrency()) });
        }
    } catch (const std::exception& e) {
        // On a fault the list is emptied again, so a caller never sees part of a statement.
        out.clear();
        return db::DbFaultOf(e);
    }
    return {};
}

} // namespace tvn::medical
