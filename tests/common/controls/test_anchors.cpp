#include "common/AnchorsUi.h"
#include "tests/platform/controls/TestKeys.h"

#include <gtest/gtest.h>

using namespace tvn;

namespace {

// A 400 x 300 window with a control in each anchoring of the tables.
class AnchorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.resize(400, 300);
        for (QWidget** w : { &topLeft, &bottomRight, &all, &leftRightBottom })
            *w = new QWidget(&form);
        topLeft->setGeometry(10, 10, 50, 20);
        bottomRight->setGeometry(300, 250, 80, 30);
        all->setGeometry(20, 40, 360, 180);
        leftRightBottom->setGeometry(20, 230, 200, 20);
        anchors.AddControl(topLeft, true, true, false, false);
        anchors.AddControl(bottomRight, false, false, true, true);
        anchors.AddControl(all, true, true, true, true);
        anchors.AddControl(leftRightBottom, true, false, true, true);
    }
    void resizeTo(int w, int h)
    {
        form.resize(w, h);
        anchors.FormResized();
    }
    QWidget form;
    QWidget *topLeft = nullptr, *bottomRight = nullptr, *all = nullptr, *leftRightBottom = nullptr;
    clsObjectLocationCollection anchors;
};

TEST_F(AnchorsTest, ControlsKeepTheirDistances)
{
    resizeTo(500, 350);
    EXPECT_EQ(topLeft->geometry(), QRect(10, 10, 50, 20));
    EXPECT_EQ(bottomRight->geometry(), QRect(400, 300, 80, 30)); // 20 from the right, 20 from the bottom
    EXPECT_EQ(all->geometry(), QRect(20, 40, 460, 230));
    EXPECT_EQ(leftRightBottom->geometry(), QRect(20, 280, 300, 20));

    // Every resize starts from the registered places, not from the last one.
    resizeTo(450, 300);
    EXPECT_EQ(bottomRight->geometry(), QRect(350, 250, 80, 30));
    EXPECT_EQ(all->geometry(), QRect(20, 40, 410, 180));
}

TEST_F(AnchorsTest, ShrinkingBelowTheDesignMovesUpAndLeft)
{
    resizeTo(300, 200);
    EXPECT_EQ(bottomRight->geometry(), QRect(200, 150, 80, 30));
    EXPECT_EQ(all->geometry(), QRect(20, 40, 260, 80));

    // A width that would fall below zero stays as it is (from the resize
    // before); the place still follows.
    resizeTo(20, 100);
    EXPECT_EQ(all->width(), 260);
    EXPECT_EQ(leftRightBottom->geometry(), QRect(20, 30, 100, 20));
    EXPECT_EQ(topLeft->geometry(), QRect(10, 10, 50, 20));
}

TEST_F(AnchorsTest, CollectionItemsAndOddControls)
{
    EXPECT_EQ(anchors.Count(), 4);
    EXPECT_NE(anchors.Item(0), nullptr);
    EXPECT_EQ(anchors.Item(0)->control(), topLeft);
    EXPECT_EQ(anchors.Item(anchors.Count()), nullptr);
    EXPECT_EQ(anchors.Item(-1), nullptr);

    QWidget orphan; // no container
    anchors.AddControl(&orphan, true, true, true, true);
    anchors.AddControl(nullptr, true, true, true, true);
    anchors.AddItem(nullptr);
    EXPECT_EQ(anchors.Count(), 4);

    auto item = std::make_shared<clsObjectLocation>();
    item->InitItem(topLeft, false, false, true, false);
    anchors.AddItem(item);
    EXPECT_EQ(anchors.Count(), 5);
    delete topLeft; // a control that is gone is passed over
    resizeTo(410, 300);
    anchors.Clear();
    EXPECT_EQ(anchors.Count(), 0);
}

} // namespace
