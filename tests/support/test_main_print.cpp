#include <QGuiApplication>
#include <gtest/gtest.h>

// Tests of page designs and their output: fonts and painting need a
// QGuiApplication, and nothing here may need Qt Widgets.
int main(int argc, char** argv)
{
    qputenv(
        "QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
