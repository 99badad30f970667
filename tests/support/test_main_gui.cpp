// GoogleTest main for window tests: GoogleTest flags first, so listing tests needs no display
// and makes no application, then a QApplication (the offscreen platform unless the environment names another).
#include "fresh_run.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::startEachTestAsNewRun();
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();   // listing makes no application
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
