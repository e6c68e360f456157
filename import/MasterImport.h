#pragma once

#include "import/ImportRun.h"

namespace tvn::import {

// The master runs of the import screen. Each reads every row of the
// source's table, adds a list row for it (its key and name), matches it with
// the current database by its key and writes it by its rule, marking
// "処理" and "結果"; a row that fails (the database refuses it, or a value
// its column does not take: SetSourceValue) is marked "× " with the cause
// and the run goes on. A run never deletes a row. It writes in one
// transaction, each row in a savepoint of its own, so that a row that fails
// leaves nothing, and a crash, or a source that cannot be read part-way
// (SourceFailed), leaves the masters as they were before the run.
//
// Offices (m_pvd): matched by pvd_no as text; a match is overwritten by
// every column of the same name but area_type_old, which it keeps ("更新");
// a new office gets every column but area_type_old ("新規"). "自/他" shows
// "自" when pvd_self_flg reads 1.
RunEnd ImportPvdMaster(OldDatabase& source, dao::Database& db, ImportList& list);
// Insurers (m_insr): matched by insr_no as text; updated ("更新") or added
// ("新規") with every column.
RunEnd ImportInsrMaster(OldDatabase& source, dao::Database& db, ImportList& list);
// Public-expense kinds (m_pub_exp): matched by pub_exp_no as a number; a
// kind that exists is never written ("(既存)", "-"); a new one is added
// with every column ("追加", "○").
RunEnd ImportPubExpMaster(OldDatabase& source, dao::Database& db, ImportList& list);

// What the screen asks about before a master run: the run's table (m_pvd,
// m_insr or m_pub_exp) when its columns do not agree with the current
// table's (MismatchedSourceColumns; the key and the columns the run leaves
// out count as present). Nothing when either database lacks the table or
// the source lacks its key, or holds it as another type, which the run
// refuses.
QList<MismatchedColumns> MismatchedMasterColumns(
    OldDatabase& source, dao::Database& db, const QString& table);

} // namespace tvn::import
