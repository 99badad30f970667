// The model additions of the fitting window: the file "sepdrin35.mdl" read and written back in
// place, the slips refused naming their box, Nb in the grid's unit, the dialogue "Model
// additions", and the backgrounds and tied values of "Uncertainties" and "Final values".
#include "brinmol/model_additions/model_additions_dialog.h"
#include "brinmol/files/model_additions_file.h"
#include "brinmol/files/uncertainty_file.h"
#include "brinmol/files/fit_numbers.h"
#include "platform/flex_grid.h"
#include "platform/trim.h"

#include "box_script_guard.h"
#include "wait_for.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

#include <chrono>
#include <filesystem>

using namespace brinmol;
using namespace brinmol::test;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

const std::string kFile = "# film on silicon against D2O\r\n"
                          "fronting = 0.0207   # silicon\r\n"
                          "\r\n"
                          "background = 4e-7 0 1e-5\r\n"
                          "bounds = thickness_2 90 110\r\n"
                          "prior = roughness_3 gaussian 5 1\r\n"
                          "bounds = thick_2 1 2\r\n"
                          "tie = thickness_3 = 300 - thickness_2\r\n"
                          "future_key = 1\r\n";

ValueAddition* valueNamed(ModelAdditions& a, const std::string& name)
{
    for (ValueAddition& v : a.values)
        if (v.name == name) return &v;
    return nullptr;
}

// The uncertainty file of a fit of a thickness and the background of spectrum 1.
const std::string kFittedBackground = "   150     2  0.10234E+01\r\n"
                                      "    2 thickness   100.123  0.47200E-01\r\n"
                                      "    1 background  4.12340E-07  0.21000E-07\r\n"
                                      "  1.000  0.100\r\n"
                                      "  0.100  1.000\r\n";

}  // namespace

// Read and written back unchanged, the file is the same to the byte; changed, each line the
// window sets takes its new value in place with its comment, an emptied one goes, new ones
// follow, and comments, blank lines and lines the window does not show stay.
TEST(ModelAdditionsFile, WrittenBackInPlaceKeepingWhatItDoesNotShow)
{
    ModelAdditions a;
    EXPECT_EQ(readModelAdditionsText("\xEF\xBB\xBF" + kFile, a), "line 7: bounds takes a value's name, a min and a max, not \"thick_2 1 2\"");
    EXPECT_EQ(a.fronting, "0.0207");
    EXPECT_EQ(a.background[0].value, "4e-7");
    EXPECT_TRUE(a.background[0].fit);
    ASSERT_EQ(a.values.size(), 2u);
    EXPECT_EQ(valueNamed(a, "thickness_2")->max, "110");
    EXPECT_EQ(valueNamed(a, "roughness_3")->priorSd, "1");
    ASSERT_EQ(a.ties.size(), 1u);
    EXPECT_EQ(a.ties[0].expression, "300 - thickness_2");
    EXPECT_EQ(updatedModelAdditions(kFile, a), kFile);

    a.fronting = "0.0635";
    a.background[0].fit = false;
    a.background[1] = {"2E-07", "", "", false};
    valueNamed(a, "roughness_3")->priorMean = "";
    valueNamed(a, "roughness_3")->priorSd = "";
    a.values.push_back({"Nb1_3", ".04", ".05", "", ""});
    a.ties.push_back({"roughness_2", "roughness_3"});
    EXPECT_EQ(updatedModelAdditions(kFile, a), "# film on silicon against D2O\r\n"
                                               "fronting = 0.0635  # silicon\r\n"
                                               "\r\n"
                                               "background = 4e-7\r\n"
                                               "bounds = thickness_2 90 110\r\n"
                                               "bounds = thick_2 1 2\r\n"
                                               "tie = thickness_3 = 300 - thickness_2\r\n"
                                               "future_key = 1\r\n"
                                               "background_2 = 2E-07\r\n"
                                               "bounds = Nb1_3 .04 .05\r\n"
                                               "tie = roughness_2 = roughness_3\r\n");
    // An LF file comes back in CR LF, as the engine's other files; a value set twice once.
    ModelAdditions one;
    one.fronting = "1";
    EXPECT_EQ(updatedModelAdditions("fronting = 1\nfronting = 2\n", one), "fronting = 1\r\n");
}

// Nb shows in the grid's unit (10-6 A-2) and goes back to the file's (10-4 A-2); what the window
// left as it showed it keeps the file's own text.
TEST(ModelAdditionsFile, NbShowsInTheGridsUnit)
{
    ModelAdditions file;
    file.fronting = "2.07e-2";
    file.values = {{"Nb1_3", "0.04", "0.05", "0.045", "0.001"}, {"thickness_2", "90", "110", "", ""}};
    const ModelAdditions grid = inGridUnits(file);
    EXPECT_EQ(grid.fronting, "2.07");
    EXPECT_EQ((std::vector<std::string>{grid.values[0].min, grid.values[0].max, grid.values[0].priorMean,
                                        grid.values[0].priorSd}),
              (std::vector<std::string>{"4", "5", "4.5", ".1"}));
    EXPECT_EQ(grid.values[1].min, "90");
    ModelAdditions typed = grid;
    typed.values[0].max = "6.36";
    const ModelAdditions back = inFileUnits(typed, file);
    EXPECT_EQ(back.fronting, "2.07e-2");
    EXPECT_EQ(back.values[0].min, "0.04");
    EXPECT_EQ(back.values[0].max, ".0636");
    EXPECT_EQ(back.values[1].max, "110");
}

// The table offers the values the grid marks, named as the grid names them, in the engine's order.
TEST(ModelAdditionsFile, TheTableOffersTheMarkedValues)
{
    struct Case {
        const char* what;
        void (*edit)(FitSetup&);
        std::vector<std::string> names, captions;
    };
    const Case cases[] = {
        {"a double fit, Nb(2) as Nb(1)", [](FitSetup&) {},
         {"thickness_2", "roughness_3", "Nb1_3", "background_1", "background_2"},
         {"Layer 2 Thic(A)", "Layer 3 R(A)", "Layer 3 Nb(1)", "Background 1", "Background 2"}},
        {"a double fit, Nb(2) of its own, coef and resolution fitted",
         [](FitSetup& s) {
             s.layers[2][Nb2Column] = "5";
             s.fitCoef = 1;
             s.fitResolution = 1;
         },
         {"resolution", "coef", "thickness_2", "roughness_3", "Nb1_3", "Nb2_3", "background_1", "background_2"},
         {"dT\xb0", "N.F.", "Layer 2 Thic(A)", "Layer 3 R(A)", "Layer 3 Nb(1)", "Layer 3 Nb(2)", "Background 1",
          "Background 2"}},
        {"one spectrum", [](FitSetup& s) { s.dataFile2 = " "; s.layers[2][Nb2Column] = "5"; },
         {"thickness_2", "roughness_3", "Nb1_3", "background_1"},
         {"Layer 2 Thic(A)", "Layer 3 R(A)", "Layer 3 Nb(1)", "Background 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FitSetup s = exampleSetup();
        c.edit(s);
        std::vector<std::string> names, captions;
        for (const AdditionValue& v : additionValues(s)) {
            names.push_back(v.name);
            captions.push_back(v.caption);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(captions, c.captions);
    }
}

// Each slip names its box and what the box takes; nothing else stops the writing.
TEST(ModelAdditionsFile, SlipsAreRefusedNamingTheBox)
{
    const std::vector<AdditionValue> rows = additionValues(exampleSetup());
    using Edit = void (*)(ModelAdditions&);
    const std::pair<Edit, std::string> cases[] = {
        {[](ModelAdditions& a) { a.fronting = "2,07"; }, "\"2,07\" in \"Fronting Nb(10-6):\" is not a number."},
        {[](ModelAdditions& a) { a.fronting2 = "Si"; }, "\"Si\" in \"Fronting Nb(10-6), spectrum 2:\" is not a number."},
        {[](ModelAdditions& a) { a.fronting = "1e39"; },
         "\"1e39\" in \"Fronting Nb(10-6):\" is out of range: it takes above -1000 and below 10000."},
        {[](ModelAdditions& a) { a.background[0] = {"4e-7", "1e-6", "1e-7", true}; },
         "\"1e-6\" in \"Background 1 Min\" is out of range: it takes a number below the max 1E-07."},
        {[](ModelAdditions& a) { a.background[1] = {"5e-6", "0", "1e-6", true}; },
         "\"5e-6\" in \"Background 2:\" is out of range: it takes a number from 0 to 1E-06 (its min and max)."},
        {[](ModelAdditions& a) { a.background[0] = {"4e-7", "0", "", true}; },
         "\"Background 1 Max\" is empty: a fitted background takes a min and a max."},
        {[](ModelAdditions& a) { a.background[0] = {"", "0", "1", true}; },
         "\"Background 1:\" is empty: a fitted background starts from its value."},
        {[](ModelAdditions& a) { a.values = {{"thickness_2", "-5", "110", "", ""}}; },
         "\"-5\" in \"Layer 2 Thic(A) Min\" is out of range: it takes a number from 0 to the max 110."},
        {[](ModelAdditions& a) { a.values = {{"Nb1_3", "5", "4", "", ""}}; },
         "\"5\" in \"Layer 3 Nb(1) Min\" is out of range: it takes a number not above the max 4."},
        {[](ModelAdditions& a) { a.values = {{"Nb1_3", "", "4", "", ""}}; },
         "\"Layer 3 Nb(1) Min\" is empty: a range takes a min and a max."},
        {[](ModelAdditions& a) { a.values = {{"roughness_3", "", "", "5", "0"}}; },
         "\"0\" in \"Layer 3 R(A) Prior sd\" is out of range: it takes a number above 0."},
        {[](ModelAdditions& a) { a.values = {{"roughness_3", "", "", "5", ""}}; },
         "\"Layer 3 R(A) Prior sd\" is empty: a prior takes a mean and an sd."},
        {[](ModelAdditions& a) { a.values = {{"roughness_3", "", "", "five", "1"}}; },
         "\"five\" in \"Layer 3 R(A) Prior mean\" is not a number."},
        {[](ModelAdditions& a) { a.ties = {{"thick_3", "1"}}; },
         "\"thick_3 = 1\" in \"Ties:\" does not tie a value: it takes thickness_N, roughness_N, Nb1_N or Nb2_N (N the "
         "line of the layer grid from 1), coef, resolution, background_1 or background_2."},
        {[](ModelAdditions& a) { a.ties = {{"thickness_3", ""}}; }, "\"thickness_3 = \" in \"Ties:\" has no expression."},
        {[](ModelAdditions& a) { a.ties = {{"thickness_3", "300 # - thickness_2"}}; },
         "\"thickness_3 = 300 # - thickness_2\" in \"Ties:\" holds \"#\", which starts a comment in the file."},
        {[](ModelAdditions& a) { a.ties = {{"thickness_3", "1"}, {"thickness_3", "2"}}; },
         "\"thickness_3 = 2\" in \"Ties:\": thickness_3 is tied twice."},
        // Held values, a background not fitted, ranges that meet, a negative Nb.
        {[](ModelAdditions& a) {
             a.fronting = "-0.56";
             a.background[0] = {"1e-7", "2", "1", false};
             a.values = {{"thickness_2", "100", "100", "", ""}, {"Nb1_3", "-1", "4", "4.5", ".1"}};
             a.ties = {{"thickness_3", "300 - thickness_2"}};
         },
         ""},
    };
    for (const auto& [edit, says] : cases) {
        ModelAdditions a;
        edit(a);
        EXPECT_EQ(checkModelAdditions(a, rows), says);
    }
}

// A fitted background is a value of the uncertainty file named "Background 1"; tied values after
// the correlations are shown after the fitted ones, marked "tied". A file without them reads as
// before, and a line after the correlations that is no tied value is refused.
TEST(ModelAdditionsUncertainties, BackgroundAndTiedValuesAreShown)
{
    std::vector<LayerRow> layers(3);
    layers[1][LabelColumn] = "Layer 2";
    layers[2][LabelColumn] = "Layer 3";
    UncertaintyFile file;
    ASSERT_EQ(readUncertaintyText(kFittedBackground + "    3 thickness   199.877 undetermined tied\r\n"
                                                      "    3 Nb1        0.020000  0.12000E-03 tied\r\n",
                                  file),
              "");
    ASSERT_EQ(file.entries.size(), 2u);
    ASSERT_EQ(file.tied.size(), 2u);
    EXPECT_EQ(shortParameterName(file.entries[1]), "Bkg 1");
    std::vector<std::string> parameters, values, sigmas;
    for (const UncertaintyRow& r : uncertaintyRows(file, layers)) {
        parameters.push_back(r.parameter);
        values.push_back(r.value);
        sigmas.push_back(r.sigma);
    }
    EXPECT_EQ(parameters, (std::vector<std::string>{"Layer 2 Thic(A)", "Background 1", "Layer 3 Thic(A) (tied)",
                                                    "Layer 3 Nb(1) (tied)"}));
    EXPECT_EQ(values, (std::vector<std::string>{"100.123", "4.1234E-07", "199.877", "2"}));
    EXPECT_EQ(sigmas, (std::vector<std::string>{".0472", "2.1E-08", "undetermined", ".012"}));

    ASSERT_EQ(readUncertaintyText(kFittedBackground, file), "");
    EXPECT_TRUE(file.tied.empty());
    EXPECT_EQ(readUncertaintyText(kFittedBackground + "    3 thickness   199.877  0.1 bound\r\n", file),
              "line 6: \"    3 thickness   199.877  0.1 bound\" is not a tied value with its uncertainty");
}

// "Final values" takes a fitted background into the additions file, its value alone, so the next
// fit starts there; the dialogue then shows it. Without an additions file none is made.
TEST(ModelAdditionsWindow, FinalValuesTakeTheFittedBackground)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    writeFile(f.folder.file("sepdrin35.ou2"), "  0.003000  1.050000 0.12345E+02         3\r\n"
                                              "  0.001000  0.002000 0.000E+00 0.000E+00     0.000     0.000\r\n");
    writeFile(f.folder.file("sepdrin35.ou3"), kFittedBackground);
    const auto written = std::filesystem::last_write_time(f.folder.file("sepdrin35.ou2"));
    std::filesystem::last_write_time(f.folder.file("sepdrin35.ou3"), written + std::chrono::seconds(1));
    testsupport::ScriptedBoxes none;
    w.Option2->click();
    EXPECT_FALSE(std::filesystem::exists(f.folder.file("sepdrin35.mdl")));

    writeFile(f.folder.file("sepdrin35.mdl"), "# mine\r\nbackground = 1e-7 0 1e-5  # tail\r\nfronting = .0207\r\n");
    w.Command15->click();
    auto* d = w.findChild<ModelAdditionsDialog*>("ModelAdditions");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Text3->text(), "1e-7");
    w.Option1->click();
    w.Option2->click();
    EXPECT_EQ(readFile(f.folder.file("sepdrin35.mdl")),
              "# mine\r\nbackground = 4.1234E-07 0 1e-5  # tail\r\nfronting = .0207\r\n");
    EXPECT_EQ(d->Text3->text(), "4.1234E-07");
    EXPECT_TRUE(d->Check1->isChecked());
    d->Command2->click();
}

// The dialogue: its button beside "Settings" where no control of the form is, the file's
// additions in its boxes (Nb in the grid's unit), a slip refused with the file as it was, what
// was typed written on OK, nothing on Cancel.
TEST(ModelAdditionsWindow, TheDialogueWritesWhatWasTyped)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    EXPECT_EQ(w.Command15->text(), "Model additions");
    EXPECT_TRUE(w.rect().contains(w.Command15->geometry()));
    for (QWidget* other : w.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other != w.Command15 && !other->objectName().isEmpty()) {
            EXPECT_FALSE(other->geometry().intersects(w.Command15->geometry())) << other->objectName().toStdString();
        }
    }

    const std::string before = "# film\r\nfronting = 0.0207\r\nbounds = Nb1_3 0.04 0.05\r\nbounds = thickness_9 1 2\r\n";
    writeFile(f.folder.file("sepdrin35.mdl"), before);
    w.Command15->click();
    auto* d = w.findChild<ModelAdditionsDialog*>("ModelAdditions");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    auto row = [&](const std::string& name) {
        for (size_t i = 0; i < d->values().size(); ++i)
            if (d->values()[i].name == name) return i;
        ADD_FAILURE() << name;
        return size_t(0);
    };
    EXPECT_EQ(d->Text1->text(), "2.07");
    EXPECT_EQ(d->Text9[row("Nb1_3")]->text(), "4");
    EXPECT_EQ(d->Text10[row("Nb1_3")]->text(), "5");
    EXPECT_TRUE(d->Text6->isEnabled());  // the example is a double fit

    d->Text1->setText("6.36");
    d->Text3->setText("4e-7");
    d->Check1->setChecked(true);
    d->Text4->setText("0");
    d->Text5->setText("1e-5");
    d->Text9[row("thickness_2")]->setText("90");
    d->Text10[row("thickness_2")]->setText("110");
    d->Text11[row("roughness_3")]->setText("5");
    d->Text12[row("roughness_3")]->setText("0");
    d->Text13->setText("thickness_3=300 - thickness_2");
    d->Command3->click();
    ASSERT_EQ(d->List1->count(), 1);
    EXPECT_EQ(d->List1->item(0)->text(), "thickness_3 = 300 - thickness_2");
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(platform::Answer::OK);
        d->Command1->click();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text,
                  "\"0\" in \"Layer 3 R(A) Prior sd\" is out of range: it takes a number above 0.\r\nNothing written.");
        EXPECT_EQ(readFile(f.folder.file("sepdrin35.mdl")), before);
    }
    d->Text12[row("roughness_3")]->setText("1");
    testsupport::ScriptedBoxes none;
    d->Command1->click();
    EXPECT_EQ(readFile(f.folder.file("sepdrin35.mdl")), "# film\r\n"
                                                        "fronting = .0636\r\n"
                                                        "bounds = Nb1_3 0.04 0.05\r\n"
                                                        "bounds = thickness_9 1 2\r\n"
                                                        "background = 4e-7 0 1e-5\r\n"
                                                        "bounds = thickness_2 90 110\r\n"
                                                        "prior = roughness_3 gaussian 5 1\r\n"
                                                        "tie = thickness_3 = 300 - thickness_2\r\n");
    ASSERT_TRUE(testsupport::waitFor([&] { return w.findChild<ModelAdditionsDialog*>("ModelAdditions") == nullptr; }));

    const std::string after = readFile(f.folder.file("sepdrin35.mdl"));
    w.Command15->click();
    d = w.findChild<ModelAdditionsDialog*>("ModelAdditions");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Text1->text(), "6.36");
    d->List1->setCurrentRow(0);
    d->Command4->click();
    EXPECT_EQ(d->List1->count(), 0);
    d->Command2->click();
    EXPECT_EQ(readFile(f.folder.file("sepdrin35.mdl")), after);
}

// A tie shows in the grid's unit as every Nb of the dialogue does: one that means the same in
// both units keeps its text, another is rewritten so that the engine, reading the file's unit,
// gives what was typed; what the window writes shows again as typed, and a tie left as it showed
// keeps the file's own text.
TEST(ModelAdditionsFile, TiesShowInTheGridsUnit)
{
    struct Case {
        const char *name, *inFile, *inGrid;
    } cases[] = {
        {"Nb1_2", "Nb1_3", "Nb1_3"},
        {"Nb1_2", "0.5*Nb1_3 + 0.5*Nb2_3", "0.5*Nb1_3 + 0.5*Nb2_3"},
        {"thickness_3", "300 - thickness_2", "300 - thickness_2"},
        {"roughness_2", "roughness_3", "roughness_3"},
        {"Nb1_2", "(0.5*(Nb1_3*100) + 3)/100", "0.5*Nb1_3 + 3"},
        {"thickness_2", "1000*(Nb1_3*100)", "1000*Nb1_3"},
        {"Nb1_2", "(thickness_2/50)/100", "thickness_2/50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inFile);
        ModelAdditions file;
        file.ties = {{c.name, c.inFile}};
        const ModelAdditions grid = inGridUnits(file);
        EXPECT_EQ(grid.ties[0].expression, c.inGrid);
        // Typed afresh in the grid's unit, it is written as the file had it.
        EXPECT_EQ(inFileUnits(grid, ModelAdditions{}).ties[0].expression, c.inFile);
    }
    // Written by hand in the file's unit: shown for the grid, and kept to the byte when left.
    ModelAdditions file;
    file.ties = {{"Nb1_2", "0.0207"}, {"Nb1_3", "Nb1_2 - 0.001"}};
    const ModelAdditions grid = inGridUnits(file);
    EXPECT_EQ(grid.ties[0].expression, "100*(0.0207)");
    EXPECT_EQ(grid.ties[1].expression, "100*((Nb1_2/100) - 0.001)");
    const ModelAdditions back = inFileUnits(grid, file);
    EXPECT_EQ(back.ties[0].expression, "0.0207");
    EXPECT_EQ(back.ties[1].expression, "Nb1_2 - 0.001");
}

// OK asks the engine's own reader about the ties: a name the layer table has not, a tie that
// reads itself or reads itself through others, an expression it cannot read. Each refusal names
// the tie as the window shows it.
TEST(ModelAdditionsFile, TiesAreCheckedByTheEnginesOwnReader)
{
    const FitSetup setup = exampleSetup();
    const std::pair<std::vector<TieAddition>, std::string> cases[] = {
        {{{"thickness_3", "300 - thickness_2"}, {"Nb1_2", "0.5*Nb1_3 + 3"}}, ""},
        {{{"thickness_2", "2*thickness_2"}},
         "\"thickness_2 = 2*thickness_2\" in \"Ties:\" cannot be read by the engine: thickness_2 reads itself."},
        {{{"thickness_3", "300 - thickness_2"}, {"thickness_2", "roughness_3*10"}, {"roughness_3", "thickness_2/10"}},
         "\"thickness_2 = roughness_3*10\" in \"Ties:\" cannot be read by the engine: thickness_2 reads itself through "
         "other ties."},
        {{{"thickness_3", "300 - thickness_9"}},
         "\"thickness_3 = 300 - thickness_9\" in \"Ties:\" cannot be read by the engine: unknown value \"thickness_9\" "
         "(thickness_N, roughness_N, Nb1_N, Nb2_N with N from 1 to 4, coef, resolution, background_1, background_2)."},
        {{{"thickness_3", "thickness_2 = 5"}},
         "\"thickness_3 = thickness_2 = 5\" in \"Ties:\" cannot be read by the engine: \"thickness_2 = 5\" cannot be "
         "read: \"=\" would set a value: an expression only reads them (\"==\" compares)."},
        {{{"thickness_3", "1e400 - thickness_2"}},
         "\"thickness_3 = 1e400 - thickness_2\" in \"Ties:\" cannot be read by the engine: \"1e400 - thickness_2\" "
         "cannot be read: the number 1e400 is out of range."},
    };
    for (const auto& [ties, says] : cases) {
        ModelAdditions grid;
        grid.ties = ties;
        EXPECT_EQ(checkTiesAsTheEngine(grid, inFileUnits(grid, ModelAdditions{}), setup), says);
    }
}

// A fronting Nb that cannot be meant in the grid's unit: typed in A-2 (below 1E-4), or far
// above every Nb of the layer grid (at most 4.5 in the example).
TEST(ModelAdditionsFile, FrontingThatCannotBeMeantIsQuestioned)
{
    const FitSetup setup = exampleSetup();
    const std::pair<std::pair<const char*, const char*>, std::string> cases[] = {
        {{"2.07", ""}, ""},
        {{"0", ""}, ""},
        {{"", ""}, ""},
        {{"-0.56", "6.36"}, ""},
        {{"45", ""}, ""},
        {{"2.07E-6", ""},
         "\"2.07E-6\" in \"Fronting Nb(10-6):\" is an Nb in 10-6 A-2, as the grid shows Nb: 2.07E-12 A-2, far below any "
         "medium (silicon is 2.07 here).\r\nWrite it as it is?"},
        {{"-9.9E-5", ""}, "\"-9.9E-5\" in \"Fronting Nb(10-6):\""},
        {{"2.07", "46"},
         "\"46\" in \"Fronting Nb(10-6), spectrum 2:\" is an Nb in 10-6 A-2, as the grid shows Nb: far above every Nb "
         "of the layer grid (at most 4.5).\r\nWrite it as it is?"},
    };
    for (const auto& [typed, says] : cases) {
        ModelAdditions a;
        a.fronting = typed.first;
        a.fronting2 = typed.second;
        const std::string question = frontingQuestion(a, setup);
        if (says.empty() || says.find("\r\n") != std::string::npos)
            EXPECT_EQ(question, says) << typed.first;
        else
            EXPECT_EQ(question.rfind(says, 0), 0u) << question;
    }
}

// The dialogue names the unit of every Nb, asks before it writes a fronting medium that cannot be
// meant (No: nothing written, the dialogue stays), and refuses ties the engine would refuse.
TEST(ModelAdditionsWindow, OneUnitNamedAndWhatCannotBeMeantAsked)
{
    WindowFixture f;
    Brinmol1& w = *f.window;
    const std::string before = "fronting = 0.0207\r\ntie = Nb1_3 = 0.0635\r\n";
    writeFile(f.folder.file("sepdrin35.mdl"), before);
    w.Command15->click();
    auto* d = w.findChild<ModelAdditionsDialog*>("ModelAdditions");
    ASSERT_NE(d, nullptr);
    for (size_t i = 0; i < d->values().size(); ++i) {
        auto* label = d->findChild<QLabel*>(QString("Label20(%1)").arg(i));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().contains("(10-6)"), d->values()[i].nb) << label->text().toStdString();
    }
    bool tiesHeading = false;
    for (QLabel* l : d->findChildren<QLabel*>()) tiesHeading = tiesHeading || (l->text().startsWith("Ties:") && l->text().contains("Nb in 10-6 A-2"));
    EXPECT_TRUE(tiesHeading);
    ASSERT_EQ(d->List1->count(), 1);
    EXPECT_EQ(d->List1->item(0)->text(), "Nb1_3 = 100*(0.0635)");

    d->Text1->setText("2.07E-6");
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(platform::Answer::No);
        EXPECT_FALSE(d->save());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].buttons, platform::Buttons::YesNo);
        EXPECT_NE(boxes.shown[0].text.find("\"2.07E-6\" in \"Fronting Nb(10-6):\""), std::string::npos);
        EXPECT_EQ(readFile(f.folder.file("sepdrin35.mdl")), before);
    }
    d->Text13->setText("thickness_2 = roughness_3 * 10");
    d->Command3->click();
    d->Text13->setText("roughness_3 = thickness_2 / 10");
    d->Command3->click();
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(platform::Answer::OK);
        EXPECT_FALSE(d->save());
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "\"thickness_2 = roughness_3 * 10\" in \"Ties:\" cannot be read by the engine: "
                                       "thickness_2 reads itself through other ties.\r\nNothing written.");
        EXPECT_EQ(readFile(f.folder.file("sepdrin35.mdl")), before);
    }
    d->List1->setCurrentRow(2);
    d->Command4->click();
    d->Text13->setText("Nb1_2 = Nb1_3 - 1");
    d->Command3->click();
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(platform::Answer::Yes);
        EXPECT_TRUE(d->save());
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
    // The tie left as it showed keeps the file's text; the fronting typed is what the file holds,
    // in its own unit.
    EXPECT_EQ(readFile(f.folder.file("sepdrin35.mdl")), "fronting = 2.07E-08\r\ntie = Nb1_3 = 0.0635\r\n"
                                                        "tie = thickness_2 = roughness_3 * 10\r\n"
                                                        "tie = Nb1_2 = ((Nb1_3*100) - 1)/100\r\n");
    d->Command2->click();
}

// The components' lines: read, written back unchanged to the byte, changed in place with their
// comments, an emptied one gone, new ones after the rest; the other keys' lines untouched.
TEST(ModelAdditionsComponents, WrittenBackInPlaceKeepingComments)
{
    const std::string file = "# bilayer on silicon oxide\r\n"
                             "value = shift 0 -5 5   # a free value\r\n"
                             "solvent = 2 0.1 0 0.5\r\n"
                             "leaflet = 3 DMPC 60 50 70   # inner leaflet\r\n"
                             "tie = thickness_3 = 300 - thickness_2\r\n"
                             "constraint = thickness_2 >= 4*roughness_2\r\n"
                             "solvent = 5 0.3 6.35\r\n";
    ComponentAdditions c;
    EXPECT_EQ(readComponentAdditionsText(file, c), "");
    ASSERT_EQ(c.values.size(), 1u);
    EXPECT_EQ(c.values[0].name, "shift");
    EXPECT_EQ(c.values[0].min, "-5");
    ASSERT_EQ(c.solvents.size(), 2u);
    EXPECT_TRUE(c.solvents[0].fit);
    EXPECT_EQ(c.solvents[0].nb, "");
    EXPECT_FALSE(c.solvents[1].fit);
    EXPECT_EQ(c.solvents[1].nb, "6.35");
    ASSERT_EQ(c.leaflets.size(), 1u);
    EXPECT_EQ(c.leaflets[0].line, 3);
    EXPECT_EQ(c.leaflets[0].lipid, "DMPC");
    EXPECT_TRUE(c.leaflets[0].fit);
    EXPECT_FALSE(c.leaflets[0].reverse);
    ASSERT_EQ(c.constraints.size(), 1u);
    EXPECT_EQ(updatedComponentAdditions(file, c), file);

    c.values[0].min = c.values[0].max = "";  // held
    c.solvents.erase(c.solvents.begin() + 1);
    c.leaflets[0].area = "58";
    c.leaflets[0].reverse = true;
    c.leaflets.push_back({5, "DPPC", "48", "", "", false, false});
    c.constraints.push_back("roughness_3 <= thickness_3/4");
    EXPECT_EQ(updatedComponentAdditions(file, c), "# bilayer on silicon oxide\r\n"
                                                  "value = shift 0 0 0  # a free value\r\n"
                                                  "solvent = 2 0.1 0 0.5\r\n"
                                                  "leaflet = 3 DMPC 58 50 70 reverse  # inner leaflet\r\n"
                                                  "tie = thickness_3 = 300 - thickness_2\r\n"
                                                  "constraint = thickness_2 >= 4*roughness_2\r\n"
                                                  "leaflet = 5 DPPC 48\r\n"
                                                  "constraint = roughness_3 <= thickness_3/4\r\n");
    // The lines of the other keys pass through the components' writer, and theirs through the
    // other keys' writer.
    ModelAdditions a;
    readModelAdditionsText(file, a);
    EXPECT_EQ(updatedModelAdditions(file, a), file);
}

// The solvent's own Nb and the Nb a constraint reads show in the grid's unit and go back to the
// file's; what the window wrote shows again as typed, what it left keeps the file's text.
TEST(ModelAdditionsComponents, NbShowsInTheGridsUnit)
{
    struct Case {
        std::string fileNb, gridNb, fileConstraint, gridConstraint;
    };
    const Case cases[] = {
        {"0.0635", "6.35", "thickness_2 >= 4*roughness_2", "thickness_2 >= 4*roughness_2"},
        {"", "", "(Nb1_2*100) >= 3", "Nb1_2 >= 3"},
        {"-0.0056", "-.56", "Nb1_2 <= Nb1_3", "Nb1_2 <= Nb1_3"},
        {"", "", "Nb1_2 <= 0.03", "(Nb1_2/100) <= 0.03"},
    };
    for (const Case& k : cases) {
        ComponentAdditions file;
        file.solvents.push_back({2, "0.2", "", "", false, k.fileNb});
        file.constraints.push_back(k.fileConstraint);
        const ComponentAdditions grid = componentsInGridUnits(file);
        EXPECT_EQ(grid.solvents[0].nb, k.gridNb) << k.fileNb;
        EXPECT_EQ(grid.constraints[0], k.gridConstraint) << k.fileConstraint;
        const ComponentAdditions back = componentsInFileUnits(grid, file);
        EXPECT_EQ(back.solvents[0].nb, k.fileNb);
        EXPECT_EQ(back.constraints[0], k.fileConstraint);
    }
    // Typed anew in the grid's unit.
    ComponentAdditions typed;
    typed.solvents.push_back({2, "0.2", "", "", false, "6.35"});
    typed.constraints.push_back("Nb1_2 >= 3");
    const ComponentAdditions file = componentsInFileUnits(typed, {});
    EXPECT_EQ(file.solvents[0].nb, ".0635");
    EXPECT_EQ(file.constraints[0], "(Nb1_2*100) >= 3");
}

// A component the engine would refuse is named as the window shows it, with the engine's own
// reason; so is a row the window could not write; a lipid outside the lipid table is named.
TEST(ModelAdditionsComponents, SlipsAreNamedAsTheWindowShowsThem)
{
    const FitSetup setup = exampleSetup();  // four lines, the fourth the backing medium
    struct Case {
        ComponentAdditions components;
        std::string tie, why;
    };
    auto values = [](std::vector<FreeValueAddition> v) {
        ComponentAdditions c;
        c.values = std::move(v);
        return c;
    };
    auto solvents = [](std::vector<SolventAddition> v) {
        ComponentAdditions c;
        c.solvents = std::move(v);
        return c;
    };
    auto leaflets = [](std::vector<LeafletAddition> v) {
        ComponentAdditions c;
        c.leaflets = std::move(v);
        return c;
    };
    auto constraints = [](std::vector<std::string> v) {
        ComponentAdditions c;
        c.constraints = std::move(v);
        return c;
    };
    const Case cases[] = {
        {values({{"shift", "0", "-5", "5"}}), "thickness_3 = 100 + shift", ""},
        {values({{"shift", "0", "-5", "5"}}), "thickness_3 = 100 + drift", "\"thickness_3 = 100 + drift\" in \"Ties:\" cannot be read by the engine: tie: unknown value \"drift\" (thickness_N, roughness_N, Nb1_N, Nb2_N with N from 1 to 4, coef, resolution, background_1, background_2, shift)."},
        {values({{"", "1", "", ""}}), "", "A row of \"Free values:\" needs a name and a start."},
        {values({{"thickness_2", "1", "", ""}}), "", "\"value = thickness_2 1 1 1\" in \"Free values:\" cannot be read by the engine: value: thickness_2 is the name of a value of the model."},
        {solvents({{2, "1.5", "", "", false, ""}}), "", "\"solvent = 2 1.5\" in \"Solvent:\" cannot be read by the engine: solvent: the fraction: 1.5 is not from 0 to 1."},
        {solvents({{2, "", "0", "1", true, ""}}), "",
         "\"Solvent:\" line 2 has no fraction: a solvent takes its fraction (empty: no solvent, and no min, max or Nb)."},
        {solvents({{2, "0.2", "0", "", true, ""}}), "", "\"Solvent:\" line 2 is marked fit without a min and a max."},
        {solvents({{4, "0.2", "", "", false, ""}}), "", "\"solvent = 4 0.2\" in \"Solvent:\" cannot be read by the engine: solvent: the line must be a line of the layer table from 1 to 3, not \"4\"."},
        {solvents({{4, "0.2", "", "", false, "6.35"}}), "", ""},
        {leaflets({{2, "DMPC", "60", "50", "70", true, false}}), "", ""},
        {leaflets({{3, "DMPC", "60", "", "", false, false}}), "", "\"leaflet = 3 DMPC 60\" in \"Leaflets:\" cannot be read by the engine: leaflet: the first line must be a line of the layer table from 1 to 2, not \"3\"."},
        {leaflets({{2, "XYZPC", "60", "", "", false, false}}), "", "LIPID"},
        {leaflets({{2, "DMPC", "", "", "", false, false}}), "", "\"Leaflets:\" first line 2 needs a lipid and an area per molecule."},
        {constraints({"thickness_2 >= 4*roughness_2"}), "", ""},
        {[] {
             ComponentAdditions c;
             c.solvents.push_back({2, "0.1", "", "", false, ""});
             c.leaflets.push_back({2, "DMPC", "60", "", "", false, false});
             return c;
         }(),
         "", "\"leaflet = 2 DMPC 60\" in \"Leaflets:\" cannot be read by the engine: leaflet: line 2 is already taken by the solvent of line 1."},
        {constraints({"2 >= 1"}), "", "\"2 >= 1\" in \"Constraints:\" cannot be read by the engine: constraint: 2 >= 1 reads no value."},
    };
    for (const Case& k : cases) {
        ModelAdditions ties;
        if (!k.tie.empty()) ties.ties.push_back({k.tie.substr(0, k.tie.find(" = ")), k.tie.substr(k.tie.find(" = ") + 3)});
        const std::string why =
            checkComponentsAsTheEngine(k.components, componentsInFileUnits(k.components, {}), ties, ties, setup);
        if (k.why == "LIPID") {
            EXPECT_EQ(why.rfind("\"XYZPC\" in \"Leaflets:\" is no lipid of the lipid table ", 0), 0u) << why;
        } else {
            EXPECT_EQ(why, k.why);
        }
    }
}

// The components' page: found by name, filled as a user fills it, OK writes the components in
// place beside the other keys' lines keeping the comments, a slip is refused naming its row and
// writes nothing; the layer grid then shows the leaflet's lines' Nb greyed, naming the lipid's
// parts and the Nb the leaflet gives them.
TEST(ModelAdditionsWindow, TheComponentsPageWritesWhatWasChosen)
{
    // Lines: the fronting medium, an oxide, the leaflet's two lines, the backing medium.
    FitSetup setup = exampleSetup();
    setup.layers.insert(setup.layers.begin() + 3, layerRow("Layer 4", "4.5", "", ".000E+0", ".000E+0", "20", "", "5", "", "", "4.5"));
    setup.layerCount = " 4";
    WindowFixture f(setup);
    Brinmol1& w = *f.window;
    const std::string before = "# bilayer\r\nfronting = 0.0207\r\nsolvent = 2 0.1   # oxide water\r\n";
    writeFile(f.folder.file("sepdrin35.mdl"), before);
    w.Command15->click();
    auto* d = w.findChild<ModelAdditionsDialog*>("ModelAdditions");
    ASSERT_NE(d, nullptr);
    auto* tabs = d->findChild<QTabWidget*>("Tab1");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), "Components");
    tabs->setCurrentIndex(1);
    auto* values = d->findChild<QTableWidget*>("Grid1");
    auto* solvents = d->findChild<QTableWidget*>("Grid2");
    auto* leaflets = d->findChild<QTableWidget*>("Grid3");
    auto* constraint = d->findChild<QLineEdit*>("Text14");
    ASSERT_TRUE(values && solvents && leaflets && constraint);
    // A row a line of the layer grid, the file's solvent in its row.
    ASSERT_EQ(solvents->rowCount(), 5);
    EXPECT_EQ(solvents->verticalHeaderItem(1)->text(), "Layer 2 (2)");
    EXPECT_EQ(solvents->item(1, 0)->text(), "0.1");

    d->findChild<QPushButton*>("Command5")->click();
    ASSERT_EQ(values->rowCount(), 1);
    values->item(0, 0)->setText("shift");
    values->item(0, 1)->setText("0");
    values->item(0, 2)->setText("-5");
    values->item(0, 3)->setText("5");
    solvents->item(1, 1)->setCheckState(Qt::Checked);
    solvents->item(1, 2)->setText("0");
    solvents->item(1, 3)->setText("0.5");
    d->findChild<QPushButton*>("Command7")->click();
    ASSERT_EQ(leaflets->rowCount(), 1);
    auto* lipid = leaflets->findChild<QComboBox*>("Combo1(0)");
    ASSERT_NE(lipid, nullptr);
    EXPECT_GE(lipid->findText("DMPC"), 0);
    EXPECT_GE(lipid->findText("POPC"), 0);
    lipid->setCurrentText("DMPC");
    // Every table's headers in the font of its cells and of the page's other controls.
    for (QTableWidget* table : {values, solvents, leaflets})
        for (QWidget* shownText : {static_cast<QWidget*>(table->horizontalHeader()), static_cast<QWidget*>(table->verticalHeader()),
                                   static_cast<QWidget*>(lipid), static_cast<QWidget*>(constraint)})
            for (const auto& [shown, cells] : {std::pair{QFontInfo(shownText->font()), QFontInfo(table->font())}}) {
                EXPECT_EQ(shown.family(), cells.family()) << table->objectName().toStdString() << " "
                                                          << shownText->metaObject()->className();
                EXPECT_EQ(shown.pointSizeF(), cells.pointSizeF()) << table->objectName().toStdString() << " "
                                                                  << shownText->metaObject()->className();
            }
    leaflets->item(0, 0)->setText("3");
    EXPECT_EQ(leaflets->item(0, 2)->text(), "heads 3, tails 4");
    leaflets->item(0, 7)->setCheckState(Qt::Checked);
    EXPECT_EQ(leaflets->item(0, 2)->text(), "tails 3, heads 4");
    leaflets->item(0, 7)->setCheckState(Qt::Unchecked);
    leaflets->item(0, 3)->setText("60");
    leaflets->item(0, 4)->setCheckState(Qt::Checked);
    leaflets->item(0, 5)->setText("50");
    d->Text13->setText("thickness_2 = 100 + shift");  // a tie reads the free value
    d->Command3->click();
    d->Text13->setText("solvent_2 = area_per_molecule_3/600");  // and ties between components
    d->Command3->click();
    constraint->setText("thickness_2 >= 4*roughness_2");
    d->findChild<QPushButton*>("Command9")->click();
    ASSERT_EQ(d->findChild<QListWidget*>("List2")->count(), 1);
    {
        testsupport::ScriptedBoxes boxes;
        boxes.answer(platform::Answer::OK);
        d->Command1->click();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "\"Leaflets:\" first line 3 is marked fit without a min and a max.\r\nNothing written.");
        EXPECT_EQ(readFile(f.folder.file("sepdrin35.mdl")), before);
    }
    leaflets->item(0, 6)->setText("70");
    testsupport::ScriptedBoxes none;
    d->Command1->click();
    EXPECT_TRUE(none.shown.empty());
    EXPECT_EQ(readFile(f.folder.file("sepdrin35.mdl")), "# bilayer\r\n"
                                                        "fronting = 0.0207\r\n"
                                                        "solvent = 2 0.1 0 0.5  # oxide water\r\n"
                                                        "tie = thickness_2 = 100 + shift\r\n"
                                                        "tie = solvent_2 = area_per_molecule_3/600\r\n"
                                                        "value = shift 0 -5 5\r\n"
                                                        "leaflet = 3 DMPC 60 50 70\r\n"
                                                        "constraint = thickness_2 >= 4*roughness_2\r\n");
    ASSERT_TRUE(testsupport::waitFor([&] { return w.findChild<ModelAdditionsDialog*>("ModelAdditions") == nullptr; }));

    // The leaflet's lines: Nb greyed, the tip naming the part; the other lines as before.
    platform::FlexGrid& g = *w.MSFlexGrid2;
    for (int line : {3, 4}) {
        QTableWidgetItem* nb = g.item(line - 1, Nb1Column - 1);
        ASSERT_NE(nb, nullptr);
        EXPECT_EQ(nb->foreground().color(), QColor(Qt::gray)) << line;
        EXPECT_TRUE(nb->toolTip().startsWith(line == 3 ? "DMPC head groups" : "DMPC tails")) << nb->toolTip().toStdString();
    }
    // Layer 3: 50 A of heads at 60 A2 a molecule against silicon's Nb in the backing medium.
    double heads = 0.0;
    ASSERT_TRUE(leafletLineNb("DMPC", true, 60.0, 50.0, 2.07, heads));
    EXPECT_TRUE(g.item(2, Nb1Column - 1)->toolTip().contains(QString::fromStdString(": Nb " + platform::trimBlanks(generalText(heads)))))
        << g.item(2, Nb1Column - 1)->toolTip().toStdString();
    // The cells show the derived Nb and the part; the grid and the fit parameter file keep the typed Nb.
    double tails = 0.0;
    ASSERT_TRUE(leafletLineNb("DMPC", false, 60.0, 20.0, 2.07, tails));
    const struct {
        int line;
        double nb;
        const char* part;
    } derived[] = {{3, heads, " (DMPC heads)"}, {4, tails, " (DMPC tails)"}};
    for (const auto& c : derived) {
        EXPECT_EQ(g.item(c.line - 1, Nb1Column - 1)->text().toStdString(),
                  platform::trimBlanks(generalText(c.nb)) + c.part);
        EXPECT_EQ(g.textMatrix(c.line, Nb1Column), "4.5") << c.line;
        EXPECT_EQ(w.collectSetup().layers[c.line - 1][Nb1Column], "4.5") << c.line;
    }
    EXPECT_EQ(g.item(1, Nb1Column - 1)->text(), "2.07");
    // A thickness typed gives the line its new Nb at once: the heads' 50 A become 40.
    g.setRow(3);
    g.setCol(ThicknessColumn);
    for (int key : {8, 8, int('4'), int('0')}) emit g.KeyPress(key);
    ASSERT_EQ(g.textMatrix(3, ThicknessColumn), "40");
    double thinner = 0.0;
    ASSERT_TRUE(leafletLineNb("DMPC", true, 60.0, 40.0, 2.07, thinner));
    EXPECT_EQ(g.item(2, Nb1Column - 1)->text().toStdString(), platform::trimBlanks(generalText(thinner)) + " (DMPC heads)");
    EXPECT_EQ(g.textMatrix(3, Nb1Column), "4.5");
    EXPECT_TRUE(g.item(1, Nb1Column - 1)->toolTip().startsWith("Solvent 0.1 of the backing medium"));
    EXPECT_NE(g.item(1, Nb1Column - 1)->foreground().color(), QColor(Qt::gray));

    // Opened again, the page shows what was written.
    w.Command15->click();
    d = w.findChild<ModelAdditionsDialog*>("ModelAdditions");
    ASSERT_NE(d, nullptr);
    const ComponentAdditions shownAgain = d->shownComponents();
    ASSERT_EQ(shownAgain.leaflets.size(), 1u);
    EXPECT_EQ(shownAgain.leaflets[0].lipid, "DMPC");
    EXPECT_EQ(shownAgain.leaflets[0].max, "70");
    ASSERT_EQ(shownAgain.values.size(), 1u);
    EXPECT_EQ(shownAgain.constraints, std::vector<std::string>{"thickness_2 >= 4*roughness_2"});
    d->Command2->click();
}

// The Nb a leaflet gives its lines is that of the lipid table's formulas and volumes: the
// molecules fill V/(A·t) at b/V, the solvent the rest; overfilled lines give none.
TEST(ModelAdditionsComponents, LeafletNbFollowsTheTable)
{
    // DMPC's tails, C26H54 at 782 A3: b = 26 b(C) + 54 b(H), no exchangeable hydrogen.
    const double bC = 6.6484, bH = -3.7409;  // fm, of the natural elements in nbdat3.dat
    const double b = 26 * bC + 54 * bH, volume = 782.0, area = 60.0, thickness = 15.0;
    const double fraction = volume / (area * thickness);
    for (double solvent : {6.35, -0.56}) {
        double nb = 0.0;
        ASSERT_TRUE(leafletLineNb("DMPC", false, area, thickness, solvent, nb));
        EXPECT_NEAR(nb, fraction * b * 1e-5 / volume * 1e6 + (1 - fraction) * solvent, 1e-6) << solvent;
    }
    double nb = 0.0;
    EXPECT_FALSE(leafletLineNb("DMPC", false, area, 10.0, 6.35, nb));  // 782/(60*10) > 1: overfilled
    EXPECT_FALSE(leafletLineNb("XYZPC", true, area, thickness, 6.35, nb));
}
