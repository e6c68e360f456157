/*
 * Answers the pick list and detail panel questions from the office and kind masters, and writes
 * back one of them, the row of activity texts. Most calls run their query in a lambda handed to
 * guarded with the faults list, so the result variable is declared outside it and an error leaves
 * it with what was filled before. SetupSvcList catches errors itself to build a fault with its own
 * title and icon, while the two preset loaders let them out to the caller. Lookups of a single
 * office share providerRow, and a flag counts as set when it is 2.
 */
#include "schedule/ScheduleMasters.h"

#include "platform/dao/Error.h"
#include "platform/types/Value.h"
#include "platform/win/MsgBox.h"
#include "schedule/Log.h"
#include "schedule/ScheduleDb.h"
#include "schedule/ServiceData.h"

#include <stdexcept>

namespace tvn::schedule {

using detail::guarded;

namespace {
const QString kDailyActivities = QStringLiteral("主な日常生活上の活動");
// Compared with the names read from m_svc_master, so it must match the stored text exactly for the
// kind to be listed once.
const QString kShortStayMed = QStringLiteral("短期入所療養介護");

// The kinds' columns in m_svc_master with their offices' flag columns in
// m_pvd; その他 has no flag and counts as provided.
struct KindColumn {
    const char* name;
    // Null when the kind has no flag column; the query then selects the constant 2 in its place.
    const char* flag;
};
// The order is both the order of the pick list and the column order of the two queries. Keep svc22
// and svc23 side by side: the test for a repeated name looks only at the neighbour.
constexpr KindColumn kKindColumns[] = { { "svc11", "svc11_flg" }, { "svc12", "svc12_flg" },
    { "svc13", "svc13_flg" }, { "svc00", "svc00_flg" }, { "svc14", "svc14_flg" }, { "svc15", "svc15_flg" },
    { "svc16", "svc16_flg" }, { "svc17", "svc17_flg" }, { "svc21", "svc21_flg" }, { "svc22", "svc22_flg" },
    { "svc23", "svc23_flg" }, { "svc31", "svc31_flg" }, { "svc99", nullptr } };

struct Facility {
    const char* flag;
    const char16_t* name;
};
// The order here is the order of the answer. The names are UTF-16 literals, as QString::fromUtf16
// expects.
constexpr Facility kFacilities[]
    = { { "svc22_flg", u"介護老人保健施設" }, { "svc23_rh_flg", u"療養型病床群を有する病院" },
          { "svc23_rc_flg", u"療養型病床群を有する診療所" }, { "svc23_dh_flg", u"老人性痴呆疾患病棟" },
          { "svc23_sc_flg", u"基準適合診療所" }, { "svc23_kk_flg", u"介護力強化病院" } };

// The m_pvd row of an office; dao::Error 3021 when it has none.
dao::RecordsetPtr providerRow(dao::Database& db, const QString& pvdNo)
{
    dao::RecordsetPtr rs = db.OpenRecordset(QStringLiteral("SELECT * FROM m_pvd WHERE pvd_no=?"),
        dao::dbOpenSnapshot, dao::dbReadOnly, { pvdNo });
    if (rs->Eof())
        throw dao::Error(dao::errNoCurrentRecord, QStringLiteral("カレント レコードがありません。"));
    // The recordset is handed over still standing on its row, so callers read values without
    // moving.
    return rs;
}

// The first row of a one-row preset master, every column but the last as text.
QStringList presetTexts(const QString& table)
{
    const db::DbSession session = db::DbSession::Main();
    if (!session.ok())
        throw dao::Error(session.fault().number, session.fault().message);
    dao::RecordsetPtr rs = session.db().OpenRecordset(table, dao::dbOpenTable, dao::dbReadOnly);
    if (rs->Eof())
        throw dao::Error(dao::errNoCurrentRecord, QStringLiteral("カレント レコードがありません。"));
    QStringList texts;
    // Stops before the last column: with 11 columns k runs from 0 to 9 and ten texts come back.
    for (int k = 0; k <= rs->fieldCount() - 2; ++k) {
        const Value v = rs->value(k);
        if (v.isNull())
            throw std::runtime_error("Null の使い方が不正です。");
        texts << v.toString();
    }
    return texts;
}
}

QStringList SetupSvcList(const QString& mode, db::DbFaults& faults)
{
    QStringList list;
    try {
        const db::DbSession session = db::DbSession::Main();
        if (!session.ok()) {
            faults.push_back(session.fault());
            return list;
        }
        dao::Database* db = &session.db();
        QStringList flagSql, nameSql;
        for (const KindColumn& k : kKindColumns) {
            // For svc99 the select list holds a plain 2, so it passes the same flag test as the
            // flagged kinds.
            flagSql << (k.flag ? QStringLiteral("MAX(%1)").arg(QLatin1String(k.flag)) : QStringLiteral("2"));
            nameSql << QLatin1String(k.name);
        }
        // MAX folds the offices into one row, so one office with a 2 is enough as long as no
        // office holds a higher value. Column c here and column c of names belong to the same
        // entry of kKindColumns.
        dao::RecordsetPtr flags = db->OpenRecordset(
            QStringLiteral("SELECT ") + flagSql.join(u',') + QStringLiteral(" FROM m_pvd"),
            dao::dbOpenSnapshot);
        dao::RecordsetPtr names = db->OpenRecordset(
            QStringLiteral("SELECT ") + nameSql.join(u',') + QStringLiteral(" FROM m_svc_master"),
            dao::dbOpenSnapshot);
        const int count = int(std::size(kKindColumns));
        // A pass can advance c twice. With svc22 (9) flagged and svc23 (10) of the same name, 9 is
        // listed and the loop goes on at 11. With only svc23 flagged, 9 is passed over, and 10 is
        // listed without a skip because its neighbour before it has the same name.
        for (int c = 0; c < count; ++c) {
            if (flags->value(c).toDouble() != 2)
                continue;
            const QString name = names->value(c).toString();
            if (GetSvcShortName(name) != u"他" || mode == kModePlan)
                list << name;
            // Both short-stay medical columns name the same kind: list it once.
            if (name == kShortStayMed && c > 0 && names->value(c - 1).toString() != name)
                ++c;
        }
        if (mode == kModePlan)
            list << kDailyActivities;
    } catch (const std::exception& e) {
        // Only a dao::Error carries a number; other exceptions are reported with 0.
        const auto* dbError = dynamic_cast<const dao::Error*>(&e);
        qCWarning(lcSchedule) << "SetupSvcList" << detail::errorText(e);
        faults.push_back({ dbError ? dbError->number() : 0,
            QStringLiteral("エラー:") + QString::number(dbError ? dbError->number() : 0) + u':'
                + detail::errorText(e),
            win::vbCritical, QStringLiteral("SetupSvcList") });
    }
    return list;
}

QList<PvdEntry> LoadPvdListBySvc(const QString& name, db::DbFaults& faults)
{
    QList<PvdEntry> offices;
    const QString type = GetSvcTypeCd(name, {});
    // Only the kind table's own codes name a flag column.
    const SvcKind* kind = FindSvcKind(name);
    if (!kind || type == u"99" || type == u"XX")
        return offices;
    // Type 23 is spread over two flag columns, so an office with either one counts. Other kinds
    // have one column named after their code: a typeCd of 11 asks for svc11_flg='2'.
    const QString where = type == u"23" ? QStringLiteral("svc22_flg='2' OR svc23_flg='2'")
                                        : QStringLiteral("svc%1_flg='2'").arg(kind->typeCd);
    guarded("LoadPvdListBySvc", faults, [&](dao::Database& db) {
        dao::RecordsetPtr rs
            = db.OpenRecordset(QStringLiteral("SELECT pvd_nm, pvd_no FROM m_pvd WHERE ") + where,
                dao::dbOpenForwardOnly, dao::dbReadOnly);
        for (; !rs->Eof(); rs->MoveNext())
            offices << PvdEntry { rs->value(0).toString(), rs->value(1).toString() };
    });
    return offices;
}

QHash<QString, QString> ReadPvdRow(const QString& pvdNo, db::DbFaults& faults)
{
    QHash<QString, QString> row;
    guarded("ReadPvdRow", faults, [&](dao::Database& db) {
        dao::RecordsetPtr rs = providerRow(db, pvdNo);
        // Keyed by column name, so callers do not depend on the column order of m_pvd.
        for (int i = 0; i < rs->fieldCount(); ++i)
            row.insert(rs->fieldName(i), rs->value(i).toString());
    });
    return row;
}

QStringList LoadPvdFacTypes(const QString& pvdNo, db::DbFaults& faults)
{
    QStringList facilities;
    guarded("LoadPvdFacTypes", faults, [&](dao::Database& db) {
        dao::RecordsetPtr rs = providerRow(db, pvdNo);
        // A table without a facility's flag column (a file made before
        // svc23_kk_flg joined m_pvd) offers no such facility.
        for (const Facility& f : kFacilities)
            if (rs->fieldIndex(QLatin1String(f.flag)) >= 0
                && rs->value(QLatin1String(f.flag)).toString() == u"2")
                facilities << QString::fromUtf16(f.name);
    });
    return facilities;
}

bool GetPvdSpAreaFlg(const QString& pvdNo, db::DbFaults& faults)
{
    bool special = false;
    guarded("GetPvdSpAreaFlg", faults, [&](dao::Database& db) {
        // providerRow throws before the assignment when the office has no row, which leaves
        // special at false.
        special = providerRow(db, pvdNo)->value(QStringLiteral("sp_area_flg")).toString() == u"2";
    });
    return special;
}

QString GetLatestNursStat(qint32 patId, db::DbFaults& faults)
{
    QString stat;
    guarded("GetLatestNursStat", faults, [&](dao::Database& db) {
        dao::RecordsetPtr rs = db.OpenRecordset(
            QStringLiteral("SELECT nurs_stat FROM m_nurs_stat_hist WHERE pat_id = ? ORDER BY "
                           "apply_date DESC"),
            dao::dbOpenForwardOnly, dao::dbReadOnly, { patId });
        // The rows come newest first, so the first one is the answer and the rest are not read.
        if (!rs->Eof())
            stat = rs->value(0).toString();
    });
    return stat;
}

QStringList LoadOthMaster()
{
    return presetTexts(QStringLiteral("m_oth_master"));
}

QStringList LoadActvMaster()
{
    return presetTexts(QStringLiteral("m_actv_master"));
}

bool RegActvMaster(const QStringList& texts, db::DbFaults& faults)
{
    return guarded("RegActvMaster", faults, [&](dao::Database& db) {
        dao::RecordsetPtr rs
            = db.OpenRecordset(QStringLiteral("SELECT * FROM m_actv_master"), dao::dbOpenDynaset);
        if (rs->Eof())
            throw dao::Error(dao::errNoCurrentRecord, QStringLiteral("カレント レコードがありません。"));
        // Edit opens the current row for changes and Update stores them; the values set in between
        // are lost without it.
        rs->Edit();
        // n = 1 writes texts[0] to actv01 and n = 10 writes texts[9] to actv10. A shorter list
        // stores empty texts in the remaining columns, and entries past the tenth are ignored.
        for (int n = 1; n <= 10; ++n)
            rs->setValue(QStringLiteral("actv%1").arg(n, 2, 10, QLatin1Char('0')), texts.value(n - 1));
        rs->Update();
    });
}

} // namespace tvn::schedule
