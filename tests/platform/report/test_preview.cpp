/*
 * Drives the print preview as a user would: turning pages, zooming, trying to print, saving a PDF
 * and closing a modal window. ThreePages supplies the pages, while file dialogs and message boxes
 * are answered from scripts that must be queued before the action that raises them. PdfSaveTest
 * presses the PDF button for a given path and compares the warning word for word. Where the
 * machine cannot provide the permissions or the read-only folder a case needs, the test is marked
 * as skipped.
 */
#include "ReportTestSupport.h"

#include "platform/report/PreviewUi.h"
#include "platform/report/Report.h"
#include "platform/win/FileDialog.h"
#include "platform/win/MsgBox.h"
#include "tests/support/FileDenials.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>

using namespace tvn::report;

namespace {

// Starts from an empty list of printers, so the outcome of printing does not depend on what the
// machine has installed.
class PreviewTest : public tvn::test::WithPrinters {
protected:
    PreviewTest()
        : WithPrinters(QStringList())
    {
    }
};

// The page break after the detail section puts each record on a page of its own. The page count
// therefore comes from the record source a test sets, not from this class: three records give
// three pages.
class ThreePages : public Report {
public:
    ThreePages()
    {
        Section* d = addDetail(1000);
        d->newPage = NewPage::After;
        d->addTextBox("txt", "n", { 0, 0, 3000, 400 });
        printer().orientation = OrientLandscape;
        documentName = QStringLiteral("三枚");
    }

protected:
    // Cancels on an error without passing it on to the base class.
    void error(int, const QString&, bool& cancel) override { cancel = true; }
};

TEST_F(PreviewTest, OpensOffscreenWithNavigationAndZoom)
{
    ThreePages r;
    auto src = std::make_shared<MemoryRecordSource>(QStringList { "n" });
    for (const char* s : { "一", "二", "三" })
        src->addRecord({ QString::fromUtf8(s) });
    r.setRecordSource(src);
    ASSERT_TRUE(r.run());
    ASSERT_EQ(r.pages().count(), 3);

    PreviewDialog dlg(r.pages(), r.printer(), r.documentName);
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("三枚"));
    EXPECT_EQ(dlg.pageCount(), 3);
    EXPECT_EQ(dlg.findChild<QLabel*>("lblPageCount")->text().trimmed(), "/ 3");

    auto* next = dlg.findChild<QToolButton*>("cmdNext");
    auto* prev = dlg.findChild<QToolButton*>("cmdPrev");
    EXPECT_FALSE(prev->isEnabled());
    next->click();
    EXPECT_EQ(dlg.pageIndex(), 1);
    // The spin box counts from 1 and pageIndex() from 0, so one step forward shows 2 here and 1
    // there, and setting the box to 1 below leads back to index 0.
    EXPECT_EQ(dlg.findChild<QSpinBox*>("spnPage")->value(), 2);
    dlg.findChild<QToolButton*>("cmdLast")->click();
    EXPECT_EQ(dlg.pageIndex(), 2);
    EXPECT_FALSE(next->isEnabled());
    dlg.findChild<QSpinBox*>("spnPage")->setValue(1);
    EXPECT_EQ(dlg.pageIndex(), 0);

    dlg.setZoom(1.0);
    EXPECT_EQ(dlg.zoom(), 1.0);
    // The zoom was put at 1.0 first, so a value below it can only come from the fit: the page is
    // larger than the window at full size.
    dlg.fitPage();
    EXPECT_LT(dlg.zoom(), 1.0);
    EXPECT_FALSE(dlg.grab().isNull());

    // Without a printer the print button says so instead of printing.
    tvn::win::ScriptedMessages messages;
    messages.then(tvn::win::vbOK);
    EXPECT_FALSE(dlg.printAll());
    ASSERT_EQ(messages.prompts().size(), 1);
    EXPECT_EQ(messages.prompts()[0], QStringLiteral("プリンタがインストールされていません。"));
}

// The PDF is offered under the document's name in the user's documents
// folder, whatever the program's folder.
TEST_F(PreviewTest, ThePdfIsOfferedUnderTheDocumentsNameInTheDocumentsFolder)
{
    EXPECT_EQ(
        PdfFilePathFor(QStringLiteral("サービス提供票 山田 花子 令和7年5月分"), QStringLiteral("/home/u")),
        QStringLiteral("/home/u/サービス提供票 山田 花子 令和7年5月分.pdf"));
    // Each character that Windows bars from file names, and the tab, becomes one underscore, so
    // the seven in a row after c give seven. Replacing both slashes also keeps the name from
    // pointing into another folder. A name of blanks only falls back to 印刷.
    EXPECT_EQ(PdfFilePathFor(QStringLiteral("a/b:c*?\"<>|\\d\te"), QStringLiteral("/x")),
        QStringLiteral("/x/a_b_c_______d_e.pdf"));
    EXPECT_EQ(PdfFilePathFor(QStringLiteral("  "), QStringLiteral("/x")), QStringLiteral("/x/印刷.pdf"));
    EXPECT_TRUE(QDir(DocumentsFolder()).exists());

    ThreePages r;
    ASSERT_TRUE(r.run());
    PreviewDialog dlg(r.pages(), r.printer(), r.documentName);
    tvn::win::ScriptedFileDialogs dialogs;
    // Cancelling makes savePdf answer false, and the request is still recorded, so the offered
    // name and folder can be checked without writing a file.
    dialogs.thenCancel();
    EXPECT_FALSE(dlg.savePdf());
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked()[0].fileName, PdfFilePathFor(QStringLiteral("三枚"), DocumentsFolder()));
    EXPECT_EQ(dialogs.asked()[0].initialDir, DocumentsFolder());
}

// What the preview's PDF button tells when the file cannot be written where
// the user chose: the heading and then the cause, in Japanese.
class PdfSaveTest : public PreviewTest {
protected:
    PdfSaveTest()
    {
        report.run();
        // A folder the user may enter.
        QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther);
    }
    // Saves the PDF through the button to path; answers what was told.
    QStringList saveTo(const QString& path)
    {
        PreviewDialog dlg(report.pages(), report.printer(), report.documentName);
        dlg.show();
        tvn::win::ScriptedFileDialogs dialogs;
        dialogs.then(path);
        tvn::win::ScriptedMessages messages;
        messages.then(tvn::win::vbOK);
        // The click returns only when the save is over, so the checks below see everything that
        // was asked. Exactly one warning is expected, which makes this helper fit for failing
        // saves only.
        dlg.findChild<QToolButton*>("cmdPdf")->click();
        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_EQ(messages.asked().size(), 1);
        for (const auto& asked : messages.asked()) {
            EXPECT_EQ(asked.title, QStringLiteral("PDF保存"));
            EXPECT_EQ(asked.icon(), tvn::win::vbExclamation);
        }
        return messages.prompts();
    }
    // The file cannot be made (atCommit: cannot be put in place once written).
    static QStringList told(const QString& path, const QString& cause, bool atCommit = false)
    {
        return { (atCommit ? QStringLiteral("PDFファイル「%1」に書き込めませんでした。\n%2")
                           : QStringLiteral("PDFファイル「%1」に書き込めません。\n%2"))
                     .arg(path, cause) };
    }

    ThreePages report;
    tvn::test::TempDir dir;
};

TEST_F(PdfSaveTest, APdfThatCannotBeWrittenIsToldWhyInJapanese)
{
    const QString locked = dir.file(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(locked));
    // The folder can be listed and entered but not written to, so the refusal comes from making
    // the file and not from reaching the folder.
    ASSERT_TRUE(QFile::setPermissions(
        locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    const QString aFile = dir.file(QStringLiteral("file"));
    {
        QFile f(aFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The overlong name has 300 characters of three UTF-8 bytes each, 900 bytes against the usual
    // limit of 255 on Linux. It alone sets atCommit, because it fails at the rename and gets the
    // other wording.
    const struct {
        const char* name;
        QString path;
        QString cause;
        bool asUser = false;
        bool atCommit = false;
    } cases[] = {
        { "a folder that does not exist", dir.file(QStringLiteral("none/三枚.pdf")),
            QStringLiteral("指定されたフォルダーが見つかりません。") },
        { "a file where a folder should be", aFile + QStringLiteral("/三枚.pdf"),
            QStringLiteral("パスの途中にフォルダーではなくファイルがあります。") },
        // Qt shortens the temporary file's name: the rename tells.
        { "a name too long", dir.file(QString(300, u'枚') + QStringLiteral(".pdf")),
            QStringLiteral("ファイル名またはパスが長すぎます。"), false, true },
        { "a folder the user may not write to", locked + QStringLiteral("/三枚.pdf"),
            QStringLiteral("この場所に書き込む権限がありません。"), true },
    };
    // Permission bits do not hold back root, so the locked folder is tried as an ordinary user,
    // and only if this probe shows that such a user is refused.
    const bool userRefused = tvn::test::ordinaryUserIsRefused({ locked });
    for (const auto& c : cases) {
        if (c.asUser && !userRefused)
            continue;
        SCOPED_TRACE(c.name);
        // Holds the change of user for one save only. It is reset before the check for the file,
        // which then runs with the test's own rights.
        std::optional<tvn::test::AsOrdinaryUser> user;
        if (c.asUser)
            user.emplace();
        EXPECT_EQ(saveTo(c.path), told(c.path, c.cause, c.atCommit));
        user.reset();
        EXPECT_FALSE(QFile::exists(c.path));
    }
    // Comes last because GTEST_SKIP leaves the test at once; by now the cases that need no change
    // of user have run.
    if (!userRefused)
        GTEST_SKIP() << tvn::test::kPermissionsDoNotStop;
}

// As staff met it: a PDF saved into a read-only folder.
TEST_F(PdfSaveTest, APdfSavedIntoAReadOnlyFolderIsToldInJapanese)
{
    const QString path = dir.file(QStringLiteral("三枚.pdf"));
    const tvn::test::ChildRun run = tvn::test::inReadOnlyFolder(
        dir.path(), [&] { EXPECT_EQ(saveTo(path), told(path, QStringLiteral("読み取り専用の場所です。"))); });
    if (!run.made)
        GTEST_SKIP() << run.notMade;
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(PreviewTest, ShowPreviewIsModalOverItsOwner)
{
    ThreePages r;
    r.run();
    QWidget owner;
    bool sawModal = false;
    // Must be set before showPreview, which blocks in an event loop of its own while the dialog is
    // open. The timer fires inside that loop, notes the parent and accepts the dialog, and that
    // lets showPreview return.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<PreviewDialog*>(QApplication::activeModalWidget());
        sawModal = dlg && dlg->parentWidget() == &owner;
        if (dlg)
            dlg->accept();
    });
    showPreview(r, &owner, true);
    EXPECT_TRUE(sawModal);
}

} // namespace
