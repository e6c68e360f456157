/*
 * Checks that SetIMEOpen switches Japanese input for the text fields inside a window, and that a
 * grid passes its state on to cell editors created later. Both tests judge the result by the Qt
 * input method attributes of the field.
 */
#include "common/ImeUi.h"
#include "platform/controls/InputMethod.h"
#include "platform/controls/SpreadGrid.h"
#include "tests/platform/controls/TestKeys.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tvn;
using controls::ImeMode;

namespace {

// Input counts as closed in either of two ways: the attribute is off, or the hints restrict the
// field to Latin characters.
bool takesInputMethod(const QWidget* w)
{
    return w->testAttribute(Qt::WA_InputMethodEnabled) && !(w->inputMethodHints() & Qt::ImhLatinOnly);
}

TEST(SetIMEOpen, ClosesAndOpensEveryFieldOfAWindow)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* name = new QLineEdit;
    auto* button = new QPushButton(QStringLiteral("閉じる"));
    layout->addWidget(name);
    layout->addWidget(button);

    EXPECT_EQ(SetIMEOpen(&window, false), 0);
    EXPECT_FALSE(takesInputMethod(name));
    EXPECT_EQ(controls::imeMode(name), ImeMode::Closed);
    SetIMEOpen(&window, false); // already closed: stays closed
    EXPECT_FALSE(takesInputMethod(name));

    SetIMEOpen(&window, true);
    EXPECT_TRUE(takesInputMethod(name));
    EXPECT_FALSE(button->testAttribute(Qt::WA_InputMethodEnabled)); // a button never takes it
}

TEST(SetIMEOpen, GridEditorsFollowTheGrid)
{
    controls::SpreadGrid grid;
    grid.setMaxCols(2);
    grid.setMaxRows(1);
    grid.show();
    SetIMEOpen(&grid, false);
    grid.edit(grid.model()->index(0, 0));
    QWidget* editor = grid.indexWidget(grid.model()->index(0, 0));
    // The editor may not be registered as an index widget, so it is looked for among the
    // viewport's children as well.
    if (!editor)
        editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(takesInputMethod(editor));
}

} // namespace
