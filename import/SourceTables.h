#pragma once

#include <QStringList>

namespace tvn::import {

// The tables of the earlier version's database that the patient run reads:
// the patient row with its histories, plans, patterns and documents, and the
// instruction history.
inline QStringList PatientSourceTables()
{
    return { QStringLiteral("m_insd"), QStringLiteral("m_insd_pub_exp"), QStringLiteral("m_med_ins_hist"),
        QStringLiteral("m_nurs_stat_hist"), QStringLiteral("m_pub_exp_hist"), QStringLiteral("t_svc_result"),
        QStringLiteral("t_weekly_svc_plan"), QStringLiteral("t_svc_ptn"), QStringLiteral("f04b"),
        QStringLiteral("f05"), QStringLiteral("f06"), QStringLiteral("f07"), QStringLiteral("f08"),
        QStringLiteral("f08sub"), QStringLiteral("m_med_sijisho_hist") };
}

// Every table of the earlier version's database that the import reads: the
// three master runs' tables and the patient run's. A Jet file is read whole
// at its opening (these tables, each checked against its row count), so that
// every run knows its source can be read before it changes anything.
inline QStringList SourceTables()
{
    return QStringList { QStringLiteral("m_pvd"), QStringLiteral("m_insr"), QStringLiteral("m_pub_exp") }
    + PatientSourceTables();
}

} // namespace tvn::import
