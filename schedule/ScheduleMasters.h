#pragma once

#include "db/DbSession.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tvn::schedule {

// The masters behind the schedule screen's pick list and detail panels: which
// kinds some office provides (m_pvd with m_svc_master), the offices of a
// kind, an office's facilities and special-area flag, the patient's newest
// care level and the preset texts of その他 and 主な日常生活上の活動. Each call
// opens a session of its own; what it cannot read it adds to faults (the
// error's description in a plain box, unless a comment says otherwise) for
// the screen to show.

// The pick list: in the order svc11, svc12, svc13, svc00, svc14, svc15,
// svc16, svc17, svc21, svc22, svc23, svc31, svc99, the m_svc_master name of
// every kind that some office flags "2" (その他 always, but only in plan mode
// "CP"), 短期入所療養介護 once; in plan mode "主な日常生活上の活動" last. An
// error adds "エラー:" number ":" description (critical icon, title
// "SetupSvcList") to faults and answers what was listed before it.
QStringList SetupSvcList(const QString& mode, db::DbFaults& faults);

// One office of a kind: the combo text and the hidden number beside it.
struct PvdEntry {
    QString name; // pvd_nm
    QString no; // pvd_no

    friend bool operator==(const PvdEntry&, const PvdEntry&) = default;
};
// The offices that provide the kind named (full or short name), in table
// order: 短期入所療養介護 those with svc22_flg or svc23_flg "2", any other kind
// those with its own flag "2"; none for その他, 主な日常生活上の活動 and names
// not in the kind table. When exactly one is listed the screen selects it.
QList<PvdEntry> LoadPvdListBySvc(const QString& name, db::DbFaults& faults);

// The m_pvd row of an office, column name to text (null as ""), for the
// presets; empty, with the error in faults, when the office has no row.
QHash<QString, QString> ReadPvdRow(const QString& pvdNo, db::DbFaults& faults);

// The facility kinds of short-stay medical care that the office provides, in
// the order 介護老人保健施設 (svc22_flg), 療養型病床群を有する病院 (svc23_rh_flg),
// 療養型病床群を有する診療所 (svc23_rc_flg), 老人性痴呆疾患病棟 (svc23_dh_flg),
// 基準適合診療所 (svc23_sc_flg), 介護力強化病院 (svc23_kk_flg).
QStringList LoadPvdFacTypes(const QString& pvdNo, db::DbFaults& faults);

// True when the office lies in a special area (sp_area_flg "2"); false, with
// the error in faults, when it has no row.
bool GetPvdSpAreaFlg(const QString& pvdNo, db::DbFaults& faults);

// The nurs_stat of the patient's newest care-level row by apply_date, or ""
// when it is null or the patient has none.
QString GetLatestNursStat(qint32 patId, db::DbFaults& faults);

// The ten preset texts of その他 (m_oth_master) and of 主な日常生活上の活動
// (m_actv_master): every column of the first row but the last. Throw
// (dao::Error 3021 for an empty table, std::runtime_error for a null text);
// the caller handles it.
QStringList LoadOthMaster();
QStringList LoadActvMaster();
// Stores ten texts as actv01 .. actv10 of the first m_actv_master row. False
// after an error (in faults).
bool RegActvMaster(const QStringList& texts, db::DbFaults& faults);

} // namespace tvn::schedule
