// The nursing record I as the program offers it: from the main menu through
// the results menu and the document menu to the document chooser, with the
// program's own catalogue of screens.

#include "MenuPathFixture.h"

#include "app/frmResultMenu.h"
#include "documents/Form4b.h"
#include "documents/Form5.h"
#include "documents/Form6.h"
#include "documents/Form7.h"
#include "documents/Form8.h"
#include "documents/frmSelectJouhouteikyousaki.h"
#include "documents/frmSelectPat4Report.h"
#include "platform/report/Printer.h"
#include "platform/types/DateTime.h"

#include <QTest>
#include <QTimer>

using namespace tvn;
using namespace tvn::app;

namespace {

// Adds fixed surroundings to the menu path: a set clock, one printer, one provider and two
// patients. The tests then click from menu to menu and read the database directly to see what an
// editor stored.
class DocumentPath : public test::MenuPathTest {
protected:
    void SetUp() override
    {
        test::MenuPathTest::SetUp();
        // The documents' date comes from this clock. The care level test depends on it: 9 July
        // 2020 lies inside the validity period that test inserts.
        Clock::setFixed(QDateTime(QDate(2020, 7, 9), QTime(10, 0)));
        // Replaces the machine's own printer list, so that printing behaves the same where no
        // printer is installed.
        report::setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
        auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        db->Execute(QStringLiteral("INSERT INTO m_pvd (pvd_no, pvd_nm, pvd_self_flg, svc00_flg) VALUES "
                                   "('1370000001', '訪問看護ステーション本店', '2', '2')"));
        // Inserted in the opposite order to the chooser's list: さとういちろう comes before やまだはなこ there,
        // so patient 1 is row 2. The tests select row 2 and count on exactly these two patients.
        db->Execute(
            QStringLiteral("INSERT INTO m_insd (pat_id, pat_cd, pat_nm, pat_knm, pat_sex, hidden_pat) VALUES "
                           "(1, '0001', '山田花子', 'やまだはなこ', '2', '1'), "
                           "(2, '0002', '佐藤一郎', 'さとういちろう', '1', '1')"));
        db->Close();
        // Shown last, so that the menu comes up with the clock, the printer and the rows in place.
        showMainMenu();
    }
    void TearDown() override
    {
        // The printer list and the clock are set for the whole process and would reach the next
        // test if they were left.
        report::setInstalledPrintersForTests(std::nullopt);
        Clock::setFixed(QDateTime());
        test::MenuPathTest::TearDown();
    }
    // Opens the database anew and counts stored rows, so it tells what was saved and not what an
    // editor still holds. The table name is pasted into the SQL because a name cannot be bound as
    // a parameter; callers pass literals.
    int count(const char* table)
    {
        auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        auto rs = db->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
        return int(rs->value(0).toInt());
    }
    int f06() { return count("f06"); }
    // For rows that only one test needs. It runs after SetUp has shown the main menu but before
    // the chooser is opened, which is early enough for the screens that read them.
    void execSql(const QString& sql)
    {
        auto db = dao::DBEngine::defaultWorkspace().OpenDatabase(dbPath);
        db->Execute(sql);
        db->Close();
    }
};

TEST_F(DocumentPath, TheDocumentMenuOpensTheChooserOfNursingRecordOne)
{
    QTest::mouseClick(main->cmdJob[4], Qt::LeftButton);
    frmResultMenu* results = frmResultMenu::existing();
    // Stops the test here if the click opened no menu, before the pointer is used.
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->cmdJob[2]->text(), QStringLiteral("訪問看護報告書等作成"));
    QTest::mouseClick(results->cmdJob[2], Qt::LeftButton);
    frmMedReportMenu* docs = frmMedReportMenu::existing();
    ASSERT_NE(docs, nullptr);
    // Every document's editor exists: each button is offered.
    EXPECT_EQ(docs->cmdJob[2]->text(), QStringLiteral("訪問看護記録書Ⅰ"));
    for (int i : { 1, 2, 3, 4 }) {
        EXPECT_TRUE(docs->cmdJob[i]->isEnabled()) << i;
        EXPECT_TRUE(docs->cmdJob[i]->toolTip().isEmpty()) << i;
    }

    QTest::mouseClick(docs->cmdJob[2], Qt::LeftButton);
    documents::frmSelectPat4Report* chooser = documents::frmSelectPat4Report::instance();
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_FALSE(docs->isVisible());
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("「訪問看護記録書Ⅰ」 作成 利用者選択画面"));
    EXPECT_EQ(chooser->ReportType(), 2);

    // The list is filled by the search; the row can only be selected after it.
    QTest::mouseClick(chooser->cmdSearch, Qt::LeftButton);
    ASSERT_EQ(chooser->vasList->maxRows(), 2);
    chooser->vasList->setActiveCell(2, 2); // やまだはなこ
    win::ScriptedMessages msgs;
    // No question is expected. The answer is there so that an unwanted question is answered and
    // then shows up in prompts(), where the check below reports it.
    msgs.then(win::vbYes);
    int pages = 0;
    bool opened = false;
    // Queued before the click that opens the editor, because that click returns only when the
    // modal editor closes. The timer fires inside the editor's own event loop. An ASSERT in here
    // leaves only the lambda, so opened tells the test whether it got past it.
    QTimer::singleShot(0, [&] {
        auto* e = qobject_cast<documents::Form6*>(QApplication::activeModalWidget());
        ASSERT_NE(e, nullptr);
        opened = true;
        // Takes the place of the print window and only counts the pages; a real window would wait
        // for a user.
        e->showPrint = [&](report::Report& design, QWidget*) { pages = design.pages().count(); };
        // Focus goes to a field only in the active window, so the typing below has to wait for the
        // activation.
        e->activateWindow();
        (void)QTest::qWaitForWindowActive(e);
        e->imText1[3]->setFocus();
        e->imText1[3]->insert(QStringLiteral("看護一郎"));
        // Moves the focus off the text field before printing, as a user's click would, so the
        // entry is finished first.
        e->comCom[0]->setFocus();
        QTest::mouseClick(e->comCom[2], Qt::LeftButton);
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
        // If the close button left the editor open, its event loop would never end and the test
        // would hang. Closing it by force turns that into failed checks.
        if (e->isVisible())
            e->done(0);
    });
    // Returns after the editor has closed, so the checks below see the results of the queued
    // lambda.
    QTest::mouseClick(chooser->cmdJob[0], Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(f06(), 1) << "printed with edits: saved and kept";
    EXPECT_TRUE(msgs.prompts().isEmpty()) << "the print saved without asking";

    chooser->close();
    EXPECT_TRUE(docs->isVisible()) << "the chooser returns to the document menu";
}

// The care plan and the report are offered by their buttons of the
// document menu and open their editors through the chooser.
TEST_F(DocumentPath, TheDocumentMenuOpensTheCarePlanAndTheReport)
{
    QTest::mouseClick(main->cmdJob[4], Qt::LeftButton);
    QTest::mouseClick(frmResultMenu::existing()->cmdJob[2], Qt::LeftButton);
    frmMedReportMenu* docs = frmMedReportMenu::existing();
    ASSERT_NE(docs, nullptr);
    // One caption serves twice: it is the text of the menu's button and the title of the editor
    // behind it. The editor itself is told by its object name.
    struct Case {
        int button;
        const char16_t* caption;
        const char16_t* chooser;
        const char* editor;
    };
    const Case cases[] = {
        { 3, u"訪問看護計画書", u"「訪問看護計画書」 作成 利用者選択画面", "Form8" },
        { 4, u"訪問看護報告書", u"「訪問看護報告書」 作成 利用者選択画面", "Form7" },
    };
    // Both rounds go through the same document menu, so the first has to close the chooser and
    // bring the menu back before the second can click.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(docs->cmdJob[c.button]->text(), QString::fromUtf16(c.caption));
        ASSERT_TRUE(docs->cmdJob[c.button]->isEnabled());
        EXPECT_TRUE(docs->cmdJob[c.button]->toolTip().isEmpty());
        QTest::mouseClick(docs->cmdJob[c.button], Qt::LeftButton);
        documents::frmSelectPat4Report* chooser = documents::frmSelectPat4Report::instance();
        ASSERT_TRUE(chooser->isVisible());
        EXPECT_EQ(chooser->windowTitle(), QString::fromUtf16(c.chooser));
        QTest::mouseClick(chooser->cmdSearch, Qt::LeftButton);
        ASSERT_EQ(chooser->vasList->maxRows(), 2);
        chooser->vasList->setActiveCell(2, 2);
        // Stays empty if no editor appears, and the comparison with the expected name then fails.
        QString opened;
        QTimer::singleShot(0, [&] {
            QWidget* e = QApplication::activeModalWidget();
            ASSERT_NE(e, nullptr);
            opened = e->objectName();
            EXPECT_EQ(e->windowTitle(), QString::fromUtf16(c.caption));
            e->close(); // unchanged: closes without a question
        });
        QTest::mouseClick(chooser->cmdJob[0], Qt::LeftButton);
        EXPECT_EQ(opened, QLatin1String(c.editor));
        chooser->close();
        EXPECT_TRUE(docs->isVisible());
    }
}

// The information document from the document menu: the chooser with its
// recipient box, Form5 with the care level of its date, a recipient picked
// with 検索 and kept on the answer Yes.
TEST_F(DocumentPath, TheDocumentMenuOpensTheInformationDocument)
{
    // The period from January 2020 to March 2021 covers the fixed clock's day. This row is what
    // makes 要支援２ the level checked in the editor.
    execSql(QStringLiteral(
        "INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat, valid_from, valid_thru, change_apply) "
        "VALUES (1, '13', #2020/01/01#, #2021/03/31#, '3')"));
    // A stored document of the other patient, so that the recipient window has 中野区 to offer. It
    // also makes the count of f05 start at 1, so 2 at the end means one new row.
    execSql(QStringLiteral("INSERT INTO f05 (key_id, pat_id, t14) VALUES (0, 2, '中野区')"));
    QTest::mouseClick(main->cmdJob[4], Qt::LeftButton);
    QTest::mouseClick(frmResultMenu::existing()->cmdJob[2], Qt::LeftButton);
    frmMedReportMenu* docs = frmMedReportMenu::existing();
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(docs->cmdJob[1]->text(), QStringLiteral("訪問看護の情報提供書"));
    ASSERT_TRUE(docs->cmdJob[1]->isEnabled());
    QTest::mouseClick(docs->cmdJob[1], Qt::LeftButton);
    documents::frmSelectPat4Report* chooser = documents::frmSelectPat4Report::instance();
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("「訪問看護の情報提供書」 作成 利用者選択画面"));
    EXPECT_TRUE(chooser->cmbJouhouTeikyousaki->isVisible());

    QTest::mouseClick(chooser->cmdSearch, Qt::LeftButton);
    ASSERT_EQ(chooser->vasList->maxRows(), 2);
    chooser->vasList->setActiveCell(2, 2); // やまだはなこ
    win::ScriptedMessages msgs;
    msgs.then(win::vbYes);
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* e = qobject_cast<documents::Form5*>(QApplication::activeModalWidget());
        ASSERT_NE(e, nullptr);
        opened = true;
        e->activateWindow();
        (void)QTest::qWaitForWindowActive(e);
        EXPECT_TRUE(e->Option1[21]->isChecked()) << "要支援２ on the document's date";
        // A second modal window needs a second timer, queued from inside the first just before 検索
        // is clicked. By the time it fires, the active modal widget is the recipient window and no
        // longer Form5.
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<documents::frmSelectJouhouteikyousaki*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->cmbJouhouTeikyousaki->setCurrentIndex(0);
            QTest::mouseClick(d->cmdSet, Qt::LeftButton);
        });
        // Returns once the recipient window is closed. The close button on the next line then
        // finds a changed document and asks whether to save it.
        QTest::mouseClick(e->cmdJouhouTeikyousaki, Qt::LeftButton);
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
        if (e->isVisible())
            e->done(0);
    });
    QTest::mouseClick(chooser->cmdJob[0], Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_EQ(msgs.prompts(), QStringList { QStringLiteral("データを保存しますか？") })
        << "the pick is an edit";
    EXPECT_EQ(count("f05"), 2) << "kept on Yes";

    chooser->close();
    EXPECT_TRUE(docs->isVisible()) << "the chooser returns to the document menu";
}

// The results menu's button of the home-care guidance document stays
// hidden; pressed by the test, it opens the chooser of type 5 and the
// editor Form4b, whose rows are kept.
TEST_F(DocumentPath, TheHiddenGuidanceButtonOpensItsChooserAndEditor)
{
    execSql(QStringLiteral("UPDATE m_pvd SET svc31_flg='2'"));
    QTest::mouseClick(main->cmdJob[4], Qt::LeftButton);
    frmResultMenu* results = frmResultMenu::existing();
    ASSERT_NE(results, nullptr);
    QPushButton* guidance = results->cmdJob[3];
    EXPECT_EQ(guidance->text(), QStringLiteral("居宅療養管理指導書作成"));
    // isHidden() tells the button's own state, whether or not its menu is on the screen.
    EXPECT_TRUE(guidance->isHidden()) << "not offered";
    EXPECT_TRUE(guidance->isEnabled()) << "its editor exists";

    // click() works on a hidden button but does nothing on a disabled one, so the enabled check
    // above is a condition for this step. No mouse position is needed.
    guidance->click();
    documents::frmSelectPat4Report* chooser = documents::frmSelectPat4Report::instance();
    EXPECT_TRUE(chooser->isVisible());
    // This path skips the document menu: the results menu hides itself here and is the one that
    // comes back when the chooser closes.
    EXPECT_FALSE(results->isVisible());
    EXPECT_EQ(chooser->ReportType(), 5);
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("「居宅療養管理指導書」 作成 利用者選択画面"));

    QTest::mouseClick(chooser->cmdSearch, Qt::LeftButton);
    ASSERT_EQ(chooser->vasList->maxRows(), 2);
    chooser->vasList->setActiveCell(2, 2); // やまだはなこ
    win::ScriptedMessages msgs;
    int pages = 0;
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* e = qobject_cast<documents::Form4b*>(QApplication::activeModalWidget());
        ASSERT_NE(e, nullptr);
        opened = true;
        e->showPrint = [&](report::Report& design, QWidget*) { pages = design.pages().count(); };
        e->activateWindow();
        (void)QTest::qWaitForWindowActive(e);
        QTest::mouseClick(e->comCom[2], Qt::LeftButton);
        QTest::mouseClick(e->comCom[0], Qt::LeftButton);
        if (e->isVisible())
            e->done(0);
    });
    QTest::mouseClick(chooser->cmdJob[0], Qt::LeftButton);
    EXPECT_TRUE(opened);
    EXPECT_EQ(pages, 2) << "the patient's sheet and the care manager's";
    // Nothing was typed, yet printing alone stores the document, and the close that follows asks
    // nothing.
    EXPECT_EQ(count("f04b"), 1) << "printed unchanged, and kept";
    EXPECT_TRUE(msgs.prompts().isEmpty());

    chooser->close();
    EXPECT_TRUE(results->isVisible()) << "the chooser returns to the results menu";
}

} // namespace
