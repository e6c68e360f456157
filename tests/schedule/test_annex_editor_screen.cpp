// The annex editor driven as the user drives it: the grid filled from the
// month's lines, units moved above the limit, registration and the print
// copies.

#include "db/RowStampUi.h"
#include "schedule/frmEditSvcUseAttached.h"
#include "tests/schedule/AnnexFixture.h"
#include "tests/support/FaultVfs.h"
#include "tests/support/FileDenials.h"
#include "tests/support/OtherPc.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace tvn;
using namespace tvn::schedule;
using namespace tvn::test;

namespace {

class AnnexEditor : public AnnexTest {
protected:
    void SetUp() override
    {
        AnnexTest::SetUp();
        // 3264 units of visits, a provision addition with each visit and the
        // special-area addition, which hides under the kind row.
        addLines(kAnnexPvdA, QStringLiteral("131211"), 816, 4);
        addLines(kAnnexPvdA, QStringLiteral("136101"), 6, 4, QStringLiteral("1"));
        addLines(kAnnexPvdA, QStringLiteral("138000"), 490, 1, QStringLiteral("1"));
    }

    // CreateAttachedList with a limit; while the screen is shown, `whileShown`
    // runs on it.
    bool create(qint32 limit, bool showForm,
        const std::function<void(frmEditSvcUseAttached&)>& whileShown = {}, bool withPubExp = false)
    {
        frmEditSvcUseAttached form;
        shown = false;
        QTimer::singleShot(0, &form, [&] {
            shown = form.isVisible();
            form.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
            if (whileShown)
                whileShown(form);
            if (form.isVisible()) {
                messages.then(win::vbYes);
                form.close();
            }
        });
        return form.CreateAttachedList(nullptr, patId, QDate(2020, 4, 18), QStringLiteral("a"), svcUseId,
            limit, 2, QStringLiteral("u"), showForm, withPubExp);
    }

    static void typeInto(controls::SpreadGrid& g, int col, int row, const QString& text)
    {
        g.setFocus();
        g.setActiveCell(col, row);
        QTest::keyClicks(&g, text.left(1));
        QWidget* editor = QApplication::focusWidget();
        ASSERT_TRUE(editor && editor != &g) << "no editor opened";
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    static QStringList rowTexts(controls::SpreadGrid& g, int row)
    {
        QStringList out;
        for (int c = 1; c <= g.maxCols(); ++c)
            out << g.text(c, row);
        return out;
    }
    qint64 workLines()
    {
        return count(
            QStringLiteral("SELECT COUNT(*) FROM svc_use_dtl_1_work WHERE svc_use_id=?"), { svcUseId });
    }

    ScriptedMessages messages;
    bool shown = false;
};

TEST_F(AnnexEditor, UnitsMovedAboveTheLimitAreRegisteredAndCopiedForPrinting)
{
    const bool registered = create(3000, true, [&](frmEditSvcUseAttached& f) {
        controls::SpreadGrid& g = *f.vasList[0];
        EXPECT_EQ(f.windowTitle(), QStringLiteral("利用票別表情報入力画面"));
        EXPECT_EQ(f.lblTitle->text(), QStringLiteral("山田 花子 の 令和 2年4月度 利用票別表"));
        ASSERT_EQ(g.maxRows(), 3);
        EXPECT_EQ(rowTexts(g, 1),
            (QStringList { "本店", kAnnexPvdA, "13", "訪問看護計", "3264", "", "", "", "0", "3264", "11.40",
                "37209", "90", "33488", "3721", "0" }));
        EXPECT_EQ(rowTexts(g, 2).mid(2, 8),
            (QStringList { "136101", "訪問看護サービス提供体制加算１", "24", "!", "", "", "0", "24" }));
        EXPECT_EQ(g.text(6, 3), QStringLiteral("1"));
        EXPECT_TRUE(g.isRowHidden(3));
        EXPECT_FALSE(g.isEditable(9, 2)) << "an outside code cannot be moved";
        EXPECT_TRUE(g.isEditable(9, 1));
        EXPECT_EQ(g.backColor(10, 2), QColor(128, 255, 255));
        EXPECT_EQ(f.imNumLiteWILmtPts[0]->value(), Currency::fromInt(3264));
        EXPECT_EQ(f.imNumLiteWOLmtPts[0]->value(), Currency::fromInt(264));
        EXPECT_EQ(f.imNumLiteWILmtPts[0]->palette().color(QPalette::Text), QColor(255, 0, 0));
        EXPECT_EQ(f.imNumLiteSumDays->value(), Currency::fromInt(2));
        EXPECT_TRUE(f.imNumLiteWILmtPts[1]->isNull());
        EXPECT_TRUE(f.Text1->toPlainText().startsWith(QStringLiteral("[印刷]を押すと利用者負担額の内容が")));
        EXPECT_TRUE(f.Text1->isReadOnly());
        EXPECT_TRUE(f.LimitOver());

        // Over the limit nothing is registered: the cursor goes to the units.
        messages.then(win::vbOK);
        QTest::mouseClick(f.cmdJob[0], Qt::LeftButton);
        ASSERT_EQ(messages.asked().size(), 1);
        EXPECT_EQ(messages.prompts()[0], QStringLiteral("支給限度額を超えています"));
        EXPECT_EQ(messages.asked()[0].title, QStringLiteral("支給限度額超過"));
        EXPECT_EQ(messages.asked()[0].style, win::vbExclamation);
        EXPECT_EQ(g.activeCol(), 9);
        EXPECT_EQ(g.activeRow(), 1);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_use_dtl_1")), 0);

        if (!qEnvironmentVariableIsEmpty("TVN_SHOTS_HOLD"))
            QTest::qWait(qEnvironmentVariableIntValue("TVN_SHOTS_HOLD"));
        // 264 units above the limit: 3000 x 11.40 = 34200 yen insured, 264 x
        // 11.40 = 3009.6 -> 3009 yen in full.
        typeInto(g, 9, 1, QStringLiteral("264"));
        EXPECT_EQ(rowTexts(g, 1).mid(8),
            (QStringList { "264", "3000", "11.40", "34200", "90", "30780", "3420", "3009" }));
        EXPECT_EQ(f.imNumLiteWILmtPts[0]->value(), Currency::fromInt(3000));
        EXPECT_EQ(f.imNumLiteWOLmtPts[0]->value(), Currency::fromInt(0));
        EXPECT_EQ(f.imNumLiteWILmtPts[0]->palette().color(QPalette::Text), QColor(0, 0, 0));
        // The units within the limit typed instead: the excess follows.
        typeInto(g, 10, 1, QStringLiteral("2900"));
        EXPECT_EQ(g.text(9, 1), QStringLiteral("364"));
        // More than the row holds is not taken.
        typeInto(g, 9, 1, QStringLiteral("4000"));
        EXPECT_EQ(g.text(9, 1), QStringLiteral("364"));
        EXPECT_EQ(g.text(10, 1), QStringLiteral("2900"));
        if (!qEnvironmentVariableIsEmpty("TVN_SHOTS_HOLD"))
            QTest::qWait(qEnvironmentVariableIntValue("TVN_SHOTS_HOLD"));

        QTest::mouseClick(f.cmdJob[0], Qt::LeftButton);
        EXPECT_FALSE(f.isVisible()) << "registered, the screen closes";
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(registered);
    EXPECT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(storedLines(),
        (QStringList {
            "1 1310000001 訪看Ⅰ３ 131211 13 3 - 816 - - 4 3264 - - 364 2900 11.4 33060 90 29754 3306 4149",
            "2 1310000001 訪問看護サービス提供体制加算１ 136101 13 3 A 6 - - 4 24 - - - 24 11.4 273 90 245 "
            "28 -",
            "3 1310000001 特別地域訪問看護加算１ 138000 13 3 A 490 - - - 490 - - - 490 11.4 5586 90 5027 559 "
            "-" }));
    EXPECT_EQ(column(QStringLiteral("SELECT Nz(total_short_stay_days, 'null') & '/' & past_short_stay_days "
                                    "FROM svc_use_header WHERE svc_use_id=?"),
                  { svcUseId }),
        QStringList { "null/2" });
    EXPECT_EQ(workLines(), 3) << "the user's print copy";
}

TEST_F(AnnexEditor, WithinTheLimitItRegistersWithoutShowing)
{
    EXPECT_TRUE(create(5000, false));
    EXPECT_FALSE(shown);
    EXPECT_TRUE(messages.asked().isEmpty());
    EXPECT_EQ(storedLines().size(), 3);
    EXPECT_EQ(workLines(), 0) << "without the screen no print copy is made";

    // With ShowForm the print copies are made as well.
    exec(QStringLiteral("DELETE FROM svc_use_dtl_1"));
    EXPECT_TRUE(create(5000, true));
    EXPECT_FALSE(shown);
    EXPECT_EQ(storedLines().size(), 3);
    EXPECT_EQ(workLines(), 3);
}

TEST_F(AnnexEditor, OverTheLimitWithoutShowingNothingIsRegistered)
{
    EXPECT_FALSE(create(3000, false));
    EXPECT_FALSE(shown);
    EXPECT_TRUE(messages.asked().isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_use_dtl_1")), 0);
}

// Public expenses that cannot be read price nothing: no annex at the
// insurance rate is registered, and the user reads why.
TEST_F(AnnexEditor, UnreadablePublicExpensesStopTheAnnexWithTheError)
{
    exec(QStringLiteral("DROP TABLE m_pub_exp_hist"));
    EXPECT_FALSE(create(5000, false, {}, true));
    EXPECT_FALSE(shown);
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_TRUE(messages.prompts()[0].contains(QStringLiteral("m_pub_exp_hist")))
        << messages.prompts()[0].toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_use_dtl_1")), 0);
}

// A registration the disk refuses, in the session's limit of file sizes
// too: the box of the lines (critical, OK and Cancel, the program's title)
// tells on its next line why, as every save tells it, and nothing is
// registered.
TEST_F(AnnexEditor, AnAnnexTheDiskRefusesIsToldWithTheCause)
{
    using Run = std::function<void()>;
    const QString failed = QStringLiteral("利用票または提供票データ(訪問通所)が作成できませんでした\r\n");
    const struct {
        const char* name;
        std::function<void(const Run&)> under;
        QString cause;
    } cases[] = {
        { "a full disk",
            [](const Run& work) {
                FaultVfs vfs;
                vfs.failWrites(1, SQLITE_FULL);
                work();
            },
            QStringLiteral("ディスクの空き容量が不足しています。") },
        { "a failing disk",
            [](const Run& work) {
                FaultVfs vfs;
                vfs.failWrites(1, SQLITE_IOERR_WRITE);
                work();
            },
            QStringLiteral("ディスクまたはネットワークでエラーが発生しました。disk I/O error") },
        // The journal's first page goes past it.
        { "the session's limit of file sizes", [](const Run& work) { underFileSizeLimit(4096, work); },
            QStringLiteral("このセッション（システム）のファイルサイズの上限（ulimit）のため、"
                           "書き込めませんでした。ディスクやファイルが壊れているのではありません。"
                           "上限を引き上げてから、もう一度実行してください。") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.under([&] {
            win::ScriptedMessages told;
            EXPECT_FALSE(create(5000, false));
            ASSERT_EQ(told.prompts(), QStringList { failed + c.cause });
            EXPECT_EQ(told.asked()[0].style, win::vbCritical | win::vbOKCancel);
            EXPECT_EQ(told.asked()[0].title, win::appTitle());
        });
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_use_dtl_1")), 0);
    }
    EXPECT_TRUE(create(5000, false)) << "the disk well again, the annex registers";
    EXPECT_EQ(storedLines().size(), 3);
}

TEST_F(AnnexEditor, ClosingUnregisteredAsksFirst)
{
    const bool registered = create(3000, true, [&](frmEditSvcUseAttached& f) {
        messages.then(win::vbNo);
        QTest::mouseClick(f.cmdJob[1], Qt::LeftButton);
        ASSERT_EQ(messages.asked().size(), 1);
        EXPECT_EQ(messages.prompts()[0], QStringLiteral("データを登録せずに閉じてよろしいですか？"));
        EXPECT_EQ(messages.asked()[0].style, win::vbQuestion | win::vbYesNo);
        EXPECT_TRUE(f.isVisible()) << "No keeps the screen";
        messages.then(win::vbYes);
        QTest::keyClick(&f, Qt::Key_Escape);
        EXPECT_EQ(messages.asked().size(), 2);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_TRUE(shown);
    EXPECT_FALSE(registered);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_use_dtl_1")), 0);
}

} // namespace

// Another PC adds a visit to the month while the annex is edited: the
// registration writes nothing and says so; No keeps the user's entries,
// Yes builds the annex again from the stored lines, which then registers.
TEST_F(AnnexEditor, AnAnnexChangedOnAnotherPcIsToldAndBuiltAgain)
{
    const bool registered = create(3000, true, [&](frmEditSvcUseAttached& f) {
        controls::SpreadGrid& g = *f.vasList[0];
        typeInto(g, 9, 1, QStringLiteral("264"));
        ASSERT_EQ(
            ChangeOnOtherPc(dbPath,
                QStringLiteral("INSERT INTO svc_dtl_temp_p (pat_id, svc_date, pvd_no, svc_type_cd, svc_cd, "
                               "std_pts, svc_pts) VALUES (?, '2020-04-20', ?, '13', '131211', 816, 816)"),
                { QString::number(patId), kAnnexPvdA }),
            1);
        const QString told = db::RefusedSaveText(db::StampCheck::Changed);
        messages.then(win::vbNo);
        QTest::mouseClick(f.cmdJob[0], Qt::LeftButton);
        EXPECT_EQ(messages.prompts(), QStringList { told });
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(g.text(9, 1), QStringLiteral("264")) << "No keeps the entries";
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_use_dtl_1")), 0);

        messages.then(win::vbYes);
        QTest::mouseClick(f.cmdJob[0], Qt::LeftButton);
        EXPECT_EQ(messages.prompts().size(), 2);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(g.text(5, 1), QStringLiteral("4080")) << "the other PC's visit counts now";
        EXPECT_EQ(g.text(9, 1), QStringLiteral("0"));
        EXPECT_TRUE(f.LimitOver());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM svc_use_dtl_1")), 0);

        typeInto(g, 9, 1, QStringLiteral("1080"));
        QTest::mouseClick(f.cmdJob[0], Qt::LeftButton);
        EXPECT_FALSE(f.isVisible()) << "registered, the screen closes";
    });
    EXPECT_TRUE(registered);
    EXPECT_EQ(messages.asked().size(), 2);
    ASSERT_EQ(storedLines().size(), 3);
    EXPECT_TRUE(
        storedLines()[0].startsWith(QStringLiteral("1 1310000001 訪看Ⅰ３ 131211 13 3 - 816 - - 5 4080")))
        << storedLines()[0].toStdString();
}
