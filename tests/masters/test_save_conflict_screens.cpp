// Two PCs on one file, through the master screens: a save refused because
// another PC (another program, tests/support/OtherPc.h) changed the stored
// row says so and offers to read it again: Yes shows the stored row, No
// keeps the screen's entries.

#include "db/RowStampUi.h"
#include "masters/PatRecord.h"
#include "masters/PvdRecord.h"
#include "masters/frmInsrMaster.h"
#include "masters/frmPatMaster.h"
#include "masters/frmPvdMaster.h"
#include "tests/masters/MastersTest.h"
#include "tests/support/OtherPc.h"

#include <QPointer>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::masters;
using namespace tvn::test;
using win::ScriptedMessages;

namespace {

// Plays out save conflicts between a master screen and a second program writing to the same
// database file. In each test the other write lands after the screen has been opened and before
// its save button is clicked, so the screen works from outdated knowledge. ScriptedMessages
// supplies the answers in the order queued, which is why they are queued before the click, and its
// prompts add up over the whole test. The checks then look at both sides: what the widgets show
// and what the table holds.
const QString kChanged = db::RefusedSaveText(db::StampCheck::Changed);

class SaveConflictScreens : public MastersTest {
protected:
    void SetUp() override
    {
        MastersTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2024, 6, 17), QTime(10, 0)));
    }
    Value column(const QString& sql)
    {
        // Reads the first column of the first row. The marker text keeps a missing row apart from
        // a Null or empty value. Several callers give no WHERE, which works because their table
        // holds a single row.
        auto rs = conn->OpenRecordset(sql, dao::dbOpenSnapshot);
        return rs->Eof() ? Value(QStringLiteral("<no row>")) : rs->value(0);
    }
    // Returns the number of rows changed; the tests assert 1, so a statement that matched nothing
    // cannot pass for a conflict.
    qint64 other(const char* sql) { return ChangeOnOtherPc(dbPath, QString::fromUtf8(sql)); }
    static void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    static void type(QLineEdit* t, const QString& text)
    {
        t->setFocus();
        // insert() replaces the selection, so selecting everything first swaps the whole text
        // instead of adding to it.
        t->selectAll();
        t->insert(text);
    }
};

} // namespace

TEST_F(SaveConflictScreens, ThePatientMasterOffersTheColleaguesChange)
{
    exec(
        QStringLiteral("INSERT INTO m_insd (pat_nm, pat_knm, pat_birthday, pat_address, pat_tel, hidden_pat) "
                       "VALUES ('訪問 花子', 'ほうもん はなこ', ?, '旧住所', '03-1', '1')"),
        { date("1940-02-29") });
    const qint32 id = qint32(column(QStringLiteral("SELECT MAX(pat_id) FROM m_insd")).toInt());
    // QPointer turns null if the screen is deleted on closing. That is why w is tested before use
    // after a save, and why the final delete is harmless either way.
    QPointer<frmPatMaster> w = new frmPatMaster;
    w->setPatID(id);
    w->show();
    type(w->imTextPatAddress, QStringLiteral("新住所"));
    ASSERT_EQ(other("UPDATE m_insd SET pat_tel = '03-2'"), 1);

    ScriptedMessages msgs;
    // The first answer confirms the update, the second declines to read the changed row.
    msgs.then(win::vbYes).then(win::vbNo);
    click(w->cmdJob[0]);
    EXPECT_EQ(msgs.prompts(), (QStringList { QStringLiteral("被保険者データを更新しますか？"), kChanged }));
    EXPECT_EQ(msgs.asked().last().buttons(), win::vbYesNo);
    // An assert, since the lines below dereference w.
    ASSERT_TRUE(w && w->isVisible());
    EXPECT_EQ(w->imTextPatAddress->text(), QStringLiteral("新住所")) << "No keeps the entries";
    // The screen still shows the old phone number: No leaves the loaded values alone as well as
    // the typed ones.
    EXPECT_EQ(w->imTextPatTel->text(), QStringLiteral("03-1"));
    // The stored row has the other PC's phone and the old address, so nothing of the refused save
    // was written.
    EXPECT_EQ(column(QStringLiteral("SELECT pat_address & ' ' & pat_tel FROM m_insd")), Value("旧住所 03-2"));

    // Answering No does not make the next save pass: the screen still stands on the outdated row
    // and is refused again. The prompt count is cumulative, 2 + 2 = 4.
    msgs.then(win::vbYes).then(win::vbYes);
    click(w->cmdJob[0]);
    EXPECT_EQ(msgs.prompts().size(), 4);
    EXPECT_EQ(msgs.prompts().last(), kChanged);
    ASSERT_TRUE(w && w->isVisible());
    EXPECT_EQ(w->imTextPatTel->text(), QStringLiteral("03-2")) << "Yes reads the stored row again";
    // Reading the row again costs the typed address, so it has to be entered once more below.
    EXPECT_EQ(w->imTextPatAddress->text(), QStringLiteral("旧住所"));
    EXPECT_FALSE(w->DataChanged());

    type(w->imTextPatAddress, QStringLiteral("新住所"));
    // One answer is enough now. The screen knows the current row, so only the update question
    // appears, the fifth prompt.
    msgs.then(win::vbYes);
    click(w->cmdJob[0]);
    EXPECT_EQ(msgs.prompts().size(), 5);
    EXPECT_FALSE(w && w->isVisible()) << "the save went through and closed the screen";
    // Both changes survive: this screen's address and the other PC's phone.
    EXPECT_EQ(column(QStringLiteral("SELECT pat_address & ' ' & pat_tel FROM m_insd")), Value("新住所 03-2"));
    delete w.data();
}

// The care-level row writes the insurer into the patient row as well: it is
// refused like the patient's save.
TEST_F(SaveConflictScreens, TheCareLevelRowOfThePatientMasterIsRefusedLikewise)
{
    exec(QStringLiteral("INSERT INTO m_insd (pat_nm, pat_knm, pat_birthday, insr_no, hidden_pat) "
                        "VALUES ('訪問 花子', 'ほうもん はなこ', ?, '131011', '1')"),
        { date("1940-02-29") });
    const qint32 id = qint32(column(QStringLiteral("SELECT MAX(pat_id) FROM m_insd")).toInt());
    QPointer<frmPatMaster> w = new frmPatMaster;
    w->setPatID(id);
    w->show();
    w->imDateNursStat->setDate(QDate(2024, 4, 1));
    w->imDateValidThru->setDate(QDate(2025, 3, 31));
    w->cboSinseiKubun->setListIndex(0);
    w->cboNursStat->setListIndex(5);
    ASSERT_EQ(other("UPDATE m_insd SET insr_no = '131029'"), 1);
    ScriptedMessages msgs;
    // This button asks no question before saving, so the refusal is the only prompt and needs the
    // only answer.
    msgs.then(win::vbYes);
    click(w->cmdNSHist[0]);
    EXPECT_EQ(msgs.prompts(), QStringList { kChanged });
    // No history row was left behind, although the conflict lies in the patient row: the two
    // writes are refused together.
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM m_nurs_stat_hist")), Value(0));
    EXPECT_EQ(column(QStringLiteral("SELECT insr_no FROM m_insd")), Value("131029"));
    EXPECT_EQ(w->imTextInsrNo->text(), QStringLiteral("131029"));
    delete w.data();
}

// Two PCs give the own office its first long-term-care number; this one
// saves second and is told, and Yes shows the office under the number the
// other PC gave it.
TEST_F(SaveConflictScreens, TheOfficeMasterThatRenumbersSecondIsToldAndReloads)
{
    // The office is stored under the number 0, which is what both sides replace with a real one.
    exec(QStringLiteral(
        "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, pref_no, svc00_station_cd, svc00_manager_nm, "
        "jigyoushashimei, svc00_24h, svc00_serious_disease) VALUES ('0', '自', '2', '13', "
        "'1234567', 'm', 'j', '1', '1')"));
    frmPvdMaster w;
    ASSERT_TRUE(w.setSelfFlag(2));
    w.show();
    w.chkKaigo->setValue(1);
    w.txtPvdNo->setText(QStringLiteral("1379999999"));
    // Takes the first choice in each of these option groups. The loop goes over pointers because
    // the groups are separate members of the form.
    for (auto* a : { &w.optSvc13Est, &w.optSvc13Emergency, &w.optSvc13SpManagement, &w.optSvc13Terminal,
             &w.optSvc13TeikyouTaiseiKyouka, &w.optSvc13ChuuSankanTiiki, &w.optSvc13ChuuSankanKibo,
             &w.optSvc0024hours, &w.optSvc00Management, &w.optSvc00Satellite, &w.optDesigType })
        (*a)[0]->setValue(true);
    w.optAreaType[100]->setValue(true);

    QProcess otherPc;
    // The helper program lies next to the test binary. Its arguments are the database file, the
    // office's present number, the new number and the word once.
    otherPc.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tvn_pvd_renumber_child"),
        { dbPath, QStringLiteral("0"), QStringLiteral("1371234567"), QStringLiteral("once") });
    // The helper must have finished before the click, otherwise this screen might save first and
    // meet no conflict.
    ASSERT_TRUE(otherPc.waitForFinished(20000));
    ASSERT_EQ(otherPc.exitCode(), 0);

    ScriptedMessages msgs;
    msgs.then(win::vbYes).then(win::vbYes);
    click(w.cmdJob[0]);
    ASSERT_EQ(msgs.prompts().size(), 2);
    // Only the opening words of the question are compared; the refusal after it is compared in
    // full.
    EXPECT_TRUE(msgs.prompts().first().startsWith(QStringLiteral("介護サービスの提供を開始するため")));
    EXPECT_EQ(msgs.prompts().last(), kChanged);
    EXPECT_TRUE(w.isVisible());
    // One own office remains, under the other PC's number: 0 is gone and 1379999999 was never
    // stored.
    EXPECT_EQ(OwnPvdNos(*conn), QStringList { QStringLiteral("1371234567") });
    EXPECT_EQ(w.txtPvdNo->text(), QStringLiteral("1371234567")) << "the office as the other PC stored it";
    // Mode 2 is the state with a stored office loaded; a new office starts in mode 1, as the last
    // test shows.
    EXPECT_EQ(w.mode(), 2);
    EXPECT_FALSE(w.changed());
}

TEST_F(SaveConflictScreens, TheOfficeMasterKeepsTheEntriesOnNo)
{
    exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, designate_type, area_type) "
                        "VALUES ('1370000001', '居宅A', '1', '1', '1')"));
    frmPvdMaster w;
    w.setSelfFlag(-1);
    w.setPvdNo(QStringLiteral("1370000001"));
    w.show();
    ASSERT_EQ(w.mode(), 2);
    w.txtPvdAddress->setText(QStringLiteral("新住所"));
    ASSERT_EQ(other("UPDATE m_pvd SET pvd_tel = '03-2'"), 1);
    ScriptedMessages msgs;
    msgs.then(win::vbYes).then(win::vbNo);
    click(w.cmdJob[0]);
    EXPECT_EQ(msgs.prompts(), (QStringList { QStringLiteral("事業所データを更新しますか？"), kChanged }));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.txtPvdAddress->text(), QStringLiteral("新住所"));
    // The address was never stored and is Null. Nz turns it into a dash, so the result proves that
    // the typed address did not reach the table.
    EXPECT_EQ(
        column(QStringLiteral("SELECT Nz(pvd_address, '-') & ' ' & pvd_tel FROM m_pvd")), Value("- 03-2"));

    msgs.then(win::vbYes).then(win::vbYes);
    click(w.cmdJob[0]);
    EXPECT_EQ(w.txtPvdTel->text(), QStringLiteral("03-2"));
    // The Null address comes back as an empty field, replacing the entry that No had kept.
    EXPECT_EQ(w.txtPvdAddress->text(), QString());
    w.txtPvdAddress->setText(QStringLiteral("新住所"));
    msgs.then(win::vbYes);
    click(w.cmdJob[0]);
    // The form lives on the stack here, so it can still be asked after closing, without a
    // QPointer.
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(column(QStringLiteral("SELECT pvd_address & ' ' & pvd_tel FROM m_pvd")), Value("新住所 03-2"));
}

TEST_F(SaveConflictScreens, TheInsurerMasterReloadsAChangedOrTakenInsurer)
{
    exec(QStringLiteral(
        "INSERT INTO m_insr (insr_no, insr_nm, insr_tel) VALUES ('131011', '千代田区', '03-1')"));
    QPointer<frmInsrMaster> w = new frmInsrMaster;
    w->show();
    w->imTextInsrNo->setFocus();
    w->imTextInsrNo->setText(QStringLiteral("131011"));
    // Return after the number is what loads the insurer; mode 2 confirms it before the other PC
    // changes the row.
    QTest::keyClick(w->imTextInsrNo, Qt::Key_Return);
    ASSERT_EQ(w->InsrMode(), 2);
    w->imTextInsrAddress->setText(QStringLiteral("千代田1-1"));
    ASSERT_EQ(other("UPDATE m_insr SET insr_tel = '03-2'"), 1);
    ScriptedMessages msgs;
    msgs.then(win::vbYes).then(win::vbYes);
    click(w->cmdJob[0]);
    EXPECT_EQ(msgs.prompts(), (QStringList { QStringLiteral("保険者データを更新しますか？"), kChanged }));
    EXPECT_EQ(w->imTextInsrTel->text(), QStringLiteral("03-2"));
    EXPECT_EQ(w->imTextInsrAddress->text(), QString());
    EXPECT_EQ(w->InsrMode(), 2);
    // After the reload the screen counts as unedited, so the reread values are not taken for
    // entries of the user.
    EXPECT_FALSE(w->InsrDataChanged());
    EXPECT_EQ(column(QStringLiteral("SELECT Nz(insr_address, '-') FROM m_insr")), Value("-"));

    // A new insurer whose number another PC has stored meanwhile.
    click(w->cmdEdit[0]);
    // No Return this time: the number is only filled in, and the other PC stores the same one
    // before the save.
    w->imTextInsrNo->setText(QStringLiteral("131029"));
    w->imTextInsrNm->setText(QStringLiteral("たいとう"));
    ASSERT_EQ(other("INSERT INTO m_insr (insr_no, insr_nm) VALUES ('131029', '台東区')"), 1);
    msgs.then(win::vbYes).then(win::vbYes);
    click(w->cmdJob[0]);
    // The first two prompts belong to the earlier save, so mid(2) leaves this one's pair. The
    // refusal has a different text here, for a number already taken rather than a row changed.
    EXPECT_EQ(msgs.prompts().mid(2),
        (QStringList {
            QStringLiteral("保険者データを追加しますか？"), db::RefusedSaveText(db::StampCheck::Taken) }));
    EXPECT_EQ(w->imTextInsrNm->text(), QStringLiteral("台東区"));
    EXPECT_EQ(w->InsrMode(), 2);
    // The other PC's name stands; the attempted insert did not overwrite it.
    EXPECT_EQ(column(QStringLiteral("SELECT insr_nm FROM m_insr WHERE insr_no = '131029'")), Value("台東区"));
    delete w.data();
}

// A new office whose number another PC stored meanwhile: the refusal offers
// the stored office, which Yes shows.
TEST_F(SaveConflictScreens, ANewOfficeWhoseNumberIsTakenOffersTheStoredOne)
{
    frmPvdMaster w;
    w.setSelfFlag(1);
    // An empty number opens the form for a new office, hence mode 1.
    w.setPvdNo(QString());
    w.show();
    ASSERT_EQ(w.mode(), 1);
    w.txtPvdNo->setText(QStringLiteral("1370000005"));
    w.txtPvdNm->setText(QStringLiteral("居宅C"));
    click(w.optpvdSelfFlg[0]);
    w.optDesigType[0]->setValue(true);
    w.optAreaType[107]->setValue(true);
    ASSERT_EQ(other("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, designate_type, area_type) VALUES "
                    "('1370000005', '居宅D', '1', '1', '1')"),
        1);
    ScriptedMessages msgs;
    msgs.then(win::vbYes).then(win::vbYes);
    click(w.cmdJob[0]);
    ASSERT_EQ(msgs.prompts().size(), 2);
    // Written out in full instead of through RefusedSaveText, because the message names the office
    // number that was entered.
    EXPECT_EQ(msgs.prompts().last(),
        QStringLiteral(
            "事業所番号 1370000005 は既に登録されています\r\n\r\n登録されている内容を読み込みますか？"
            "\r\n（「いいえ」を選ぶと、画面の内容はそのまま残ります）"));
    EXPECT_TRUE(w.isVisible());
    // Yes turns the new entry into an edit of the stored office: the mode goes from 1 to 2 and the
    // typed name gives way to the stored one.
    EXPECT_EQ(w.mode(), 2);
    EXPECT_EQ(w.txtPvdNm->text(), QStringLiteral("居宅D"));
    // Still a single office, so the refused save added no second row.
    EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM m_pvd")), Value(1));
}
