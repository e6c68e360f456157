#pragma once

#include "tests/masters/MastersTest.h"

#include <sqlite3.h>

namespace tvn::test {

// A new database with patient 1 (P0001, 山田 花子) and ways to give it
// care-level rows.
class NursHistTest : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        exec(QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm) VALUES (1, 'P0001', '山田 花子')"));
    }
    // Adds a row of patient 1; returns its id.
    qint64 add(const char* code, const char* from, const char* thru, const char* changeApply,
        const char* applyType = "2", int limit = 0)
    {
        exec(QStringLiteral("INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat, valid_from, valid_thru, "
                            "change_apply, apply_type, provision_limit1) VALUES (1, ?, ?, ?, ?, ?, ?)"),
            { text(code), date(from), date(thru), text(changeApply), text(applyType),
                limit ? Value(limit) : Value() });
        auto rs = conn->OpenRecordset(
            QStringLiteral("SELECT max(id) FROM m_nurs_stat_hist"), dao::dbOpenSnapshot);
        return rs->value(0).toInt();
    }
    // From now on every write of a patient row fails, as on a failing disk.
    void failPatientWrites()
    {
        ASSERT_EQ(
            sqlite3_exec(conn->handle(),
                "CREATE TRIGGER no_update BEFORE UPDATE ON m_insd BEGIN SELECT RAISE(ABORT, 'disk'); END",
                nullptr, nullptr, nullptr),
            SQLITE_OK);
    }
};

} // namespace tvn::test
