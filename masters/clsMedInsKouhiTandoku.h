#pragma once

#include "db/DbSession.h"
#include "platform/dao/Dao.h"

namespace tvn::masters {

// Patients who hold medical public expenses but no medical-insurance row at
// all, and the public-expense-only (公費単独) row that makes them billable.
// Holds one session (db::DbSession::Main) from creation to destruction;
// shows nothing.
class clsMedInsKouhiTandoku {
public:
    clsMedInsKouhiTandoku();

    // -1 when the patient has no row in m_med_ins_hist and at least one
    // entitlement of a medical kind (any dates), else 0. A count that fails
    // adds the error number, ":" and the description (critical icon) to
    // faults and counts 0.
    qint32 CheckHokenInfoForOnePat(qint32 aPatID, db::DbFaults& faults);
    // Adds the row: no insurer, open at both ends, kind "3", share 10, class
    // "1". Throws dao::Error when it cannot.
    void GenerateMedInsKouhiTandokuHistOnePat(qint32 aPatID);

private:
    long count(const QString& sql, qint32 patID, db::DbFaults& faults);
    db::DbSession session_;
};

} // namespace tvn::masters
