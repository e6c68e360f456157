#pragma once

#include "platform/dao/Dao.h"
#include "tests/support/DbTest.h"

namespace tvn::test {

inline DateTime day(int y, int m, int d)
{
    return DateTime::fromDate(QDate(y, m, d));
}

// A date value from "yyyy-mm-dd", null for nullptr.
inline Value date(const char* iso)
{
    return iso ? Value(*DateTime::parse(QString::fromLatin1(iso))) : Value();
}

inline Value text(const char* s)
{
    return s ? Value(QString::fromUtf8(s)) : Value();
}

// A new database of the current schema, with the shipped kinds, and a
// connection of its own for the fixture rows.
class MastersTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        conn = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
    }
    void TearDown() override
    {
        conn.reset();
        DbTest::TearDown();
    }

    void exec(const QString& sql, const QList<Value>& params = {})
    {
        conn->Execute(sql, dao::dbFailOnError, params);
    }

    QStringList rows(const QString& sql) { return rowTexts(*conn, sql); }

    void addPubExp(qint32 pat, int no, const char* from, const char* thru, const Value& share = {},
        const char* payer = "12345678", const char* recipient = "7654321")
    {
        exec(QStringLiteral("INSERT INTO m_pub_exp_hist (pat_id, pub_exp_no, pub_f_no, pub_j_no, pat_share, "
                            "valid_from, valid_thru) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            { pat, no, text(payer), text(recipient), share, date(from), date(thru) });
    }

    dao::DatabasePtr conn;
};

} // namespace tvn::test
