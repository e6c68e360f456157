/*
 * Runs the linked GoogleTest tests under a QCoreApplication, without a graphical interface.
 */
#include "tests/support/SeamReset.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    tvn::test::installSeamReset();
    return RUN_ALL_TESTS();
}
