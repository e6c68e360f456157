// The import's runs killed at any moment, and beside another program that
// writes to the same database: a second program (tvn_import_child) takes
// the same source over again and again and is killed (SIGKILL) after a
// growing amount of progress. The database then passes the integrity check
// and holds the patients (or masters) of before the run or of after it,
// each with everything that belongs to it.

#include "import/PatientImport.h"
#include "tests/import/ImportFixture.h"
#include "tests/import/PatientSource.h"
#include "tests/support/KillChild.h"

#include <QCoreApplication>
#include <QProcess>

using namespace tvn;
using namespace tvn::test;
using import::RunEnd;

namespace {

// The child and the queries of a test work on the same file, dbPath: the child changes it, and the
// test reads it only after the kill, or while the child waits on stdin.
class ImportKills : public ImportTest {
protected:
    QString child() const
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/tvn_import_child");
    }

    // The table-valued form of SQLite's integrity_check lets rowsOf read it as a query. A sound
    // database gives the single row "ok"; a damaged one gives a row for each problem found
    // instead.
    QStringList integrity() { return rowsOf(QStringLiteral("SELECT * FROM pragma_integrity_check")); }
};

TEST_F(ImportKills, AWholeImportKilledAnywhereLeavesThePatientsOfBeforeOrOfAfter)
{
    addCurrentPatient();
    const QString source = writeSource(OldForm::Sqlite, TwoPatients());
    const QStringList before = { "50000" };
    // The database is not reset between rounds, so each round starts from what the kill before it
    // left. The child starts a new import as soon as one completes, so a larger count may fall in
    // a later run than the first.
    for (int writes : { 1, 2, 3, 4, 5, 8, 13, 21 }) {
        SCOPED_TRACE(writes);
        ASSERT_TRUE(
            KillAfterLines(QStringLiteral("tvn_import_child"), { dbPath, source, "whole" }, "w", writes));
        EXPECT_EQ(integrity(), QStringList { "ok" });
        EXPECT_TRUE(orphans().isEmpty()) << orphans().join(' ').toStdString();
        const QStringList patients = rowsOf(QStringLiteral("SELECT pat_cd FROM m_insd ORDER BY pat_cd"));
        // No run has committed yet: the patient from before must still have its one row in every
        // table the import clears, so a clearing without its refill shows up here.
        if (patients == QStringList { "0009" }) {
            for (const QString& t : ClearedPatientTables())
                EXPECT_EQ(perPatient(t), QStringList { "50000|1" }) << t.toStdString();
            continue;
        }
        ASSERT_EQ(patients, (QStringList { "0001", "0002" }));
        // The sums of A and B in the source: medical insurance 2 + 1, problem rows 3 + 1,
        // instructions 2 + 1. Of the six results only those of March 2015 are taken, A's two and
        // B's one.
        const QStringList counts { rowsOf(QStringLiteral("SELECT COUNT(*) FROM m_med_ins_hist")).value(0),
            rowsOf(QStringLiteral("SELECT COUNT(*) FROM t_svc_result")).value(0),
            rowsOf(QStringLiteral("SELECT COUNT(*) FROM f08sub")).value(0),
            rowsOf(QStringLiteral("SELECT COUNT(*) FROM m_med_sijisho_hist")).value(0) };
        EXPECT_EQ(counts, (QStringList { "3", "3", "4", "3" }));
        EXPECT_EQ(rowsOf(QStringLiteral("SELECT kijunkokuji2_1_cd FROM m_insd WHERE pat_cd = '0001'")),
            QStringList { "43 92" });
    }
}

TEST_F(ImportKills, MasterRunsKilledAnywhereLeaveTheMastersOfBeforeOrOfAfter)
{
    // This number is also in the source (i = 1 below), with area_type_old "1" against the "5"
    // here.
    openCurrent()->Execute(
        QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, area_type_old) VALUES ('1310000001', "
                       "'旧', '5')"));
    JetTableData pvd = OldTable(QStringLiteral("m_pvd"));
    JetTableData insr = OldTable(QStringLiteral("m_insr"));
    // The numbers are padded to two digits, so i = 7 gives office 1310000007 and insurer 131007,
    // and all 40 keys of each table differ.
    for (int i = 0; i < 40; ++i) {
        AddOldRow(pvd,
            { { "pvd_no", QStringLiteral("13100000%1").arg(i, 2, 10, QLatin1Char('0')) },
                { "pvd_nm", QStringLiteral("事業所%1").arg(i) }, { "area_type_old", "1" } });
        AddOldRow(insr, { { "insr_no", QStringLiteral("1310%1").arg(i, 2, 10, QLatin1Char('0')) } });
    }
    const QString source = writeSource(OldForm::Sqlite, { pvd, insr });
    for (int writes : { 1, 7, 20, 41, 60, 81, 100, 170 }) {
        SCOPED_TRACE(writes);
        ASSERT_TRUE(
            KillAfterLines(QStringLiteral("tvn_import_child"), { dbPath, source, "masters" }, "w", writes));
        EXPECT_EQ(integrity(), QStringList { "ok" });
        const QString offices = rowsOf(QStringLiteral("SELECT COUNT(*) FROM m_pvd")).value(0);
        // 40 rather than 41, because the office already here shares its number with one of the
        // source. Offices and insurers are checked apart since the child takes each in a call of
        // its own, and a kill between them leaves 40 and 0.
        EXPECT_TRUE(offices == "1" || offices == "40") << offices.toStdString();
        const QString insurers = rowsOf(QStringLiteral("SELECT COUNT(*) FROM m_insr")).value(0);
        EXPECT_TRUE(insurers == "0" || insurers == "40") << insurers.toStdString();
        // The value here before outlasts the import, whether or not a run committed.
        EXPECT_EQ(rowsOf(QStringLiteral("SELECT area_type_old FROM m_pvd WHERE pvd_no = '1310000001'")),
            QStringList { "5" });
    }
}

TEST_F(ImportKills, AnotherProgramWritingMakesTheRunFailWithoutAChangeAndTheNextRunGoesThrough)
{
    addCurrentPatient();
    const QString sourcePath = writeSource(OldForm::Sqlite, TwoPatients());
    QProcess holder;
    holder.start(child(), { dbPath, sourcePath, "hold" });
    // Waiting for "ready" makes sure the other program's insert already holds its lock; without it
    // the import could get in first and complete.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("ready"));

    auto source = openSource(OldForm::Sqlite, sourcePath);
    const QList<import::clsImportPatInfo> both { { kOldA, -1, true }, { kOldB, -1, true } };
    RecordingList list;
    RunEnd end = import::ImportPatients(*source, *openCurrent(), true, both, list);
    EXPECT_EQ(end.kind, RunEnd::Kind::Failed);
    EXPECT_EQ(end.fault.number, dao::errTableLocked) << end.fault.message.toStdString();
    EXPECT_EQ(list.states.last(), QStringLiteral("DBエラー発生"));
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_id FROM m_insd")), QStringList { "50000" });

    // The child's getline returns on this line, and only then does it commit and release the
    // database.
    holder.write("\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_TRUE(holder.readAll().contains("committed"));

    RecordingList again;
    end = import::ImportPatients(*source, *openCurrent(), true, both, again);
    EXPECT_EQ(end.kind, RunEnd::Kind::Completed);
    EXPECT_EQ(end.count, 2);
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT pat_cd FROM m_insd ORDER BY pat_cd")),
        (QStringList { "0001", "0002" }));
    // The other program's insurer must survive the whole import, which clears patients but not
    // this master.
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT insr_nm FROM m_insr WHERE insr_no = '990000'")),
        QStringList { "other" });
    EXPECT_TRUE(orphans().isEmpty());
}

} // namespace
