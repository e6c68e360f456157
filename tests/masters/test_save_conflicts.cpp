// Two PCs on one file: a save from a master screen writes only while the
// stored row is still the one the screen loaded. The other PC is another
// program (tests/support/OtherPc.h, tvn_pvd_renumber_child).

#include "masters/InsrRecord.h"
#include "masters/PatRecord.h"
#include "masters/PvdRecord.h"
#include "tests/masters/MastersTest.h"
#include "tests/support/OtherPc.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::masters;
using namespace tvn::test;
using db::RowStamp;
using db::StampCheck;

namespace {

class SaveConflicts : public MastersTest {
protected:
    Value column(const QString& sql, const QList<Value>& params = {})
    {
        auto rs = conn->OpenRecordset(sql, dao::dbOpenSnapshot, 0, params);
        return rs->Eof() ? Value(QStringLiteral("<no row>")) : rs->value(0);
    }
    qint64 other(const char* sql, const QStringList& params = {})
    {
        return ChangeOnOtherPc(dbPath, QString::fromUtf8(sql), params);
    }
    qint32 storedPatient()
    {
        PatRecord r;
        r.pat_nm = QStringLiteral("訪問 花子");
        r.pat_knm = QStringLiteral("ほうもん はなこ");
        r.pat_birthday = QDate(1940, 2, 29);
        r.pat_address = QStringLiteral("旧住所");
        qint32 id = -1;
        RowStamp none;
        EXPECT_EQ(SavePatIfUnchanged(*conn, r, id, none), StampCheck::Saved);
        return id;
    }
};

} // namespace

// The colleague's new telephone number survives this PC's save of the
// address it loaded before: the save writes nothing; read again, the row
// shows the number, and the save of the address then goes through.
TEST_F(SaveConflicts, APatientChangedOnAnotherPcIsNotOverwritten)
{
    const qint32 id = storedPatient();
    RowStamp stamp;
    std::optional<PatRecord> mine = LoadPat(*conn, id, &stamp);
    ASSERT_TRUE(mine);
    mine->pat_address = QStringLiteral("新住所");

    ASSERT_EQ(
        other("UPDATE m_insd SET pat_tel = ? WHERE pat_id = ?", { "03-9999-0000", QString::number(id) }), 1);
    qint32 patId = id;
    const RowStamp kept = stamp;
    EXPECT_EQ(SavePatIfUnchanged(*conn, *mine, patId, stamp), StampCheck::Changed);
    EXPECT_EQ(stamp, kept) << "a refused save keeps the stamp of what the screen shows";
    const QString where = QStringLiteral(" FROM m_insd WHERE pat_id = ?");
    EXPECT_EQ(column(QStringLiteral("SELECT pat_address") + where, { id }), Value("旧住所"));
    EXPECT_EQ(column(QStringLiteral("SELECT pat_tel") + where, { id }), Value("03-9999-0000"));

    std::optional<PatRecord> again = LoadPat(*conn, id, &stamp);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->pat_tel, QStringLiteral("03-9999-0000"));
    again->pat_address = QStringLiteral("新住所");
    ASSERT_EQ(SavePatIfUnchanged(*conn, *again, patId, stamp), StampCheck::Saved);
    EXPECT_EQ(column(QStringLiteral("SELECT pat_address") + where, { id }), Value("新住所"));
    EXPECT_EQ(column(QStringLiteral("SELECT pat_tel") + where, { id }), Value("03-9999-0000"));
    EXPECT_EQ(stamp, PatStamp(*conn, id)) << "the stamp follows the save, for the next one";

    // A care level registered elsewhere is no column this save writes.
    ASSERT_EQ(other("UPDATE m_insd SET nurs_stat = '23' WHERE pat_id = ?", { QString::number(id) }), 1);
    again->pat_tel = QStringLiteral("03-1111-2222");
    EXPECT_EQ(SavePatIfUnchanged(*conn, *again, patId, stamp), StampCheck::Saved);
    EXPECT_EQ(column(QStringLiteral("SELECT nurs_stat") + where, { id }), Value("23"));

    // A patient deleted elsewhere is not stored again.
    ASSERT_EQ(other("DELETE FROM m_insd WHERE pat_id = ?", { QString::number(id) }), 1);
    EXPECT_EQ(SavePatIfUnchanged(*conn, *again, patId, stamp), StampCheck::Changed);
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM m_insd")), Value(0));
}

TEST_F(SaveConflicts, AnOfficeChangedOnAnotherPcIsNotOverwritten)
{
    exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, pvd_tel) VALUES "
                        "('1370000001', '居宅A', '1', '03-1')"));
    const QString no = QStringLiteral("1370000001");
    RowStamp stamp;
    std::optional<PvdRecord> mine = LoadPvd(*conn, no, &stamp);
    ASSERT_TRUE(mine);
    mine->pvd_address = QStringLiteral("新住所");
    ASSERT_EQ(other("UPDATE m_pvd SET pvd_tel = '03-2' WHERE pvd_no = ?", { no }), 1);
    EXPECT_EQ(SavePvd(*conn, *mine, no, stamp), PvdSaveResult::Changed);
    EXPECT_EQ(column(QStringLiteral("SELECT pvd_address FROM m_pvd")), Value());
    EXPECT_EQ(column(QStringLiteral("SELECT pvd_tel FROM m_pvd")), Value("03-2"));

    std::optional<PvdRecord> again = LoadPvd(*conn, no, &stamp);
    EXPECT_EQ(again->pvd_tel, QStringLiteral("03-2"));
    again->pvd_address = QStringLiteral("新住所");
    ASSERT_EQ(SavePvd(*conn, *again, no, stamp), PvdSaveResult::Saved);
    EXPECT_EQ(column(QStringLiteral("SELECT pvd_address & ' ' & pvd_tel FROM m_pvd")), Value("新住所 03-2"));

    // Deleted elsewhere: neither updated nor stored under a new number.
    ASSERT_EQ(other("DELETE FROM m_pvd WHERE pvd_no = ?", { no }), 1);
    again->pvd_no = QStringLiteral("1370000002");
    EXPECT_EQ(SavePvd(*conn, *again, no, stamp), PvdSaveResult::Changed);
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM m_pvd")), Value(0));
}

// Two PCs give the own office its first number at once: one wins, the
// other is refused and nothing of it is written, so there is one own office.
TEST_F(SaveConflicts, TwoPcsRenumberingTheOwnOfficeEndWithOneOwnOffice)
{
    exec(QStringLiteral(
        "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, pref_no) VALUES ('0', '自', '2', '13')"));
    exec(QStringLiteral("INSERT INTO t_svc_result (pat_id, pvd_no, plan_date) VALUES (1, '0', ?)"),
        { date("2024-04-01") });
    RowStamp stamp;
    std::optional<PvdRecord> mine = LoadPvd(*conn, QStringLiteral("0"), &stamp);
    ASSERT_TRUE(mine);
    mine->pvd_no = QStringLiteral("1379999999");
    mine->kaigo = true;

    QProcess otherPc;
    otherPc.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tvn_pvd_renumber_child"),
        { dbPath, QStringLiteral("0"), QStringLiteral("1371234567"), QStringLiteral("once") });
    ASSERT_TRUE(otherPc.waitForFinished(20000));
    ASSERT_EQ(otherPc.exitCode(), 0);

    EXPECT_EQ(SavePvdWithNewNumber(*conn, *mine, QStringLiteral("0"), stamp), PvdSaveResult::Changed);
    EXPECT_EQ(OwnPvdNos(*conn), QStringList { QStringLiteral("1371234567") });
    EXPECT_EQ(column(QStringLiteral("SELECT pvd_no FROM t_svc_result")), Value("1371234567"));
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM m_pvd")), Value(1));

    // Nor may this PC store a new own office beside the one stored there.
    PvdRecord fresh = NewPvdRecord();
    fresh.pvd_nm = QStringLiteral("自");
    fresh.pvd_self_flg = QStringLiteral("2");
    fresh.pvd_no = QStringLiteral("1378888888");
    EXPECT_EQ(SavePvd(*conn, fresh, std::nullopt, {}), PvdSaveResult::Changed);
    EXPECT_EQ(OwnPvdNos(*conn).size(), 1);
}

TEST_F(SaveConflicts, AnInsurerChangedOrTakenOnAnotherPcIsNotOverwritten)
{
    ASSERT_EQ(SaveInsr(*conn, { "131011", "千代田区", "", "", "" }, std::nullopt, {}), StampCheck::Saved);
    RowStamp stamp;
    std::optional<InsrRecord> mine = FindInsr(*conn, QStringLiteral("1310"), &stamp);
    ASSERT_TRUE(mine);
    mine->insr_address = QStringLiteral("千代田1-1");
    ASSERT_EQ(other("UPDATE m_insr SET insr_tel = '03-5' WHERE insr_no = '131011'"), 1);
    EXPECT_EQ(SaveInsr(*conn, *mine, mine->insr_no, stamp), StampCheck::Changed);
    EXPECT_EQ(column(QStringLiteral("SELECT insr_address FROM m_insr")), Value());

    std::optional<InsrRecord> again = LoadInsr(*conn, QStringLiteral("131011"), &stamp);
    EXPECT_EQ(again->insr_tel, QStringLiteral("03-5"));
    again->insr_address = QStringLiteral("千代田1-1");
    ASSERT_EQ(SaveInsr(*conn, *again, again->insr_no, stamp), StampCheck::Saved);
    EXPECT_EQ(
        column(QStringLiteral("SELECT insr_address & ' ' & insr_tel FROM m_insr")), Value("千代田1-1 03-5"));

    // A new insurer whose number the other PC stored first.
    ASSERT_EQ(other("INSERT INTO m_insr (insr_no, insr_nm) VALUES ('131029', '台東区')"), 1);
    EXPECT_EQ(SaveInsr(*conn, { "131029", "たいとう", "", "", "" }, std::nullopt, {}), StampCheck::Taken);
    EXPECT_EQ(SaveInsr(*conn, { "131029", "たいとう", "", "", "" }, again->insr_no, stamp), StampCheck::Taken)
        << "nor may a loaded insurer take it by a changed number";
    EXPECT_EQ(column(QStringLiteral("SELECT insr_nm FROM m_insr WHERE insr_no = '131029'")), Value("台東区"));
}
