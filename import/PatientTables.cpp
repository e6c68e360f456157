/*
 * Decides which tables lose their rows when patients are cleared, and carries out the deletes for
 * all patients or for one. The schema, kSourceTables and the fixed lists here are merged once into
 * TablesClearedByWholeImport, and both delete functions walk that result in its order. Dependent
 * tables come first, because the condition RowsOfPatient builds for them reads parent rows that
 * must still exist. The deletes open no transaction of their own, so undoing a partial clearing is
 * up to the caller.
 */
#include "import/PatientTables.h"

#include "db/Schema.h"
#include "import/ImportRun.h"
#include "import/SourceTables.h"

#include <algorithm>

namespace tvn::import {

namespace {

// The cleared group: the patient tables the import takes from the source
// (kSourceTables: the patient row, its histories, results, weekly plans,
// patterns, documents and instructions), and these, the plans, states and
// work rows of a patient, which the source does not give.
const QStringList kAlsoCleared {
    QStringLiteral("t_monthly_svc_plan"),
    QStringLiteral("t_report_printed"),
    QStringLiteral("svc_use_header"),
    QStringLiteral("w_print_queue"),
};

// Whether the table is one of the list's patient tables with a patient
// column (not one that hangs from another's rows).
bool isPatientSourceTable(const QString& table)
{
    // An unknown name gives null and so false; an empty parent marks a table picked by its own
    // patient column.
    const SourceTable* t = FindSourceTable(table);
    return t && t->patient && *t->parent == '\0';
}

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

// Tables that hang from a cleared table, the deepest first: those of the
// list (the care plan's problem rows), then the usage voucher's.
const QList<DependentTable> kDependents = [] {
    // The parent text has the form table.column: a value such as a.b is split at the dot into
    // parent a and parentKey b.
    QList<DependentTable> out;
    for (const SourceTable& t : kSourceTables)
        if (*t.parent != '\0')
            out << DependentTable { QString::fromLatin1(t.name), QString::fromLatin1(t.link),
                QString::fromLatin1(t.parent).section(QLatin1Char('.'), 0, 0),
                QString::fromLatin1(t.parent).section(QLatin1Char('.'), 1) };
    // The order within this list matters: svc_use_monthly_plan_result stands before
    // svc_use_contents, through whose rows its own are found.
    return out
        + QList<DependentTable> {
              { QStringLiteral("svc_use_monthly_plan_result"), QStringLiteral("svc_con_id"),
                  QStringLiteral("svc_use_contents"), QStringLiteral("svc_con_id") },
              { QStringLiteral("svc_use_contents"), QStringLiteral("svc_use_id"),
                  QStringLiteral("svc_use_header"), QStringLiteral("svc_use_id") },
              { QStringLiteral("svc_use_limit_of_provision"), QStringLiteral("svc_use_id"),
                  QStringLiteral("svc_use_header"), QStringLiteral("svc_use_id") },
              { QStringLiteral("svc_use_dtl_1"), QStringLiteral("svc_use_id"),
                  QStringLiteral("svc_use_header"), QStringLiteral("svc_use_id") },
              { QStringLiteral("svc_use_dtl_2"), QStringLiteral("svc_use_id"),
                  QStringLiteral("svc_use_header"), QStringLiteral("svc_use_id") },
              { QStringLiteral("svc_use_dtl_1_work"), QStringLiteral("svc_use_id"),
                  QStringLiteral("svc_use_header"), QStringLiteral("svc_use_id") },
              { QStringLiteral("svc_use_dtl_2_work"), QStringLiteral("svc_use_id"),
                  QStringLiteral("svc_use_header"), QStringLiteral("svc_use_id") },
          };
}();

bool matches(const QString& table, const QString& pattern)
{
    // The star is cut off and the rest compared as a prefix, so svc_dtl* takes svc_dtl itself as
    // well as longer names.
    if (pattern.endsWith(QLatin1Char('*')))
        return table.startsWith(pattern.chopped(1), Qt::CaseInsensitive);
    return table.compare(pattern, Qt::CaseInsensitive) == 0;
}

const DependentTable* dependentOf(const QString& table)
{
    // The pointer leads into the constant list and stays valid. Null means the table hangs from no
    // other, which ends the walks in RowsOfPatient and DeletePatientRows.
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
    // Tested before the kept patterns, so a table that fits both counts as cleared.
    if (isPatientSourceTable(table) || in(kAlsoCleared))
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
        const QString patients = QString::fromLatin1(PatientRowTable().name);
        // A schema table that is Kept or Unsorted is passed over here, so a new table keeps its
        // rows until it is sorted. The patient row is held back and appended after the loops.
        for (const QString& t : SchemaPatientTables())
            if (GroupOfPatientTable(t) == PatientTableGroup::Cleared
                && t.compare(patients, Qt::CaseInsensitive) != 0)
                out.withPatient << t;
        // The tables of the earliest databases alone, which the schema has
        // no more.
        for (const SourceTable& t : kSourceTables)
            if (t.earliestOnly && !out.withPatient.contains(QLatin1String(t.name), Qt::CaseInsensitive))
                out.withPatient << QString::fromLatin1(t.name);
        out.withPatient << patients;
        return out;
    }();
    return tables;
}

QString RowsOfPatient(const QString& table)
{
    // Each level wraps the parent's condition until a table without a parent ends it. For
    // svc_use_dtl_1 this gives, brackets aside, svc_use_id IN (SELECT svc_use_id FROM
    // svc_use_header WHERE pat_id = ?). However deep the nesting, one parameter remains. The
    // parents in kDependents must not form a loop, or the recursion would not end.
    if (const DependentTable* d = dependentOf(table))
        return QStringLiteral("%1 IN (SELECT %2 FROM %3 WHERE %4)")
            .arg(Bracketed(d->link), Bracketed(d->parentKey), Bracketed(d->parent), RowsOfPatient(d->parent));
    return QStringLiteral("pat_id = ?");
}

void ClearAllPatients(dao::Database& db)
{
    const ClearedTables& t = TablesClearedByWholeImport();
    // No condition reads the parent here, so the table's own presence is enough, unlike in
    // DeletePatientRows.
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
        // Climbs the chain because the nested SELECTs name every table in it, and one that is
        // absent would make the statement fail. For svc_use_monthly_plan_result it checks that
        // table and svc_use_contents, then svc_use_contents and svc_use_header, and stops there.
        for (const DependentTable* d = dependentOf(table); d; d = dependentOf(d->parent))
            if (!HasTable(db, d->table) || !HasTable(db, d->parent))
                return false;
        return HasTable(db, table);
    };
    // With svc_use_header emptied first, the subselect would find no voucher of the patient and
    // the voucher's lines would stay behind.
    for (const DependentTable& d : t.dependents)
        if (present(d.table))
            remove(d.table);
    for (const QString& table : t.withPatient)
        if (HasTable(db, table))
            remove(table);
}

} // namespace tvn::import
