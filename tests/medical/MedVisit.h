#pragma once

#include "platform/dao/Dao.h"
#include "tests/masters/MastersTest.h"

namespace tvn::test {

// A nurse's first visit of the day under the medical insurance, 30 minutes
// or more, recorded for the patient at the office.
inline void AddMedVisit(dao::Database& db, qint32 pat, const QString& office, const char* day)
{
    QString columns, marks;
    QList<Value> params { pat, office, date(day) };
    for (int n = 1; n <= 25; ++n) {
        columns += QStringLiteral(", dtl%1").arg(n, 2, 10, QLatin1Char('0'));
        marks += QStringLiteral(", ?");
        const QString v = n == 1 || n == 2 || n == 3 || n == 5 || n == 19 ? QStringLiteral("1")
            : n == 23                                                     ? QStringLiteral("2")
            : n == 25                                                     ? QStringLiteral("0000")
                                                                          : QString();
        params << Value(v);
    }
    db.Execute(QStringLiteral("INSERT INTO t_svc_result (pat_id, pvd_no, plan_date, svc_type_cd") + columns
            + QStringLiteral(") VALUES (?, ?, ?, '00'") + marks + u')',
        dao::dbFailOnError, params);
}

} // namespace tvn::test
