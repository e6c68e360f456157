/*
 * Binds a small report to a query on a freshly made database and checks what gets printed. The
 * fixture creates, fills and closes the database file, and the tests then reach it by path through
 * DaoRecordSource. The query's columns feed the report's text boxes, and the page's text list
 * shows the rows in query order. Failures are expected as ReportError from the record source's
 * constructor.
 */
#include "ReportTestSupport.h"

#include "platform/report/RecordSourceDao.h"
#include "platform/report/Report.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace tvn::report;

namespace {

// dir must stay declared before path, because path's initializer calls dir.file.
class BoundDesign : public tvn::test::WithPrinters {
protected:
    tvn::test::TempDir dir;
    QString path = dir.file(QStringLiteral("data.tvn"));
    BoundDesign()
    {
        auto db = tvn::dao::DBEngine::CreateDatabase(path);
        db->Execute(
            QStringLiteral("CREATE TABLE m_insd (pat_id INTEGER, pat_nm TEXT(40), pat_birthday DATE)"));
        // The higher id goes in first, so printing in insertion order would fail the ordering
        // test.
        db->Execute(QStringLiteral("INSERT INTO m_insd VALUES (2, '鈴木 日出男', '1931-02-03')"));
        db->Execute(QStringLiteral("INSERT INTO m_insd VALUES (1, '佐藤 月子', '1925-01-01')"));
        db->Close();
    }
};

class Patients : public Report {
public:
    int errorNumber = 0;
    Patients()
    {
        Section* d = addDetail(300);
        d->addTextBox("Field2", "pat_nm", { 0, 0, 3000, 300 });
        d->addTextBox("Field4", "pat_birthday", { 3000, 0, 3000, 300 })->outputFormat
            = QStringLiteral("gggee年mm月dd日");
    }

protected:
    void error(int number, const QString&, bool& cancel) override
    {
        errorNumber = number;
        cancel = true;
    }
};

TEST_F(BoundDesign, ReadsItsRecordsThroughTheDatabaseLayer)
{
    Patients r;
    r.setRecordSource(std::make_shared<DaoRecordSource>(path,
        QStringLiteral("SELECT * FROM m_insd WHERE pat_id >= ? ORDER BY pat_id"), QList<tvn::Value> { 1 }));
    ASSERT_TRUE(r.run());
    // Era years count from 1: 1925 - 1912 + 1 = 14 and 1931 - 1926 + 1 = 6.
    EXPECT_EQ(r.pages()[0].textList(),
        (QStringList { "佐藤 月子", "大正14年01月01日", "鈴木 日出男", "昭和06年02月03日" }));
}

TEST_F(BoundDesign, AnEmptySelectionPrintsNoLine)
{
    Patients r;
    r.setRecordSource(
        std::make_shared<DaoRecordSource>(path, QStringLiteral("SELECT * FROM m_insd WHERE pat_id > 99")));
    ASSERT_TRUE(r.run());
    EXPECT_TRUE(r.pages()[0].textList().isEmpty());
}

TEST_F(BoundDesign, DatabaseErrorsCarryTheEngineNumbers)
{
    EXPECT_THROW(
        DaoRecordSource(dir.file(QStringLiteral("missing.tvn")), QStringLiteral("m_insd")), ReportError);
    try {
        DaoRecordSource(path, QStringLiteral("SELECT * FROM no_such_table"));
        // Reached if the constructor returns: a missing table must be refused there, before run is
        // called.
        FAIL();
    } catch (const ReportError& e) {
        EXPECT_EQ(e.number(), 3078);
    }
}

} // namespace
