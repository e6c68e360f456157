/*
 * Builds the care-plan-support claim (npb_nah) of a patient's month at one office. The conditions
 * are checked in turn, and the first one not met ends the work with a text that says why there is
 * no claim; an empty answer means the row was written. Lookups that fail are thrown as exceptions
 * instead, so a caller has to handle both ways out. The old row is deleted before the new one is
 * appended, on the connection the caller passes in.
 */
#include "claims/NpbNah.h"

#include "claims/NpbForms.h"
#include "db/DbSession.h"
#include "masters/NursStatLookups.h"
#include "masters/clsPubExp.h"
#include "masters/modNursStat.h"
#include "platform/types/Currency.h"
#include "platform/types/DateTime.h"
#include "platform/types/Value.h"
#include "schedule/SvcUse.h"

#include <stdexcept>

namespace tvn::claims {

// Helpers of this file (a name of its own: the folder builds as one unit).
namespace nah {
namespace {

const QString kNoClaim = QStringLiteral("居宅介護支援実績なし");
constexpr int kUnitPrice = 10; // yen per unit of the care-plan-support claim
constexpr int kSeihoPubExpNo = 1201; // public assistance (生活保護)

// A missing date is stored as null.
Value optionalDate(const std::optional<DateTime>& d)
{
    return d ? Value(*d) : Value();
}

// Marked noreturn because callers go straight on to use what the failed lookup should have given.
[[noreturn]] void fail(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

QString build(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month)
{
    const QDate first = FirstOfMonth(month);
    const QDate next = FirstOfNextMonth(month);

    // The office that makes the patient's care plan, when it is one of the
    // station's own.
    bool planByThisOffice = false;
    {
        auto rs = db.OpenRecordset(QStringLiteral("SELECT planner_no FROM m_pvd INNER JOIN m_insd ON "
                                                  "m_pvd.pvd_no = m_insd.planner_no WHERE pat_id=? AND "
                                                  "planner='1' AND pvd_self_flg='2'"),
            dao::dbOpenSnapshot, dao::dbReadOnly, { patId });
        if (!rs->Eof()) {
            // Another of the station's own offices makes the plan, so the claim is not built under
            // this office number.
            if (rs->value(0).toString() != pvdNo)
                return QStringLiteral("別の自事業所");
            planByThisOffice = true;
        }
    }
    if (!planByThisOffice)
        return kNoClaim;

    qint64 plannedServices = 0;
    {
        // The types are compared as text, so '10' up to but not including '30' takes in the
        // two-digit types 10 to 29. COUNT(*) gives one row even when nothing matches, which is why
        // no Eof test is needed.
        auto rs
            = db.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM t_monthly_svc_plan WHERE pat_id=? AND "
                                              "svc_type_cd>='10' AND svc_type_cd<'30' AND plan_date>=? "
                                              "AND plan_date<?"),
                dao::dbOpenSnapshot, dao::dbReadOnly, { patId, DateValue(first), DateValue(next) });
        plannedServices = rs->value(0).toInt();
    }
    const qint32 voucher = schedule::FindSvcUseId(patId, first, true, &db);
    // The failure value is tested before the sign, so that a failed lookup is raised as an error
    // and not answered as a month without a claim.
    if (voucher == schedule::kSvcUseLookupFailed)
        fail(QStringLiteral("サービス利用票を読み込めませんでした"));
    // Both are needed: a voucher for the month and at least one planned service in it.
    if (voucher < 0 || plannedServices <= 0)
        return kNoClaim;

    Value pvdType;
    bool specialArea = false;
    {
        auto rs = db.OpenRecordset(
            QStringLiteral("SELECT sp_area_flg, designate_type, pvd_self_flg FROM m_pvd WHERE pvd_no=?"),
            dao::dbOpenSnapshot, dao::dbReadOnly, { pvdNo });
        // The delete goes by patient and month without the office, so a row written under another
        // office number is removed as well. From here on, an answer other than "" leaves the month
        // without a row.
        db.Execute(QStringLiteral("DELETE FROM npb_nah WHERE pat_id=? AND svc_ym=?"), dao::dbFailOnError,
            { patId, DateValue(first) });
        if (rs->Eof() || rs->value(2).toString() != u"2")
            return kNoClaim + QStringLiteral(" (居宅介護支援事業所が自事業所ではありません)");
        specialArea = rs->value(0).toString() == u"2";
        pvdType = rs->value(1);
    }

    auto insd = db.OpenRecordset(QStringLiteral("SELECT insr_no, insd_no, pat_birthday, pat_sex FROM m_insd "
                                                "WHERE pat_id=?"),
        dao::dbOpenSnapshot, dao::dbReadOnly, { patId });
    if (insd->Eof())
        return kNoClaim + QStringLiteral(" (利用者情報がありません)");

    // The day before the next month's first is the last day of this month, whatever its length.
    const DateTime lastDay = DateTime::fromDate(next.addDays(-1));
    masters::NursStatDay level;
    QString fault;
    const QString nursStat = masters::GetLastNursStatOfMonth(db, patId, lastDay, &level, &fault);
    if (!fault.isEmpty())
        fail(fault);
    // Two levels are in play: the last one of the month goes into the row with its validity dates,
    // while the highest one chooses the service code and so the units.
    const QString maxLevel = masters::GetMaxNursStatOfMonth(db, patId, DateTime::fromDate(first));
    if (maxLevel.isEmpty())
        fail(QStringLiteral("要介護度を読み込めませんでした"));
    const QString svcCd = GetCarePlanSvcCd(maxLevel, specialArea);
    const qint32 svcPts = GetMasterSvcPts(db, svcCd);

    QString payerNo;
    QString recipientNo;
    // Payer and recipient numbers are filled only for a patient claimed on public expense alone;
    // for others both stay empty. The first entry with the public-assistance number in list order
    // is taken.
    if (masters::IsSeihoTandoku(patId)) {
        masters::clsNursPubExpList pubExps;
        pubExps.InitClass(db, patId, DateTime::fromDate(first), lastDay);
        bool found = false;
        for (int i = 0; i < pubExps.Count() && !found; ++i) {
            if (const masters::PubExpPtr p = pubExps.PubExp(i); p && p->PubExpNo == kSeihoPubExpNo) {
                payerNo = p->PubExpFutanshaNo();
                recipientNo = p->PubExpJukyuushaNo();
                found = true;
            }
        }
        // The leading "!" sets this answer apart from the plain reasons for having no claim.
        if (!found)
            return QStringLiteral("!公費単独なのに生保の対象ではありません");
    }

    // Opened for appending only: the row is new, since the month's earlier one was deleted above.
    auto row = db.OpenRecordset(QStringLiteral("npb_nah"), dao::dbOpenTable, dao::dbAppendOnly);
    row->AddNew();
    row->setValue(QStringLiteral("pat_id"), patId);
    row->setValue(QStringLiteral("pvd_no"), pvdNo);
    row->setValue(QStringLiteral("svc_ym"), DateValue(first));
    row->setValue(QStringLiteral("pvd_type"), pvdType);
    // These columns have the same names in m_insd and npb_nah, so one name serves both reading and
    // writing.
    for (const QString& column : { QStringLiteral("insr_no"), QStringLiteral("insd_no"),
             QStringLiteral("pat_birthday"), QStringLiteral("pat_sex") })
        row->setValue(column, insd->value(column));
    row->setValue(QStringLiteral("nurs_stat"), nursStat);
    row->setValue(QStringLiteral("valid_from"), optionalDate(level.validFrom));
    row->setValue(QStringLiteral("valid_thru"), optionalDate(level.validThru));
    row->setValue(QStringLiteral("apply_date"), optionalDate(level.reportedDate));
    row->setValue(QStringLiteral("svc_cd"), svcCd);
    row->setValue(QStringLiteral("svc_pts"), svcPts);
    row->setValue(QStringLiteral("unit_price"), Currency::fromInt(kUnitPrice));
    // The claim is units times 10 yen in exact currency arithmetic: 1000 units give 10000 yen.
    row->setValue(QStringLiteral("ins_claim"), Currency::fromInt(kUnitPrice) * svcPts);
    row->setValue(QStringLiteral("pub_f_no"), payerNo);
    row->setValue(QStringLiteral("pub_j_no"), recipientNo);
    row->Update();
    return {};
}

} // namespace
} // namespace nah

QString Conv2NpbNah(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month)
{
    return nah::build(db, patId, pvdNo, month);
}

QString GetCarePlanSvcCd(const QString& nursStat, bool specialArea)
{
    // 0 marks a level without a code, for which the answer is "". Level "22" gives 431112, and in
    // a special area 438112.
    int code = 0;
    if (nursStat == u"11")
        code = 431111;
    else if (nursStat == u"21" || nursStat == u"22")
        code = 431112;
    else if (nursStat == u"23" || nursStat == u"24" || nursStat == u"25")
        code = 431113;
    if (code == 0)
        return {};
    return QString::number(specialArea ? code + 7000 : code);
}

qint32 GetMasterSvcPts(dao::Database& db, const QString& svcCd)
{
    // A query of its own rather than the shared table recordset of the
    // master: an open table recordset is read through before each later
    // write of the connection, which the fixing makes many of.
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT svc_pts FROM m_svc_cd WHERE svc_cd=?"), dao::dbOpenSnapshot, 0, { svcCd });
    // A code missing from the master and one with null units both give 0, so the caller cannot
    // tell them apart.
    if (rs->Eof())
        return 0;
    const Value pts = rs->value(0);
    return pts.isNull() ? 0 : qint32(pts.toInt());
}

} // namespace tvn::claims
