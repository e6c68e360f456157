#pragma once

#include "db/ReportStat.h"
#include "tests/claims/ClaimFixture.h"

namespace tvn::test {

// A claim database with patients' months in t_report_printed, for the
// hub's states, search and print run.
class HubTest : public ClaimTest {
protected:
    // A listed patient (hidden_pat '1') with code, name and reading.
    void addHubPatient(qint32 pat, const QString& cd, const QString& nm, const QString& knm,
        const char* hidden = "1", const char* insdNo = "0000012345")
    {
        exec(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, insd_no, insr_no, insr_nm, "
                            "hidden_pat) VALUES (?, ?, ?, ?, ?, '131001', '新宿区', ?)"),
            { pat, cd, nm, knm, text(insdNo), text(hidden) });
    }

    // A state row; old is null when not given.
    void setState(
        qint32 pat, const char* month, const QString& key, const char* stat, const char* old = nullptr)
    {
        exec(QStringLiteral("INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat, "
                            "old_reported_stat) VALUES (?, ?, ?, ?, ?)"),
            { pat, date(month), key, text(stat), text(old) });
    }

    // The state of a row as text: "-" for null, "none" without a row.
    QString state(qint32 pat, const char* month, const QString& key = db::kReportResult)
    {
        const QStringList r = rows(QStringLiteral("t_report_printed"), QStringLiteral("reported_stat"),
            QStringLiteral("pat_id=? AND ym=? AND report_type=?"), { pat, date(month), key });
        return r.isEmpty() ? QStringLiteral("none") : r.first();
    }

    // What a statement builder of a print run does to the month's state: to
    // 2 on the claim connection the run holds, into the run's recorder.
    static void movePrinting(qint32 pat, const QDate& month, db::ReportStatRecorder* recorder)
    {
        const db::DbSession session = db::DbSession::Claim({});
        ASSERT_TRUE(session.ok());
        db::WriteReportStat(
            session.db(), db::kReportResult, pat, DateTime::fromDate(month), 2, true, recorder);
    }
};

} // namespace tvn::test
