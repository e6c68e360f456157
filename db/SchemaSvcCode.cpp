#include "db/Schema.h"

namespace tvn::db {

namespace {
using schemaText::s;

// One service-code line of a patient's month: a converted visit (with its
// units before and after the provider's discount) or a monthly addition.
TableSpec serviceCodeLines(const QString& name)
{
    return { name,
        { Long(s(u"pat_id")), Date(s(u"svc_date")), Text(s(u"pvd_no"), 10), Text(s(u"svc_type_cd"), 2),
            Text(s(u"svc_cd"), 6), Cur(s(u"std_pts")), Cur(s(u"dis_rate")), Cur(s(u"svc_pts")),
            Integer(s(u"pub1_flg")), Integer(s(u"pub2_flg")), Integer(s(u"pub3_flg")), Text(s(u"CT"), 1),
            Text(s(u"CL"), 4), Text(s(u"lm_flg"), 1), Date(s(u"start_time")), Date(s(u"end_time")),
            Text(s(u"comment"), 255), Memo(s(u"pvd_day_list")), Text(s(u"form_id"), 1),
            Text(s(u"rec_type_id"), 2) },
        { PlainIndex(s(u"pat_date"), { s(u"pat_id"), s(u"svc_date") }) } };
}
}

// The service-code lines of the fixing (svc_dtl) and their two working
// copies: svc_dtl_temp_r for the voucher printed from the results,
// svc_dtl_temp_p for the plan's voucher and the burden estimate.
QList<TableSpec> serviceCodeTables()
{
    return { serviceCodeLines(s(u"svc_dtl")), serviceCodeLines(s(u"svc_dtl_temp_r")),
        serviceCodeLines(s(u"svc_dtl_temp_p")) };
}

} // namespace tvn::db
