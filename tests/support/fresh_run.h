// Every test case starts as a new run of the program: no file counts as read before it.
#pragma once

#include "common/files_read.h"

#include <gtest/gtest.h>

namespace testsupport {

class FreshRun : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { common::forgetFilesRead(); }
};

inline void startEachTestAsNewRun() { ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRun); }

}  // namespace testsupport
