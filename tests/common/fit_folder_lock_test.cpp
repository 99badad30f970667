// The mark of a folder a fit works in: nested within one process, refused while another holds
// it, freed when its holder lets go.
#include "common/fit_folder_lock.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

namespace {

// Another process's mark, as the system sees it: a lock through a descriptor of its own.
class OutsideMark {
public:
    explicit OutsideMark(const std::string& folder) : descriptor_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY))
    {
        held_ = descriptor_ >= 0 && ::flock(descriptor_, LOCK_EX | LOCK_NB) == 0;
    }
    ~OutsideMark()
    {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    bool held() const { return held_; }

private:
    int descriptor_ = -1;
    bool held_ = false;
};

}  // namespace

TEST(FitFolderLock, NestsInOneProcessAndWritesNoFile)
{
    testsupport::TempFolder folder;
    EXPECT_FALSE(common::fitRunsIn(folder.path()));
    {
        common::FitFolderLock window(folder.path());
        ASSERT_TRUE(window.held());
        EXPECT_TRUE(common::fitRunsIn(folder.path()));
        {
            // The engine's mark inside the window's, the folder named another way.
            common::FitFolderLock engine(folder.path() + "/.");
            EXPECT_TRUE(engine.held());
        }
        EXPECT_TRUE(common::fitRunsIn(folder.path()));
        EXPECT_FALSE(OutsideMark(folder.path()).held());
    }
    EXPECT_FALSE(common::fitRunsIn(folder.path()));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(FitFolderLock, AnotherHoldersMarkIsRefusedUntilItEnds)
{
    testsupport::TempFolder folder;
    {
        OutsideMark other(folder.path());
        ASSERT_TRUE(other.held());
        EXPECT_TRUE(common::fitRunsIn(folder.path()));
        common::FitFolderLock mine(folder.path());
        EXPECT_FALSE(mine.held());
    }
    common::FitFolderLock mine(folder.path());
    EXPECT_TRUE(mine.held());
}

TEST(FitFolderLock, AFolderThatDoesNotExistIsNeverHeld)
{
    testsupport::TempFolder folder;
    common::FitFolderLock mark(folder.file("missing"));
    EXPECT_FALSE(mark.held());
    EXPECT_FALSE(common::fitRunsIn(folder.file("missing")));
}
