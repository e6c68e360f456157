/*
 * Turns the rows of a recordset into service records and answers a patient's care level by day.
 * The reader looks up its column positions once, when it is built, so read() works by index on
 * whatever row the recordset stands on. The care level is kept for one month at a time and
 * reloaded when a day of another month is asked.
 */
#include "svccode/SvcRecordRow.h"

namespace tvn::svccode {

SvcRecordReader::SvcRecordReader(const dao::Recordset& rs)
    : rs_(rs)
    , planDate_(rs.fieldIndex(QStringLiteral("plan_date")))
    , svcType_(rs.fieldIndex(QStringLiteral("svc_type_cd")))
    , pvdNo_(rs.fieldIndex(QStringLiteral("pvd_no")))
{
    for (int i = 1; i <= SvcDtl::Count; ++i)
        dtl_[i - 1] = rs.fieldIndex(SvcDtl::ColumnName(i));
}

std::optional<SvcRecord> SvcRecordReader::read() const
{
    // A negative index stands for a column the recordset does not have; it reads as an empty text
    // instead of failing.
    auto text = [&](int col) {
        if (col < 0)
            return QString();
        const Value& v = rs_.valueRef(col);
        const QString* t = v.textIf();
        return t ? *t : v.toString();
    };
    if (planDate_ < 0)
        return std::nullopt;
    const Value& planDate = rs_.valueRef(planDate_);
    if (!planDate.isDate())
        return std::nullopt;
    SvcRecord rec;
    rec.SvcDate = *planDate.toDate();
    rec.SvcType = text(svcType_);
    rec.PvdNo = text(pvdNo_);
    for (int i = 1; i <= SvcDtl::Count; ++i) {
        const int col = dtl_[i - 1];
        if (col < 0)
            continue;
        const Value& v = rs_.valueRef(col);
        if (const QString* t = v.textIf())
            rec.Dtl.set(i, *t);
        else if (!v.isNull())
            rec.Dtl.set(i, v.toString());
    }
    return rec;
}

const masters::NursStatDay& NursStatOfPatient::on(const DateTime& day)
{
    const QDate d = day.date();
    // Asking alternately for days of two months reads the history at each change, so callers do
    // best to go in date order. The returned reference points into month_ and must not be kept
    // across a call for another month.
    if (!month_ || month_->month != QDate(d.year(), d.month(), 1)) {
        month_.emplace();
        masters::GetNursStat(db_, patId_, day, nullptr, &*month_);
    }
    return month_->days[std::size_t(d.day())];
}

} // namespace tvn::svccode
