#include "import/PatientTables.h"

#include "db/Schema.h"
#include "import/ImportRun.h"

#include <algorithm>

namespace tvn::import {

namespace {

// The cleared group, by name.
const QStringList kCleared {
    // The patient row, its histories and documents.
    QStringLiteral("m_insd"),
    QStringLiteral("m_insd_pub_exp"),
    QStringLiteral("m_med_ins_hist"),
    QStringLiteral("m_nurs_stat_hist"),
    QStringLiteral("m_med_sijisho_hist"),
    QStringLiteral("f04b"),
    QStringLiteral("f05"),
    QStringLiteral("f06"),
    QStringLiteral("f07"),
    QStringLiteral("f08"),
    // Public-expense periods, results, weekly plans and patterns.
    QStringLiteral("m_pub_exp_hist"),
    QStringLiteral("t_svc_result"),
    QStringLiteral("t_weekly_svc_plan"),
    QStringLiteral("t_svc_ptn"),
    // Plans, states and work rows of a patient.
    QStringLiteral("t_monthly_svc_plan"),
    QStringLiteral("t_report_printed"),
    QStringLiteral("svc_use_header"),
    QStringLiteral("w_print_queue"),
};

// The kept group: whole names, and prefixes ending in "*".
const QStringList kKept {
    QStringLiteral("npb_*"),
    QStringLiteral("t_bill_*"),
    QStringLiteral("t_med_bill_*"),
    QStringLiteral("svc_dtl*"),
    QStringLiteral("r_nib_header"),
    QStringLiteral("print_work01"),
    QStringLiteral("present_mng_header"),
};

// Tables that hang from a cleared table, the deepest first.
const QList<DependentTable> kDependents {
    { QStringLiteral("f08sub"), QStringLiteral("F8_ID"), QStringLiteral("f08"), QStringLiteral("ID") },
    { QStringLiteral("svc_use_monthly_plan_result"), QStringLiteral("svc_con_id"),
        QStringLiteral("svc_use_contents"), QStringLiteral("svc_con_id") },
    { QStringLiteral("svc_use_contents"), QStringLiteral("svc_use_id"), QStringLiteral("svc_use_header"),
        QStringLiteral("svc_use_id") },
    { QStringLiteral("svc_use_limit_of_provision"), QStringLiteral("svc_use_id"),
        QStringLiteral("svc_use_header"), QStringLiteral("svc_use_id") },
    { QStringLiteral("svc_use_dtl_1"), QStringLiteral("svc_use_id"), QStringLiteral("svc_use_header"),
        QStringLiteral("svc_use_id") },
    { QStringLiteral("svc_use_dtl_2"), QStringLiteral("svc_use_id"), QStringLiteral("svc_use_header"),
        QStringLiteral("svc_use_id") },
    { QStringLiteral("svc_use_dtl_1_work"), QStringLiteral("svc_use_id"), QStringLiteral("svc_use_header"),
        QStringLiteral("svc_use_id") },
    { QStringLiteral("svc_use_dtl_2_work"), QStringLiteral("svc_use_id"), QStringLiteral("svc_use_header"),
        QStringLiteral("svc_use_id") },
};

bool matches(const QString& table, const QString& pattern)
{
    if (pattern.endsWith(QLatin1Char('*')))
        return table.startsWith(pattern.chopped(1), Qt::CaseInsensitive);
    return table.compare(pattern, Qt::CaseInsensitive) == 0;
}

const DependentTable* dependentOf(const QString& table)
{
    for (const DependentTable& d : kDependents)
        if (d.table.compare(table, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

} // namespace

PatientTableGroup GroupOfPatientTable(const QString& table)
{
    const auto in = [&table](const QStringList& patterns) {
        return std::any_of(
            patterns.begin(), patterns.end(), [&table](const QString& p) { return matches(table, p); });
    };
    if (in(kCleared))
        return PatientTableGroup::Cleared;
    if (in(kKept))
        return PatientTableGroup::Kept;
    return PatientTableGroup::Unsorted;
}

QStringList SchemaPatientTables()
{
    static const QStringList tables = [] {
        QStringList out;
        for (const db::TableSpec& t : db::currentTables())
            if (std::any_of(t.columns.begin(), t.columns.end(), [](const db::ColumnSpec& c) {
                    return c.name.compare(QLatin1String("pat_id"), Qt::CaseInsensitive) == 0;
                }))
                out << t.name;
        return out;
    }();
    return tables;
}

const ClearedTables& TablesClearedByWholeImport()
{
    static const ClearedTables tables = [] {
        ClearedTables out;
        out.dependents = kDependents;
        for (const QString& t : SchemaPatientTables())
            if (GroupOfPatientTable(t) == PatientTableGroup::Cleared
                && t.compare(QStringLiteral("m_insd"), Qt::CaseInsensitive) != 0)
                out.withPatient << t;
        if (!out.withPatient.contains(QStringLiteral("m_insd_pub_exp"), Qt::CaseInsensitive))
            out.withPatient << QStringLiteral("m_insd_pub_exp");
        out.withPatient << QStringLiteral("m_insd");
        return out;
    }();
    return tables;
}

QString RowsOfPatient(const QString& table)
{
    if (const DependentTable* d = dependentOf(table))
        return QStringLiteral("%1 IN (SELECT %2 FROM %3 WHERE %4)")
            .arg(Bracketed(d->link), Bracketed(d->parentKey), Bracketed(d->parent), RowsOfPatient(d->parent));
    return QStringLiteral("pat_id = ?");
}

void ClearAllPatients(dao::Database& db)
{
    const ClearedTables& t = TablesClearedByWholeImport();
    for (const DependentTable& d : t.dependents)
        if (HasTable(db, d.table))
            db.Execute(QStringLiteral("DELETE FROM %1").arg(Bracketed(d.table)), dao::dbFailOnError);
    for (const QString& table : t.withPatient)
        if (HasTable(db, table))
            db.Execute(QStringLiteral("DELETE FROM %1").arg(Bracketed(table)), dao::dbFailOnError);
}

void DeletePatientRows(dao::Database& db, qint64 patId)
{
    const ClearedTables& t = TablesClearedByWholeImport();
    const auto remove = [&](const QString& table) {
        db.Execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(Bracketed(table), RowsOfPatient(table)),
            dao::dbFailOnError, { patId });
    };
    // A table, and every table it hangs from, must be there.
    const auto present = [&db](const QString& table) {
        for (const DependentTable* d = dependentOf(table); d; d = dependentOf(d->parent))
            if (!HasTable(db, d->table) || !HasTable(db, d->parent))
                return false;
        return HasTable(db, table);
    };
    for (const DependentTable& d : t.dependents)
        if (present(d.table))
            remove(d.table);
    for (const QString& table : t.withPatient)
        if (HasTable(db, table))
            remove(table);
}

} // namespace tvn::import
