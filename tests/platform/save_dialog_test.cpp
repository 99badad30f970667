// The save dialog's filters and its test hook.
#include "platform/save_dialog.h"

#include <gtest/gtest.h>

TEST(SaveDialog, FiltersFromPairs)
{
    EXPECT_EQ(platform::saveDialogFilters("*.dat|*.dat|*.00|*.00"),
              (std::vector<std::string>{"*.dat (*.dat)", "*.00 (*.00)"}));
    EXPECT_TRUE(platform::saveDialogFilters("").empty());
}

TEST(SaveDialog, HookAnswersInsteadOfTheDialog)
{
    platform::SaveDialogRequest seen;
    platform::setSaveDialogHook([&](const platform::SaveDialogRequest& r) -> std::optional<std::string> {
        seen = r;
        return std::string("/tmp/x.dat");
    });
    auto chosen = platform::saveFileDialog(nullptr, {"tv01234", "/data", "*.dat|*.dat", ""});
    EXPECT_EQ(chosen, std::optional<std::string>("/tmp/x.dat"));
    EXPECT_EQ(seen.proposedName, "tv01234");
    EXPECT_EQ(seen.initialFolder, "/data");
    platform::setSaveDialogHook([](const platform::SaveDialogRequest&) { return std::optional<std::string>(); });
    EXPECT_FALSE(platform::saveFileDialog(nullptr, {}).has_value());
    platform::setSaveDialogHook(nullptr);
}
