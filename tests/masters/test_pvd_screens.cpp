/*
 * The office form, the office list and the insurer form are driven as a user drives them: fields
 * are filled, buttons clicked, and the database is then read with SQL. Message boxes open inside
 * the click, so a ScriptedMessages with its answers has to stand ready before it, and its prompts
 * are checked afterwards. On the office form cmdJob 0 saves, 1 deletes and 2 closes. A form that
 * is hidden after the click has done its work; one still visible has kept the user's edit. Forms
 * and checks work on the same test database, so rows and tables changed through conn decide what a
 * form finds.
 */
#include "masters/frmInsrMaster.h"
#include "masters/frmPvdList.h"
#include "masters/frmPvdMaster.h"
#include "tests/masters/MastersTest.h"

#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::masters;
using namespace tvn::test;
using win::ScriptedMessages;

namespace {

class PvdScreens : public MastersTest {
protected:
    // Reads from m_pvd alone and binds no values, so the condition has to carry its literals. A
    // missing row gives a text rather than null, which keeps isNull() checks honest.
    Value column(const char* col, const char* where)
    {
        auto rs = conn->OpenRecordset(
            QStringLiteral("SELECT %1 FROM m_pvd WHERE %2").arg(col, where), dao::dbOpenSnapshot);
        return rs->Eof() ? Value(QStringLiteral("<no row>")) : rs->value(0);
    }
    qint64 count(const char* table, const char* where)
    {
        auto rs = conn->OpenRecordset(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), dao::dbOpenSnapshot);
        return rs->value(0).toInt();
    }
    // Sends a press and a release to the button, so the form reacts as it does to a user, which
    // setting a value in code need not achieve.
    static void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Chooses the options every long-term-care group needs.
    static void chooseCareGroups(frmPvdMaster& w)
    {
        // The first option of each group is enough, since the save asks only that something is
        // chosen. The area options stand apart because their index starts at 100, not at 0.
        for (auto* a : { &w.optSvc13Est, &w.optSvc13Emergency, &w.optSvc13SpManagement, &w.optSvc13Terminal,
                 &w.optSvc13TeikyouTaiseiKyouka, &w.optSvc13ChuuSankanTiiki, &w.optSvc13ChuuSankanKibo,
                 &w.optSvc0024hours, &w.optSvc00Management, &w.optSvc00Satellite, &w.optDesigType })
            (*a)[0]->setValue(true);
        w.optAreaType[100]->setValue(true);
    }
};

} // namespace

// The first-start offer registers the own office of a station without
// long-term-care services; the office list's own-office button finds it.
TEST_F(PvdScreens, FirstStartRegistersTheOwnOfficeAndItLoadsBack)
{
    auto w = std::make_unique<frmPvdMaster>();
    w->setFirstBoot(true);
    w->SetMode(1);
    w->show();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("事業所情報登録・変更"));
    // Nothing is stored yet in mode 1, so there is nothing to delete.
    EXPECT_FALSE(w->cmdJob[1]->isEnabled());
    w->txtPvdNm->setText(QStringLiteral("みどり訪問看護ステーション"));
    click(w->optpvdSelfFlg[1]);
    // Switched on first so that the step to 0 is a real change, whatever the box held before, and
    // the rule tied to it runs.
    w->chkKaigo->setValue(1);
    w->chkKaigo->setValue(0); // the box's rule: long-term-care groups off, prefecture shown
    EXPECT_TRUE(w->imTextSvc00PrefNo->isVisible());
    EXPECT_FALSE(w->optpvdSelfFlg[0]->isEnabled()) << "an own office stays one";
    w->imTextSvc00PrefNo->setText(QStringLiteral("13"));
    // Station code, manager and the name of the operator are filled because blank ones bring a
    // further question, and this test expects exactly one.
    w->imTextSvc00StationCd->setText(QStringLiteral("1234567"));
    w->imTextSvc00ManagerNm->setText(QStringLiteral("管理 花子"));
    w->imTextSvc00JigyoushaShimei->setText(QStringLiteral("株式会社みどり"));
    w->imtBankName->setText(QStringLiteral("みどり銀行"));
    w->optSvc0024hours[1]->setValue(true);
    w->optSvc00Management[0]->setValue(true);
    EXPECT_TRUE(w->changed());
    {
        ScriptedMessages msgs;
        msgs.then(win::vbYes);
        click(w->cmdJob[0]);
        // The single prompt also shows that no blank item was found.
        EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("事業所データを追加しますか？") });
    }
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(column("pref_no", "pvd_no = ''"), Value("13"));
    // Neither the designation nor the old area was chosen on the screen; the save supplies both
    // for an office without long-term-care services.
    EXPECT_EQ(column("designate_type", "pvd_no = ''"), Value("1"));
    EXPECT_EQ(column("area_type_old", "pvd_no = ''"), Value("5"));
    // Options are stored as their index plus one: option 1 was chosen, so the column holds 2.
    EXPECT_EQ(column("svc00_24h", "pvd_no = ''"), Value("2"));
    EXPECT_EQ(column("bankname", "pvd_no = ''"), Value("みどり銀行"));

    frmPvdMaster again;
    // Asking for kind 2 looks up the stored own office by itself, without a number, and turns the
    // form to editing, mode 2.
    ASSERT_TRUE(again.setSelfFlag(2));
    EXPECT_EQ(again.mode(), 2);
    EXPECT_EQ(again.txtPvdNm->text(), QStringLiteral("みどり訪問看護ステーション"));
    EXPECT_EQ(again.imTextSvc00StationCd->text(), QStringLiteral("1234567"));
    EXPECT_EQ(again.chkKaigo->value(), 0);
    // Without long-term-care services the office has no number to type, so the field stays locked.
    EXPECT_FALSE(again.txtPvdNo->isEnabled());
    EXPECT_TRUE(again.optpvdSelfFlg[1]->value());
    // Filling the fields from the database must not count as an edit, or closing an untouched form
    // would ask about saving.
    EXPECT_FALSE(again.changed());
}

// The own office stored under "0" gets its first long-term-care number: the
// three-line question, then its results move to the new number.
TEST_F(PvdScreens, OwnOfficeTakingALongTermCareNumberMovesItsResults)
{
    // The station code, manager and operator are filled so that no question about blank items
    // comes between. svc16_est is a column the form does not show, kept here to see whether it
    // survives the move.
    exec(QStringLiteral(
        "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, pref_no, svc00_station_cd, svc00_manager_nm, "
        "jigyoushashimei, svc00_24h, svc00_serious_disease, svc16_est) VALUES ('0', '自', '2', '13', "
        "'1234567', 'm', 'j', '1', '1', '3')"));
    exec(QStringLiteral("INSERT INTO t_svc_result (pat_id, pvd_no, plan_date) VALUES (1, '0', ?)"),
        { date("2024-04-01") });
    frmPvdMaster w;
    ASSERT_TRUE(w.setSelfFlag(2));
    w.show();
    // Ticking the box opens the number field and hides the prefecture, which is then taken from
    // the number.
    w.chkKaigo->setValue(1);
    EXPECT_TRUE(w.txtPvdNo->isEnabled());
    EXPECT_FALSE(w.imTextSvc00PrefNo->isVisible());
    w.txtPvdNo->setText(QStringLiteral("1371234567"));
    chooseCareGroups(w);
    ScriptedMessages msgs;
    msgs.then(win::vbYes);
    click(w.cmdJob[0]);
    // The question about moving the history takes the place of the usual one about saving; the
    // user is not asked twice.
    ASSERT_EQ(msgs.prompts().size(), 1);
    EXPECT_EQ(msgs.prompts().first(),
        QStringLiteral("介護サービスの提供を開始するため、\r\n過去のデータの事業所番号を変更します。\r\nよろ"
                       "しいですか？"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(count("t_svc_result", "pvd_no = '1371234567'"), 1);
    // One office in all: the row under "0" is gone and did not stay beside the new one.
    EXPECT_EQ(count("m_pvd", "1 = 1"), 1);
    EXPECT_EQ(column("svc16_est", "pvd_no = '1371234567'"), Value("3"))
        << "the hidden column went with the office";
}

// A history that cannot move (a receipt under the new number with the same
// key) stops the save: the error is shown, nothing changes, the edit stays.
TEST_F(PvdScreens, AHistoryThatCannotMoveKeepsTheOfficeUnderItsFormerNumber)
{
    exec(QStringLiteral(
        "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, pref_no, svc00_station_cd, svc00_manager_nm, "
        "jigyoushashimei, svc00_24h, svc00_serious_disease) VALUES ('0', '自', '2', '13', "
        "'1234567', 'm', 'j', '1', '1')"));
    // This row could move without trouble. It is here to show that a failure in another table
    // holds it back too.
    exec(QStringLiteral("INSERT INTO t_svc_result (pat_id, pvd_no, plan_date) VALUES (1, '0', ?)"),
        { date("2024-04-01") });
    // Patient 1 gets a receipt under each number. They differ only in pvd_no, so moving the second
    // one makes them equal in the two columns of the index below.
    exec(QStringLiteral(
        "INSERT INTO t_med_bill_header (pat_id, pvd_no, jikofutan) VALUES (1, '1371234567', 'x')"));
    exec(QStringLiteral("INSERT INTO t_med_bill_header (pat_id, pvd_no, jikofutan) VALUES (1, '0', 'x')"));
    dao::TableDef receipts = conn->TableDefs()[QStringLiteral("t_med_bill_header")];
    // The index is unique but not the primary key. It can be made now because the pairs still
    // differ: 1 with 1371234567 and 1 with 0.
    receipts.Indexes().Append(
        dao::Index { QStringLiteral("one_receipt"), { "pat_id", "pvd_no" }, false, true });
    frmPvdMaster w;
    ASSERT_TRUE(w.setSelfFlag(2));
    w.show();
    w.chkKaigo->setValue(1);
    w.txtPvdNo->setText(QStringLiteral("1371234567"));
    chooseCareGroups(w);
    ScriptedMessages msgs;
    // Yes goes to the question about moving the history, OK to the error that follows.
    msgs.then(win::vbYes).then(win::vbOK);
    click(w.cmdJob[0]);
    ASSERT_EQ(msgs.prompts().size(), 2);
    EXPECT_EQ(msgs.asked().last().icon(), 0) << "the engine's error: " << msgs.prompts().last().toStdString();
    EXPECT_TRUE(msgs.prompts().last().contains(QStringLiteral("重複")))
        << msgs.prompts().last().toStdString();
    EXPECT_TRUE(w.isVisible());
    // The form still counts as changed, so the user can correct the number and save again, and
    // closing would ask first.
    EXPECT_TRUE(w.changed());
    EXPECT_EQ(count("m_pvd", "1 = 1"), 1);
    EXPECT_EQ(count("m_pvd", "pvd_no = '0'"), 1);
    EXPECT_EQ(count("t_svc_result", "pvd_no = '0'"), 1);
}

TEST_F(PvdScreens, SupportOfficeIsAddedEditedAndDeleted)
{
    {
        frmPvdMaster w;
        // The kind is set before the number. An empty number then leaves the form adding a new
        // office of that kind, mode 1.
        w.setSelfFlag(1);
        w.setPvdNo(QString());
        w.show();
        EXPECT_EQ(w.mode(), 1);
        EXPECT_TRUE(w.fraSvc13->isHidden());
        EXPECT_FALSE(w.chkKaigo->isEnabled());
        // A support office exists only as a long-term-care service, so the box is ticked and
        // locked, and the own-office option cannot be chosen.
        EXPECT_EQ(w.chkKaigo->value(), 1);
        EXPECT_FALSE(w.optpvdSelfFlg[1]->isEnabled());
        w.txtPvdNo->setText(QStringLiteral("1370000001"));
        w.txtPvdNm->setText(QStringLiteral("居宅介護支援センター"));
        click(w.optpvdSelfFlg[0]);
        w.optDesigType[0]->setValue(true);
        w.optAreaType[107]->setValue(true);
        ScriptedMessages msgs;
        msgs.then(win::vbYes);
        click(w.cmdJob[0]);
        // unexpected() counts boxes for which no answer was scripted. An extra question would show
        // here, with its text in the failure message.
        EXPECT_EQ(msgs.unexpected(), 0) << msgs.prompts().join(u'|').toStdString();
        EXPECT_FALSE(w.isVisible());
    }
    // Nobody ticked this service; it follows from the kind of the office.
    EXPECT_EQ(column("svc43_flg", "pvd_no = '1370000001'"), Value("2"));

    {
        frmPvdMaster w;
        // With -1 the form is given no kind. It takes it from the stored row when setPvdNo loads
        // the office.
        w.setSelfFlag(-1);
        w.setPvdNo(QStringLiteral("1370000001"));
        w.show();
        EXPECT_EQ(w.mode(), 2);
        EXPECT_TRUE(w.cmdJob[1]->isEnabled());
        EXPECT_TRUE(w.optpvdSelfFlg[0]->value());
        // A changed telephone is a change too: closing asks.
        w.txtPvdTel->setText(QStringLiteral("03-1111-2222"));
        ScriptedMessages msgs;
        // Cancel leaves the form open with the edit. The second click gets No, which closes it and
        // drops the edit.
        msgs.then(win::vbCancel);
        click(w.cmdJob[2]);
        EXPECT_TRUE(w.isVisible());
        msgs.then(win::vbNo);
        click(w.cmdJob[2]);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(msgs.prompts().first(), QStringLiteral("変更されていますが保存しますか？"));
    }
    // The column is still null, so No has saved nothing; a missing row would not read as null.
    EXPECT_TRUE(column("pvd_tel", "pvd_no = '1370000001'").isNull());

    // An insured person now names the office, which adds a second question to the deletion.
    exec(QStringLiteral("INSERT INTO m_insd (pat_cd, pat_nm, planner_no) VALUES ('1', 'x', '1370000001')"));
    {
        frmPvdMaster w;
        w.setSelfFlag(-1);
        w.setPvdNo(QStringLiteral("1370000001"));
        w.show();
        ScriptedMessages msgs;
        msgs.then(win::vbYes).then(win::vbYes);
        click(w.cmdJob[1]);
        EXPECT_EQ(msgs.prompts(),
            (QStringList { QStringLiteral("事業所データを削除しますか？"),
                QStringLiteral("この事業所を利用している利用者がいます。\r\n本当に削除しますか？") }));
        // No is the default, so pressing Enter without reading deletes nothing.
        EXPECT_EQ(msgs.asked().first().defaultAnswer(), win::vbNo);
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_EQ(count("m_pvd", "1 = 1"), 0);
}

// A reference count that cannot be read is no "not in use": the office stays
// and the user reads why.
TEST_F(PvdScreens, AFailedInUseCountStopsTheDeletionWithTheError)
{
    exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, designate_type, area_type) VALUES "
                        "('1370000001', 'A', '1', '1', '1')"));
    // The count of references reads this table too, so without it the count fails rather than
    // giving 0.
    exec(QStringLiteral("DROP TABLE t_weekly_svc_plan"));
    frmPvdMaster w;
    w.setSelfFlag(-1);
    w.setPvdNo(QStringLiteral("1370000001"));
    w.show();
    ScriptedMessages msgs;
    // Only two boxes may appear: the question and the error. The deletion stops before it could
    // ask about an office in use.
    msgs.then(win::vbYes).then(win::vbOK);
    click(w.cmdJob[1]);
    ASSERT_EQ(msgs.prompts().size(), 2) << msgs.prompts().join(u'|').toStdString();
    EXPECT_TRUE(msgs.prompts()[1].startsWith(
        QStringLiteral("事業所の利用状況を確認できなかったため、削除を中止しました。\r\n")));
    // The engine's own message is attached, so the user can see which table could not be read.
    EXPECT_TRUE(msgs.prompts()[1].contains(QStringLiteral("t_weekly_svc_plan")))
        << msgs.prompts()[1].toStdString();
    EXPECT_EQ(msgs.asked()[1].icon(), win::vbCritical);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(count("m_pvd", "1 = 1"), 1);
}

// Whether this program may change the office master is a question a failed
// read does not answer: the save stops with the error.
TEST_F(PvdScreens, AnUnreadableDatabaseKindStopsTheSave)
{
    exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, designate_type, area_type) VALUES "
                        "('1370000001', 'A', '1', '1', '1')"));
    // The save reads this table to learn whether it may change the office master. With the table
    // gone the read fails, and that must not be taken for permission.
    exec(QStringLiteral("DROP TABLE m_user_fac_type"));
    frmPvdMaster w;
    w.setSelfFlag(-1);
    w.setPvdNo(QStringLiteral("1370000001"));
    w.show();
    w.txtPvdNm->setText(QStringLiteral("B"));
    ScriptedMessages msgs;
    msgs.then(win::vbYes).then(win::vbOK);
    click(w.cmdJob[0]);
    // Stops here on an empty list, because last() needs at least one entry.
    ASSERT_FALSE(msgs.prompts().isEmpty());
    EXPECT_TRUE(msgs.prompts().last().contains(QStringLiteral("m_user_fac_type")))
        << msgs.prompts().join(u'|').toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(column("pvd_nm", "pvd_no = '1370000001'"), Value("A"));
}

TEST_F(PvdScreens, TypingAnotherOfficesNumberIsRefused)
{
    exec(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, designate_type, area_type) VALUES "
                        "('1370000001', 'A', '1', '1', '1'), ('1370000002', 'B', '1', '1', '1')"));
    frmPvdMaster w;
    w.setSelfFlag(-1);
    w.setPvdNo(QStringLiteral("1370000001"));
    w.show();
    // The form still edits 1370000001; only the typed number belongs to the other office. Saving
    // must neither overwrite that office nor rename this one.
    w.txtPvdNo->setText(QStringLiteral("1370000002"));
    ScriptedMessages msgs;
    msgs.then(win::vbYes).then(win::vbOK);
    click(w.cmdJob[0]);
    EXPECT_EQ(msgs.prompts().last(), QStringLiteral("事業所番号 1370000002 は既に登録されています"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(column("pvd_nm", "pvd_no = '1370000002'"), Value("B"));
}

TEST_F(PvdScreens, ListSearchesAndOpensTheChosenOffice)
{
    exec(QStringLiteral(
        "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES ('1370000001', 'さくら', '1'), "
        "('1370000002', 'ひかり', '')"));
    // The pointer turns null by itself should the form be deleted when it closes.
    QPointer<frmPvdList> list = new frmPvdList;
    list->show();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("事業所一覧"));
    ASSERT_EQ(list->vasList->maxRows(), 2);
    // The arguments are column and row. The second office has an empty kind, which the list shows
    // as a question mark.
    EXPECT_EQ(list->vasList->text(5, 2), QStringLiteral("?"));
    list->imText2->setText(QStringLiteral("さくら"));
    click(list->cmdJob[3]);
    ASSERT_EQ(list->vasList->maxRows(), 1);
    EXPECT_EQ(list->GetPvdNoOfRow(1), QStringLiteral("1370000001"));

    // 編集 opens the master on the active row; renaming there shows at once.
    list->vasList->setActiveCell(1, 1);
    QString opened;
    // The click on the edit button does not return while the master is open. What is to happen in
    // there has to be queued beforehand and runs in the event loop of the modal form.
    QTimer::singleShot(0, [&] {
        auto* m = qobject_cast<frmPvdMaster*>(QApplication::activeModalWidget());
        ASSERT_TRUE(m);
        opened = m->txtPvdNm->text();
        m->txtPvdNm->setText(QStringLiteral("さくら２"));
        // The stored row has neither a designation nor an area, and the save would be refused
        // until both are chosen.
        m->optDesigType[0]->setValue(true);
        m->optAreaType[100]->setValue(true);
        m->txtPvdNo->setText(QStringLiteral("1370000001"));
        ScriptedMessages msgs;
        msgs.then(win::vbYes).then(win::vbOK);
        click(m->cmdJob[0]);
        // If the save was refused the form is still open, and the click that opened it would wait
        // without end; closing lets the test go on and fail in its checks.
        if (m->isVisible())
            m->close();
    });
    // The search text is emptied before the edit. The list is read again when the master closes,
    // so both offices and the new name appear without another click on search.
    list->imText2->setText(QString());
    click(list->cmdJob[1]);
    EXPECT_EQ(opened, QStringLiteral("さくら"));
    EXPECT_EQ(list->vasList->maxRows(), 2);
    EXPECT_EQ(list->vasList->text(3, 1), QStringLiteral("さくら２"));
    list->close();
}

TEST_F(PvdScreens, InsurerIsSearchedSavedAndAFailedSaveKeepsTheScreen)
{
    exec(QStringLiteral(
        "INSERT INTO m_insr (insr_no, insr_nm) VALUES ('131011', '千代田区'), ('131029', '中央区')"));
    QWidget menu;
    QPointer<frmInsrMaster> w = new frmInsrMaster;
    w->setFormToReturn(&menu);
    w->show();
    EXPECT_EQ(w->InsrMode(), 1);
    w->imTextInsrNo->setFocus();
    // Five digits are enough: Return completes 13102 to the one stored number that begins with it,
    // loads that insurer and turns the form to mode 2.
    w->imTextInsrNo->setText(QStringLiteral("13102"));
    QTest::keyClick(w->imTextInsrNo, Qt::Key_Return);
    EXPECT_EQ(w->imTextInsrNo->text(), QStringLiteral("131029"));
    EXPECT_EQ(w->InsrMode(), 2);
    click(w->cmdMove[1]);
    EXPECT_EQ(w->imTextInsrNo->text(), QStringLiteral("131029")) << "the stepping list's own position";

    w->imTextInsrNm->setText(QStringLiteral("中央区's"));
    {
        ScriptedMessages msgs;
        msgs.then(win::vbYes);
        click(w->cmdJob[0]);
        EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("保険者データを更新しますか？") });
    }
    auto rs = conn->OpenRecordset(
        QStringLiteral("SELECT insr_nm FROM m_insr WHERE insr_no = '131029'"), dao::dbOpenSnapshot);
    EXPECT_EQ(rs->value(0), Value("中央区's"));
    // The recordset still reads m_insr. It is released before the table is deleted below, since an
    // open reader can block that.
    rs.reset();

    // A save on closing that fails keeps the edit on the screen.
    w->imTextInsrNo->setText(QStringLiteral("131011"));
    QTest::keyClick(w->imTextInsrNo, Qt::Key_Return);
    w->imTextInsrTel->setText(QStringLiteral("03-1"));
    // With its table gone, the save that closing offers is bound to fail.
    conn->TableDefs().Delete(QStringLiteral("m_insr"));
    {
        ScriptedMessages msgs;
        // The answers go to the question on closing, the question about updating and the error
        // message, in that order.
        msgs.then(win::vbYes).then(win::vbYes).then(win::vbOK);
        click(w->cmdJob[2]);
        EXPECT_EQ(msgs.prompts().size(), 3);
    }
    // A form that had closed in spite of the failure could be gone by now, so the pointer is
    // checked before it is used.
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->imTextInsrTel->text(), QStringLiteral("03-1"));
    {
        // No gives up the edit, so this close needs no save and succeeds although the table is
        // missing.
        ScriptedMessages msgs;
        msgs.then(win::vbNo);
        click(w->cmdJob[2]);
    }
    EXPECT_TRUE(menu.isVisible()) << "the other menu comes back";
}

// Alt and a letter in a field of a master screen presses the letter's
// button or nothing: a letter no button carries leaves the field as typed,
// and Alt+D registers what was typed.
TEST_F(PvdScreens, AltAndALetterInTheInsurersNameNeverTypes)
{
    QPointer<frmInsrMaster> w = new frmInsrMaster;
    w->show();
    w->activateWindow();
    // Alt shortcuts work only in the active window, so the keys have to wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->imTextInsrNo->setFocus();
    QTest::keyClicks(w->imTextInsrNo, QStringLiteral("131011"));
    w->imTextInsrNm->setFocus();
    QTest::keyClicks(w->imTextInsrNm, QStringLiteral("abc"));
    // No button answers to Alt with s or x. Neither letter may end up in the field, where abc was
    // typed key by key.
    QTest::keyClick(w->imTextInsrNm, 's', Qt::AltModifier);
    QTest::keyClick(w->imTextInsrNm, 'x', Qt::AltModifier);
    EXPECT_EQ(w->imTextInsrNm->text(), QStringLiteral("abc"));
    {
        ScriptedMessages msgs;
        msgs.then(win::vbYes);
        QTest::keyClick(w->imTextInsrNm, 'd', Qt::AltModifier);
        // The button's action may come a little after the key call has returned, so the question
        // is waited for, up to two seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !msgs.prompts().isEmpty(); }, 2000));
        EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("保険者データを追加しますか？") });
    }
    EXPECT_EQ(count("m_insr", "insr_no = '131011' AND insr_nm = 'abc'"), 1);
    // This form is never closed in the test, so it is deleted by hand.
    delete w.data();
}

TEST_F(PvdScreens, StaffListKeepsItsEmptyRowsAndTwoOwnOfficesAreRefused)
{
    exec(QStringLiteral(
        "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, designate_type, area_type, pvd_man_nm) "
        "VALUES ('1370000001', 'A', '1', '1', '1', 'X')"));
    {
        frmPvdMaster w;
        w.setSelfFlag(-1);
        w.setPvdNo(QStringLiteral("1370000001"));
        w.show();
        ASSERT_EQ(w.vasManNm->maxRows(), 1);
        click(w.cmdMan[0]);
        ASSERT_EQ(w.vasManNm->maxRows(), 2);
        // Row 2 is left empty between two names. It must survive the save as an empty place, so X,
        // empty, B is stored as X, two tabs, B.
        w.vasManNm->setMaxRows(3);
        w.vasManNm->setText(1, 3, QStringLiteral("B"));
        ScriptedMessages msgs;
        msgs.then(win::vbYes);
        click(w.cmdJob[0]);
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_EQ(column("pvd_man_nm", "pvd_no = '1370000001'"), Value("X\t\tB"));

    // With two rows of kind 2 the form cannot tell which is the own office. It has to refuse
    // rather than take the first.
    exec(QStringLiteral(
        "INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg) VALUES ('1', 'own', '2'), ('2', 'own', '2')"));
    frmPvdMaster w;
    ScriptedMessages msgs;
    // The message comes from this call and not from a click, so the ScriptedMessages is made
    // before it. SelfError() lets a caller tell this refusal from an own office that is simply not
    // there.
    EXPECT_FALSE(w.setSelfFlag(2));
    EXPECT_TRUE(w.SelfError());
    EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("自事業所が複数存在します。") });
}
