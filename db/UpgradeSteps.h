#pragma once

// The schema-upgrade steps that UpgradeDataBase runs. Each takes the open
// database by reference (a step that compacts replaces it with the reopened
// connection) and the version the database had when the run began, and
// answers whether it changed something (or as noted). Steps write their own
// version row through SetDBVersion, which never lowers it.

#include "platform/dao/Dao.h"

#include <QString>
#include <QStringList>

namespace tvn::db {

using dao::DatabasePtr;

// Steps of databases below "3." (the driver tests the version).
bool UpdateDB_1_00_02a(DatabasePtr& db, const QString& stored);
bool UpdateDB_1_00_02b(DatabasePtr& db, const QString& stored);
bool FixWeeklyPlanViewIndex(DatabasePtr& db, const QString& stored);
bool UpdateDB_1_00_03(DatabasePtr& db, const QString& stored);
bool UpdateDB_1_00_04(DatabasePtr& db, const QString& stored);
bool SetPvdSvc43Flag(DatabasePtr& db);
bool SetPvdSvc31Flag(DatabasePtr& db);
bool UpdateDB_2_00_00(DatabasePtr& db, const QString& stored);
bool UpdateDB_2_00_09(DatabasePtr& db, const QString& stored);
bool UpdateDB_2_00_10(DatabasePtr& db, const QString& stored);
bool UpdateDB_2_01_00(DatabasePtr& db, const QString& stored);
bool UpdateDB_2_01_03b(DatabasePtr& db, const QString& stored);
bool UpdateDB_2_01_04(DatabasePtr& db, const QString& stored);

// Steps that run on every start (their own tests decide).
bool UpdateDB_3_00_00(DatabasePtr& db, const QString& stored);
bool UpdateDB_3_01_00(DatabasePtr& db, const QString& stored);
bool UpdateDB_3_02_01(DatabasePtr& db, const QString& stored);
bool UpdateDB_3_02_05(DatabasePtr& db, const QString& stored);
bool UpdateDB_3_02_10(DatabasePtr& db, const QString& stored);
bool UpdateDB_3_02_11(DatabasePtr& db, const QString& stored);
bool UpdateDB_4_00_00(DatabasePtr& db, const QString& stored);
bool UpdateDB_4_00_01a(DatabasePtr& db, const QString& stored);
bool UpdateDB_4_00_02(DatabasePtr& db, const QString& stored);
bool UpdateDB_4_00_07(DatabasePtr& db, const QString& stored);
bool UpdateDB_4_01_00(DatabasePtr& db, const QString& stored);
bool UpdateDB_4_01_06(DatabasePtr& db, const QString& stored);
bool UpdateDB_5_00_00(DatabasePtr& db, const QString& stored);
bool UpdateDB_5_00_04(DatabasePtr& db, const QString& stored);
bool UpdateDB_5_00_07(DatabasePtr& db, const QString& stored);
// Creates every table of the current schema (Schema.h currentTables) that
// the file lacks, at its current shape: a file made before a table existed
// (a work table, the vouchers) gets it at its next start. Runs after the
// version steps, at every start, once the file is at the current version.
bool AddMissingTables(DatabasePtr& db, const QString& stored);

// Pieces of the steps.
bool AddInsrFields(dao::Database& db, const QString& table);
bool AddMedInsrNmField(dao::Database& db);
void FillMedInsrNm(dao::Database& db);
bool AddJigyoushashimeiField(dao::Database& db, const QString& table);

// Patients with more than one open medical-insurance period, one line each
// (FormatPatList), in the order of their kana names; true when any.
bool CheckMedInsHist(dao::Database& db, QString& list);
// Appends a line break, then "(code)" when the code is not empty, then the name.
void FormatPatList(const QString& patCd, const QString& patNm, QString& list);

// Seeds m_med_sijisho_hist from the instruction periods of m_insd for one
// patient, or for every patient when patId is negative. A patient who has
// any instruction history already is skipped. Throws on the first failure
// (the rows before it stay).
void MakeSijishoHist(qint64 patId, dao::Database& db);
// The start-and-end field pairs of m_insd that hold the periods of one kind
// of instruction (0 to 3); empty for any other kind.
QStringList ReadSijishoFields(int histType);

} // namespace tvn::db
