#pragma once

#include "tests/claimout/HubFixture.h"

namespace tvn::test {

// Service offices of the benefit-management fixtures besides the station's
// own OWN (care management, designated): SVC1 designated, SVC2 of the base
// standard.
inline const QString SVC1 = QStringLiteral("1310000002");
inline const QString SVC2 = QStringLiteral("1310000004");

// A claim database for the benefit-management sheets: the own office does
// care management; patients planned by it with a care level over the year
// and confirmed usage vouchers with their annex lines.
class PMTest : public HubTest {
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        exec(QStringLiteral("UPDATE m_pvd SET svc43_flg='2', pvd_address=?, pvd_tel=? WHERE pvd_no=?"),
            { QStringLiteral("東京都新宿区西新宿1-1"), QStringLiteral("03-1234-5678"), OWN });
        exec(QStringLiteral("UPDATE m_pvd SET designate_type='1', pvd_nm=? WHERE pvd_no=?"),
            { QStringLiteral("ヘルパー新宿"), SVC1 });
        exec(QStringLiteral("UPDATE m_pvd SET designate_type='2', pvd_nm=? WHERE pvd_no=?"),
            { QStringLiteral("デイ基準"), SVC2 });
    }

    // A listed patient planned by plannerNo ("1", or "2" the insured
    // person), care level 23 from April 2014 to March 2016.
    void addPMPatient(qint32 pat, const char* cd, const char* nm, const char* insrNo = "131001",
        const char* planner = "1", const QString& plannerNo = OWN)
    {
        exec(QStringLiteral(
                 "INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, insd_no, insr_no, insr_nm, planner, "
                 "planner_no, hidden_pat, pat_sex, pat_birthday) VALUES (?, ?, ?, 'やまだたろう', ?, ?, "
                 "'新宿区', ?, ?, '1', '1', ?)"),
            { pat, text(cd), text(nm), QStringLiteral("%1").arg(pat, 10, 10, QLatin1Char('0')), text(insrNo),
                text(planner), plannerNo, date("1938-05-06") });
        addCare(pat, "23", "2014-04-01", "2016-03-31");
    }

    // A confirmed voucher of the month with its class "1" limit; its id.
    qint32 addSheetVoucher(qint32 pat, const char* month, int limit = 19616, const char* from = "2014-04-01",
        const char* to = "2016-03-01")
    {
        exec(QStringLiteral(
                 "INSERT INTO svc_use_header (pat_id, svc_use_date, temp_flg, authorized, "
                 "hokensha_no, hokensha_nm, hihokensha_no, hihokensha_knm, hihokensha_lnm, birthday, "
                 "sex_cd, stat_level, past_short_stay_days) SELECT pat_id, ?, '', '1', insr_no, insr_nm, "
                 "insd_no, pat_knm, pat_nm, pat_birthday, pat_sex, 23, 2 FROM m_insd WHERE pat_id=?"),
            { date(month), pat });
        const qint32 id
            = qint32(conn->OpenRecordset(QStringLiteral("SELECT MAX(svc_use_id) FROM svc_use_header"))
                         ->value(0)
                         .toInt());
        exec(QStringLiteral(
                 "INSERT INTO svc_use_limit_of_provision (svc_use_id, svc_class_cd, limit_per_month, "
                 "apply_from, apply_to) VALUES (?, '1', ?, ?, ?)"),
            { id, limit, date(from), date(to) });
        return id;
    }
    // A line of the annex's class "1" table.
    void addDtl1(qint32 id, int lineNo, const QString& pvd, const char* type, int pts, int sumLine = 2,
        const char* special = nullptr)
    {
        exec(QStringLiteral("INSERT INTO svc_use_dtl_1 (svc_use_id, line_no, pvd_cd, pvd_s_nm, svc_type_cd, "
                            "svc_con, class_limit_pts, sum_line, special_addition) VALUES (?, ?, ?, 'x', ?, "
                            "'y', ?, ?, ?)"),
            { id, lineNo, pvd, text(type), pts, sumLine, text(special) });
    }
    // A line of the annex's class "2" table.
    void addDtl2(qint32 id, int lineNo, const QString& pvd, const char* code, int days, const char* flg = "S")
    {
        exec(
            QStringLiteral("INSERT INTO svc_use_dtl_2 (svc_use_id, line_no, pvd_cd, pvd_nm, svc_cd, svc_con, "
                           "present_days, addition_flg) VALUES (?, ?, ?, 'x', ?, 'y', ?, ?)"),
            { id, lineNo, pvd, text(code), days, text(flg) });
    }
};

} // namespace tvn::test
