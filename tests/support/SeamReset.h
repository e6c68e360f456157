#pragma once

#include "platform/types/Seams.h"

#include <gtest/gtest.h>

namespace tvn::test {

// Puts every test seam and the program context back before each test
// (platform/types/Seams.h), so that a test starts from the same state
// whatever the tests before it installed. The test mains install it.
class ResetSeamsBeforeEachTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { tvn::resetSeamsForTests(); }
};

inline void installSeamReset()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetSeamsBeforeEachTest);
}

} // namespace tvn::test
