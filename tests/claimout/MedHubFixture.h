#pragma once

#include "tests/claimout/HubFixture.h"

namespace tvn::test {

// Medical statements of a month, written straight into print_work01 as the
// fixing leaves them, with their patients listed on the hub.
class MedHubTest : public HubTest {
protected:
    // A statement of month at office pvd: insurance kind f05 (1 社保, 2 国保,
    // 4 後期, 0 none), late-elderly mark f06, person class f08, insurer
    // number and name, visit days and claim; one payer (insurance alone).
    qint32 addStatement(qint32 pat, const char* month, int f05, int f06, int f08, const char* insrNo,
        const char* insrNm, int days, int claim, const QString& pvd = OWN)
    {
        exec(QStringLiteral(
                 "INSERT INTO print_work01 (f00, pat_id, pvd_no, f02, f04, f05, f06, f07, f08, f15, "
                 "f16, f18, f24, f73, f84, med_insr_nm) "
                 "VALUES (?, ?, ?, ?, '1234567', ?, ?, 1, ?, ?, 7, ?, ?, ?, ?, ?)"),
            { pat, pat, pvd, date(month), f05, f06, f08, text(insrNo), QStringLiteral("患者%1").arg(pat),
                QStringLiteral("東京都新宿区1-1\n訪問看護ステーション本店\n03-0000-0000"), days, claim,
                text(insrNm) });
        return rows(QStringLiteral("print_work01"), QStringLiteral("MAX(id)"), QStringLiteral("1=1"))
            .first()
            .toInt();
    }

    // A patient listed on the hub with a "MedRSLT" state of month (1 fixed,
    // 3 statement printed: the invoices list only those).
    void addMedPatient(qint32 pat, const char* month, const char* stat = "1")
    {
        addHubPatient(pat, QStringLiteral("%1").arg(pat, 4, 10, QLatin1Char('0')),
            QStringLiteral("患者%1").arg(pat), QStringLiteral("かんじゃ%1").arg(pat));
        setState(pat, month, db::kReportMedResult, stat);
    }

    int count(const char* table)
    {
        return rows(QString::fromLatin1(table), QStringLiteral("COUNT(*)"), QStringLiteral("1=1"))
            .first()
            .toInt();
    }
};

} // namespace tvn::test
