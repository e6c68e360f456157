#include "platform/win/WindowsHabitsUi.h"
#include "tests/support/SeamReset.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv(
        "QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // The windows under test behave as in the program: Japanese standard
    // texts, Enter on buttons, window places.
    tvn::win::installWindowsHabits(&app);
    ::testing::InitGoogleTest(&argc, argv);
    tvn::test::installSeamReset();
    return RUN_ALL_TESTS();
}
