#pragma once

#include "tests/claimout/PMFixture.h"

namespace tvn::test {

// Care-management claims (npb_nah) of the own office, which does care
// management, for the statement 様式第七.
class CareMgmtTest : public PMTest {
protected:
    // A listed patient with the month's claim of office (code 431111 of
    // 1053 units at 10.72 yen unless given); care level 23, no public payer.
    void addClaim(qint32 pat, const char* month, const char* nm = "山田太郎", const char* insrNo = "131001",
        const char* code = "431111", const char* unitPrice = "10.72", const QString& office = OWN)
    {
        if (rows(QStringLiteral("m_insd"), QStringLiteral("pat_id"), QStringLiteral("pat_id=?"), { pat })
                .isEmpty())
            exec(QStringLiteral(
                     "INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, insd_no, insr_no, insr_nm, "
                     "hidden_pat, pat_sex, pat_birthday) VALUES (?, ?, ?, 'ヤマダ タロウ', ?, ?, '新宿区', "
                     "'1', '1', ?)"),
                { pat, QStringLiteral("%1").arg(pat, 4, 10, QLatin1Char('0')), text(nm),
                    QStringLiteral("%1").arg(pat, 10, 10, QLatin1Char('0')), text(insrNo),
                    date("1938-05-06") });
        exec(QStringLiteral(
                 "INSERT INTO npb_nah (pat_id, svc_ym, pvd_no, pvd_type, insr_no, insd_no, pat_birthday, "
                 "pat_sex, nurs_stat, valid_from, valid_thru, apply_date, svc_cd, svc_pts, unit_price, "
                 "ins_claim, pub_f_no, pub_j_no) VALUES (?, ?, ?, '1', ?, ?, ?, '1', '23', ?, ?, ?, ?, 1053, "
                 "?, 11287, '', '')"),
            { pat, date(month), office, text(insrNo), QStringLiteral("%1").arg(pat, 10, 10, QLatin1Char('0')),
                date("1938-05-06"), date("2014-10-01"), date("2016-09-30"), date("2014-09-20"), text(code),
                Value(Currency::parse(QString::fromLatin1(unitPrice)).value()) });
        setState(pat, month, db::kReportSvcUse, "1");
    }
};

} // namespace tvn::test
