#include "joining/darnoch1.h"

#include "common/curve_file.h"
#include "common/files_read.h"
#include "common/orso_file.h"
#include "joining/join_parameter_file.h"
#include "box_script_guard.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <memory>

#include <sys/stat.h>

using darnoch::Darnoch1;
using darnoch::JoinSettings;
using darnoch::SpectrumSlot;
using testsupport::readFile;
using testsupport::ScriptedBoxes;
using testsupport::TempFolder;
using testsupport::writeFile;

namespace {

JoinSettings threeSpectra(const TempFolder& folder)
{
    JoinSettings s;
    s.outputAngle = "2.5";
    s.saveInK = true;
    s.count = 3;
    s.spectra[1] = {folder.file("tv1234.01"), "0.01", "0.02", "1", "1.0", "0.0", 1};
    s.spectra[2] = {folder.file("tv1234.02"), "0.015", "0.04", " 2", "0.8", "0", 0};
    s.spectra[3] = {folder.file("tv1234.03"), "0", "1", "1", "3,5", "0", 1};
    return s;
}

std::string text(QLineEdit* box) { return box->text().toStdString(); }

// The walk-through of docs/walkthroughs.md: the two example spectra, at 0.5 and 1.5 degrees, in
// slots 1 and 2.
void fillTheExampleSpectra(Darnoch1& w, const std::string& examples)
{
    auto fill = [&w](const std::string& file, const char* angle, const char* kmin, const char* kmax) {
        w.Text1->setText(QString::fromStdString(file));
        w.text2->setText(angle);
        w.Text3->setText(kmin);
        w.Text4->setText(kmax);
        w.Text13->setText("1");
        w.Text5->setText("0");
    };
    fill(examples + "/tv0101.01", "0.5", "0.005", "0.03");
    w.Command9->click();
    fill(examples + "/tv0102.01", "1.5", "0.02", "0.1");
}

}  // namespace

TEST(Darnoch1, StartsWithoutAParameterFile)
{
    TempFolder folder;
    Darnoch1 w(folder.path());
    EXPECT_EQ(w.objectName(), "Darnoch1");
    EXPECT_EQ(w.windowTitle(), "Collage PV2 DV2");
    EXPECT_EQ(w.Text12->text(), "2");
    EXPECT_EQ(w.Text15->text(), "1.0");
    EXPECT_TRUE(w.Check3->isChecked());
    EXPECT_TRUE(w.Text15->isHidden());
    EXPECT_EQ(w.Frame1->title(), "Spectre  1");
    EXPECT_EQ(w.Text1->text(), "");
    EXPECT_EQ(w.Text3->text(), "");
    EXPECT_FALSE(w.Check1->isChecked());
    EXPECT_FALSE(w.text2->isHidden());
    // The count box says two spectra and the window holds two, both empty.
    EXPECT_EQ(w.slotBook().count(), 2);
    EXPECT_EQ(w.slotBook().slot(2), SpectrumSlot{});

    // Delete does nothing at two; a join of the empty boxes names the first empty number box
    // and writes nothing.
    ScriptedBoxes boxes;
    boxes.answer(platform::Answer::OK);
    w.Command10->click();
    EXPECT_EQ(w.slotBook().count(), 2);
    EXPECT_EQ(w.Frame1->title(), "Spectre  1");
    w.Command2->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(boxes.shown[0].input);
    EXPECT_EQ(boxes.shown[0].text, "Spectre  1, Angle: \xab  \xbb n'est pas un nombre.");
    EXPECT_FALSE(std::filesystem::exists(folder.file("darnoch.par")));
    // What is typed goes into slot 1, "Next spectra" shows slot 2, "+ 1" copies it as slot 3.
    w.Text1->setText("first");
    EXPECT_EQ(w.slotBook().slot(1).file, "first");
    w.Command9->click();
    EXPECT_EQ(w.Frame1->title(), "Spectre  2");
    EXPECT_EQ(w.Text1->text(), "");
    w.Text1->setText("second");
    w.Command1->click();
    EXPECT_EQ(w.Text12->text(), " 3");
    EXPECT_EQ(w.Frame1->title(), "Spectre  3");
    EXPECT_EQ(w.slotBook().slot(3).file, "second");
}

TEST(Darnoch1, SlotsRingAppendDeleteAndLimits)
{
    TempFolder folder;
    ASSERT_TRUE(darnoch::writeJoinParameterFile(folder.file("darnoch.par"), threeSpectra(folder), nullptr));
    Darnoch1 w(folder.path());
    EXPECT_EQ(w.Text12->text(), " 3");
    EXPECT_EQ(w.Text15->text(), "2.5");
    EXPECT_EQ(text(w.Text1), folder.file("tv1234.01"));
    EXPECT_TRUE(w.Check1->isChecked());
    EXPECT_TRUE(w.text2->isHidden());
    std::vector<std::string> frames;
    for (int k = 0; k < 4; ++k) {
        w.Command9->click();
        frames.push_back(w.Frame1->title().toStdString());
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"Spectre  2", "Spectre  3", "Spectre  1", "Spectre  2"}));
    EXPECT_EQ(text(w.Text13), " 2");
    EXPECT_FALSE(w.text2->isHidden());

    // Edits go into the slot shown, also when the program sets a box.
    w.Text3->setText("0.0123");
    EXPECT_EQ(w.slotBook().slot(2).kmin, "0.0123");
    w.Check1->setChecked(true);
    EXPECT_EQ(w.slotBook().slot(2).fileInK, 1);
    EXPECT_TRUE(w.text2->isHidden());

    // "+ 1" on slot 2 of 3.
    w.Command1->click();
    EXPECT_EQ(w.Text12->text(), " 4");
    EXPECT_EQ(w.Frame1->title(), "Spectre  4");
    EXPECT_EQ(w.slotBook().slot(4), w.slotBook().slot(2));
    // Delete slot 2 of 4: the former slot 3 is shown as slot 2.
    w.Command9->click();
    w.Command9->click();
    ASSERT_EQ(w.Frame1->title(), "Spectre  2");
    w.Command10->click();
    EXPECT_EQ(w.Text12->text(), " 3");
    EXPECT_EQ(w.Frame1->title(), "Spectre  2");
    EXPECT_EQ(text(w.Text1), folder.file("tv1234.03"));
    // Delete the last: the new last is shown.
    w.Command9->click();
    w.Command10->click();
    EXPECT_EQ(w.Frame1->title(), "Spectre  2");
    EXPECT_EQ(w.Text12->text(), " 2");
    w.Command10->click();
    EXPECT_EQ(w.Text12->text(), " 2");
    for (int k = 0; k < 9; ++k) w.Command1->click();
    EXPECT_EQ(w.Text12->text(), " 9");
    EXPECT_EQ(w.slotBook().count(), 9);

    // Save in K unticked shows the output angle.
    w.Check3->setChecked(false);
    EXPECT_FALSE(w.Text15->isHidden());
    EXPECT_FALSE(w.Label14->isHidden());
}

TEST(Darnoch1, RestartRestoresEveryText)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.file("work"));
    const std::string work = folder.file("work");
    JoinSettings typed = threeSpectra(folder);
    {
        ScriptedBoxes boxes;
        Darnoch1 w(work);
        w.Command1->click();  // the two spectra of a first start and one more
        for (int i = 1; i <= 3; ++i) {
            const SpectrumSlot& s = typed.spectra[static_cast<std::size_t>(i)];
            w.Command9->click();
            ASSERT_EQ(w.Frame1->title().toStdString(), "Spectre  " + std::to_string(i));
            w.Text1->setText(QString::fromStdString(s.file));
            w.Text3->setText(QString::fromStdString(s.kmin));
            w.Text4->setText(QString::fromStdString(s.kmax));
            w.Text13->setText(QString::fromStdString(s.normalisation));
            w.text2->setText(QString::fromStdString(s.angle));
            w.Text5->setText(QString::fromStdString(s.kshift));
            w.Check1->setChecked(s.fileInK != 0);
        }
        w.Check3->setChecked(false);
        w.Text15->setText("2.5");
        // Files are missing: the join is refused after darnoch.par is written.
        boxes.answer(platform::Answer::OK);
        w.Command2->click();
        ASSERT_EQ(boxes.shown.size(), 1u);
    }
    Darnoch1 again(work);
    JoinSettings expected = typed;
    expected.saveInK = false;
    EXPECT_EQ(again.slotBook().count(), 3);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(again.slotBook().slot(i), expected.spectra[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(again.Text15->text(), "2.5");
    EXPECT_FALSE(again.Check3->isChecked());
}

TEST(Darnoch1, DamagedParameterFile)
{
    TempFolder folder;
    writeFile(folder.file("darnoch.par"), "1.0\r\n 1 \r\n 12 \r\nf\r\n");
    ScriptedBoxes boxes;
    boxes.answer(platform::Answer::OK);
    Darnoch1 w(folder.path());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find(folder.file("darnoch.par")), std::string::npos);
    // No slot is taken from it: the window holds two empty spectra and says so.
    EXPECT_EQ(w.slotBook().count(), 2);
    EXPECT_EQ(w.slotBook().slot(1), SpectrumSlot{});
    EXPECT_EQ(w.Text12->text(), " 2");
}

TEST(Darnoch1, ParameterFileEndingBeforeTheCount)
{
    // What was read before the end stays; the count box keeps its "2" until a count is read, and
    // fewer than two spectra read are made two.
    struct Case {
        const char* file;
        const char* angle;
        bool saveInK;
        const char* countBox;
    };
    const Case cases[] = {
        {"", "1.0", true, "2"},
        {"2.5\r\n", "2.5", true, "2"},
        {"2.5\r\n 0 \r\n", "2.5", false, "2"},
        {"2.5\r\n 0 \r\n 3 \r\nf1\r\n", "2.5", false, " 3"},
        {"2.5\r\n 0 \r\n 1 \r\nf1\r\n", "2.5", false, " 2"},
        {"2.5\r\n 0 \r\n 0 \r\n", "2.5", false, " 2"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        writeFile(folder.file("darnoch.par"), c.file);
        ScriptedBoxes boxes;
        Darnoch1 w(folder.path());
        EXPECT_TRUE(boxes.shown.empty()) << c.file;
        EXPECT_EQ(w.Text12->text().toStdString(), c.countBox) << c.file;
        EXPECT_EQ(w.Text15->text().toStdString(), c.angle) << c.file;
        EXPECT_EQ(w.Check3->isChecked(), c.saveInK) << c.file;
        EXPECT_GE(w.slotBook().count(), 2) << c.file;
    }
}

TEST(Darnoch1, SaveResultProposesWritesAndCancels)
{
    TempFolder folder;
    writeFile(folder.file("tv1234.07"), common::curveFileText("TV1234.07 sample A", std::vector<float>{0.01f, 0.02f},
                                                              std::vector<float>{1, 2}, std::vector<float>{0.1f, 0.2f}));
    writeFile(folder.file("tv1234.09"), common::curveFileText("TV1234.09 other", std::vector<float>{0.03f},
                                                              std::vector<float>{3}, std::vector<float>{0.3f}));
    JoinSettings s;
    s.count = 2;
    s.saveInK = false;
    s.outputAngle = "30";
    s.spectra[1] = {folder.file("tv1234.07"), "0", "1", "1", "1.0", "0", 1};
    s.spectra[2] = {folder.file("tv1234.09"), "0", "1", "1", "1.0", "0", 1};
    ASSERT_TRUE(darnoch::writeJoinParameterFile(folder.file("darnoch.par"), s, nullptr));
    const std::string parBefore = readFile(folder.file("darnoch.par"));
    Darnoch1 w(folder.path());
    w.Text15->setText("30.0");  // an edit after start: darnoch.par takes it when the join runs

    {
        ScriptedBoxes boxes;
        boxes.cancel();
        w.Command2->click();
        ASSERT_EQ(boxes.shown.size(), 1u);
        const platform::ShownBox& box = boxes.shown[0];
        EXPECT_TRUE(box.input);
        EXPECT_EQ(box.text, "Sinon donner un autre nom de fichier :");
        EXPECT_EQ(box.title, "Sauvegarde dans le fichier:");
        EXPECT_EQ(box.defaultText, folder.file("tv1234.08"));
        EXPECT_EQ(box.xTwips, 5000);
        EXPECT_EQ(box.yTwips, 2000);
        EXPECT_FALSE(std::filesystem::exists(folder.file("tv1234.08")));
        EXPECT_NE(readFile(folder.file("darnoch.par")), parBefore);
        EXPECT_EQ(readFile(folder.file("darnoch.par")).substr(0, 6), "30.0\r\n");
    }
    {
        ScriptedBoxes boxes;
        boxes.type(folder.file("tv1234.08"));
        w.Command2->click();
        const std::string out = readFile(folder.file("tv1234.08"));
        // Wavelength ascending: the largest k first.
        const double c = std::sin(30 * 0.0174533) * 6.283185;
        EXPECT_EQ(out, "tv1234.08 sample A\r\n" + common::curveRow(static_cast<float>(c / 0.03f), 3, 0.3f)
                           + common::curveRow(static_cast<float>(c / 0.02f), 2, 0.2f)
                           + common::curveRow(static_cast<float>(c / 0.01f), 1, 0.1f));
    }
    {
        // A refused join: its message, no curve file.
        ScriptedBoxes boxes;
        boxes.answer(platform::Answer::OK);
        w.Text3->setText("5");
        w.Command2->click();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Spectre  1, up to Kmax = \xab " + w.Text4->text().toStdString() +
                                           " \xbb est hors des limites : un k au-dessus de Used from Kmin = \xab 5 \xbb.");
    }
}

// Spectra tv1234.07 and tv1234.08: the name proposed from the first, left as it is, is the
// second spectrum. The save is refused with a message naming it, and the spectrum stays.
TEST(Darnoch1, AProposalThatIsASpectrumJoinedWritesNothing)
{
    TempFolder folder;
    for (const char* name : {"tv1234.07", "tv1234.08"})
        writeFile(folder.file(name), common::curveFileText(std::string("TV1234.0 ") + name, std::vector<float>{0.01f, 0.02f},
                                                           std::vector<float>{1, 2}, std::vector<float>{0.1f, 0.2f}));
    const std::string second = folder.file("tv1234.08"), secondBytes = readFile(second);
    JoinSettings s;
    s.count = 2;
    s.saveInK = true;
    s.outputAngle = "1.0";
    s.spectra[1] = {folder.file("tv1234.07"), "0", "1", "1", "1.0", "0", 1};
    s.spectra[2] = {second, "0", "1", "1", "1.0", "0", 1};
    ASSERT_TRUE(darnoch::writeJoinParameterFile(folder.file("darnoch.par"), s, nullptr));
    Darnoch1 w(folder.path());

    ScriptedBoxes boxes;
    boxes.type(second);
    boxes.answer(platform::Answer::OK);
    w.Command2->click();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].defaultText, second);
    EXPECT_FALSE(boxes.shown[1].input);
    EXPECT_EQ(boxes.shown[1].text, second + ": fichier du Spectre  2, rien n'est \xe9" "crit");
    EXPECT_EQ(readFile(second), secondBytes);
}

TEST(Darnoch1, JoinsTheTwoExampleSpectra)
{
    // The walk-through of docs/walkthroughs.md from a first start: the two example spectra in
    // wavelength, at 0.5 and 1.5 degrees, joined in k over their overlap.
    const std::string examples = SUITE_EXAMPLES_DIR;
    TempFolder folder;
    Darnoch1 w(folder.path());
    fillTheExampleSpectra(w, examples);

    ScriptedBoxes boxes;
    boxes.type(folder.file("tv0102.02"));
    w.Command2->click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].defaultText, examples + "/tv0102.02");

    common::CurveData joined;
    std::string message;
    ASSERT_TRUE(common::readCurveFileForViewer(folder.file("tv0102.02"), joined, message)) << message;
    EXPECT_EQ(joined.title.substr(0, 28), "tv0102.02 example: Ni 500 A ");
    // Both spectra reach the result: points below the second's range and above the first's.
    ASSERT_GT(joined.size(), 100u);
    EXPECT_GE(joined.x.front(), 0.005f);
    EXPECT_LT(joined.x.front(), 0.02f);
    EXPECT_GT(joined.x.back(), 0.03f);
    EXPECT_LE(joined.x.back(), 0.1f);
    for (std::size_t i = 1; i < joined.size(); ++i)
        EXPECT_LE(joined.x[i - 1], joined.x[i]) << i;
    // Below the critical edge of nickel the film reflects (nearly) everything.
    for (std::size_t i = 0; i < joined.size() && joined.x[i] < 0.009f; ++i)
        EXPECT_NEAR(joined.y[i], 1.0, 0.2) << joined.x[i];
}

TEST(Darnoch1, ANumberBoxThatIsNotOneNumberRefusesTheJoinAndWritesNothing)
{
    TempFolder folder;
    const std::string examples = SUITE_EXAMPLES_DIR;
    Darnoch1 w(folder.path());
    fillTheExampleSpectra(w, examples);
    struct Case {
        QLineEdit* box;
        const char* text;
        std::string message;
    };
    const Case cases[] = {
        {w.Text3, "abc", "Spectre  2, Used from Kmin = \xab abc \xbb n'est pas un nombre."},
        {w.text2, "", "Spectre  2, Angle: \xab  \xbb n'est pas un nombre."},
        {w.Text13, "4,49", "Spectre  2, Normalisation : \xab 4,49 \xbb n'est pas un nombre."},
        {w.Text1, "", "Spectre  2, File : \xab  \xbb: File not found"},
    };
    for (const Case& c : cases) {
        const QString before = c.box->text();
        c.box->setText(c.text);
        {
            ScriptedBoxes boxes;
            boxes.answer(platform::Answer::OK);
            w.Command2->click();
            ASSERT_EQ(boxes.shown.size(), 1u) << c.message << ": no name is asked";
            EXPECT_FALSE(boxes.shown[0].input);
            EXPECT_EQ(boxes.shown[0].text, c.message);
        }
        EXPECT_EQ(c.box->text(), c.text) << "what was typed stays";
        EXPECT_EQ(w.slotBook().slot(2).kmin, c.box == w.Text3 ? "abc" : "0.02");
        // A refused number writes no parameter file; a missing file is found only by the join,
        // after the parameter file is written.
        EXPECT_EQ(std::filesystem::exists(folder.file("darnoch.par")), c.box == w.Text1) << c.message;
        c.box->setText(before);
    }
}

// "Save result" replaces no file read in this run nor darnoch's own files, and asks once before
// it replaces another existing file; the result it wrote last is replaced again without a question.
TEST(Darnoch1, SaveResultAsksBeforeReplacingAFileAndRefusesDarnochsOwn)
{
    const std::string examples = SUITE_EXAMPLES_DIR;
    TempFolder folder;
    Darnoch1 w(folder.path());
    fillTheExampleSpectra(w, examples);
    const std::string earlier = folder.file("earlier.02");
    writeFile(earlier, "an earlier result\r\n");
    const std::string question = earlier + " existe d\xe9j\xe0.\r\nVoulez-vous le remplacer ?";
    {
        ScriptedBoxes boxes;
        boxes.type(earlier).answer(platform::Answer::No);
        w.Command2->click();
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].text, question);
        EXPECT_EQ(readFile(earlier), "an earlier result\r\n");
    }
    {
        ScriptedBoxes boxes;
        boxes.type(earlier).answer(platform::Answer::Yes);
        w.Command2->click();
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_NE(readFile(earlier), "an earlier result\r\n");
    }
    {
        ScriptedBoxes boxes;
        boxes.type(earlier);
        w.Command2->click();
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
    const std::string parameters = folder.file("darnoch.par"), before = readFile(parameters);
    ScriptedBoxes boxes;
    boxes.type(parameters).answer(platform::Answer::OK);
    w.Command2->click();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].text, parameters + " est un fichier de ce programme et n'est pas remplac\xe9 : rien n'est \xe9" "crit");
    EXPECT_EQ(readFile(parameters), before);
}

// The ORSO file beside the result follows the rule of every save: a file read in this run is
// refused, naming it, and another existing one is asked about once; nothing is written until
// both names are agreed.
TEST(Darnoch1, SaveResultAsksAboutItsOrsoFileAsAboutItsCurveFile)
{
    common::forgetFilesRead();
    const std::string examples = SUITE_EXAMPLES_DIR;
    TempFolder folder;
    Darnoch1 w(folder.path());
    fillTheExampleSpectra(w, examples);
    const std::string result = folder.file("result.02"), orso = result + ".ort";
    writeFile(orso, "an earlier ORSO file\n");
    {
        ScriptedBoxes boxes;
        boxes.type(result).answer(platform::Answer::No);
        w.Command2->click();
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].text, orso + " existe d\xe9j\xe0.\r\nVoulez-vous le remplacer ?");
        EXPECT_EQ(readFile(orso), "an earlier ORSO file\n");
        EXPECT_FALSE(std::filesystem::exists(result));
    }
    {
        ScriptedBoxes boxes;
        boxes.type(result).answer(platform::Answer::Yes);
        w.Command2->click();
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_TRUE(readFile(orso).starts_with("# # ORSO reflectivity data file"));
    }
    {
        ScriptedBoxes boxes;
        boxes.type(result);
        w.Command2->click();
        EXPECT_EQ(boxes.shown.size(), 1u) << "asked once";
    }
    // An ORSO file read in this run (here by another join's reading) is never replaced.
    const std::string read = folder.file("read.02"), readOrso = read + ".ort";
    writeFile(readOrso, testsupport::readFile(examples + "/reflectivity.ort"));
    common::OrsoCurve curve;
    ASSERT_TRUE(common::readOrsoFile(readOrso, curve).ok());
    const std::string before = readFile(readOrso);
    ScriptedBoxes boxes;
    boxes.type(read).answer(platform::Answer::OK);
    w.Command2->click();
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_NE(boxes.shown[1].text.find(readOrso), std::string::npos) << boxes.shown[1].text;
    EXPECT_EQ(readFile(readOrso), before);
    EXPECT_FALSE(std::filesystem::exists(read));
    common::forgetFilesRead();
}

// "Save result" over a write-protected file, once the replacement is agreed: refused with the
// system's reason, and the file as it was, its mode too.
TEST(Darnoch1, SaveResultRefusesAWriteProtectedFile)
{
    const std::string examples = SUITE_EXAMPLES_DIR;
    TempFolder folder;
    Darnoch1 w(folder.path());
    fillTheExampleSpectra(w, examples);
    const std::string kept = folder.file("kept.02");
    writeFile(kept, "a result kept\r\n");
    ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
    ScriptedBoxes boxes;
    boxes.type(kept).answer(platform::Answer::Yes).answer(platform::Answer::OK);
    w.Command2->click();
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[2].text, "Permission denied: " + kept + " (permission denied)");
    EXPECT_EQ(readFile(kept), "a result kept\r\n");
    EXPECT_EQ(std::filesystem::status(kept).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                  std::filesystem::perms::others_read);
}

// "Save result" given a folder and no file name: refused as such, nothing written in the folder.
TEST(Darnoch1, SaveResultRefusesAFolderName)
{
    const std::string examples = SUITE_EXAMPLES_DIR;
    TempFolder folder, drive;
    testsupport::ScopedEnv driveC("SUITE_DRIVE_C", drive.path().c_str());
    std::filesystem::create_directory(drive.file("data"));
    Darnoch1 w(folder.path());
    fillTheExampleSpectra(w, examples);
    for (const char* name : {"c:\\data\\", "c:\\data", "c:/nothere/"}) {
        SCOPED_TRACE(name);
        ScriptedBoxes boxes;
        boxes.type(name).answer(platform::Answer::OK);
        w.Command2->click();
        ASSERT_EQ(boxes.shown.size(), 2u);
        EXPECT_EQ(boxes.shown[1].text, std::string(name) + " nomme un dossier et aucun fichier : rien n'est \xe9" "crit");
        EXPECT_TRUE(std::filesystem::is_empty(drive.file("data")));
    }
}
