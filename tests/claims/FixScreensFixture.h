#pragma once

#include "tests/claims/ClaimFixture.h"

#include <QStringList>

namespace tvn::test {

// The fixing screen, the chooser and the bill editor: report states, the
// claim rows of a month, medical statements and bill lines of the fixture
// patients, and counts of a month's rows in each table.
class FixScreensTest : public ClaimTest {
protected:
    // The tables whose rows of a patient's month the deletion of its history
    // removes, and the month column of each.
    static QList<std::pair<QString, QString>> historyTables()
    {
        return { { QStringLiteral("t_report_printed"), QStringLiteral("ym") },
            { QStringLiteral("npb_base"), QStringLiteral("ym") },
            { QStringLiteral("npb_dtl"), QStringLiteral("ym") },
            { QStringLiteral("npb_sp_tr"), QStringLiteral("ym") },
            { QStringLiteral("npb_em_tr"), QStringLiteral("ym") },
            { QStringLiteral("npb_sum"), QStringLiteral("ym") },
            { QStringLiteral("npb_nah"), QStringLiteral("svc_ym") },
            { QStringLiteral("t_med_bill_header"), QStringLiteral("ym") } };
    }

    void addReport(qint32 pat, const char* month, const char* type, const char* stat)
    {
        exec(QStringLiteral(
                 "INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat) VALUES (?, ?, "
                 "?, ?)"),
            { pat, date(month), text(type), text(stat) });
    }

    // A patient of the list: code, insured number, name and reading.
    void addListPatient(qint32 pat, const char* cd, const char* insdNo, const char* name, const char* kana,
        const char* hidden = "1", const char* insrNo = "131001")
    {
        exec(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, insd_no, insr_no, insr_nm, "
                            "hidden_pat) VALUES (?, ?, ?, ?, ?, ?, '新宿区', ?)"),
            { pat, text(cd), text(name), text(kana), text(insdNo), text(insrNo), text(hidden) });
    }

    // A long-term-care claim form of the month at an office.
    void addForm(qint32 pat, const QString& pvd, const char* month, const char* formId)
    {
        exec(QStringLiteral("INSERT INTO npb_base (pat_id, pvd_no, ym, form_id) VALUES (?, ?, ?, ?)"),
            { pat, pvd, date(month), text(formId) });
    }

    // A medical statement of the month at an office; answers its id.
    qint32 addStatement(qint32 pat, const QString& pvd, const char* month)
    {
        exec(QStringLiteral("INSERT INTO print_work01 (f00, pat_id, pvd_no, f02) VALUES (?, ?, ?, ?)"),
            { pat, pat, pvd, date(month) });
        auto rs
            = conn->OpenRecordset(QStringLiteral("SELECT MAX(id) FROM print_work01"), dao::dbOpenSnapshot);
        return qint32(rs->value(0).toInt());
    }

    // One row in each table of the history, of the patient's month at OWN.
    void addHistory(qint32 pat, const char* month)
    {
        for (const char* type : { "RESULT", "MedRSLT", "SvcUse", "MedINSD" })
            addReport(pat, month, type, "1");
        addForm(pat, OWN, month, "1");
        exec(QStringLiteral("INSERT INTO npb_dtl (pat_id, pvd_no, ym) VALUES (?, ?, ?)"),
            { pat, OWN, date(month) });
        for (const char* table : { "npb_sp_tr", "npb_em_tr" })
            exec(QStringLiteral("INSERT INTO %1 (pat_id, pvd_no, ym, rec_no) VALUES (?, ?, ?, 99)")
                     .arg(QLatin1String(table)),
                { pat, OWN, date(month) });
        exec(QStringLiteral("INSERT INTO npb_sum (pat_id, pvd_no, ym, svc_type_cd) VALUES (?, ?, ?, '13')"),
            { pat, OWN, date(month) });
        exec(QStringLiteral("INSERT INTO npb_nah (pat_id, svc_ym, pvd_no) VALUES (?, ?, ?)"),
            { pat, date(month), OWN });
        exec(QStringLiteral("INSERT INTO t_med_bill_header (pat_id, pvd_no, ym) VALUES (?, ?, ?)"),
            { pat, OWN, date(month) });
    }

    // How many rows of the patient's month each history table holds, as
    // "t_report_printed=4 npb_base=1 ...".
    QString historyCounts(qint32 pat, const char* month)
    {
        QStringList out;
        for (const auto& [table, col] : historyTables()) {
            auto rs = conn->OpenRecordset(
                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE pat_id=? AND %2=?").arg(table, col),
                dao::dbOpenSnapshot, 0, { pat, date(month) });
            out << table + u'=' + QString::number(rs->value(0).toInt());
        }
        return out.join(u' ');
    }
    QString noHistory()
    {
        QStringList out;
        for (const auto& [table, col] : historyTables())
            out << table + QStringLiteral("=0");
        return out.join(u' ');
    }
    int count(const QString& sql, const QList<Value>& params = {})
    {
        auto rs = conn->OpenRecordset(sql, dao::dbOpenSnapshot, 0, params);
        return int(rs->value(0).toInt());
    }
};

} // namespace tvn::test
