#pragma once

#include "db/MainDatabase.h"
#include "db/Schema.h"
#include "platform/dao/Dao.h"
#include "platform/types/DateTime.h"
#include "svccode/SvcDtl.h"

#include <QDate>
#include <QTemporaryDir>

namespace tvn::bench {

// Points DbFilePath at a new database of the current schema in a temporary
// folder that lives as long as the program. True on the first call, when the
// caller fills it; false afterwards, when it is already filled.
inline bool NewBenchDatabase()
{
    static QTemporaryDir dir;
    static bool done = false;
    if (done)
        return false;
    done = true;
    db::DbFilePath = dir.filePath(QStringLiteral("data.tvn"));
    db::createNewDatabase(db::DbFilePath);
    return true;
}

// The month of recorded visits the month benchmarks work on.
inline const QDate kVisitMonth(2015, 5, 1);

// The care level of a patient: care levels 1 to 5 and the two support levels.
inline QString BenchCareLevel(int pat)
{
    static const char* const levels[] = { "21", "22", "23", "24", "25", "12", "13" };
    return QString::fromLatin1(levels[pat % 7]);
}

// A nurse's visit of 30 minutes to an hour with additions by the visit's
// number: an emergency now and then, same building, a hilly-area resident,
// and now and then a patient of a care level (periodic patrol has no
// preventive form) visited under periodic patrol.
inline QList<Value> VisitDetails(int pat, int visit)
{
    QList<Value> v;
    for (int i = 1; i <= svccode::SvcDtl::Count; ++i)
        v << Value(QStringLiteral("1"));
    v[2] = QStringLiteral("2"); // time category
    v[15] = Value();
    v[17] = Value();
    if (visit % 4 == 0)
        v[4] = QStringLiteral("2"); // emergency
    if (pat % 5 == 0)
        v[13] = QStringLiteral("2"); // same building
    if (pat % 7 == 0)
        v[8] = QStringLiteral("2"); // hilly area
    if (pat % 11 == 0 && BenchCareLevel(pat).startsWith(u'2')) {
        v[0] = QStringLiteral("3"); // periodic patrol, by the month
        v[17] = QStringLiteral("1");
    }
    return v;
}

// Writes, in one transaction, the two nursing offices (1310000001 the
// station's own, 1310000002 another in a special area) and, for patients
// 1..patients, a care level of the fiscal year and `visits` recorded visits
// of kVisitMonth every other day (t_svc_result, confirmed), a third of the
// patients visited by the other office.
inline void FillMonthOfVisits(int patients, int visits)
{
    auto conn = dao::DBEngine::defaultWorkspace().OpenDatabase(db::DbFilePath);
    dao::Transaction tx(*conn);
    conn->Execute(
        QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, sp_area_flg, "
                       "reduce13) VALUES ('1310000001', '訪問看護ステーション本店', '2', '2', NULL)"));
    conn->Execute(
        QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, sp_area_flg, "
                       "reduce13) VALUES ('1310000002', '訪問看護ステーション山手', '1', '1', 10)"));
    QString cols
        = QStringLiteral("pat_id, svc_y, svc_m, plan_date, svc_type_cd, pvd_no, start_time, end_time");
    QString marks = QStringLiteral("?, ?, ?, ?, '13', ?, '9:30', '10:30'");
    for (int i = 1; i <= svccode::SvcDtl::Count; ++i) {
        cols += QStringLiteral(", ") + svccode::SvcDtl::ColumnName(i);
        marks += QStringLiteral(", ?");
    }
    const QString visit = QStringLiteral("INSERT INTO t_svc_result (%1) VALUES (%2)").arg(cols, marks);
    for (int pat = 1; pat <= patients; ++pat) {
        conn->Execute(
            QStringLiteral("INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat, valid_from, valid_thru, "
                           "change_apply, apply_type) VALUES (?, ?, ?, ?, '3', '2')"),
            dao::dbFailOnError,
            { pat, BenchCareLevel(pat), Value(DateTime::fromDate(QDate(2015, 4, 1))),
                Value(DateTime::fromDate(QDate(2016, 3, 31))) });
        for (int v = 0; v < visits; ++v) {
            QList<Value> params { pat, kVisitMonth.year(), kVisitMonth.month(),
                Value(DateTime::fromDate(kVisitMonth.addDays(v * 2 + pat % 2))),
                QString::fromLatin1(pat % 3 == 0 ? "1310000002" : "1310000001") };
            params += VisitDetails(pat, v);
            conn->Execute(visit, dao::dbFailOnError, params);
        }
    }
    tx.commit();
}

} // namespace tvn::bench
