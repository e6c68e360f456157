#include "svccode/SvcDtlLines.h"

namespace tvn::svccode {

namespace {
Value textOrNull(const QString& s)
{
    return s.isEmpty() ? Value() : Value(s);
}
Value amountOrNull(const std::optional<Currency>& c)
{
    return c ? Value(*c) : Value();
}
QString insertText(SvcDtlTable table)
{
    return QStringLiteral(
        "INSERT INTO %1 (pat_id, svc_date, pvd_no, svc_type_cd, svc_cd, std_pts, dis_rate, "
        "svc_pts, pub1_flg, pub2_flg, pub3_flg, CT, CL, lm_flg, start_time, end_time, comment, "
        "form_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?)")
        .arg(SvcDtlTableName(table));
}
}

const QString& SvcDtlTableName(SvcDtlTable table)
{
    static const QString names[]
        = { QStringLiteral("svc_dtl"), QStringLiteral("svc_dtl_temp_r"), QStringLiteral("svc_dtl_temp_p") };
    return names[int(table)];
}

void AddSvcDtlLine(dao::Database& db, SvcDtlTable table, const SvcDtlLine& line)
{
    // One text per table: the connection keeps its prepared statement, which
    // each line only binds and runs again.
    static const QString texts[]
        = { insertText(SvcDtlTable::SvcDtl), insertText(SvcDtlTable::TempR), insertText(SvcDtlTable::TempP) };
    db.Execute(texts[int(table)], dao::dbFailOnError,
        { line.patId, line.svcDate, textOrNull(line.pvdNo), textOrNull(line.svcTypeCd),
            textOrNull(line.svcCd), amountOrNull(line.stdPts), amountOrNull(line.disRate), line.svcPts,
            textOrNull(line.ct), textOrNull(line.cl), textOrNull(line.lmFlg), line.startTime, line.endTime,
            textOrNull(line.comment), textOrNull(line.formId) });
}

} // namespace tvn::svccode
