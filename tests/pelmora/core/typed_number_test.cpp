// Typed numbers in every box whose number feeds a plot, a sum, a cut, the time-of-flight
// parameters, the acquisition or a read: a text that is not wholly one number is refused in the
// program's words, naming the box and the text; nothing is computed or stored and the text stays.
#include "pelmora/core/acquisition.h"
#include "pelmora/core/cut_plot.h"
#include "pelmora/core/cut_profiles.h"
#include "pelmora/core/plot_plan.h"
#include "pelmora/core/read_map_file.h"
#include "pelmora/core/time_of_flight.h"
#include "pelmora/core/typed_number.h"
#include "pelmora/core/zone_tools.h"
#include "platform/ieee488_simulator.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pelmora;

namespace {

// Texts that are not one number; "" is added where the box gives an empty text no meaning.
const std::vector<std::string> kRefused = {"abc", "5O0", "4,49", "1 5", "12abc", "1e", " 0.4abc", "1e400", "."};

// The refused texts plus "" and "  ", for boxes where an empty text has no meaning.
std::vector<std::string> refusedWithEmpty()
{
    std::vector<std::string> texts = kRefused;
    texts.push_back("");
    texts.push_back("  ");
    return texts;
}

// The count at (x, y) is x + 100·y. The smallest, 101, is at (1, 1) and the largest, 3040, at (40,
// 30); every count is positive, so minPositive is 101 too.
MapRecord loadedMap()
{
    MapRecord record;
    record.resizeMap(40, 30);
    for (int x = 1; x <= 40; ++x)
        for (int y = 1; y <= 30; ++y)
            record.map.at(x, y) = x + 100 * y;
    record.mapLoaded = 1;
    record.minCount = 101;
    record.minPositive = 101;
    record.maxCount = 3040;
    return record;
}

// Boxes with which every tool computes: the full map shown, the zone 2–20 × 3–25, the scale 0–3000
// and an empty sum box.
MainTexts mainBoxes()
{
    MainTexts t;
    t.Text4 = "1", t.Text5 = "40", t.Text6 = "1", t.Text7 = "30";
    t.Text8 = "2", t.Text9 = "20", t.Text10 = "3", t.Text11 = "25";
    t.Text12 = "0", t.Text13 = "3000";
    t.Text15 = "";
    return t;
}

// The ten range boxes of the main window, checked after a refusal to keep their typed text.
std::string MainTexts::*const kMainBox[] = {&MainTexts::Text4,  &MainTexts::Text5,  &MainTexts::Text6,
                                             &MainTexts::Text7,  &MainTexts::Text8,  &MainTexts::Text9,
                                             &MainTexts::Text10, &MainTexts::Text11, &MainTexts::Text12,
                                             &MainTexts::Text13};

// One tool, the box it reads, and the name of that box in the refusal.
struct MainCase {
    const char* tool;
    std::string MainTexts::*box;
    const char* name;
};

void PrintTo(const MainCase& c, std::ostream* out) { *out << c.tool << " " << c.name; }

// Runs a tool of the main window; true when it computed.
bool runTool(const std::string& tool, MapRecord& record, MainTexts& texts, MessageSink& sink)
{
    // "Coupe" falls through to the cut with a fresh cut window.
    if (tool == "RePlot Lin") return planPlot(PlotKind::Linear, record, texts, sink).draw;
    if (tool == "RePlot Log10") return planPlot(PlotKind::Log, record, texts, sink).draw;
    if (tool == "Valid-Sum") return ValidSum(record, texts, sink);
    if (tool == "Loupe") return zoomToZone(record, texts, sink);
    CutWindowTexts cut;
    return cutFromZone(record, texts, cut, sink);
}

class MainWindowBox : public testing::TestWithParam<MainCase> {};

TEST_P(MainWindowBox, RefusesATextThatIsNotOneNumber)
{
    const MainCase& c = GetParam();
    {
        MapRecord record = loadedMap();
        MainTexts texts = mainBoxes();
        RecordedMessages sink;
        ASSERT_TRUE(runTool(c.tool, record, texts, sink)) << "the design boxes compute";
        ASSERT_TRUE(sink.shown.empty());
    }
    for (const std::string& typed : refusedWithEmpty()) {
        MapRecord record = loadedMap();
        const MapRecord before = record;
        MainTexts texts = mainBoxes();
        texts.*c.box = typed;
        const MainTexts typedTexts = texts;
        RecordedMessages sink;
        EXPECT_FALSE(runTool(c.tool, record, texts, sink)) << typed;
        ASSERT_EQ(sink.shown.size(), 1u) << typed;
        // Each refusal names the box and repeats the typed text.
        EXPECT_EQ(sink.shown[0].text, "Pb : " + std::string(c.name) + " \xAB " + typed + " \xBB n'est pas un nombre");
        EXPECT_EQ(sink.shown[0].title, "Attention");
        EXPECT_EQ(sink.shown[0].icon, platform::Icon::Information);
        // After a refusal, every box keeps its text and no legend, sum, cut or colour table is
        // written.
        for (auto box : kMainBox)
            EXPECT_EQ(texts.*box, typedTexts.*box) << typed;
        EXPECT_EQ(texts.Text14, typedTexts.Text14) << "no legend";
        EXPECT_EQ(texts.Text15, "") << "no sum";
        EXPECT_EQ(record.cut.xmin + record.cut.xmax + record.cut.ymin + record.cut.ymax, 0) << "no cut";
        EXPECT_EQ(record.colourTable, before.colourTable);
    }
}

// Each tool is paired with boxes it reads; the log plot and the zone tools are sampled.
INSTANTIATE_TEST_SUITE_P(
    Tools, MainWindowBox,
    testing::Values(MainCase{"RePlot Lin", &MainTexts::Text4, kDisplayedXmin},
                    MainCase{"RePlot Lin", &MainTexts::Text5, kDisplayedXmax},
                    MainCase{"RePlot Lin", &MainTexts::Text6, kDisplayedYmin},
                    MainCase{"RePlot Lin", &MainTexts::Text7, kDisplayedYmax},
                    MainCase{"RePlot Lin", &MainTexts::Text12, kScaleZmin},
                    MainCase{"RePlot Lin", &MainTexts::Text13, kScaleZmax},
                    MainCase{"RePlot Log10", &MainTexts::Text4, kDisplayedXmin},
                    MainCase{"RePlot Log10", &MainTexts::Text7, kDisplayedYmax},
                    MainCase{"RePlot Log10", &MainTexts::Text12, kScaleZmin},
                    MainCase{"RePlot Log10", &MainTexts::Text13, kScaleZmax},
                    MainCase{"Valid-Sum", &MainTexts::Text8, kZoneXmin},
                    MainCase{"Valid-Sum", &MainTexts::Text9, kZoneXmax},
                    MainCase{"Valid-Sum", &MainTexts::Text10, kZoneYmin},
                    MainCase{"Valid-Sum", &MainTexts::Text11, kZoneYmax},
                    MainCase{"Coupe", &MainTexts::Text8, kZoneXmin},
                    MainCase{"Coupe", &MainTexts::Text11, kZoneYmax},
                    MainCase{"Loupe", &MainTexts::Text9, kZoneXmax},
                    MainCase{"Loupe", &MainTexts::Text10, kZoneYmin}),
    [](const auto& info) { return testsupport::caseName(info.index, std::string(info.param.tool) + " " + info.param.name); });

// Blanks, a tab and exponent forms are taken. "1E1" becomes Zmin 10, while the legend keeps the
// text as typed.
TEST(MainWindowBox, WholeNumbersWithBlanksAroundThemAreTaken)
{
    MapRecord record = loadedMap();
    MainTexts texts = mainBoxes();
    texts.Text4 = " 2 ";
    texts.Text5 = "\t39";
    texts.Text12 = "1E1";
    texts.Text13 = " 2.5e3 ";
    RecordedMessages sink;
    const PlotPlan plan = planPlot(PlotKind::Linear, record, texts, sink);
    ASSERT_TRUE(plan.draw);
    // a and b are the displayed X limits as numbers.
    EXPECT_EQ(plan.a, 2);
    EXPECT_EQ(plan.b, 39);
    EXPECT_EQ(plan.zmin, 10);
    EXPECT_EQ(texts.Text14[0], "1E1");
    // The layout keeps the picture's scale while a displayed limit is not one number.
    EXPECT_TRUE(displayedScale(texts).has_value());
    texts.Text6 = "1O";
    EXPECT_FALSE(displayedScale(texts).has_value());
}

// The cut window's eight range boxes, each as its pair is used; an empty lower channel limit
// keeps its meaning (0, so "Ymin<1" / "Xmin<1").
TEST(CutWindowBox, RefusesATextThatIsNotOneNumber)
{
    // Profiles are computed before planning, as a cut window would have them.
    MapRecord record = loadedMap();
    record.cut = {2, 3, 20, 25};
    ComputeCutProfiles(record);
    // Index 0 is not a box, which is why the loop runs from 1 to 8.
    const CutRangeTexts design{"", "1", "30", "0", "2000", "1", "40", "0", "2000"};
    {
        RecordedMessages sink;
        ASSERT_TRUE(planCutPlot(record, design, sink).draw);
    }
    for (int box = 1; box <= 8; ++box) {
        std::vector<std::string> texts = kRefused;
        // Boxes 1 and 5 are the lower channel limits, where an empty text means 0; they get the
        // range message tested below.
        if (box != 1 && box != 5) texts.push_back("");
        for (const std::string& typed : texts) {
            CutRangeTexts boxes = design;
            boxes[static_cast<std::size_t>(box)] = typed;
            RecordedMessages sink;
            EXPECT_FALSE(planCutPlot(record, boxes, sink).draw) << box << " " << typed;
            ASSERT_EQ(sink.shown.size(), 1u);
            EXPECT_EQ(sink.shown[0].text, notANumberText(kCutRangeBoxes[box], typed));
            EXPECT_EQ(sink.shown[0].title, "Plot impossible");
        }
    }
    // A blank lower limit reads as 0 and fails the "< 1" check instead of the number check.
    for (const auto& [box, message] : {std::pair{1, "Ymin<1"}, std::pair{5, "Xmin<1"}}) {
        CutRangeTexts boxes = design;
        boxes[static_cast<std::size_t>(box)] = " ";
        RecordedMessages sink;
        EXPECT_FALSE(planCutPlot(record, boxes, sink).draw);
        ASSERT_EQ(sink.shown.size(), 1u);
        EXPECT_EQ(sink.shown[0].text, message);
    }
}

// The time-of-flight dialog: nothing is taken, every box keeps its text; an empty width or
// distance keeps its own refusal.
TEST(TofBox, RefusesATextThatIsNotOneNumber)
{
    // Each dialog box is paired with its name in the message.
    const std::pair<std::string TofBoxes::*, const char*> boxes[] = {{&TofBoxes::Text_retard, kDelayBox},
                                                                      {&TofBoxes::Text_canalwidth, kChannelWidthBox},
                                                                      {&TofBoxes::Text_distance, kDistanceBox}};
    for (const auto& [box, name] : boxes) {
        std::vector<std::string> texts = kRefused;
        // A number followed by a unit and a number beyond single precision are refused too.
        texts.push_back("1347 us");
        texts.push_back("1e39");   // beyond single precision
        // Only the delay refuses an empty text as not a number; empty width and distance get their
        // own messages below.
        if (box == &TofBoxes::Text_retard) texts.push_back("");
        for (const std::string& typed : texts) {
            TofParameters tof{1.f, 220.f, 6.2f};
            TofBoxes dialog{"100", "10", "5"};
            dialog.*box = typed;
            const TofBoxes typedBoxes = dialog;
            EXPECT_EQ(applyTofBoxes(dialog, tof), notANumberText(name, typed));
            EXPECT_EQ(dialog.Text_retard, typedBoxes.Text_retard);
            EXPECT_EQ(dialog.Text_canalwidth, typedBoxes.Text_canalwidth);
            EXPECT_EQ(dialog.Text_distance, typedBoxes.Text_distance);
            EXPECT_FLOAT_EQ(tof.delay, 1.f) << name << " " << typed;
            EXPECT_FLOAT_EQ(tof.channelWidth, 220.f);
            EXPECT_FLOAT_EQ(tof.distance, 6.2f);
        }
    }
    // An empty width or a blank distance gives the same message as a bad value, and still nothing
    // is taken.
    TofParameters tof{1.f, 220.f, 6.2f};
    TofBoxes emptyWidth{" 100 ", "", "5"};
    EXPECT_EQ(applyTofBoxes(emptyWidth, tof), "Pb channel width");
    EXPECT_FLOAT_EQ(tof.delay, 1.f);   // a refused OK takes nothing
    TofBoxes emptyDistance{"100", "10", " "};
    EXPECT_EQ(applyTofBoxes(emptyDistance, tof), "Pb distance");
}

// The acquisition dialogue logs the refusal in its own box and sends nothing.
struct AcquisitionCase {
    const char* button;
    std::string AcquisitionBoxes::*box;
    const char* name;
};

void PrintTo(const AcquisitionCase& c, std::ostream* out) { *out << c.button << " " << c.name; }

class AcquisitionBox : public testing::TestWithParam<AcquisitionCase> {};

TEST_P(AcquisitionBox, RefusesATextThatIsNotOneNumber)
{
    const AcquisitionCase& c = GetParam();
    std::vector<std::string> texts = refusedWithEmpty();
    // For the second end-of-command code an empty text means no code, so only the refused texts
    // are kept.
    if (c.box == &AcquisitionBoxes::Text_eoi2) texts.resize(kRefused.size());   // empty: no code
    for (const std::string& typed : texts) {
        MapRecord record;
        record.acquisition = {1000, 13, 0, 13, 4, 4, 6, 0, 0};
        record.resizeMap(4, 4);
        record.map.at(1, 1) = 77;
        MainTexts main;
        platform::SimulatedIeee488Board board;
        AcquisitionView view;
        AcquisitionSession session(record, main, board, view);
        // Form_Load fills the boxes from the record, and the log is cleared so that it holds only
        // the refusal afterwards.
        session.Form_Load();
        session.Command_cleartext_Click();
        session.boxes.*c.box = typed;
        const AcquisitionSettings settings = record.acquisition;
        const std::int32_t points = record.pointCount;
        // For the point boxes the change handler runs as typing would; it must not store anything
        // either.
        if (c.box == &AcquisitionBoxes::Text_pointx || c.box == &AcquisitionBoxes::Text_pointy ||
            c.box == &AcquisitionBoxes::Text_decalage)
            session.pointBoxChanged();   // typing changes nothing yet
        if (std::string(c.button) == "Init") session.Command_inieee_Click();
        else if (std::string(c.button) == "Envoyer") session.Command_envoyer_Click();
        else if (std::string(c.button) == "Lire") session.Command_lire_Click();
        else session.Command_litplot_Click();
        // The refusal goes into the dialogue's log on a new line, with a blank before it.
        EXPECT_EQ(session.boxes.Text_suivi, "\r\n " + notANumberText(c.name, typed)) << typed;
        EXPECT_EQ(session.boxes.*c.box, typed);
        // The buttons stay enabled, nothing is shown as running, and the simulated board recorded
        // no command.
        EXPECT_TRUE(session.boxes.buttonsEnabled);
        EXPECT_FALSE(session.boxes.Label_encours);
        EXPECT_TRUE(board.journal().empty()) << typed;
        EXPECT_EQ(record.acquisition.timeout, settings.timeout);
        EXPECT_EQ(record.acquisition.eoi2, settings.eoi2);
        EXPECT_EQ(record.acquisition.pointsX, settings.pointsX);
        EXPECT_EQ(record.acquisition.pointsY, settings.pointsY);
        EXPECT_EQ(record.acquisition.dmaAddress, settings.dmaAddress);
        EXPECT_EQ(record.pointCount, points);
        EXPECT_EQ(record.map.at(1, 1), 77);
        // No read ran, so the main window shows no end-of-read message.
        EXPECT_EQ(main.Text2, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, AcquisitionBox,
    testing::Values(AcquisitionCase{"Init", &AcquisitionBoxes::Text_timeout, "Time out (ms)"},
                    AcquisitionCase{"Init", &AcquisitionBoxes::Text_eoi1, "Fin de commande (code ascii)"},
                    AcquisitionCase{"Init", &AcquisitionBoxes::Text_eoi2, "Fin de commande 2 (code ascii)"},
                    AcquisitionCase{"Init", &AcquisitionBoxes::Text_eol, "Fin de lecture (code ascii)"},
                    AcquisitionCase{"Envoyer", &AcquisitionBoxes::Text_ncarte, "N\xB0 carte Ieee"},
                    AcquisitionCase{"Lire", &AcquisitionBoxes::Text_ncarte, "N\xB0 carte Ieee"},
                    AcquisitionCase{"Lit / Plot", &AcquisitionBoxes::Text_pointx, "Nb de points en X"},
                    AcquisitionCase{"Lit / Plot", &AcquisitionBoxes::Text_pointy, "Nb de points en Y"},
                    AcquisitionCase{"Lit / Plot", &AcquisitionBoxes::Text_decalage, "D\xE9" "calage du z\xE9ro"},
                    AcquisitionCase{"Lit / Plot", &AcquisitionBoxes::Text_ncartedma, "N\xB0 Carte Ieee"}),
    [](const auto& info) { return testsupport::caseName(info.index, std::string(info.param.button) + " " + info.param.name); });

// An empty text, "none" or " none " sets the second code to 0, replacing the 7 held before, and
// the initialisation still runs.
TEST(AcquisitionBox, EmptyOrNoneEndOfCommandTwoIsNoCode)
{
    for (const char* text : {"", "none", " none "}) {
        MapRecord record;
        record.acquisition = {1000, 13, 7, 13, 4, 4, 6, 0, 0};
        MainTexts main;
        platform::SimulatedIeee488Board board;
        AcquisitionView view;
        AcquisitionSession session(record, main, board, view);
        session.Form_Load();
        session.boxes.Text_eoi2 = text;
        session.Command_inieee_Click();
        EXPECT_EQ(record.acquisition.eoi2, 0) << text;
        EXPECT_NE(session.boxes.Text_suivi.find(" INIT by USER"), std::string::npos);
    }
}

// The frame box of the open dialog, for XML map files only; empty reads the first frame.
TEST(FrameNumberBox, RefusesATextThatIsNotOneNumberForAnXmlMap)
{
    // A text refused for an XML map passes for a ".2d" map, which does not use the frame box.
    for (const std::string& typed : kRefused) {
        OpenOptions options;
        options.Text_file = "map.xml";
        options.FrameNumber = typed;
        RecordedMessages sink;
        EXPECT_FALSE(frameNumberTyped(options, sink)) << typed;
        ASSERT_EQ(sink.shown.size(), 1u);
        EXPECT_EQ(sink.shown[0].text, notANumberText("Num\xE9ro de frame", typed));
        EXPECT_EQ(sink.shown[0].title, "Lecture XY.dat");
        options.Text_file = "map.2d";
        EXPECT_TRUE(frameNumberTyped(options, sink)) << "not used for other maps";
    }
    // "map.XML" in upper case also uses the frame box.
    for (const char* typed : {"3", " 2 "}) {
        OpenOptions options;
        options.Text_file = "map.XML";
        options.FrameNumber = typed;
        RecordedMessages sink;
        EXPECT_TRUE(frameNumberTyped(options, sink)) << typed;
        EXPECT_TRUE(sink.shown.empty());
    }
}

// The frame box takes a whole number: from 1 for the default dialect read alone, which needs
// a frame of the file; from 0 (or nothing), the first frame of a Q5M line or no frame in the
// scan after a W8B read, when either box is ticked.
TEST(FrameNumberBox, TakesAWholeNumberOfItsRange)
{
    // typed is the frame text, q5m and w8b are the ticked boxes, and taken is whether the text is
    // accepted.
    struct Case {
        const char* typed;
        bool q5m, w8b;
        bool taken;
    };
    // Alone, only 1 to 32767 is taken, so empty, 0, -5, 1.5 and 40000 are refused. With Q5M or W8B
    // ticked, 0 and an empty or blank text are also taken, while -1 and 2.5 are still refused.
    for (const Case& c : {Case{"", false, false, false}, Case{"0", false, false, false}, Case{"-5", false, false, false},
                          Case{"1.5", false, false, false}, Case{"40000", false, false, false},
                          Case{"32767", false, false, true}, Case{"1", false, false, true},
                          Case{"", true, false, true}, Case{" ", false, true, true}, Case{"0", true, false, true},
                          Case{"0", false, true, true}, Case{"-1", true, false, false}, Case{"2.5", false, true, false}}) {
        OpenOptions options;
        options.Text_file = "map.xml";
        options.FrameNumber = c.typed;
        options.XmlQ5M = c.q5m;
        options.XmlW8B = c.w8b;
        RecordedMessages sink;
        EXPECT_EQ(frameNumberTyped(options, sink), c.taken) << c.typed;
        if (c.taken) {
            EXPECT_TRUE(sink.shown.empty()) << c.typed;
            continue;
        }
        ASSERT_EQ(sink.shown.size(), 1u) << c.typed;
        // The lower bound in the message follows the ticked boxes: 0 with either box ticked,
        // otherwise 1.
        EXPECT_EQ(sink.shown[0].text, std::string("Pb : Num\xE9ro de frame \xAB ") + c.typed +
                                          " \xBB hors limites : nombre entier de " + (c.q5m || c.w8b ? "0" : "1") +
                                          " \xE0 32767");
        EXPECT_EQ(sink.shown[0].title, "Lecture XY.dat");
    }
}

}  // namespace
