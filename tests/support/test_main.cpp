// GoogleTest main for tests that need no window system.
#include "fresh_run.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::startEachTestAsNewRun();
    return RUN_ALL_TESTS();
}
