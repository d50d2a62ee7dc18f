// The main of the test binaries: GoogleTest's, with every test run from the state of a process
// of its own (rvTest::FreshStateListener).
#include "TestSupport.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new rvTest::FreshStateListener());
    return RUN_ALL_TESTS();
}
