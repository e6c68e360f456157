/*
 * Puts patients and their care levels into the database as fixture rows and reads single columns
 * and counts back, all over the connection that MastersTest opens in SetUp. The number addPat
 * returns is the key that addCareLevel and patColumn take, so a test adds the patient first.
 */
#pragma once

#include "tests/masters/MastersTest.h"

namespace tvn::test {

// Patients of m_insd for the chooser and the patient list.
class PatientsTest : public MastersTest {
protected:
    // A field left at nullptr reaches the insert as a null value, by way of text() and date().
    struct Pat {
        const char* cd;
        const char* nm;
        const char* knm;
        const char* sex = "1";
        const char* birthday = nullptr; // "yyyy-mm-dd"
        const char* hidden = "1";
        const char* insdNo = nullptr;
        const char* plannerNm = nullptr;
        const char* address = nullptr;
    };
    // Adds the patient under the next number; returns the number.
    qint32 addPat(const Pat& p)
    {
        exec(QStringLiteral(
                 "INSERT INTO m_insd (pat_cd, pat_nm, pat_knm, pat_sex, pat_birthday, hidden_pat, "
                 "insd_no, planner_nm, pat_address, pat_zip_code, pat_tel) VALUES (?, ?, ?, ?, ?, ?, "
                 "?, ?, ?, ?, ?)"),
            { text(p.cd), text(p.nm), text(p.knm), text(p.sex), date(p.birthday), text(p.hidden),
                text(p.insdNo), text(p.plannerNm), text(p.address), text("100-0001"), text("03-1234-5678") });
        // The row just added has the highest pat_id, so MAX finds it.
        auto rs = conn->OpenRecordset(QStringLiteral("SELECT MAX(pat_id) FROM m_insd"), dao::dbOpenSnapshot);
        return qint32(rs->value(0).toInt());
    }
    void addCareLevel(qint32 pat, const char* stat, const char* from, const char* thru)
    {
        exec(QStringLiteral("INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat, valid_from, valid_thru) VALUES "
                            "(?, ?, ?, ?)"),
            { pat, text(stat), date(from), date(thru) });
    }
    Value patColumn(const char* col, qint32 pat)
    {
        // A column name cannot be bound as a parameter, so it is pasted into the SQL; pat is
        // bound.
        auto rs = conn->OpenRecordset(
            QStringLiteral("SELECT %1 FROM m_insd WHERE pat_id = ?").arg(QLatin1String(col)),
            dao::dbOpenSnapshot, 0, { pat });
        // Keeps a missing patient apart from a null column.
        return rs->Eof() ? Value(QStringLiteral("<no row>")) : rs->value(0);
    }
    qint64 count(const QString& table, const QString& where = QStringLiteral("1 = 1"))
    {
        auto rs = conn->OpenRecordset(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), dao::dbOpenSnapshot);
        return rs->value(0).toInt();
    }
};

} // namespace tvn::test
