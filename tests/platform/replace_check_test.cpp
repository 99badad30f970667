// The replace check of the save dialog, the printer and the output boxes: a file read in this run
// is refused, naming it; another existing file is replaced only after Yes; an output box asks once.
#include "platform/replace_check.h"

#include "box_script_guard.h"
#include "common/file_io.h"
#include "platform/printer.h"
#include "platform/save_dialog.h"
#include "temp_folder.h"

#include <QPrinter>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using platform::Answer;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

const std::string kRead = " was read by this program and is not replaced: nothing is written";
const std::string kAsk = " already exists.\r\nDo you want to replace it?";

// A layer asked for `path`: true when it would write there.
struct Layer {
    const char* name;
    std::function<bool(const std::string& path)> clears;
};

bool saveDialogClears(const std::string& path)
{
    platform::setSaveDialogHook([&](const platform::SaveDialogRequest&) { return std::optional<std::string>(path); });
    const bool chosen = platform::saveFileDialog(nullptr, {"x", "", "*.dat|*.dat", ""}).has_value();
    platform::setSaveDialogHook(nullptr);
    return chosen;
}

bool printDialogClears(const std::string& path)
{
    testsupport::ScopedEnv env("SUITE_PRINT_TO_PDF", nullptr);
    platform::setPrintDialogHook([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        return true;
    });
    const bool open = platform::openPrinter() != nullptr;
    platform::setPrintDialogHook(nullptr);
    return open;
}

bool environmentPdfClears(const std::string& path)
{
    testsupport::ScopedEnv env("SUITE_PRINT_TO_PDF", path.c_str());
    return platform::openPrinter() != nullptr;
}

// What stands at the destination, and what the user answers.
struct Destination {
    const char* what;
    bool exists, read;
    std::vector<Answer> answers;  // scripted answers, in order
    std::string shown;            // the box's text after the file's path; empty: no box
    bool clears;
};

class EveryLayer : public ::testing::TestWithParam<std::tuple<Layer, Destination>> {};

TEST_P(EveryLayer, RefusesAFileReadAndAsksBeforeAnyOtherExistingFile)
{
    const auto& [layer, d] = GetParam();
    TempFolder folder;
    const std::string path = folder.file("destination.dat");
    if (d.exists) writeFile(path, "kept\r\n");
    std::string bytes;
    if (d.read) {
        ASSERT_TRUE(common::readWholeFile(path, bytes));
    }
    testsupport::ScriptedBoxes boxes;
    for (Answer a : d.answers) boxes.answer(a);
    EXPECT_EQ(layer.clears(path), d.clears) << layer.name << ", " << d.what;
    if (d.shown.empty()) {
        EXPECT_TRUE(boxes.shown.empty());
    } else {
        ASSERT_EQ(boxes.shown.size(), 1u) << layer.name << ", " << d.what;
        EXPECT_EQ(boxes.shown[0].text, path + d.shown);
        EXPECT_EQ(boxes.shown[0].buttons, d.answers[0] == Answer::OK ? platform::Buttons::OK : platform::Buttons::YesNo);
    }
    if (d.exists) {
        EXPECT_EQ(readFile(path), "kept\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, EveryLayer,
    ::testing::Combine(::testing::Values(Layer{"save dialog", saveDialogClears}, Layer{"print dialog", printDialogClears},
                                         Layer{"SUITE_PRINT_TO_PDF", environmentPdfClears}),
                       ::testing::Values(Destination{"a new file", false, false, {}, "", true},
                                         Destination{"an existing file, Yes", true, false, {Answer::Yes}, kAsk, true},
                                         Destination{"an existing file, No", true, false, {Answer::No}, kAsk, false},
                                         Destination{"a file read in this run", true, true, {Answer::OK}, kRead, false})),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ReplaceCheck, ThePdfOfTheEnvironmentIsAskedAboutOncePerRun)
{
    TempFolder folder;
    const std::string pdf = folder.file("print.pdf");
    writeFile(pdf, "earlier\r\n");
    testsupport::ScopedEnv env("SUITE_PRINT_TO_PDF", pdf.c_str());
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::Yes);
    EXPECT_NE(platform::openPrinter(), nullptr);
    EXPECT_NE(platform::openPrinter(), nullptr);
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST(ReplaceCheck, FrenchTexts)
{
    TempFolder folder;
    const std::string path = folder.file("carte.dat");
    writeFile(path, "x");
    std::string bytes;
    testsupport::ScriptedBoxes boxes;
    boxes.answer(Answer::No).answer(Answer::OK);
    EXPECT_FALSE(platform::mayReplace("<" + path + ">", path, platform::frenchReplaceTexts()));
    ASSERT_TRUE(common::readWholeFile(path, bytes));
    EXPECT_FALSE(platform::mayReplace("<" + path + ">", path, platform::frenchReplaceTexts()));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, "<" + path + "> existe d\xE9j\xE0.\r\nVoulez-vous le remplacer ?");
    EXPECT_EQ(boxes.shown[1].text, "<" + path + "> a \xE9t\xE9 lu par ce programme et n'est pas remplac\xE9 : rien n'est \xE9" "crit");
}

// The output boxes: one guard, several calls in a row.
struct Step {
    const char* box;
    const char* file;           // in the test's folder
    std::vector<Answer> answers;
    std::string shown;          // text after the file's name; empty: no box
    bool clears;
};

struct BoxCase {
    const char* what;
    std::vector<const char*> existing, read;
    std::vector<Step> steps;
};

const std::string kBoxRead = " was read by this program and is not replaced: nothing is computed or written";
const std::string kBoxOwn = " is a file of this program and is not replaced: nothing is computed or written";

class OutputBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(OutputBox, AsksOnceAndNeverNamesAFileReadOrOfTheProgram)
{
    const BoxCase& c = GetParam();
    TempFolder folder;
    for (const char* f : c.existing) writeFile(folder.file(f), "kept\r\n");
    std::string bytes;
    for (const char* f : c.read) ASSERT_TRUE(common::readWholeFile(folder.file(f), bytes));
    platform::OutputBoxGuard guard;
    const std::vector<std::string> own{folder.file("prog.cnf"), folder.file("prog.par")};
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        testsupport::ScriptedBoxes boxes;
        for (Answer a : s.answers) boxes.answer(a);
        EXPECT_EQ(guard.mayWrite(s.box, s.file, folder.file(s.file), own), s.clears) << c.what << ", step " << i;
        if (s.shown.empty()) {
            EXPECT_TRUE(boxes.shown.empty()) << c.what << ", step " << i;
        } else {
            ASSERT_EQ(boxes.shown.size(), 1u) << c.what << ", step " << i;
            EXPECT_EQ(boxes.shown[0].text, s.file + s.shown) << c.what << ", step " << i;
        }
        // The run writes what was cleared, and may read it back to plot it.
        if (s.clears && std::string(s.file) != "  ") {
            common::replaceFile(folder.file(s.file), "result\r\n");
            ASSERT_TRUE(common::readWholeFile(folder.file(s.file), bytes));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputBox,
    ::testing::Values(
        BoxCase{"a new file, then every run", {}, {},
                {{"Texte2", "result.dat", {}, "", true}, {"Texte2", "result.dat", {}, "", true}}},
        BoxCase{"an existing file: asked once, before the first write",
                {"result.dat"}, {},
                {{"Texte2", "result.dat", {Answer::Yes}, kAsk, true}, {"Texte2", "result.dat", {}, "", true}}},
        BoxCase{"No writes nothing and asks again next time",
                {"result.dat"}, {},
                {{"Texte2", "result.dat", {Answer::No}, kAsk, false},
                 {"Texte2", "result.dat", {Answer::Yes}, kAsk, true}}},
        BoxCase{"another existing file is asked about again",
                {"result.dat", "other.dat"}, {},
                {{"Texte2", "result.dat", {Answer::Yes}, kAsk, true},
                 {"Texte2", "other.dat", {Answer::Yes}, kAsk, true},
                 {"Texte2", "result.dat", {Answer::Yes}, kAsk, true}}},
        BoxCase{"each box keeps its own last file",
                {"result.dat"}, {},
                {{"Text2", "result.dat", {Answer::Yes}, kAsk, true}, {"Text3", "result.dat", {Answer::Yes}, kAsk, true}}},
        BoxCase{"a measured curve read in this run", {"measured.dat"}, {"measured.dat"},
                {{"Texte2", "measured.dat", {Answer::OK}, kBoxRead, false}}},
        BoxCase{"the program's configuration, read or not", {"prog.cnf"}, {"prog.cnf"},
                {{"Texte2", "prog.cnf", {Answer::OK}, kBoxOwn, false}, {"Texte2", "prog.par", {Answer::OK}, kBoxOwn, false}}},
        BoxCase{"a blank box is left to the program", {}, {}, {{"Texte2", "  ", {}, "", true}}}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return "case" + std::to_string(info.index); });

TEST(OutputBox, AFileMadeWhereAWriteFailedOrChangedSinceTheWriteIsAskedAbout)
{
    // The box names a file in a folder that is missing: no question, and the write fails. The
    // user then makes the folder and a file of their own there: the next run asks, and No
    // keeps their file. Once the program has written its own file, every run rewrites it
    // without a question, until the user changes it.
    TempFolder folder;
    platform::OutputBoxGuard guard;
    const std::string path = folder.file("sub/result.dat");
    {
        testsupport::ScriptedBoxes boxes;
        EXPECT_TRUE(guard.mayWrite("Texte2", "sub/result.dat", path));
        EXPECT_TRUE(boxes.shown.empty());
        EXPECT_FALSE(common::replaceFile(path, "result\r\n"));
    }
    std::filesystem::create_directory(folder.file("sub"));
    writeFile(path, "mine\r\n");
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::No);
        EXPECT_FALSE(guard.mayWrite("Texte2", "sub/result.dat", path));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "sub/result.dat" + kAsk);
        EXPECT_EQ(readFile(path), "mine\r\n");
    }
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::Yes);
        EXPECT_TRUE(guard.mayWrite("Texte2", "sub/result.dat", path));
        EXPECT_EQ(boxes.shown.size(), 1u);
        ASSERT_TRUE(common::replaceFile(path, "result\r\n"));
    }
    {
        testsupport::ScriptedBoxes boxes;
        EXPECT_TRUE(guard.mayWrite("Texte2", "sub/result.dat", path));
        EXPECT_TRUE(boxes.shown.empty());
        ASSERT_TRUE(common::replaceFile(path, "result 2\r\n"));
    }
    writeFile(path, "edited by hand\r\n");
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(Answer::No);
        EXPECT_FALSE(guard.mayWrite("Texte2", "sub/result.dat", path));
        EXPECT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(readFile(path), "edited by hand\r\n");
    }
}

}  // namespace
