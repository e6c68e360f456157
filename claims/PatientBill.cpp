/*
 * Loads, totals, checks and saves the extra lines of one patient's bill, kept in two tables under
 * the same patient, office and month. Loading collects the patient, the offices, the claim share
 * and the stored lines, and ends with a stamp of the stored rows. Saving takes that stamp back,
 * compares it with the rows as they are now and only then replaces them, returning a new stamp for
 * the next save. Grid lines carry positive line numbers, while the tax, the deduction and the care
 * office share one of the tables under negative ones.
 */
#include "claims/PatientBill.h"

#include "claims/Log.h"
#include "claims/NpbForms.h"
#include "common/DbHelpers.h"
#include "platform/types/DateTime.h"

namespace tvn::claims {

namespace {

QString billText(const Value& v)
{
    return v.isNull() ? QString() : v.toString();
}

// The order must match the placeholders of kKeyCond. The month goes through the same conversion as
// in addRow, so rows written for a key are found again by it.
QList<Value> keyParams(const BillKey& key)
{
    return { key.patId, key.pvdNo, MonthToDbValue(key.month) };
}

const QString kKeyCond = QStringLiteral(" WHERE pat_id=? AND pvd_no=? AND ym=?");

// The stored lines of a table: grid lines into lines, the special rows of
// t_bill_cover_all into the bill.
void readLines(dao::Database& db, const QString& table, const BillKey& key, QList<BillLine>& lines,
    PatientBill* special, bool& storedOffice)
{
    dao::RecordsetPtr rs
        = db.OpenRecordset(QStringLiteral("SELECT line_no, item_name, amount FROM ") + table + kKeyCond,
            dao::dbOpenForwardOnly, dao::dbReadOnly, keyParams(key));
    for (; !rs->Eof(); rs->MoveNext()) {
        const int lineNo = int(rs->valueRef(0).toInt());
        const QString item = billText(rs->valueRef(1));
        const Value& amount = rs->valueRef(2);
        // A NULL amount stays empty and is thus kept apart from a stored 0.
        const std::optional<Currency> value
            = amount.isNull() ? std::nullopt : std::optional<Currency>(amount.toCurrency());
        // The line number alone picks the place, so the query needs no order: with three grid
        // lines, row 2 goes to index 1 and row 4 is passed over.
        if (lineNo >= 1 && lineNo <= lines.size()) {
            lines[lineNo - 1] = { item, value };
        } else if (special && lineNo == -1) {
            special->tax = value;
        } else if (special && lineNo == -2) {
            special->deduction = value;
        } else if (special && lineNo == -3) {
            special->careOffice = item;
            // The row's presence counts, not its text, so an office saved as blank still counts as
            // stored.
            storedOffice = true;
        }
    }
}

void addRow(dao::Recordset& rs, const BillKey& key, int lineNo, const QString& item, Currency amount)
{
    rs.AddNew();
    rs.setValue(QStringLiteral("pat_id"), key.patId);
    rs.setValue(QStringLiteral("pvd_no"), key.pvdNo);
    rs.setValue(QStringLiteral("ym"), MonthToDbValue(key.month));
    rs.setValue(QStringLiteral("line_no"), lineNo);
    rs.setValue(QStringLiteral("item_name"), StrToDbValue(item));
    rs.setValue(QStringLiteral("amount"), Value(amount));
    rs.Update();
}

void writeLines(dao::Database& db, const QString& table, const BillKey& key, const QList<BillLine>& lines)
{
    // This deletes every row of the key, the negative line numbers included, so the special rows
    // have to be added after this call.
    db.Execute(QStringLiteral("DELETE FROM ") + table + kKeyCond, dao::dbFailOnError, keyParams(key));
    // The condition matches no row: the recordset serves only for adding.
    dao::RecordsetPtr rs = db.OpenRecordset(
        QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1=0"), dao::dbOpenDynaset);
    for (int r = 0; r < lines.size(); ++r) {
        const BillLine& line = lines[r];
        // A line lacking its item or its amount is not saved; the others keep
        // their grid line as number, gaps and all.
        if (!line.item.isEmpty() && line.amount)
            addRow(*rs, key, r + 1, line.item, *line.amount);
    }
}

} // namespace

QStringList GetBillItemNames(dao::Database& db, const QString& table)
{
    // The condition keeps the special rows out, whose item names are fixed labels or an office
    // name.
    dao::RecordsetPtr rs = db.OpenRecordset(
        QStringLiteral("SELECT DISTINCT item_name FROM ") + table + QStringLiteral(" WHERE line_no > 0"),
        dao::dbOpenForwardOnly, dao::dbReadOnly);
    QStringList names;
    for (; !rs->Eof(); rs->MoveNext())
        names << billText(rs->valueRef(0));
    return names;
}

db::RowStamp ReadBillStamp(dao::Database& db, const BillKey& key)
{
    // The table name is part of each row read, so the same line in one table or the other does not
    // look alike. The special rows count too: a changed tax or care office alters the stamp.
    db::RowStamp stamp;
    for (const QString& table : { kBillCoverAll, kBillForPat })
        stamp.add(db::RowStamp::Read(db,
            QStringLiteral("SELECT '") + table + QStringLiteral("' AS tbl, line_no, item_name, amount FROM ")
                + table + kKeyCond,
            keyParams(key)));
    return stamp;
}

BillScreenData LoadPatientBill(dao::Database& db, const BillKey& key, db::DbFaults& notes)
{
    BillScreenData d;
    QString plannerNo;
    {
        dao::RecordsetPtr rs = db.OpenRecordset(
            QStringLiteral("SELECT pat_nm, insd_no, planner_no FROM m_insd WHERE pat_id=?"),
            dao::dbOpenForwardOnly, dao::dbReadOnly, { key.patId });
        if (rs->Eof()) {
            d.outcome = BillScreenData::Outcome::NoPatient;
            return d;
        }
        d.patNm = billText(rs->value(0));
        d.insdNo = billText(rs->value(1));
        plannerNo = billText(rs->value(2));
    }
    // The care-management offices: a failure leaves the list as far as it got.
    try {
        dao::RecordsetPtr rs = db.OpenRecordset(
            QStringLiteral("SELECT pvd_no, pvd_nm FROM m_pvd WHERE svc43_flg='2' ORDER BY pvd_nm, pvd_no"),
            dao::dbOpenForwardOnly, dao::dbReadOnly);
        for (; !rs->Eof(); rs->MoveNext()) {
            // The index is taken before the name is appended, so it points at the entry added
            // next. The empty test keeps a patient without a planner from matching an office row
            // without a number.
            if (!plannerNo.isEmpty() && billText(rs->valueRef(0)) == plannerNo)
                d.careOfficeIndex = int(d.careOffices.size());
            d.careOffices << billText(rs->valueRef(1));
        }
    } catch (const std::exception& e) {
        qCWarning(lcClaims) << "care-management offices:" << e.what();
    }
    {
        dao::RecordsetPtr rs = db.OpenRecordset(QStringLiteral("SELECT pvd_nm FROM m_pvd WHERE pvd_no=?"),
            dao::dbOpenForwardOnly, dao::dbReadOnly, { key.pvdNo });
        if (rs->Eof()) {
            d.outcome = BillScreenData::Outcome::NoOffice;
            return d;
        }
        d.pvdNm = billText(rs->value(0));
    }
    {
        // Without a GROUP BY the query gives one row even when the month has no claim; its sums
        // are then NULL, which is why each goes through NzCur.
        dao::RecordsetPtr rs = db.OpenRecordset(
            QStringLiteral("SELECT SUM(pat_share), SUM(pub1_share), SUM(pub2_share), SUM(pub3_share), "
                           "SUM(ins_d_share), SUM(pub1_d_share), SUM(pub2_d_share), SUM(pub3_d_share) "
                           "FROM npb_sum")
                + kKeyCond,
            dao::dbOpenForwardOnly, dao::dbReadOnly, keyParams(key));
        if (!rs->Eof())
            for (int i = 0; i < 8; ++i)
                d.ltcShare += NzCur(rs->valueRef(i));
    }
    for (auto [table, names] :
        { std::pair { kBillForPat, &d.forPatItems }, { kBillCoverAll, &d.coverAllItems } }) {
        // Each list has its own try, so a failure on one table still lets the other be read.
        try {
            *names = GetBillItemNames(db, table);
        } catch (const std::exception& e) {
            notes.push_back(db::PlainDbFault(e));
        }
    }
    bool storedOffice = false;
    // Without a bill to fill, negative line numbers in this table are ignored.
    readLines(db, kBillForPat, key, d.bill.forPat, nullptr, storedOffice);
    readLines(db, kBillCoverAll, key, d.bill.coverAll, &d.bill, storedOffice);
    if (storedOffice) {
        // A stored name wins over the planner's office, also when it names
        // no registered office.
        d.careOffices.prepend(d.bill.careOffice);
        // The prepended name moves the other entries down by one, so an index found for the
        // planner's office no longer holds. A stored name that is also registered appears twice in
        // the list.
        d.careOfficeIndex = 0;
    } else if (d.careOfficeIndex >= 0) {
        // The bill takes over the planner's office although no row holds it yet; the next save
        // stores it.
        d.bill.careOffice = d.careOffices[d.careOfficeIndex];
    }
    d.stamp = ReadBillStamp(db, key);
    return d;
}

Currency BillSubtotal(const QList<BillLine>& lines)
{
    // Each amount is cut to its whole part before adding: 100.6 and 200.6 give 300, not 301. A
    // line counts by its amount alone, with or without an item.
    Currency sum;
    for (const BillLine& line : lines)
        if (line.amount)
            sum += Currency::fromInt(line.amount->wholePart());
    return sum;
}

Currency BillTotal(const PatientBill& bill, Currency ltcShare)
{
    // The share is added uncut and only the sum is cut: 300 + 1000.5 + 200 gives 1500. Tax and
    // deduction are not added.
    return Currency::fromInt(
        (BillSubtotal(bill.coverAll) + ltcShare + BillSubtotal(bill.forPat)).wholePart());
}

NumberBox BillAmountBox()
{
    return NumberBox::whole(-99999999, 999999999);
}

std::optional<BillInputFault> CheckBillInput(const PatientBill& bill)
{
    using F = BillInputFault::Field;
    auto check = [](const QString& field, const std::optional<Currency>& amount) {
        // An empty amount passes; an empty message means no fault.
        return amount ? CheckTypedNumber(field, amount->toString(), BillAmountBox()) : QString();
    };
    const std::tuple<F, const QList<BillLine>*, QString> grids[]
        = { { F::CoverAll, &bill.coverAll, QStringLiteral("全額自己負担分") },
              { F::ForPat, &bill.forPat, QStringLiteral("その他") } };
    for (const auto& [field, lines, name] : grids)
        for (int r = 0; r < lines->size(); ++r)
            if (const QString m
                = check(QStringLiteral("%1 %2行目の利用料").arg(name).arg(r + 1), (*lines)[r].amount);
                !m.isEmpty())
                return BillInputFault { field, r + 1, m };
    if (const QString m = check(QStringLiteral("うち消費税"), bill.tax); !m.isEmpty())
        return BillInputFault { F::Tax, 0, m };
    if (const QString m = check(QStringLiteral("うち医療費控除対象額"), bill.deduction); !m.isEmpty())
        return BillInputFault { F::Deduction, 0, m };
    return std::nullopt;
}

BillSave SavePatientBill(
    dao::Database& db, const BillKey& key, const PatientBill& bill, const db::RowStamp& loaded)
{
    BillSave result;
    // Input is checked before the transaction opens, so a refused amount never reaches the
    // database.
    if (const auto input = CheckBillInput(bill)) {
        result.fault = db::DbFault(0, input->message, win::vbExclamation);
        return result;
    }
    try {
        dao::Transaction tx(db, "claims/SavePatientBill");
        // The comparison runs in the same transaction as the writes and before the first of them,
        // so a mismatch returns with nothing written.
        if (!(ReadBillStamp(db, key) == loaded)) {
            result.check = db::StampCheck::Changed;
            return result;
        }
        writeLines(db, kBillForPat, key, bill.forPat);
        writeLines(db, kBillCoverAll, key, bill.coverAll);
        dao::RecordsetPtr rs = db.OpenRecordset(
            QStringLiteral("SELECT * FROM ") + kBillCoverAll + QStringLiteral(" WHERE 1=0"),
            dao::dbOpenDynaset);
        // An empty tax or deduction is stored as 0 and so loads as 0 afterwards. The labels are
        // not read back; readLines goes by the line number.
        addRow(*rs, key, -1, QStringLiteral("消費税"), bill.tax.value_or(Currency()));
        addRow(*rs, key, -2, QStringLiteral("医療費控除対象額"), bill.deduction.value_or(Currency()));
        // Written even when the name is empty, so that a blank office stays blank on the next load
        // instead of giving way to the planner's.
        addRow(*rs, key, -3, bill.careOffice, Currency());
        rs.reset();
        // Read before the commit, so the stamp describes the rows just written and can serve as
        // loaded for another save.
        result.savedStamp = ReadBillStamp(db, key);
        tx.commit();
    } catch (const std::exception& e) {
        // The check field still says Saved here, so a caller has to look at the fault as well.
        result.fault = db::PlainDbFault(e);
    }
    return result;
}

} // namespace tvn::claims
