/*
 * Adds up patients' claims into one r_nib_form011 row per office and month. SumUp collects patient
 * after patient in totals_ and stats_; a change of office or month, or the caller's last Flush,
 * writes them through writeTotals in one transaction. A patient who cannot be read drops the whole
 * office month, so a partial sum is not written. Patients must come grouped by office and month,
 * because a later flush of the same month overwrites its row instead of adding to it. The
 * public-expense blocks are placed by GetBillPubColumn, whose columns must stay in step with
 * GetBillPubLawNo.
 */
#include "claimout/InvoiceTotals.h"

#include "claims/NpbForms.h"
#include "db/DbSession.h"
#include "db/ReportStat.h"
#include "masters/PubExpKinds.h"
#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tvn::claimout {

namespace {

// First months of the second and third layout; both lookup functions at the end of the file choose
// their era by these dates.
const QDate kBillEra2009(2009, 4, 1);
const QDate kBillEra2015(2015, 1, 1);

// A claim value: null and blank count 0; a text that is no number is a
// failure, never 0.
Currency billAmount(const Value& v)
{
    if (v.isNull())
        return {};
    if (v.isText()) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return {};
        const auto c = Currency::parse(t);
        if (!c)
            throw std::runtime_error(
                QStringLiteral("請求データの値「%1」は数値ではありません。").arg(t).toStdString());
        return *c;
    }
    return v.toCurrency();
}

// The columns of one query's rows by lower-case name, read once for the
// query rather than again for every row.
using BillColumns = std::shared_ptr<const QHash<QString, int>>;

BillColumns billColumns(const dao::Recordset& rs)
{
    auto columns = std::make_shared<QHash<QString, int>>();
    for (int i = 0; i < rs.fieldCount(); ++i)
        columns->insert(rs.fieldName(i).toLower(), i);
    return columns;
}

// One row copied out of the recordset, so it stays usable after the cursor moves on or closes. The
// column map is shared between the rows of a query. Names must be asked for in lower case, as the
// map's keys are.
class BillRow {
public:
    BillRow(const dao::Recordset& rs, BillColumns columns)
        : columns_(std::move(columns))
    {
        values_.reserve(rs.fieldCount());
        for (int i = 0; i < rs.fieldCount(); ++i)
            values_.push_back(rs.value(i));
    }
    // A column the query did not return throws instead of counting 0, so a misspelt name fails the
    // office's month rather than lowering its total.
    Currency operator[](const QString& column) const
    {
        const auto it = columns_->constFind(column);
        if (it == columns_->constEnd())
            throw std::logic_error("column not read: " + column.toStdString());
        return billAmount(values_[*it]);
    }
    Currency operator[](const char* column) const { return (*this)[QLatin1String(column)]; }
    // Unlike the amount operators, this answers an empty text for a column that was not read.
    QString text(const char* column) const
    {
        const auto it = columns_->constFind(QLatin1String(column));
        return it == columns_->constEnd() ? QString() : values_[*it].toString();
    }

private:
    BillColumns columns_;
    std::vector<Value> values_;
};

} // namespace

// The column maps of the run's queries by their text, so that the same
// query of the next patient does not map its columns again; a map is used
// again only while the query's columns are the same names in the same order.
struct BillColumnCache {
    struct Entry {
        QStringList names;
        BillColumns columns;
    };
    QHash<QString, Entry> bySql;

    BillColumns of(const QString& sql, const dao::Recordset& rs)
    {
        const auto it = bySql.constFind(sql);
        // The SQL text alone is not enough, since SELECT * follows the table's columns. Names are
        // compared in order and with their case; any difference builds a new map. Rows made with
        // the old map keep it alive through their shared pointer.
        if (it != bySql.constEnd() && it->names.size() == rs.fieldCount()) {
            bool same = true;
            for (int i = 0; same && i < rs.fieldCount(); ++i)
                same = it->names[i] == rs.fieldName(i);
            if (same)
                return it->columns;
        }
        Entry e;
        for (int i = 0; i < rs.fieldCount(); ++i)
            e.names << rs.fieldName(i);
        e.columns = billColumns(rs);
        bySql.insert(sql, e);
        return e.columns;
    }
};

namespace {

// The rows of a query on the run's connection.
std::vector<BillRow> readBillRows(
    dao::Database& db, BillColumnCache& cache, const QString& sql, const QList<Value>& params)
{
    std::vector<BillRow> rows;
    auto rs = db.OpenRecordset(sql, dao::dbOpenForwardOnly, dao::dbReadOnly, params);
    const BillColumns columns = cache.of(sql, *rs);
    // All rows are read before returning, so the recordset is closed before the caller opens its
    // next query.
    for (; !rs->Eof(); rs->MoveNext())
        rows.emplace_back(*rs, columns);
    return rows;
}

// The column "pub<i>_<rest>" of a public-expense slot 1 .. 3, its names made
// once.
const QString& billSlot(int i, const char* rest)
{
    // The names are built on the first call and returned by reference, which saves making strings
    // for every claim row. Slot 2 with "d_claim" gives "pub2_d_claim". i must be 1 to 3: the names
    // at index 0 are empty. A new column has to be added to this list first, or the call throws.
    static const char* const rests[] = { "claim", "d_claim", "share", "d_share", "flg", "type_cd" };
    static const auto names = [] {
        std::array<std::array<QString, std::size(rests)>, 4> n;
        for (int slot = 1; slot <= 3; ++slot)
            for (std::size_t r = 0; r < std::size(rests); ++r)
                n[std::size_t(slot)][r] = QStringLiteral("pub%1_").arg(slot) + QLatin1String(rests[r]);
        return n;
    }();
    for (std::size_t r = 0; r < std::size(rests); ++r)
        if (std::strcmp(rests[r], rest) == 0)
            return names[std::size_t(i)][r];
    throw std::logic_error(std::string("no public-expense column ") + rest);
}

QString faultText(const std::exception& e, const QString& fallback)
{
    const db::DbFault fault = db::DbFaultOf(e);
    return fault.message.isEmpty() ? fallback : fault.message;
}

} // namespace

InvoiceRun::InvoiceRun(dao::Database& db, const QDate& billDate, db::ReportStatRecorder* recorder)
    : db_(db)
    , billDate_(billDate)
    , recorder_(recorder)
    , columns_(std::make_shared<BillColumnCache>())
{
}

// Leaves fault_, pvdNo_ and ym_ alone: after a failed patient the month must stay marked as
// failed.
void InvoiceRun::clearTotals()
{
    totals_.fill(Currency());
    stats_.clear();
    pending_ = false;
}

// Each type, patient and month is kept once, even if the patient is summed more than once in the
// month.
void InvoiceRun::addStat(const QString& type, qint32 patId)
{
    const BillReportStat stat { type, patId, ym_ };
    if (std::find(stats_.begin(), stats_.end(), stat) == stats_.end())
        stats_.push_back(stat);
}

// Adds one patient's month at the office to the totals; throws on any
// failure (the caller then drops the office's month).
void InvoiceRun::sumPatient(qint32 patId)
{
    dao::Database& db = db_;
    masters::LoadPubExpTable(db);
    // Public-assistance-only: the insured number begins with "H" (the test
    // of masters::IsSeihoTandoku, read on the run's connection instead of a
    // session opened for each patient).
    bool seihoOnly = false;
    {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT insd_no FROM m_insd WHERE pat_id=?"),
            dao::dbOpenForwardOnly, dao::dbReadOnly, { patId });
        seihoOnly = !rs->Eof() && rs->value(0).toString().left(1).toUpper() == u"H";
    }
    const Value ym(DateTime::fromDate(ym_));
    const QList<Value> key { patId, pvdNo_, ym };
    BillColumnCache& cache = *columns_;
    const std::vector<BillRow> bases = readBillRows(
        db, cache, QStringLiteral("SELECT * FROM npb_base WHERE pat_id=? AND pvd_no=? AND ym=?"), key);
    // Groups the npb_sum rows by form_id, so that each npb_base row meets only the sums of its own
    // form. A form without sums gives an empty list.
    QHash<QString, std::vector<BillRow>> sums;
    if (!bases.empty())
        for (BillRow& row : readBillRows(db, cache,
                 QStringLiteral("SELECT * FROM npb_sum WHERE pat_id=? AND pvd_no=? AND ym=?"), key))
            sums[row.text("form_id")].push_back(std::move(row));
    auto& t = totals_;
    bool service = false;
    bool care = false;

    // Insured numbers beginning with "H" stay out of the service block t[0] to t[5], but still
    // count in the public-expense blocks below.
    if (!seihoOnly)
        for (const BillRow& base : bases) {
            // The count goes up per npb_base row, before its sums are looked at. The service flag
            // is set only by a sum row with points above 0.
            t[0] += Currency::fromInt(1);
            for (const BillRow& sum : sums.value(base.text("form_id"))) {
                if (sum["ins_pts"] <= Currency())
                    continue;
                t[1] += sum["ins_pts"] + sum["ins_d_pts"];
                // Fractions of a yen are dropped per sum row, before adding. Two rows of 108
                // points at 10.21 are 1,102.68 each and add 2,204, whereas cutting the joint
                // 2,205.36 would give 2,205. The ins_d_pts part is always valued at 10 yen a
                // point.
                t[2] += yenTowardZero(sum["ins_pts"].times(sum["ins_unit_price"], Rounding::TowardZero))
                    + yenTowardZero(sum["ins_d_pts"] * 10);
                t[3] += sum["ins_claim"] + sum["ins_d_claim"];
                for (int i = 1; i <= 3; ++i)
                    t[4] += sum[billSlot(i, "claim")] + sum[billSlot(i, "d_claim")];
                t[5] += sum["pat_share"] + sum["ins_d_share"];
                for (int i = 1; i <= 3; ++i)
                    t[5] += sum[billSlot(i, "share")] + sum[billSlot(i, "d_share")];
                service = true;
            }
        }

    {
        const std::vector<BillRow> nahs = readBillRows(
            db, cache, QStringLiteral("SELECT * FROM npb_nah WHERE pat_id=? AND pvd_no=? AND svc_ym=?"), key);
        if (!nahs.empty()) {
            const BillRow& nah = nahs.front();
            // The block holds count, points, points times 10 and claim: t[12] to t[15], or t[26]
            // to t[29] for an "H" patient.
            const int c = seihoOnly ? 26 : 12;
            t[c] += Currency::fromInt(1);
            t[c + 1] += nah["svc_pts"];
            t[c + 2] += nah["svc_pts"] * 10;
            t[c + 3] += nah["ins_claim"];
            care = true;
        }
    }

    // For each form, resolves the three public-expense slots to their blocks once, then adds every
    // sum row to them. A block is four totals from col on: count, points, yen and claim. The
    // arrays use index 1 to 3 like the column names; index 0 stays unused.
    for (const BillRow& base : bases) {
        std::array<bool, 4> counted {};
        std::array<bool, 4> used {};
        std::array<qint64, 4> kind {};
        std::array<int, 4> column {};
        for (int i = 1; i <= 3; ++i) {
            used[i] = base[billSlot(i, "flg")] == Currency::fromInt(1);
            if (!used[i])
                continue;
            kind[i] = base[billSlot(i, "type_cd")].wholePart();
            column[i] = GetBillPubColumn(masters::GetPubExpLawNo(db, 1, int(kind[i])), ym_);
        }
        for (const BillRow& sum : sums.value(base.text("form_id"))) {
            for (int i = 1; i <= 3; ++i) {
                const int col = column[i];
                // A law without a block of its own in the era's layout adds
                // nothing (it must not land in the service block at 0).
                if (!used[i] || col <= 0)
                    continue;
                // Counted once per slot and form, and only when the form has a sum row.
                if (!counted[i]) {
                    t[col] += Currency::fromInt(1);
                    counted[i] = true;
                }
                // Two slots of the same type_cd on one form share the same points, so only the
                // first adds points and yen. If slots 1 and 2 are both the same kind with 500
                // points, the block gains 500, not 1,000, while both slots' claims are added.
                bool earlier = false;
                for (int j = 1; j < i; ++j)
                    earlier = earlier || (used[j] && kind[j] == kind[i]);
                if (!earlier) {
                    t[col + 1] += sum["ins_pts"];
                    t[col + 2]
                        += yenTowardZero(sum["ins_pts"].times(sum["ins_unit_price"], Rounding::TowardZero));
                }
                t[col + 3] += sum[billSlot(i, "claim")] + sum[billSlot(i, "d_claim")];
                service = true;
            }
        }
    }

    // The flags decide which report states move with the row: service claims and public-expense
    // shares move one type, npb_nah the other.
    if (service)
        addStat(db::kReportResult, patId);
    if (care)
        addStat(db::kReportSvcUse, patId);
    // Once a patient has set it, pending_ stays set for the month. A month in which no patient
    // sets either flag is not written by Flush.
    pending_ = pending_ || service || care;
}

// Appends, so a result that already carries the fault of the previous month's flush keeps both
// texts. The failed month is taken from pvdNo_ and ym_, which must still name it at the time of
// the call.
void InvoiceRun::addFault(BillResult& result, const QString& message) const
{
    const QString text = message.isEmpty() ? QStringLiteral("請求書の集計に失敗しました。") : message;
    result.fault += (result.fault.isEmpty() ? QString() : QStringLiteral("\n")) + text;
    result.failedMonths.emplace_back(pvdNo_, ym_);
}

// Writes the pending totals and moves their states in one transaction;
// throws on failure (nothing is then written).
QString InvoiceRun::writeTotals()
{
    dao::Database& db = db_;
    dao::Transaction work(db, "invoice/totals");
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM r_nib_form011 WHERE pvd_no=? AND ym=?"),
        dao::dbOpenDynaset, 0, { pvdNo_, Value(DateTime::fromDate(ym_)) });
    // An existing row of the office and month is edited in place and its totals replaced, so
    // running the month again does not double them.
    if (rs->Eof()) {
        rs->AddNew();
        rs->setValue(QStringLiteral("YM"), Value(DateTime::fromDate(ym_)));
        rs->setValue(QStringLiteral("pvd_no"), pvdNo_);
    } else {
        rs->Edit();
    }
    rs->setValue(QStringLiteral("create_date"),
        Value(billDate_.isValid() ? DateTime::fromDate(billDate_) : DateTime::today()));
    {
        auto pvd = db.OpenRecordset(
            QStringLiteral("SELECT pvd_nm, pvd_zip_code, pvd_address, pvd_tel FROM m_pvd WHERE pvd_no=?"),
            dao::dbOpenForwardOnly, dao::dbReadOnly, { pvdNo_ });
        // An office not found in m_pvd leaves the name and address fields as they are in the row.
        if (!pvd->Eof()) {
            // The address is cut to the size of the target column; a null address, or a column
            // reporting no size, is passed on unchanged.
            const int size = rs->fieldInfo(rs->fieldIndex(QStringLiteral("pvd_address"))).Size;
            rs->setValue(QStringLiteral("pvd_nm"), pvd->value(0));
            rs->setValue(QStringLiteral("pvd_zip"), pvd->value(1));
            const Value address = pvd->value(2);
            rs->setValue(QStringLiteral("pvd_address"),
                address.isNull() || size <= 0 ? address : Value(address.toString().left(size)));
            rs->setValue(QStringLiteral("pvd_tel"), pvd->value(3));
        }
    }
    // Two digits with a leading zero: total 7 goes to f07, total 12 to f12. The index in totals_
    // is thus the column number, and moving a block moves its printed place.
    for (int i = 0; i < kBillTotals; ++i)
        rs->setValue(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')), Value(totals_[std::size_t(i)]));
    // key_id repeats the row's ID. The same ID is returned as the result's key, and
    // InvoiceRecordSource selects rows by key_id.
    const Value id = rs->value(QStringLiteral("ID"));
    rs->setValue(QStringLiteral("key_id"), id);
    rs->Update();
    // Called after the row's write and again after the states' write, both before the commit. An
    // exception from either call leaves without committing, so row and states are dropped
    // together.
    if (writeHook_)
        writeHook_();
    // The states of the row's patients, in one write.
    db::WriteReportStats(db, QList<BillReportStat>(stats_.begin(), stats_.end()), 4, true, recorder_);
    if (writeHook_)
        writeHook_();
    work.commit();
    return id.toString();
}

// Adds a patient, first flushing the previous office month when the key changes. The result can
// therefore carry the key and moved states of that earlier month together with a fault of this
// one. The month is normalised to its first day, so any day of the month compares equal.
BillResult InvoiceRun::SumUp(qint32 patId, const QString& pvdNo, const QDate& month)
{
    BillResult result;
    const QDate ym = claims::FirstOfMonth(month);
    if (pvdNo != pvdNo_ || ym != ym_) {
        // Flush must run before the new key is set: it writes and reports under the old pvdNo_ and
        // ym_, and also clears fault_ so the new month starts fresh.
        result = Flush();
        pvdNo_ = pvdNo;
        ym_ = ym;
    }
    if (!fault_.isEmpty())
        return result; // the office's month failed before; told once
    try {
        sumPatient(patId);
    } catch (const std::exception& e) {
        fault_ = QStringLiteral("事業所 %1 の請求書を集計できませんでした（利用者 ID %2）。\n%3")
                     .arg(pvdNo)
                     .arg(patId)
                     .arg(faultText(e, QStringLiteral("請求データを読めませんでした。")));
        // Drops what earlier patients of the month added. With fault_ set, the rest of the month's
        // patients are skipped until the key changes or Flush is called.
        clearTotals();
        addFault(result, fault_);
    }
    return result;
}

// Must be called once after the last patient, as SumUp writes a month only when the next one
// begins. With nothing pending, or after a failed patient, it writes nothing and returns an empty
// result.
BillResult InvoiceRun::Flush()
{
    BillResult result;
    if (pending_ && fault_.isEmpty()) {
        try {
            result.key = writeTotals();
            result.moved = stats_;
        } catch (const std::exception& e) {
            addFault(result,
                QStringLiteral("事業所 %1 の請求書の集計を書き込めませんでした。\n%2")
                    .arg(pvdNo_, faultText(e, QStringLiteral("書き込みに失敗しました。"))));
        }
    }
    // Done after a failed write too, so the totals are given up and cannot leak into the next
    // month; key and moved then stay empty.
    clearTotals();
    fault_.clear();
    return result;
}

// The law number printed on a row, counted from 1, in the layout of the month. Row 9 is law 57
// before 2009-04, 81 up to 2014-12 and 51 from 2015-01. Row 1, a row outside 1 to 16, and row 16
// of the middle layout give 0.
int GetBillPubLawNo(long row, const QDate& month)
{
    static const int before2009[] = { 0, 12, 12, 10, 21, 15, 19, 51, 57, 81, 86, 87, 88, 66, 58, 25 };
    static const int to2014[] = { 0, 12, 12, 10, 21, 15, 19, 51, 81, 86, 87, 88, 66, 58, 25, 0 };
    static const int from2015[] = { 0, 12, 12, 10, 21, 15, 19, 54, 51, 81, 86, 87, 88, 66, 58, 25 };
    if (row < 1 || row > 16)
        return 0;
    const int* table = month < kBillEra2009 ? before2009 : month < kBillEra2015 ? to2014 : from2015;
    return table[row - 1];
}

// The index of the first of a law's four totals in the month's layout. From row 4 on, it is 14 + 4
// * row for the law GetBillPubLawNo gives: row 9 from 2015-01 is law 51, column 50. Change both
// tables together, or amounts land beside another law's number.
int GetBillPubColumn(int lawNo, const QDate& month)
{
    const int era = month < kBillEra2009 ? 0 : month < kBillEra2015 ? 1 : 2;
    struct Law {
        int law;
        int column[3];
    };
    // The three columns follow era 0, 1 and 2. Law 57 has a block only in the first era; its -1
    // and 0 later on, like the 0 for an unlisted law, make sumPatient skip the slot.
    static const Law laws[] = { { 10, { 30, 30, 30 } }, { 12, { 16, 16, 16 } }, { 15, { 38, 38, 38 } },
        { 19, { 42, 42, 42 } }, { 21, { 34, 34, 34 } }, { 25, { 78, 74, 78 } }, { 51, { 46, 46, 50 } },
        { 54, { 82, 82, 46 } }, { 57, { 50, -1, 0 } }, { 58, { 74, 70, 74 } }, { 66, { 70, 66, 70 } },
        { 81, { 54, 50, 54 } }, { 86, { 58, 54, 58 } }, { 87, { 62, 58, 62 } }, { 88, { 66, 62, 66 } } };
    for (const Law& l : laws)
        if (l.law == lawNo)
            return l.column[era];
    return 0;
}

} // namespace tvn::claimout
