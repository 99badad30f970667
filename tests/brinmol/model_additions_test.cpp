// The model additions of the fitting window: the file "sepdrin35.mdl" read and written back in
// place, the slips refused naming their box, Nb in the grid's unit, the dialogue "Model
// additions", and the backgrounds and tied values of "Uncertainties" and "Final values".
#include "brinmol/model_additions/model_additions_dialog.h"
#include "brinmol/files/model_additions_file.h"
#include "brinmol/files/uncertainty_file.h"

#include "box_script_guard.h"
#include "wait_for.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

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
