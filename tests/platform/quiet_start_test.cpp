// A window program started without XDG_RUNTIME_DIR: Qt's notice of its own runtime folder is
// not shown, every other message is.
#include "temp_folder.h"

#include <QStandardPaths>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <string>

TEST(QuietStart, NoRuntimeFolderNoticeWithoutXdgRuntimeDirOtherMessagesStay)
{
    testsupport::ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    testing::internal::CaptureStderr();
    QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    qWarning("a warning of the program");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("XDG_RUNTIME_DIR"), std::string::npos) << said;
    EXPECT_NE(said.find("a warning of the program"), std::string::npos) << said;
}
