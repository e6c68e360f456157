#include "ReportTestSupport.h"

#include "platform/report/PreviewUi.h"
#include "platform/report/Report.h"
#include "platform/win/FileDialog.h"
#include "platform/win/MsgBox.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tvn::report;

namespace {

class PreviewTest : public tvn::test::WithPrinters {
protected:
    PreviewTest()
        : WithPrinters(QStringList())
    {
    }
};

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
    EXPECT_EQ(dlg.findChild<QSpinBox*>("spnPage")->value(), 2);
    dlg.findChild<QToolButton*>("cmdLast")->click();
    EXPECT_EQ(dlg.pageIndex(), 2);
    EXPECT_FALSE(next->isEnabled());
    dlg.findChild<QSpinBox*>("spnPage")->setValue(1);
    EXPECT_EQ(dlg.pageIndex(), 0);

    dlg.setZoom(1.0);
    EXPECT_EQ(dlg.zoom(), 1.0);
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
    EXPECT_EQ(PdfFilePathFor(QStringLiteral("a/b:c*?\"<>|\\d\te"), QStringLiteral("/x")),
        QStringLiteral("/x/a_b_c_______d_e.pdf"));
    EXPECT_EQ(PdfFilePathFor(QStringLiteral("  "), QStringLiteral("/x")), QStringLiteral("/x/印刷.pdf"));
    EXPECT_TRUE(QDir(DocumentsFolder()).exists());

    ThreePages r;
    ASSERT_TRUE(r.run());
    PreviewDialog dlg(r.pages(), r.printer(), r.documentName);
    tvn::win::ScriptedFileDialogs dialogs;
    dialogs.thenCancel();
    EXPECT_FALSE(dlg.savePdf());
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked()[0].fileName, PdfFilePathFor(QStringLiteral("三枚"), DocumentsFolder()));
    EXPECT_EQ(dialogs.asked()[0].initialDir, DocumentsFolder());
}

TEST_F(PreviewTest, ShowPreviewIsModalOverItsOwner)
{
    ThreePages r;
    r.run();
    QWidget owner;
    bool sawModal = false;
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
