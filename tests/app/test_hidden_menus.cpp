// The hidden buttons of the menus with the program's own catalogue of
// screens: pressed by program (no one sees them), the benefit-management
// sheet opens the real hub in print mode with report type 32 and the
// care-management statement (様式第七) with report type 12; each hub returns
// to its menu when it closes.

#include "MenuPathFixture.h"

#include "app/frmReportMenu.h"
#include "claimout/frmSelectReportPat.h"

#include <QTest>

using namespace tvn;
using namespace tvn::app;

namespace {

class HiddenMenus : public test::MenuPathTest {
protected:
    void SetUp() override
    {
        test::MenuPathTest::SetUp();
        showMainMenu();
    }
};

TEST_F(HiddenMenus, TheSheetAndTheCareMgmtStatementOpenTheHubWithTheirTypes)
{
    win::ScriptedMessages msgs;
    QTest::mouseClick(main->cmdJob[5], Qt::LeftButton);
    frmReportMenu* report = frmReportMenu::existing();
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(report->cmdJob[2]->isHidden());
    EXPECT_EQ(report->cmdJob[2]->text(), QStringLiteral("給付管理票(&M)"));
    report->cmdJob[2]->click();
    claimout::frmSelectReportPat* hub = claimout::frmSelectReportPat::instance();
    EXPECT_TRUE(hub->isVisible());
    EXPECT_FALSE(report->isVisible());
    EXPECT_EQ(hub->ReportType(), 32);
    EXPECT_FALSE(hub->CSVMode());
    EXPECT_EQ(hub->windowTitle(), QStringLiteral("給付管理票 印刷選択画面"));
    EXPECT_TRUE(hub->cmdJob[3]->isVisible());
    EXPECT_FALSE(hub->cmdJob[0]->isVisible());
    hub->close();
    EXPECT_TRUE(report->isVisible());

    QTest::mouseClick(report->cmdJob[3], Qt::LeftButton);
    frmReportNursBillMenu* print = frmReportNursBillMenu::existing();
    ASSERT_NE(print, nullptr);
    ASSERT_TRUE(print->cmdJob[2]->isHidden());
    print->cmdJob[2]->click();
    hub = claimout::frmSelectReportPat::instance();
    EXPECT_TRUE(hub->isVisible());
    EXPECT_EQ(hub->ReportType(), 12);
    EXPECT_FALSE(hub->CSVMode());
    EXPECT_EQ(hub->windowTitle(), QStringLiteral("介護給付費明細書(居宅介護支援) 印刷・選択画面"));
    EXPECT_TRUE(hub->cmdJob[3]->isVisible());
    hub->close();
    EXPECT_TRUE(print->isVisible());
    EXPECT_EQ(msgs.unexpected(), 0);
}

} // namespace
