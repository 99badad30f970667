// The save dialog's filters and its test hook.
#include "platform/save_dialog.h"

#include "box_script_guard.h"

#include "temp_folder.h"
#include "wait_for.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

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

namespace {

// The dialog itself: the proposal in the initial folder, "*.dat" preselected among the filters,
// a question before an existing file is replaced; Cancel gives nothing, Save the full path.
struct RealSaveDialog : ::testing::Test {
    testsupport::TempFolder folder;
    // Runs the dialog; `answer` gets it once it is open.
    std::optional<std::string> run(const std::function<void(QFileDialog&)>& answer)
    {
        bool answered = false;
        QTimer::singleShot(0, [&] {
            QFileDialog* dialog = nullptr;
            bool open = testsupport::waitFor([&] {
                dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                return dialog != nullptr;
            });
            EXPECT_TRUE(open);
            if (!open)
                return;
            answered = true;
            answer(*dialog);
        });
        auto chosen = platform::saveFileDialog(nullptr, {"tv01234", folder.path(), "*.dat|*.dat|*.00|*.00|*.01|*.01", ""});
        EXPECT_TRUE(answered);
        return chosen;
    }
};

TEST_F(RealSaveDialog, ShowsTheProposalAndItsFilters)
{
    auto chosen = run([&](QFileDialog& d) {
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(d.directory().absolutePath().toStdString(), folder.path());
        EXPECT_EQ(d.nameFilters(), (QStringList{"*.dat (*.dat)", "*.00 (*.00)", "*.01 (*.01)"}));
        EXPECT_EQ(d.selectedNameFilter(), "*.dat (*.dat)");
        // The question about an existing file is the replace check's, asked once after the dialog.
        EXPECT_TRUE(d.testOption(QFileDialog::DontConfirmOverwrite));
        ASSERT_FALSE(d.selectedFiles().isEmpty());
        EXPECT_EQ(QFileInfo(d.selectedFiles().front()).fileName(), "tv01234");
        d.reject();
    });
    EXPECT_FALSE(chosen.has_value());
}

TEST_F(RealSaveDialog, SaveGivesTheFullPath)
{
    auto chosen = run([&](QFileDialog& d) {
        d.selectFile("out.dat");
        QMetaObject::invokeMethod(&d, "accept");
    });
    EXPECT_EQ(chosen, std::optional<std::string>(folder.file("out.dat")));
}

}  // namespace

namespace {

TEST_F(RealSaveDialog, AsksOnceBeforeReplacingAFile)
{
    testsupport::writeFile(folder.file("old.dat"), "kept");
    testsupport::ScriptedBoxes boxes;
    boxes.answer(platform::Answer::No);
    bool qtAsked = false;
    auto chosen = run([&](QFileDialog& d) {
        // The dialog's own question would come inside its accept: answered No, and noted.
        QTimer::singleShot(0, [&] {
            if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                qtAsked = true;
                question->button(QMessageBox::No)->click();
                QTimer::singleShot(0, &d, [&d] { d.reject(); });
            }
        });
        d.selectFile("old.dat");
        QMetaObject::invokeMethod(&d, "accept");
    });
    EXPECT_FALSE(qtAsked);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, folder.file("old.dat") + " already exists.\r\nDo you want to replace it?");
    EXPECT_FALSE(chosen.has_value());
    EXPECT_EQ(testsupport::readFile(folder.file("old.dat")), "kept");
}

}  // namespace
