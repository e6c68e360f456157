#pragma once

#include "tests/import/OldSource.h"

namespace tvn::test {

// Two patients of the earlier version with what belongs to them.
//
// A (pat_id 40000, above 16 bits): "[0001] 山田太郎 (131011/0000012345)",
// hidden; the flags of 疾病・状態等 (texts, as the earlier version kept
// them) _1 "1", _2 "2", _3 "1", _4 "0", _5 "2" (so "43 92"); two medical-insurance rows, three care-level
// rows (the first without planner, planner's number and rate, the third with an empty planner), a
// public-expense period, a public expense of the older kind (m_insd_pub_exp), results of February, March
// (two) and April 2015 and of March 2014, weekly plans of February and March 2015, two patterns, one document
// of each kind, a care plan (id 5) with three problem rows, and two instruction rows.
//
// B (pat_id 7): "[0002] 鈴木花子 (131029/0000067890)" without flags; one
// medical-insurance row, one result of March 2015, a care plan (id 6)
// with one problem row, one instruction row.
inline constexpr qint64 kOldA = 40000;
inline constexpr qint64 kOldB = 7;
inline const QString kLabelA = QStringLiteral("※[0001] 山田太郎 (131011/0000012345)");
inline const QString kLabelB = QStringLiteral("[0002] 鈴木花子 (131029/0000067890)");
QList<JetTableData> TwoPatients();
// The same without the tables named.
QList<JetTableData> TwoPatientsWithout(const QStringList& names);

// The tables with one column of one table renamed (as a changed byte of its
// name in the table's definition leaves it), or left out with its values.
QList<JetTableData> WithColumnRenamed(
    QList<JetTableData> tables, const QString& table, const QString& from, const QString& to);
QList<JetTableData> WithoutColumn(QList<JetTableData> tables, const QString& table, const QString& column);
// The tables with one column of one table changed to another type, each
// value it held become value (as the bytes of a changed type read).
QList<JetTableData> WithColumnType(QList<JetTableData> tables, const QString& table, const QString& column,
    JetType type, const Value& value);
// The same, each value kept (as a narrower number that still holds it).
QList<JetTableData> WithColumnType(
    QList<JetTableData> tables, const QString& table, const QString& column, JetType type);
// The tables with a column added to one table, null in every row.
QList<JetTableData> WithColumnAdded(
    QList<JetTableData> tables, const QString& table, const JetColumn& column);

} // namespace tvn::test
