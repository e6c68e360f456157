// The patient chooser driven as the user drives it: search, list or hide,
// sort, delete, print (preview and PDF), open the patient master and come
// back from it, and the modal picker.

#include "db/Settings.h"
#include "masters/frmPatMaster.h"
#include "masters/frmSelectPat.h"
#include "platform/report/PreviewUi.h"
#include "platform/report/Printer.h"
#include "platform/win/FileDialog.h"
#include "tests/masters/PatientsTest.h"
#include "tests/platform/report/ReportTestSupport.h"
#include "tests/support/RealBoxes.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tvn;
using namespace tvn::masters;
using namespace tvn::test;
using win::ScriptedMessages;

namespace {

// Four patients give each test its cases. The sixth value passed to addPat ends up in hidden_pat,
// where "1" is listed and "2" is hidden, so a plain search finds three and one with chkAll ticked
// finds four. Tests find a row by the patient's id through rowOf, since sorting and searching move
// the rows.
class SelectPatTest : public PatientsTest {
protected:
    void SetUp() override
    {
        PatientsTest::SetUp();
        // The fixed day decides the ages the print test looks for: born 1940-02-20, the first
        // patient turns 79 on this very day, while the second, born 1941-03-04, is still 77 until
        // March. Changing the date means changing "79", "77" and the printed date there.
        Clock::setFixed(QDateTime(QDate(2019, 2, 20), QTime(10, 0)));
        report::setInstalledPrintersForTests(QStringList { QStringLiteral("TestPrinter") });
        hanako = addPat({ "12", "佐藤 花子", "さとう はなこ", "2", "1940-02-20", "1", "1300000001" });
        ichiro = addPat({ "120", "鈴木 一郎", "すずき いちろう", "1", "1941-03-04", "1", "1300000002" });
        kiyoshi = addPat({ "12A", "高橋 清", "たかはし きよし", "1", nullptr, "1", "9900000003" });
        // The hidden patient differs from the others on purpose. Her reading あおき sorts first
        // although her written name is 田中, and her insured number starts with 12, so the text "12"
        // finds her once insured numbers are searched too.
        akemi = addPat({ "312", "田中 明美", "あおき あけみ", "2", "1950-12-31", "2", "1200000004" });
        menu.setObjectName(QStringLiteral("menu"));
    }
    void TearDown() override
    {
        // The form goes first because it was given a pointer to menu, a member of this fixture,
        // and must not outlive it. Deleting is harmless when a test has already unloaded the form,
        // as loaded() is then null.
        delete frmSelectPat::loaded();
        // The clock and the printer list are set through static calls, so they would carry over
        // into the next test of the same process if they were not put back here.
        Clock::setFixed(QDateTime());
        report::setInstalledPrintersForTests(std::nullopt);
        PatientsTest::TearDown();
    }
    frmSelectPat* open()
    {
        // Showing the form is enough to run the first search, so callers may read the rows at
        // once. The menu is the window that Esc in the list brings back.
        frmSelectPat* w = frmSelectPat::instance();
        w->setFormToReturn(&menu);
        w->show();
        return w;
    }
    static QStringList column(frmSelectPat* w, int col)
    {
        // The list counts rows and columns from 1, with maxRows() as the last row. An empty list
        // has no row to visit and gives an empty QStringList.
        QStringList out;
        for (int r = 1; r <= w->vasList->maxRows(); ++r)
            out << w->vasList->text(col, r);
        return out;
    }
    static QRect cellRect(frmSelectPat* w, int col, int row)
    {
        // The list's own calls count from 1 but the Qt model beneath counts from 0, hence the two
        // subtractions. The result is in viewport coordinates, so mouse events must be sent to the
        // viewport and not to the list itself.
        return w->vasList->visualRect(w->vasList->model()->index(row - 1, col - 1));
    }
    static void clickCell(frmSelectPat* w, int col, int row)
    {
        QTest::mouseClick(w->vasList->viewport(), Qt::LeftButton, {}, cellRect(w, col, row).center());
    }
    static void clickHeader(frmSelectPat* w, int col)
    {
        QHeaderView* h = w->vasList->horizontalHeader();
        // Aims at the middle of the section, away from its edges, where a press would start
        // resizing the column instead of sorting. Column 4, for example, is section 3 in the
        // header's count from 0.
        const int x = h->sectionViewportPosition(col - 1) + h->sectionSize(col - 1) / 2;
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    }
    static void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    void sql(const char* statement)
    {
        // Runs on the raw SQLite handle, mainly to plant triggers whose RAISE(ABORT) makes the
        // form's next write fail. The ASSERT leaves only this helper; the calling test goes on
        // after a failure.
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(conn->handle(), statement, nullptr, nullptr, &err), SQLITE_OK) << err;
    }
    // Runs work on the modal window once it is shown (the pointer changes
    // before it may let timers run early).
    static void whenModal(std::function<void(QWidget*)> work)
    {
        // Call this before the click that opens the window: that click blocks in the window's own
        // event loop, and only a timer already running can act inside it. The timer lives on the
        // heap because this function has returned long before it fires.
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll, work] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                // Stopped before work runs, since work may itself spin an event loop while the
                // window is still open, and another tick would then start work a second time.
                // deleteLater is needed because the timer is still emitting the signal that called
                // this.
                poll->stop();
                poll->deleteLater();
                work(m);
            }
        });
        poll->start();
    }
    static int rowOf(frmSelectPat* w, qint32 id)
    {
        // Column 10 holds the pat_id. indexOf gives -1 for a patient that is not in the list, so
        // the result is then 0, which is never a valid row.
        return int(column(w, 10).indexOf(QString::number(id))) + 1;
    }
    // The number of the patient's rows in every table that holds a
    // patient's number, by table.
    QMap<QString, qint64> rowsOf(qint32 id)
    {
        // The tables are read from the schema, not from a fixed list, so a table that gains a
        // pat_id column later is counted without a change here.
        QStringList tables;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(conn->handle(),
                      "SELECT m.name FROM sqlite_master m WHERE m.type = 'table' AND EXISTS (SELECT 1 "
                      "FROM pragma_table_info(m.name) c WHERE c.name = 'pat_id')",
                      -1, &st, nullptr),
            SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW)
            tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        QMap<QString, qint64> out;
        for (const QString& table : tables)
            out.insert(table, count(table, QStringLiteral("pat_id = %1").arg(id)));
        return out;
    }

    QWidget menu;
    // The pat_id values, set afresh for each test. They are not the patient codes such as "12A",
    // which the list shows in column 2.
    qint32 hanako = 0, ichiro = 0, kiyoshi = 0, akemi = 0;
};

} // namespace

TEST_F(SelectPatTest, OpensSearchedWithTheListedPatientsAsTheListShowsThem)
{
    frmSelectPat* w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("利用者選択 (利用者情報登録／修正)"));
    EXPECT_FALSE(w->OpenCSV->isVisible());
    EXPECT_EQ(w->OpenCSV->text(), QStringLiteral("Brellan"));
    {
        // Hidden, but behind it the import asks for the other program's file.
        win::ScriptedFileDialogs files;
        files.thenCancel();
        // click() works on a button that is not shown, where a simulated mouse click needs a
        // visible one. The queued cancel ends the import before it reads anything.
        w->OpenCSV->click();
        ASSERT_EQ(files.asked().size(), 1);
    }
    EXPECT_EQ(w->lblFound->text(), QStringLiteral("3人 見つかりました"));
    EXPECT_EQ(column(w, 2), (QStringList { "12", "120", "12A" })) << "by reading";
    EXPECT_EQ(column(w, 3), (QStringList { "佐藤 花子", "鈴木 一郎", "高橋 清" }));
    EXPECT_EQ(column(w, 5), (QStringList { "女", "男", "男" }));
    // Birth dates appear in Japanese era years: Showa 15 is 1925 + 15 = 1940. The third patient
    // has no birth date and gets an empty cell.
    EXPECT_EQ(column(w, 6), (QStringList { "S15/02/20", "S16/03/04", "" }));
    EXPECT_EQ(column(w, 7), (QStringList { "100-0001", "100-0001", "100-0001" }));
    EXPECT_EQ(column(w, 10),
        (QStringList { QString::number(hanako), QString::number(ichiro), QString::number(kiyoshi) }));
    EXPECT_TRUE(w->vasList->isChecked(1, 1));
    EXPECT_EQ(w->vasList->foreColor(3, 1), QColor(Qt::black));
    EXPECT_EQ(w->vasList->activeRow(), 1);
    EXPECT_FALSE(w->vasList->isEditable(2, 1)) << "only the check cells react";

    // The ID box with Enter; insured numbers only after Ctrl+Alt on the box.
    w->imTextID->setFocus();
    w->imTextID->setText(QStringLiteral("12"));
    QTest::keyClick(w->imTextID, Qt::Key_Return);
    EXPECT_EQ(column(w, 2), (QStringList { "12", "120", "12A" }));
    QTest::mouseClick(w->imTextID, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(db::settings().SearchByInsdNo);
    EXPECT_EQ(w->imTextID->toolTip(), QStringLiteral("利用者IDまたは被保険者番号で検索します"));
    // The box still holds "12" while hidden patients are now let in. The fourth row therefore
    // comes from the insured number 1200000004, and it stands first because あおき sorts before さとう.
    w->chkAll->setValue(1);
    click(w->cmdSearch);
    EXPECT_EQ(column(w, 2), (QStringList { "312", "12", "120", "12A" })) << "a hidden patient by its number";
    EXPECT_FALSE(w->vasList->isChecked(1, 1));
    EXPECT_EQ(w->vasList->foreColor(2, 1), QColor(Qt::red));
    QTest::mouseClick(w->imTextID, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(db::settings().SearchByInsdNo) << "twice returns to the first state";
    EXPECT_EQ(w->imTextID->toolTip(), QString());

    // Both birth dates: the western one counts.
    w->imTextID->setText(QString());
    // Each box gets the birthday of a different patient, so the result tells which one was used:
    // box 0 leads to patient 120, box 1 would have led to patient 12. The ID box is emptied first
    // so that it does not narrow the search.
    w->imDateBirth[0]->setDate(QDate(1941, 3, 4));
    w->imDateBirth[1]->setDate(QDate(1940, 2, 20));
    click(w->cmdSearch);
    EXPECT_EQ(column(w, 2), QStringList { "120" });
}

TEST_F(SelectPatTest, TheCheckCellListsAndHidesThePatientOncePerClick)
{
    frmSelectPat* w = open();
    w->chkAll->setValue(1);
    click(w->cmdSearch);
    const int row = rowOf(w, akemi);
    ASSERT_GE(row, 1);
    EXPECT_EQ(w->vasList->foreColor(3, row), QColor(Qt::red));
    // One click must flip the flag exactly once. Were it handled twice, the stored value would be
    // back at "2" and the row red again.
    clickCell(w, 1, row);
    EXPECT_EQ(patColumn("hidden_pat", akemi), Value("1"));
    EXPECT_TRUE(w->vasList->isChecked(1, row));
    EXPECT_EQ(w->vasList->foreColor(3, row), QColor(Qt::black));
    w->chkAll->setValue(0);
    click(w->cmdSearch);
    EXPECT_EQ(column(w, 2).size(), 4) << "listed by later searches";

    // chkAll is off now, yet the row stays where it is after being hidden, only unticked and red.
    // Rows leave the list with a search, not with the click.
    clickCell(w, 1, rowOf(w, akemi));
    EXPECT_EQ(patColumn("hidden_pat", akemi), Value("2"));
    EXPECT_FALSE(w->vasList->isChecked(1, rowOf(w, akemi)));
    EXPECT_EQ(w->vasList->foreColor(3, rowOf(w, akemi)), QColor(Qt::red));

    // A failing write is told and the cell keeps the stored state.
    sql("CREATE TRIGGER refuse_edit BEFORE UPDATE ON m_insd BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // From here each UPDATE of m_insd fails. The single queued OK answers the error box, and the
    // checks below cover both sides: the tick on the screen and the stored flag stay at "1".
    ScriptedMessages msgs;
    msgs.then(win::vbOK);
    clickCell(w, 1, rowOf(w, hanako));
    ASSERT_EQ(msgs.prompts().size(), 1);
    EXPECT_TRUE(msgs.prompts()[0].startsWith(QStringLiteral("利用者の有効・無効を変更できません\r\n")));
    EXPECT_TRUE(w->vasList->isChecked(1, rowOf(w, hanako)));
    EXPECT_EQ(patColumn("hidden_pat", hanako), Value("1"));
}

TEST_F(SelectPatTest, HeaderClicksSortAndTheActivePatientStaysActiveAfterASearch)
{
    frmSelectPat* w = open();
    // The list opens sorted by the reading in column 4, so a first click there already turns the
    // order round. A click on a column that is not the current sort key starts ascending.
    clickHeader(w, 4);
    EXPECT_EQ(column(w, 2), (QStringList { "12A", "120", "12" })) << "the first click reverses the reading";
    clickHeader(w, 4);
    EXPECT_EQ(column(w, 2), (QStringList { "12", "120", "12A" }));
    clickHeader(w, 2);
    // Codes sort as text: "12" is the start of "120" and so comes before it, and "0" comes before
    // "A".
    EXPECT_EQ(column(w, 2), (QStringList { "12", "120", "12A" }));
    clickHeader(w, 2);
    EXPECT_EQ(column(w, 2), (QStringList { "12A", "120", "12" }));

    w->chkAll->setValue(1);
    click(w->cmdSearch);
    clickHeader(w, 1);
    EXPECT_EQ(w->vasList->isChecked(1, 1), true) << "ticked rows first";
    EXPECT_EQ(w->vasList->isChecked(1, 4), false);

    w->chkAll->setValue(0);
    click(w->cmdSearch);
    w->vasList->setActiveCell(2, rowOf(w, kiyoshi));
    // The new patient joins the list at the next search and can push others down. The form has to
    // find the active patient again by identity, as keeping the row number could leave another
    // patient selected for 詳細 or 削除.
    addPat({ "001", "青木 一", "あ", "1" });
    click(w->cmdSearch);
    EXPECT_EQ(w->vasList->activeRow(), rowOf(w, kiyoshi)) << "even when it moved";
    EXPECT_EQ(w->vasList->activeCol(), 1);
}

TEST_F(SelectPatTest, DeletionAsksTwiceAndRemovesThePatientRowAlone)
{
    // This care level row must outlive its patient: the test later expects it still in
    // m_nurs_stat_hist, so deleting removes nothing but the m_insd row.
    addCareLevel(ichiro, "21", "2018-04-01", "2020-03-31");
    frmSelectPat* w = open();
    w->vasList->setActiveCell(1, rowOf(w, ichiro));
    {
        ScriptedMessages msgs;
        // Yes to the first question and No to the second must leave all four patients stored. Each
        // script sits in its own block, so the prompts of one run do not mix with those of the
        // next.
        msgs.then(win::vbYes).then(win::vbNo);
        click(w->cmdJob[3]);
        EXPECT_EQ(msgs.prompts(),
            (QStringList { "選択中の利用者 鈴木 一郎 を削除しますか?", "本当に削除しますか?" }));
        EXPECT_EQ(msgs.asked()[1].title, QStringLiteral("利用者情報削除確認"));
        EXPECT_EQ(count("m_insd"), 4);
    }
    {
        ScriptedMessages msgs;
        msgs.then(win::vbYes).then(win::vbYes);
        click(w->cmdJob[3]);
        EXPECT_EQ(msgs.asked()[0].title, QStringLiteral("利用者情報削除"));
    }
    // patColumn gives the text "<no row>" when the patient has no row, which keeps a deleted
    // patient apart from one with an empty column.
    EXPECT_EQ(patColumn("pat_cd", ichiro), Value("<no row>"));
    EXPECT_EQ(count("m_insd"), 3);
    EXPECT_EQ(count("m_nurs_stat_hist", QStringLiteral("pat_id = %1").arg(ichiro)), 1);
    EXPECT_EQ(column(w, 2), (QStringList { "12", "12A" }));

    // A failing deletion is told; the patient stays in the list.
    sql("CREATE TRIGGER refuse_delete BEFORE DELETE ON m_insd BEGIN SELECT RAISE(ABORT, 'refused'); END");
    w->vasList->setActiveCell(1, 1);
    ScriptedMessages msgs;
    // The third answer is for the error box that follows the two questions, since the trigger
    // refuses the DELETE only after both were answered with Yes.
    msgs.then(win::vbYes).then(win::vbYes).then(win::vbOK);
    click(w->cmdJob[3]);
    ASSERT_EQ(msgs.prompts().size(), 3);
    EXPECT_TRUE(msgs.prompts()[2].startsWith(QStringLiteral("利用者を削除できません\r\n")));
    EXPECT_EQ(msgs.asked()[2].icon(), win::vbCritical);
    EXPECT_EQ(column(w, 2), (QStringList { "12", "12A" }));
}

// The deletion's questions (Yes/No, はい the default) in the program's own
// boxes: Esc, pressed twice on the first, and every other way out leave
// each shown; いいえ on the first, or はい there and いいえ on the second,
// keeps the patient and every row of theirs.
TEST_F(SelectPatTest, EscAndACloseNeverAnswerTheDeletionsQuestions)
{
    addCareLevel(ichiro, "21", "2018-04-01", "2020-03-31");
    exec(QStringLiteral("INSERT INTO m_pub_exp_hist (pat_id, pub_exp_no, valid_from) VALUES (?, 12, ?)"),
        { ichiro, date("2018-04-01") });
    const QMap<QString, qint64> before = rowsOf(ichiro);
    // These three checks make sure there is something to lose. Without them, a count of zero
    // before and after would also pass the comparisons below.
    ASSERT_EQ(before.value(QStringLiteral("m_insd")), 1);
    ASSERT_EQ(before.value(QStringLiteral("m_nurs_stat_hist")), 1);
    ASSERT_EQ(before.value(QStringLiteral("m_pub_exp_hist")), 1);
    frmSelectPat* w = open();
    w->vasList->setActiveCell(1, rowOf(w, ichiro));
    {
        test::RealBoxes boxes;
        boxes.then([](QMessageBox& box) {
            test::PressEsc(box);
            test::PressEsc(box);
            EXPECT_TRUE(box.isVisible()) << "Esc answered the question";
            test::TryEveryWayOut(box);
            EXPECT_TRUE(box.isVisible()) << "a close answered the question";
            // Clicks only while the box is open, so that a box already closed is reported by the
            // failed expectations above and not by a click on a button that is gone.
            if (box.isVisible())
                test::ClickButton(box, QStringLiteral("いいえ(&N)"));
        });
        click(w->cmdJob[3]);
        // Just one prompt: いいえ on the first question ends the deletion, and the second is not
        // asked.
        EXPECT_EQ(
            boxes.prompts(), QStringList { QStringLiteral("選択中の利用者 鈴木 一郎 を削除しますか?") });
        EXPECT_EQ(boxes.unexpected(), 0);
    }
    EXPECT_EQ(rowsOf(ichiro), before);
    {
        test::RealBoxes boxes;
        boxes.then(test::TriedThenAnswered(QStringLiteral("はい(&Y)")))
            .then(test::TriedThenAnswered(QStringLiteral("いいえ(&N)")));
        click(w->cmdJob[3]);
        EXPECT_EQ(boxes.prompts(),
            (QStringList { "選択中の利用者 鈴木 一郎 を削除しますか?", "本当に削除しますか?" }));
        EXPECT_EQ(boxes.unexpected(), 0);
    }
    EXPECT_EQ(rowsOf(ichiro), before);
    EXPECT_GT(rowOf(w, ichiro), 0) << "the patient stays in the list";
}

TEST_F(SelectPatTest, PrintQueuesTheShownListAndPreviewsItWithAPdfOfIt)
{
    frmSelectPat* w = open();
    w->imTextID->setText(QStringLiteral("12"));
    click(w->cmdSearch);
    const QString pdf = dir.file(QStringLiteral("list.pdf"));
    int pages = -1;
    QString previewTitle;
    win::ScriptedFileDialogs files;
    files.then(pdf);
    // The script for the file dialog and this action are both in place before cmdPrint is clicked,
    // because that click returns only once the preview has closed. Page count and title are copied
    // out for checking afterwards.
    whenModal([&](QWidget* modal) {
        auto* preview = qobject_cast<report::PreviewDialog*>(modal);
        ASSERT_NE(preview, nullptr);
        pages = preview->pageCount();
        previewTitle = preview->windowTitle();
        click(preview->findChild<QAbstractButton*>(QStringLiteral("cmdPdf")));
        // Ends the preview's event loop. Without it the click on cmdPrint would not return and the
        // test would hang.
        preview->accept();
    });
    ScriptedMessages msgs;
    msgs.then(win::vbYes);
    click(w->cmdPrint);
    ASSERT_EQ(msgs.prompts(), QStringList { "現在表示されている利用者の一覧票を印刷します" });
    EXPECT_EQ(msgs.asked()[0].title, QStringLiteral("利用者一覧印刷"));
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(previewTitle, QStringLiteral("利用者一覧票"));
    // One queue row per patient shown. The hidden patient is not in the list, so she is neither
    // queued nor printed.
    EXPECT_EQ(count("w_print_queue"), 3);
    ASSERT_TRUE(files.allAnswered());
    const QString read = pdfText(pdf);
    for (const char* t :
        { "利用者一覧", "平成31年02月20日", "佐藤 花子", "鈴木 一郎", "高橋 清", "79", "77" })
        EXPECT_TRUE(read.contains(QString::fromUtf8(t))) << t << "\n" << read.toStdString();
    EXPECT_FALSE(read.contains(QStringLiteral("田中 明美")));

    // A failing queue is told and nothing is previewed.
    sql("CREATE TRIGGER refuse_queue BEFORE INSERT ON w_print_queue BEGIN SELECT RAISE(ABORT, 'refused'); "
        "END");
    // The trigger refuses each INSERT into the queue, so the second run ends in an error box.
    // whenModal is not armed again: a preview opening here would have nobody to close it.
    ScriptedMessages again;
    again.then(win::vbYes).then(win::vbOK);
    click(w->cmdPrint);
    ASSERT_EQ(again.prompts().size(), 2);
    EXPECT_TRUE(again.prompts()[1].startsWith(QStringLiteral("利用者一覧を印刷できません\r\n")));
    EXPECT_EQ(count("w_print_queue"), 3) << "the former queue stays";
}

TEST_F(SelectPatTest, DetailAndNewOpenThePatientMasterAndItsCloseBringsTheChooserBackSearched)
{
    frmSelectPat* w = open();
    w->vasList->setActiveCell(1, rowOf(w, ichiro));
    click(w->cmdJob[0]);
    frmPatMaster* m = w->patMaster();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->PatID(), ichiro);
    EXPECT_FALSE(m->IsNewPat());
    EXPECT_TRUE(m->isVisible());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->lblFound->text(), QStringLiteral("鈴木 一郎(120) が選択されました"));

    // Stored while the chooser is hidden behind the patient master. The count can only rise from 3
    // to 4 if closing the master runs the search again.
    addPat({ "500", "新しい 人", "ん" });
    m->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->vasList->maxRows(), 4) << "searched again";
    EXPECT_EQ(w->lblFound->text(), QStringLiteral("4人 見つかりました"));

    click(w->cmdJob[2]);
    m = w->patMaster();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->IsNewPat());
    EXPECT_FALSE(w->isVisible());
    m->close();
    EXPECT_TRUE(w->isVisible());

    // Double click on a row is 詳細 too.
    const QRect r = cellRect(w, 3, 2);
    QTest::mouseClick(w->vasList->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(w->vasList->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_NE(w->patMaster(), nullptr);
    // Row 2 is compared through its id in column 10, so the check holds whichever patient the sort
    // puts there.
    EXPECT_EQ(w->patMaster()->PatID(), w->vasList->value(10, 2).toInt());
    w->patMaster()->close();

    // Enter in the list is 詳細 too; Esc there closes the chooser, showing
    // the main menu, and unloads it.
    w->vasList->setActiveCell(1, rowOf(w, kiyoshi));
    QTest::keyClick(w->vasList, Qt::Key_Return);
    ASSERT_NE(w->patMaster(), nullptr);
    EXPECT_EQ(w->patMaster()->PatID(), kiyoshi);
    w->patMaster()->close();
    menu.hide();
    QTest::keyClick(w->vasList, Qt::Key_Escape);
    EXPECT_TRUE(menu.isVisible());
    // The closed form is removed by a deferred delete, which waits for an event loop that this
    // test does not run. Sending those events by hand carries it out before loaded() is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmSelectPat::loaded(), nullptr);
}

TEST_F(SelectPatTest, TheModalPickerReturnsThePickedPatientOrNone)
{
    QWidget caller;
    qint32 pid = 0;
    // pc works both ways: its text is put into the picker's ID box, and on return it holds the
    // code of the picked patient.
    QString pc = QStringLiteral("12"), pn;
    QStringList shown;
    whenModal([&](QWidget* modal) {
        auto* w = qobject_cast<frmSelectPat*>(modal);
        ASSERT_NE(w, nullptr);
        // Copied before cmdSearch is clicked, because the picker, unlike the chooser opened from
        // the menu, does not search by itself.
        shown = column(w, 2);
        EXPECT_EQ(w->imTextID->text(), QStringLiteral("12"));
        click(w->cmdSearch);
        w->vasList->setActiveCell(1, rowOf(w, kiyoshi));
        click(w->cmdJob[0]);
    });
    EXPECT_TRUE(frmSelectPat::GetPatID(&caller, pid, pc, pn));
    EXPECT_TRUE(shown.isEmpty()) << "the picker opens with an empty list";
    EXPECT_EQ(pid, kiyoshi);
    EXPECT_EQ(pc, QStringLiteral("12A"));
    EXPECT_EQ(pn, QStringLiteral("高橋 清"));
    EXPECT_TRUE(caller.isVisible());
    EXPECT_EQ(frmSelectPat::loaded()->patMaster(), nullptr) << "the caller loads the patient itself";

    // Hidden again so that the last check proves GetPatID shows the caller after a cancel too. The
    // variables still hold the first pick, so the checks also show that a cancel overwrites them
    // with -1 and empty texts.
    caller.hide();
    whenModal([&](QWidget*) { click(frmSelectPat::loaded()->cmdJob[1]); });
    EXPECT_FALSE(frmSelectPat::GetPatID(&caller, pid, pc, pn));
    EXPECT_EQ(pid, -1);
    EXPECT_TRUE(pc.isEmpty());
    EXPECT_TRUE(pn.isEmpty());
    EXPECT_TRUE(caller.isVisible());
}

TEST_F(SelectPatTest, AFailingSearchIsToldAndTheListKeepsItsRows)
{
    frmSelectPat* w = open();
    // With the table gone after the first search, the next query fails. The label has already
    // changed to 検索中... by then and stays so, while the three old rows remain because they are not
    // cleared ahead of a successful query.
    conn->TableDefs().Delete(QStringLiteral("m_insd"));
    ScriptedMessages msgs;
    msgs.then(win::vbOK);
    click(w->cmdSearch);
    ASSERT_EQ(msgs.prompts().size(), 1);
    EXPECT_TRUE(msgs.prompts()[0].startsWith(QStringLiteral("利用者が検索できません\r\n")));
    EXPECT_EQ(msgs.asked()[0].title, QStringLiteral("cmdSearch_Click"));
    EXPECT_EQ(w->lblFound->text(), QStringLiteral("検索中..."));
    EXPECT_EQ(w->vasList->maxRows(), 3);
}
