// The hub's drop-down lists as the user sees them: the insurer list shows
// the insurer of the number searched for, or none; the receipts' date mode
// shows each of its items whole.

#include "claimout/frmSelectReportPat.h"
#include "db/ProgramContext.h"
#include "platform/types/DateTime.h"
#include "tests/claimout/HubFixture.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <gtest/gtest.h>

namespace tvn::claimout {
namespace {

class HubChoices : public test::HubTest {
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        db::programContext().IniFilePath = dir.file(QStringLiteral("tavenna.ini"));
        Clock::setFixed(QDateTime(QDate(2024, 5, 9), QTime(10, 0)));
        exec(QStringLiteral("INSERT INTO m_insr (insr_no, insr_nm) VALUES ('0131001', '新宿区')"));
        exec(QStringLiteral("INSERT INTO m_insr (insr_no, insr_nm) VALUES ('131002', '渋谷区')"));
        addHubPatient(
            1, QStringLiteral("0001"), QStringLiteral("山田 花子"), QStringLiteral("ヤマダ ハナコ"));
        setState(1, "2024-04-01", db::kReportMedResult, "1");
    }
    void TearDown() override
    {
        delete w;
        Clock::setFixed(QDateTime());
        HubTest::TearDown();
    }
    // The hub as the menu opens it for the receipts, at the size it opens with.
    void open()
    {
        w = frmSelectReportPat::instance();
        w->setCSVMode(false);
        w->setReportType(kRptMedReceipts);
        w->show();
        QApplication::processEvents();
    }

    QPointer<frmSelectReportPat> w;
};

TEST_F(HubChoices, TheInsurerListShowsNoInsurerWhileNoInsurerIsSearchedFor)
{
    open();
    ASSERT_EQ(w->cboInsr->count(), 2);
    EXPECT_EQ(w->cboInsr->currentIndex(), -1);
    EXPECT_EQ(w->cboInsr->currentText(), QString()) << "no insurer filter is set";
    EXPECT_EQ(w->vasList->maxRows(), 1);

    // Choosing an insurer puts its number, leading zero kept, into the box.
    w->cboInsr->setFocus();
    QTest::keyClick(w->cboInsr, Qt::Key_Down);
    EXPECT_EQ(w->cboInsr->currentText(), QStringLiteral("新宿区"));
    EXPECT_EQ(w->imTextInsrNo->text(), QStringLiteral("0131001"));

    // Emptying the number ends the filter: the list shows no insurer again.
    w->imTextInsrNo->selectAll();
    QTest::keyClick(w->imTextInsrNo, Qt::Key_Delete);
    EXPECT_EQ(w->imTextInsrNo->text(), QString());
    EXPECT_EQ(w->cboInsr->currentIndex(), -1);

    // A number typed shows its insurer; one of no insurer shows none.
    QTest::keyClicks(w->imTextInsrNo, QStringLiteral("131002"));
    EXPECT_EQ(w->cboInsr->currentText(), QStringLiteral("渋谷区"));
    QTest::keyClick(w->imTextInsrNo, Qt::Key_9);
    EXPECT_EQ(w->cboInsr->currentIndex(), -1);
}

TEST_F(HubChoices, TheDateModeShowsEachOfItsItemsWhole)
{
    open();
    ASSERT_TRUE(w->cmbHidukeMode->isVisible());
    // The receipts apart from the bills: the list gets its longer items.
    QTest::mouseClick(w->chkDivideRyoushuushoSeikyuusho, Qt::LeftButton, {},
        w->chkDivideRyoushuushoSeikyuusho->rect().center());
    ASSERT_TRUE(w->chkDivideRyoushuushoSeikyuusho->isChecked());
    ASSERT_EQ(w->cmbHidukeMode->count(), 3);
    for (int i = 0; i < w->cmbHidukeMode->count(); ++i) {
        w->cmbHidukeMode->setCurrentIndex(i);
        QApplication::processEvents();
        QStyleOptionComboBox opt;
        opt.initFrom(w->cmbHidukeMode);
        opt.currentText = w->cmbHidukeMode->currentText();
        const QRect field = w->cmbHidukeMode->style()->subControlRect(
            QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, w->cmbHidukeMode);
        const int text = w->cmbHidukeMode->fontMetrics().horizontalAdvance(opt.currentText);
        EXPECT_GE(field.width(), text) << opt.currentText.toStdString();
        // The list and its neighbours stay inside the window.
        EXPECT_LE(w->cmbHidukeMode->geometry().right(), w->cmdJob[3]->geometry().left());
    }
}

} // namespace
} // namespace tvn::claimout
