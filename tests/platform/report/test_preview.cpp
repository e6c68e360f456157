#include "ReportTestSupport.h"

#include "platform/report/PreviewUi.h"
#include "platform/report/Report.h"
#include "platform/win/MsgBox.h"

#include <QApplication>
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
