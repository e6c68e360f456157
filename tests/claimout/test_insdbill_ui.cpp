// The options dialog of the patients' bills: what it opens with from the
// settings file, what 印刷 writes back and hands to the run, a print without
// a kind, and 閉じる, Escape and the close box, which print nothing and
// write nothing.

#include "claimout/frmInsdBill.h"
#include "db/ProgramContext.h"
#include "platform/controls/ImDate.h"
#include "platform/types/DateTime.h"
#include "platform/win/MsgBox.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::claimout;

namespace {

// Run by hand under a real display (TVN_SHOT_DIR set, QT_QPA_PLATFORM=xcb):
// a picture of the whole screen.
void shot(const char* name)
{
    // Without the variable the helper returns at once, so an ordinary run spends no time waiting
    // and needs no display.
    const QString dir = qEnvironmentVariable("TVN_SHOT_DIR");
    if (dir.isEmpty())
        return;
    // Gives the window system time to paint the dialog before ImageMagick's import grabs the root
    // window.
    QTest::qWait(400);
    QProcess::execute(QStringLiteral("import"),
        { QStringLiteral("-window"), QStringLiteral("root"), dir + u'/' + QLatin1String(name) + ".png" });
}

// Each test gets its own directory and settings path, a fixed today and scripted message boxes.
// The dialog reads the settings when it is constructed, so a test has to call writeIni() first and
// build the dialog afterwards.
class InsdBillDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ini = dir.file(QStringLiteral("tavenna.ini"));
        db::programContext().IniFilePath = ini;
        Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    }
    void TearDown() override
    {
        Clock::setFixed({});
        // A message box that no test step scripted fails the test here, so the single tests need
        // not check for stray prompts.
        EXPECT_EQ(messages.unexpected(), 0) << messages.prompts().join(u" / ").toStdString();
    }
    // WriteOnly truncates, so the text replaces the whole file. The data reaches the disk when f
    // is destroyed at the end of the function.
    void writeIni(const QByteArray& text)
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A file that cannot be opened reads as empty text, the same as an empty file.
    QByteArray iniText() const
    {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    test::TempDir dir;
    QString ini;
    win::ScriptedMessages messages;
};

TEST_F(InsdBillDialog, OpensWithTheSavedChoicesAndTodaysDates)
{
    // Type 5 opens as the second button with sums on. The blank after the equals sign is also what
    // the dialog writes, as the print test checks.
    writeIni("[tvn]\nInsdBillType= 5\nIryouhikoujo= 1\nInsdBillPrintAllTaishousha= 0\n");
    frmInsdBill d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("利用者向け請求書"));
    EXPECT_FALSE(d.optType[0]->isChecked());
    EXPECT_TRUE(d.optType[1]->isChecked());
    EXPECT_TRUE(d.chkSum->isChecked());
    EXPECT_TRUE(d.chkIryouhiKoujo->isChecked());
    EXPECT_FALSE(d.chkPrintAllTaishousha->isChecked());
    // The settings hold no dates; both fields take the day of the fixed clock.
    EXPECT_EQ(d.imDateS->date(), QDate(2026, 12, 14));
    EXPECT_EQ(d.imDateR->date(), QDate(2026, 12, 14));
    EXPECT_EQ(
        d.imDateS->toolTip(), QStringLiteral("F2 キーでクリアします。F3 キーで今日の日付が入力されます。"));

    frmInsdBill fresh; // without the keys: bill with sums
    // Emptying the file affects only dialogs built from here on. With no keys to read, the first
    // kind and the sums are the defaults.
    writeIni("");
    frmInsdBill empty;
    EXPECT_TRUE(empty.optType[0]->isChecked());
    EXPECT_TRUE(empty.chkSum->isChecked());
}

TEST_F(InsdBillDialog, PrintWritesTheChoicesAndHandsThemOn)
{
    frmInsdBill d;
    d.show();
    d.optType[2]->setChecked(true);
    d.chkSum->setChecked(false);
    d.chkPrintAllTaishousha->setChecked(true);
    // Only the receipt date is cleared, so the bill date below still has to be today's.
    d.imDateR->clear();
    shot("insdbill_options");
    QTest::mouseClick(d.cmdJob[0], Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const InsdBillOptions& o = d.options();
    EXPECT_EQ(o.printKind, kInsdBillBoth);
    EXPECT_FALSE(o.printSums);
    EXPECT_FALSE(o.printDeduction);
    // The option is the reverse of the box: with "print all" checked, patients without a charge
    // are not skipped.
    EXPECT_FALSE(o.skipNoCharge);
    EXPECT_EQ(o.billDate, QDate(2026, 12, 14));
    // The cleared field arrives as a date that tests false, not as today or some default day.
    EXPECT_FALSE(o.receiptDate) << "a cleared date prints a blank line";
    const QByteArray text = iniText();
    // The third button with sums off is stored as 2, while the second with sums on was read from
    // 5: the one number carries both choices.
    EXPECT_TRUE(text.contains("InsdBillType= 2")) << text.constData();
    EXPECT_TRUE(text.contains("Iryouhikoujo= 0"));
    EXPECT_TRUE(text.contains("InsdBillPrintAllTaishousha= 1"));

    frmInsdBill again; // opens as left
    // Reads back what the first dialog wrote, so writing and reading must agree on the meaning of
    // 2.
    EXPECT_TRUE(again.optType[2]->isChecked());
    EXPECT_FALSE(again.chkSum->isChecked());
    EXPECT_TRUE(again.chkPrintAllTaishousha->isChecked());
}

TEST_F(InsdBillDialog, PrintWithoutAKindWarnsAndStays)
{
    // Type 7 matches none of the buttons, which is how the dialog comes to open without a kind.
    writeIni("[tvn]\nInsdBillType= 7\n");
    frmInsdBill d;
    d.show();
    for (QRadioButton* b : d.optType)
        EXPECT_FALSE(b->isChecked());
    messages.then(win::vbOK);
    // The handler is called directly; the scripted OK must already be queued, because the warning
    // is shown inside this call.
    d.cmdPrint_Click();
    EXPECT_EQ(messages.prompts(), QStringList { QStringLiteral("印刷する種類を選んでください") });
    EXPECT_TRUE(d.isVisible());
    // Compared byte for byte: the check for a kind has to come before any writing, or the file
    // would change although nothing is printed.
    EXPECT_EQ(iniText(), QByteArray("[tvn]\nInsdBillType= 7\n")) << "nothing is written";
    EXPECT_FALSE(d.options().prints());
}

TEST_F(InsdBillDialog, CloseEscapeAndTheCloseBoxPrintNothing)
{
    writeIni("[tvn]\nInsdBillType= 4\n");
    // Read back once, as the yardstick for all three ways of closing.
    const QByteArray before = iniText();
    {
        frmInsdBill d;
        d.show();
        // A changed choice makes the test sharper: if closing wrote the settings, type 4 would be
        // replaced and the last comparison would fail.
        d.optType[1]->setChecked(true);
        QTest::mouseClick(d.cmdJob[1], Qt::LeftButton);
        EXPECT_EQ(d.options().printKind, kInsdBillClosed);
        EXPECT_FALSE(d.isVisible());
    }
    {
        frmInsdBill d;
        d.show();
        // QDialog turns Escape into a reject, a different path from the button above, yet the
        // options must come out the same.
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_EQ(d.options().printKind, kInsdBillClosed);
    }
    {
        frmInsdBill d;
        d.show();
        d.close(); // the window's close box
        EXPECT_EQ(d.options().printKind, kInsdBillClosed);
        // A closed dialog hands on cleared options too, although the sums box was on when it
        // opened.
        EXPECT_FALSE(d.options().printSums);
    }
    EXPECT_EQ(iniText(), before);
}

} // namespace
