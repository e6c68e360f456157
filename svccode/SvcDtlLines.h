#pragma once

#include "platform/dao/Dao.h"
#include "platform/types/Currency.h"
#include "platform/types/DateTime.h"
#include "platform/types/Value.h"

#include <QString>
#include <optional>
#include <vector>

namespace tvn::svccode {

// The tables of service-code lines, all of one row form: the fixing's
// svc_dtl, svc_dtl_temp_r for the voucher printed from the results and
// svc_dtl_temp_p for the plan's voucher and the burden estimate. SQL names a
// table only through this list.
enum class SvcDtlTable { SvcDtl, TempR, TempP };

// "svc_dtl", "svc_dtl_temp_r" or "svc_dtl_temp_p".
const QString& SvcDtlTableName(SvcDtlTable table);

// One service-code line as it is added to a table of lines. Text columns left
// empty are stored as null; std_pts and dis_rate only when given.
struct SvcDtlLine {
    qint32 patId = 0;
    tvn::DateTime svcDate;
    QString pvdNo;
    QString svcTypeCd;
    QString svcCd;
    std::optional<tvn::Currency> stdPts;
    std::optional<tvn::Currency> disRate;
    tvn::Currency svcPts;
    QString ct;
    QString cl;
    QString lmFlg;
    tvn::Value startTime; // null or a time
    tvn::Value endTime;
    QString comment;
    QString formId;
};

// Adds the line to the table through db.
void AddSvcDtlLine(dao::Database& db, SvcDtlTable table, const SvcDtlLine& line);
// Adds the lines in their order, several to a statement (a run in a
// savepoint journals each page a statement touches once per statement). A
// failure throws; the lines of the failing statement are not added.
// rowids, when given, receives the row id of each line added, in order: the
// lines of a statement take the ids before the last one it inserted, one
// apart, as SQLite numbers new rows one above the table's highest row id.
// That holds while the highest id is below the largest possible one (SQLite
// then picks ids at random): a caller that relies on the ids makes sure of
// that, and that no other connection writes the table meanwhile.
void AddSvcDtlLines(dao::Database& db, SvcDtlTable table, const std::vector<SvcDtlLine>& lines,
    std::vector<qint64>* rowids = nullptr);

// The lines of a patient's month as the conversion added them to an empty
// month, in the order added, each with the row id it was stored under
// (AddSvcDtlLines); complete is false when the conversion did not add the
// month's lines that way (the month held lines already, or the run
// stopped), and then the lines are not given.
struct AddedSvcDtlLines {
    bool complete = false;
    std::vector<SvcDtlLine> lines;
    std::vector<qint64> rowids;
};

} // namespace tvn::svccode
