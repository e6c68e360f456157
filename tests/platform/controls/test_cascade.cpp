/*
 * Pins down when the VB-style controls raise click: on a change of value or selection, by the user
 * or by the program, but not when a program assigns the value already held. A user choosing the
 * selected option or entry again does raise it. The spies keep counting through a test, so each
 * expected number is a running total and depends on the order of the steps. The last test covers
 * ControlArray, which leads the signals of several buttons to one handler with their index.
 */
#include "platform/controls/VbControls.h"

#include "tests/platform/controls/TestKeys.h"
#include <QAbstractItemView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tvn::controls;

namespace {

TEST(Cascade, CheckBoxRunsItsHandlerForUserAndProgram)
{
    QWidget w;
    auto* chk = new VbCheckBox(QStringLiteral("申請中"), &w);
    w.show();
    QSignalSpy click(chk, &VbCheckBox::click);

    chk->setValue(1);
    EXPECT_EQ(click.size(), 1);
    chk->setValue(1); // the value it already has
    // Enabling and showing leave the value alone, so the total stays at one.
    chk->setEnabled(false);
    chk->setEnabled(true);
    chk->hide();
    chk->show();
    EXPECT_EQ(click.size(), 1);
    QTest::mouseClick(chk, Qt::LeftButton);
    EXPECT_EQ(click.size(), 2);
    // The mouse click toggles the box from 1 back to 0, which is a change and counts.
    EXPECT_EQ(chk->value(), 0);
}

TEST(Cascade, OptionButtonRunsWhenSelected)
{
    QWidget w;
    auto* a = new VbOptionButton(QStringLiteral("新規"), &w);
    auto* b = new VbOptionButton(QStringLiteral("更新"), &w);
    // Keeps the two buttons from lying on top of each other.
    b->move(0, 30);
    w.show();
    QSignalSpy clickA(a, &VbOptionButton::click);
    QSignalSpy clickB(b, &VbOptionButton::click);

    b->setValue(true);
    EXPECT_EQ(clickB.size(), 1);
    b->setValue(true);
    EXPECT_EQ(clickB.size(), 1);
    QTest::mouseClick(b, Qt::LeftButton); // VB reports a click on the selected option
    EXPECT_EQ(clickB.size(), 2);
    // Both options share a parent and exclude each other, so selecting a turns b off.
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_EQ(clickA.size(), 1);
    EXPECT_EQ(clickB.size(), 2); // turning off raises nothing
    EXPECT_FALSE(b->value());
}

TEST(Cascade, ComboRunsOnEveryChangeOfTheSelection)
{
    QWidget w;
    auto* cbo = new VbComboBox(&w);
    cbo->addItems({ QString(), QStringLiteral("非該当"), QStringLiteral("要支援１") });
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Done before the spy exists, so this first selection is not counted.
    cbo->setListIndex(0);
    QSignalSpy click(cbo, &VbComboBox::click);

    cbo->setListIndex(2);
    EXPECT_EQ(click.size(), 1);
    cbo->setListIndex(2);
    cbo->setEnabled(false);
    cbo->setEnabled(true);
    EXPECT_EQ(click.size(), 1);
    // Clearing the selection with -1 is a change like any other.
    cbo->setListIndex(-1);
    EXPECT_EQ(click.size(), 2);

    cbo->setFocus();
    // The program's step to 1 is the third click, and the Down key from 1 to 2 the fourth.
    cbo->setListIndex(1);
    QTest::keyClick(cbo, Qt::Key_Down); // the user moves to the next entry
    EXPECT_EQ(cbo->listIndex(), 2);
    EXPECT_EQ(click.size(), 4);

    // The user picks the entry that is already selected.
    cbo->showPopup();
    QAbstractItemView* view = cbo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    // Return confirms the entry the list opened on: the index stays 2, yet the fifth click is
    // raised.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(cbo->listIndex(), 2);
    EXPECT_EQ(click.size(), 5);
}

// A narrow list opens wider than itself when told, without building its
// list before it opens.
TEST(Cascade, ComboOpensAtLeastAsWideAsTold)
{
    QWidget w;
    auto* cbo = new VbComboBox(&w);
    cbo->addItems({ QStringLiteral(" 1△◎□レ"), QStringLiteral(" 1○") });
    // With the box at 40 and the list told 100, a list that merely followed the box would fail.
    cbo->setFixedWidth(40);
    cbo->setPopupMinimumWidth(100);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    cbo->showPopup();
    // The list opens in a window of its own, so its width is measured only once that window is
    // exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cbo->view()->window()));
    EXPECT_GE(cbo->view()->width(), 100);
    cbo->hidePopup();
}

TEST(ControlArray, OneHandlerReceivesTheIndex)
{
    QWidget w;
    ControlArray<QPushButton> cmdJob;
    cmdJob.add(0, new QPushButton(QStringLiteral("印刷(&P)"), &w));
    cmdJob.add(1, new QPushButton(QStringLiteral("閉じる(&C)"), &w));
    QList<int> pressed;
    // Connected while only 0 and 1 exist. Button 5 is added afterwards and must still report, so
    // the array has to apply the handler to later elements too.
    cmdJob.connect(&QPushButton::clicked, &w, [&](int index) { pressed << index; });
    cmdJob.add(5, new QPushButton(QStringLiteral("後から"), &w)); // loaded later

    cmdJob[1]->click();
    cmdJob[5]->click();
    cmdJob[0]->click();
    EXPECT_EQ(pressed, (QList<int> { 1, 5, 0 }));
    // Indexes may have gaps: three buttons, the highest at 5, and an unused index such as 3 gives
    // a null pointer.
    EXPECT_EQ(cmdJob.count(), 3);
    EXPECT_EQ(cmdJob.uBound(), 5);
    EXPECT_EQ(cmdJob[3], nullptr);
}

} // namespace
