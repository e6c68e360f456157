/*
 * Fills the two work tables that a usage voucher's annex is printed from, by copying the stored
 * lines of one voucher. CreateSvcUseWork first clears old work rows, then copies the annex lines
 * and the short-stay lines, all in one transaction. The rpType decides how much is cleared and how
 * the short-stay lines are grouped. Rows travel as maps from lower-case column name to value, and
 * the insert takes from them the columns the work table has. Errors are logged and added to the
 * caller's fault list, and the answer is then false.
 */
#include "schedule/SvcUseAnnexWork.h"

#include "platform/types/Currency.h"
#include "platform/win/MsgBox.h"
#include "schedule/Log.h"
#include "schedule/ScheduleDb.h"
#include "schedule/SvcUseVoucher.h"

#include <algorithm>
#include <optional>

namespace tvn::schedule {

namespace {

// Adds a row to a work table: the columns the table has, in the row's values.
void addWorkRow(
    dao::Database& db, const QString& table, const QStringList& fields, const QHash<QString, tvn::Value>& row)
{
    // The three lists grow together because the values are bound by position: the nth mark belongs
    // to the nth column. A table column that the row lacks stays out of the statement, and a row
    // value without a table column is dropped.
    QStringList columns;
    QStringList marks;
    QList<tvn::Value> values;
    for (const QString& f : fields) {
        // The row's keys must be lower case already; only the table's spelling is folded here.
        const auto it = row.constFind(f.toLower());
        if (it == row.cend())
            continue;
        columns << f;
        marks << QStringLiteral("?");
        values << *it;
    }
    db.Execute(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(u','), marks.join(u',')),
        dao::dbFailOnError, values);
}

// A work table that rows are added to. Its field list is read with the
// first row: reading it refreshes the connection's table definitions, which
// costs more than the rest of a print copy, and most vouchers (every one of
// the results mode) have no annex lines to copy.
class WorkTable {
public:
    WorkTable(dao::Database& db, QString table)
        : db_(db)
        , table_(std::move(table))
    {
    }
    void add(const QHash<QString, tvn::Value>& row)
    {
        if (!fields_)
            fields_ = GetFieldList(db_, table_).split(u',');
        addWorkRow(db_, table_, *fields_, row);
    }

private:
    // Held by reference, so the connection must outlive this object.
    dao::Database& db_;
    QString table_;
    // Kept once read: a column added to the table after the first row is not seen.
    std::optional<QStringList> fields_;
};

// Reads the record the recordset stands on, without moving it. Lower-case keys let the copy code
// and addWorkRow find a column however the database spells it.
QHash<QString, tvn::Value> rowValues(const dao::Recordset& rs)
{
    QHash<QString, tvn::Value> row;
    for (int i = 0; i < rs.fieldCount(); ++i)
        row.insert(rs.fieldName(i).toLower(), rs.value(i));
    return row;
}

// Turns a zero sum into a null value, which the test for an empty closing line relies on.
tvn::Value nonZero(tvn::Currency sum)
{
    return sum == tvn::Currency() ? tvn::Value() : tvn::Value(sum);
}

// The short-stay copies: every line for "U"; for "P" the "S" lines of each
// provider and the other providers' totals.
void copyShortStay(dao::Database& db, qint32 id, const QString& rpType, const QStringList& providers)
{
    WorkTable work(db, QStringLiteral("svc_use_dtl_2_work"));
    auto rs
        = db.OpenRecordset(QStringLiteral("SELECT * FROM svc_use_dtl_2 WHERE svc_use_id=? ORDER BY line_no"),
            dao::dbOpenForwardOnly, dao::dbReadOnly, { id });
    // The lines are held in memory because the recordset only runs forward, while "P" goes through
    // them once for each provider.
    std::vector<QHash<QString, tvn::Value>> lines;
    for (; !rs->Eof(); rs->MoveNext())
        lines.push_back(rowValues(*rs));
    rs->Close();
    const QString groupCd = QStringLiteral("group_cd");
    if (rpType == QLatin1String("U")) {
        for (auto line : lines) {
            line.insert(groupCd, QString());
            work.add(line);
        }
        return;
    }
    for (const QString& provider : providers) {
        static const char* const kSums[] = { "class_limit_pts", "ins_cost", "ins_present", "burden_ins",
            "pts_excess", "burden_excess", "total_days", "present_days", "days_excess" };
        // What the other providers' "S" lines add up to, started afresh for each provider. With
        // ins_cost 100 for A, 250 for B and 50 for C, the closing line of A gets 300, that of B
        // 150 and that of C 350.
        QHash<QString, tvn::Currency> sums;
        for (auto line : lines) {
            // Lines with another flag are neither copied nor summed for "P".
            if (line.value(QStringLiteral("addition_flg")).toString() != QLatin1String("S"))
                continue;
            if (line.value(QStringLiteral("pvd_cd")).toString() == provider) {
                line.insert(groupCd, provider);
                work.add(line);
            } else {
                for (const char* c : kSums)
                    sums[QLatin1String(c)] += line.value(QLatin1String(c)).toCurrency();
            }
        }
        // A lone provider has no others to total. The list also holds providers that have annex
        // lines only; such a one gets no lines of its own here but can still get a closing line.
        if (providers.size() < 2)
            continue;
        QHash<QString, tvn::Value> other;
        other.insert(QStringLiteral("svc_use_id"), id);
        other.insert(groupCd, provider);
        other.insert(QStringLiteral("line_no"), 9999);
        other.insert(QStringLiteral("pvd_nm"), QStringLiteral("他事業所"));
        other.insert(QStringLiteral("svc_con"), QStringLiteral("他事業所合計"));
        // Sums of 0 become null, so others with class_limit_pts 500 but no ins_cost and no
        // burden_excess give no closing line.
        for (const char* c : kSums)
            other.insert(QLatin1String(c), nonZero(sums.value(QLatin1String(c))));
        // A closing line without any cost says nothing.
        if (other.value(QStringLiteral("ins_cost")).isNull()
            && other.value(QStringLiteral("burden_excess")).isNull())
            continue;
        work.add(other);
    }
}

} // namespace

// Runs the copy on the main session, which stays open until the other overload returns. A session
// that cannot be opened adds its own fault and nothing is copied.
bool CreateSvcUseWork(qint32 svcUseId, const QString& rpType, db::DbFaults& faults)
{
    const db::DbSession session = db::DbSession::Main();
    if (!session.ok()) {
        qCWarning(lcSchedule) << "CreateSvcUseWork" << svcUseId << rpType << session.fault().message;
        faults.push_back(session.fault());
        return false;
    }
    return CreateSvcUseWork(session.db(), svcUseId, rpType, faults);
}

// Does the work on the caller's connection. The commit is reached only after the clearing and both
// copies have succeeded; an exception on the way leaves the inner block first, so the transaction
// object is gone before the fault is recorded.
bool CreateSvcUseWork(dao::Database& db, qint32 svcUseId, const QString& rpType, db::DbFaults& faults)
{
    try {
        {
            dao::Transaction tx(db, "schedule/CreateSvcUseWork");
            const bool user = rpType == QLatin1String("U");
            for (const char* table : { "svc_use_dtl_1_work", "svc_use_dtl_2_work" }) {
                // The user's copy empties the tables whole, as the annex print expects.
                if (user)
                    db.Execute(
                        QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)), dao::dbFailOnError);
                else
                    db.Execute(QStringLiteral("DELETE FROM %1 WHERE svc_use_id=?").arg(QLatin1String(table)),
                        dao::dbFailOnError, { svcUseId });
            }
            // With an rpType other than "U" and "P" the voucher's work rows are just removed, and
            // the result is still true.
            if (user || rpType == QLatin1String("P")) {
                WorkTable work(db, QStringLiteral("svc_use_dtl_1_work"));
                for (const StoredRow& line : LoadAnnexLines(db, svcUseId, rpType))
                    work.add(line.values);
                QStringList providers;
                // UNION drops duplicates, so a provider found in both tables is listed once;
                // listed twice, its group would be written twice.
                auto rs = db.OpenRecordset(
                    QStringLiteral("SELECT pvd_cd FROM svc_use_dtl_1 WHERE svc_use_id=? UNION "
                                   "SELECT pvd_cd FROM svc_use_dtl_2 WHERE svc_use_id=?"),
                    dao::dbOpenSnapshot, dao::dbReadOnly, { svcUseId, svcUseId });
                for (; !rs->Eof(); rs->MoveNext())
                    providers << rs->value(0).toString();
                rs->Close();
                // The query states no order, so sorting by code fixes the order in which the
                // groups are written.
                std::sort(providers.begin(), providers.end());
                copyShortStay(db, svcUseId, rpType, providers);
            }
            tx.commit();
        }
        return true;
    } catch (const std::exception& e) {
        const QString text = detail::errorText(e);
        qCWarning(lcSchedule) << "CreateSvcUseWork" << svcUseId << rpType << text;
        // Added behind faults already in the list, with the error's text on a second line.
        faults.push_back(
            { 0, QStringLiteral("別表の印刷データが作成できませんでした\n") + text, win::vbExclamation });
        return false;
    }
}

// Gives the column names joined by commas, in the order of the table's definition. The refresh
// comes first so that the names reflect the table as it is now. A failure is logged and answered
// with an empty string, not thrown, so callers must not expect an exception.
QString GetFieldList(dao::Database& db, const QString& table)
{
    try {
        db.TableDefs().Refresh();
        return db.TableDefs()[table].Fields().names().join(u',');
    } catch (const std::exception& e) {
        qCWarning(lcSchedule) << "GetFieldList" << table << detail::errorText(e);
        return {};
    }
}

} // namespace tvn::schedule
