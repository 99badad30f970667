/*
 * Tests how a simulation state is written to the simulation parameter file and read back from it.
 * simulationFileBytes turns a SimulationState into CRLF lines: the save name, the title in
 * capitals, six number boxes, two blank lines, the layer count, then one fixed-width line of five
 * values per layer and one for the substrate. readSimulationText reads such bytes back into the
 * texts the window shows; on bytes it cannot read, it returns a message naming the file together
 * with the design state. refusalBeforeWriting must return an empty text before any writing;
 * otherwise its text names the box or cell at fault and what it holds.
 */
#include "quillan/layer_table.h"
#include "quillan/simulation_file.h"

#include <gtest/gtest.h>

using namespace quillan;

namespace {

// Two layers and a substrate, with cells that have blanks around them, a negative value, the
// largest value a field holds and an empty delta Nb, so that one state exercises each writing
// rule.
SimulationState exampleState()
{
    SimulationState s;
    s.saveName = "c:\\data\\tv1234.05";
    // The title is in Latin-1: \xE9 is a small e with an acute accent, and the file holds its
    // capital \xC9.
    s.title = "R\xE9" "flectivit\xE9 of Ni/Ti";
    s.theta = "0.5";
    s.deltaTheta = "0.05";
    s.lambdaMin = "2.5";
    s.lambdaMax = "20";
    s.deltaLambda = "0.1";
    s.points = "250";
    s.layerCount = "2";
    s.rows = {{"Lay 1", {"-0.5", "0.00004", " 12 ", "999999.9999", "0"}},
              {"Lay 2", {"4", "0", "100", "10", ""}},
              {"Subst", {" 2.07", "0", "0", "5", "0.0001"}}};
    return s;
}

// The file form of exampleState: each value takes 13 characters, a blank or minus sign and a blank
// before eleven digits with four decimals. So -0.5 becomes " -000000.5000" and " 12 " becomes "
// 000012.0000", and the empty delta Nb is written as zero.
const std::string kExampleBytes =
    "c:\\data\\tv1234.05\r\n"
    "R\xC9" "FLECTIVIT\xC9 OF NI/TI\r\n"
    "0.5\r\n0.05\r\n2.5\r\n20\r\n0.1\r\n250\r\n \r\n \r\n2\r\n"
    " -000000.5000  000000.0000  000012.0000  999999.9999  000000.0000\r\n"
    "  000004.0000  000000.0000  000100.0000  000010.0000  000000.0000\r\n"
    "  000002.0700  000000.0000  000000.0000  000005.0000  000000.0001\r\n";

}  // namespace

TEST(SimulationFile, WrittenByteForByte)
{
    const SimulationState s = exampleState();
    // Writing goes ahead only when the refusal text is empty.
    EXPECT_EQ(refusalBeforeWriting(s), "");
    EXPECT_EQ(simulationFileBytes(s), kExampleBytes);
}

TEST(SimulationFile, ReadBackAsTheWindowShowsIt)
{
    // The file name is passed only so that a refusal message can name it.
    const StartupReading r = readSimulationText(kExampleBytes, "quillan.par");
    EXPECT_EQ(r.message, "");
    const SimulationState& s = r.state;
    EXPECT_EQ(s.saveName, "c:\\data\\tv1234.05");
    EXPECT_EQ(s.title, "R\xC9" "FLECTIVIT\xC9 OF NI/TI");
    EXPECT_EQ(s.points, "250");
    EXPECT_EQ(s.layerCount, "2");
    ASSERT_EQ(s.rows.size(), 3u);
    EXPECT_EQ(s.rows[0].label, "Lay 1");
    // Read-back values take the form the window shows: no leading zero, a blank before a value
    // that is not negative, and trailing zeros dropped. So 000012.0000 reads " 12", -000000.5000
    // reads "-.5", and the empty delta Nb comes back as " 0".
    EXPECT_EQ(s.rows[0].cells, (RowCells{"-.5", " 0", " 12", " 999999.9999", " 0"}));
    EXPECT_EQ(s.rows[1].label, "Lay 2");
    EXPECT_EQ(s.rows[1].cells, (RowCells{" 4", " 0", " 100", " 10", " 0"}));
    EXPECT_EQ(s.rows[2].label, "Subst");
    // 000000.0001 reads " .0001", keeping its one significant decimal.
    EXPECT_EQ(s.rows[2].cells, (RowCells{" 2.07", " 0", " 0", " 5", " .0001"}));
}

TEST(SimulationFile, LatinCapitals)
{
    // Only small letters that have a capital in Latin-1 change; \xF7, \xFF and \xDF have none
    // there and stay, as do digits, blanks and punctuation.
    EXPECT_EQ(latin1Capitals("abz \xE0\xE9\xFE\xF7\xFF\xDF 1,;"), "ABZ \xC0\xC9\xDE\xF7\xFF\xDF 1,;");
}

namespace {

std::string header(const std::string& count)
{
    return "c:\\data\\tv9999.00\r\nTITLE\r\n0.5\r\n0.05\r\n2.5\r\n20\r\n0.1\r\n250\r\n \r\n \r\n" + count + "\r\n";
}
// A layer row and a substrate row; the accepted cases check how the substrate row reads back.
const std::string kRow = "  000001.0000  000000.0000  000100.0000  000010.0000  000000.0000\r\n";
const std::string kSubst = "  000002.0700  000000.0000  000000.0000  000003.0000  000000.0000\r\n";

}  // namespace

TEST(SimulationFile, StartupTables)
{
    struct Case {
        std::string bytes;
        std::vector<std::string> labels;  // empty: refused
        std::string layerCount;
        std::string messagePart;
    };
    const std::vector<Case> cases = {
        {header("0") + kSubst, {"Subst"}, "0", ""},
        {header("3") + kRow + kRow + kRow + kSubst, {"Lay 1", "Lay 2", "Lay 3", "Subst"}, "3", ""},
        {header("abc") + kSubst, {"Subst"}, "abc", ""},  // a count that is no number reads as 0
        {header("3") + kRow + kRow, {}, "", "ends at line 14"},
        {header("600") + kSubst, {}, "", "line 11 gives the layer count \"600\""},
        {header("2.5") + kRow + kRow + kRow, {}, "", "line 11 gives the layer count \"2.5\""},
        {header("-1") + kSubst, {}, "", "line 11"},
        {header("1") + kRow + "  000002.0700  0000x0.0000  000000.0000  000003.0000  000000.0000\r\n", {}, "",
         "line 13 holds \"0000x0.0000\", which is not a number"},
        {"c:\\data\\tv9999.00\r\nTITLE\r\n0.5\r\n", {}, "", "ends at line 4"},
    };
    for (const Case& c : cases) {
        const StartupReading r = readSimulationText(c.bytes, "/w/quillan.par");
        std::vector<std::string> labels;
        for (const TableRow& row : r.state.rows) labels.push_back(row.label);
        if (c.labels.empty()) {
            // A refused read names the file and the cause, whatever the bytes held.
            EXPECT_NE(r.message.find("/w/quillan.par"), std::string::npos) << c.bytes;
            EXPECT_NE(r.message.find(c.messagePart), std::string::npos) << r.message;
            // The design texts, no layer and one substrate row of the default values.
            EXPECT_EQ(r.state.title, designState().title);
            EXPECT_EQ(r.state.layerCount, "0");
            ASSERT_EQ(r.state.rows.size(), 1u);
            EXPECT_EQ(r.state.rows[0].label, "Subst");
            EXPECT_EQ(r.state.rows[0].cells, defaultLayerRow());
        } else {
            EXPECT_EQ(r.message, "") << c.bytes;
            EXPECT_EQ(labels, c.labels);
            EXPECT_EQ(r.state.layerCount, c.layerCount);
            EXPECT_EQ(r.state.title, "TITLE");
            // In every accepted case the substrate is the last row, read from kSubst.
            EXPECT_EQ(r.state.rows.back().cells, (RowCells{" 2.07", " 0", " 0", " 3", " 0"}));
        }
    }
}

TEST(SimulationFile, MissingFileIsTold)
{
    // A path in a folder that does not exist, so the file cannot be opened.
    const StartupReading r = readSimulationFile("/nonexistent-folder/quillan.par");
    EXPECT_NE(r.message.find("/nonexistent-folder/quillan.par"), std::string::npos);
    // Even then the state holds the single substrate row, as any refused read does.
    EXPECT_EQ(r.state.rows.size(), 1u);
}

TEST(SimulationFile, RefusalsNameTheBox)
{
    struct Case {
        // Each case spoils one box or cell of exampleState and gives a part that the refusal text
        // must contain.
        void (*change)(SimulationState&);
        std::string part;
    };
    // 999999.99995 rounded to four decimals is 1000000.0000, seven whole digits where the field
    // holds six, so it is refused. The same goes for -1000000 in the substrate's Nb.
    const std::vector<Case> cases = {
        {[](SimulationState& s) { s.theta = "abc"; }, "\"Theta (degre):\""},
        {[](SimulationState& s) { s.deltaTheta = "0.05 0.1"; }, "\"delta Theta   :\""},
        {[](SimulationState& s) { s.lambdaMin = ""; }, "\"From this lambda min :\""},
        {[](SimulationState& s) { s.lambdaMax = "20A"; }, "\"Up to this lambda max\""},
        {[](SimulationState& s) { s.deltaLambda = "x"; }, "\"Delta lambda:\""},
        {[](SimulationState& s) { s.points = "250.5"; }, "\"Nb. of points:\" must hold a whole number"},
        {[](SimulationState& s) { s.layerCount = "2.5"; }, "must hold a whole number"},
        {[](SimulationState& s) { s.layerCount = "3"; }, "reads 3 but the layer table holds 2 layers"},
        {[](SimulationState& s) { s.rows[1].cells[2] = "999999.99995"; }, "row Lay 2, column Thickness(A)"},
        {[](SimulationState& s) { s.rows[2].cells[0] = "-1000000"; }, "row Subst, column Nb(10-6)"},
        // The library reads a whole number without point or exponent, and only its first item.
        {[](SimulationState& s) { s.points = "250.0"; }, "\"Nb. of points:\" must hold a whole number, not \"250.0\""},
        {[](SimulationState& s) { s.points = "2.5e2"; }, "\"Nb. of points:\" must hold a whole number, not \"2.5e2\""},
        {[](SimulationState& s) { s.points = "25 0"; }, "\"Nb. of points:\" must hold one number, not \"25 0\""},
        {[](SimulationState& s) { s.points = "99999999999"; }, "\"Nb. of points:\" must hold a whole number"},
        {[](SimulationState& s) { s.layerCount = "2.0"; },
         "\"Number of layers (without substrat):\" must hold a whole number, not \"2.0\""},
        {[](SimulationState& s) { s.layerCount = "2e0"; }, "\"Number of layers (without substrat):\" must hold"},
        // A row the grid labels " 1" is named as a row read from the file is.
        {[](SimulationState& s) {
             // A row label in the grid's form, " 1", is named in messages as "Lay 1", the way a
             // row read from the file is.
             s.rows[0].label = " 1";
             s.rows[0].cells[0] = "1234567";
         },
         "The value \"1234567\" of row Lay 1, column Nb(10-6), is too large"},
        {[](SimulationState& s) {
             s.rows[1].label = " 2";
             s.rows[1].cells[4] = "-1e6";
         },
         "of row Lay 2, column DeltaNb,"},
    };
    for (const Case& c : cases) {
        SimulationState s = exampleState();
        c.change(s);
        const std::string why = refusalBeforeWriting(s);
        EXPECT_NE(why.find(c.part), std::string::npos) << why;
    }
    // Whole numbers as the library reads them pass.
    for (const char* points : {"250", " 250 ", "+250", "2", "300"}) {
        SimulationState s = exampleState();
        s.points = points;
        EXPECT_EQ(refusalBeforeWriting(s), "") << points;
    }
}

// A box or a cell that does not hold one number wholly is refused, naming it and what it holds:
// nothing is read from its leading number any more ("5O0" was written as 5 A). An empty delta Nb
// cell, as a parabolic interface leaves it, is 0.
TEST(SimulationFile, EveryBoxAndCellMustHoldOneNumber)
{
    // Unlike the previous test, each case here compares the whole refusal text.
    struct Case {
        void (*change)(SimulationState&);
        std::string message;
    };
    // "1e400" is beyond the range of a double, so it counts as not a number in a cell and as not
    // one number in a box.
    const std::vector<Case> cases = {
        {[](SimulationState& s) { s.rows[0].cells[2] = "5O0"; },
         "The value \"5O0\" of row Lay 1, column Thickness(A), is not a number."},
        {[](SimulationState& s) { s.rows[0].cells[2] = "12abc"; },
         "The value \"12abc\" of row Lay 1, column Thickness(A), is not a number."},
        {[](SimulationState& s) { s.rows[1].cells[0] = ""; }, "The value \"\" of row Lay 2, column Nb(10-6), is not a number."},
        {[](SimulationState& s) { s.rows[1].cells[1] = "4,49"; },
         "The value \"4,49\" of row Lay 2, column Absorb, is not a number."},
        {[](SimulationState& s) { s.rows[2].cells[3] = "1 5"; }, "The value \"1 5\" of row Subst, column Rough(A), is not a number."},
        {[](SimulationState& s) { s.rows[2].cells[2] = "-"; }, "The value \"-\" of row Subst, column Thickness(A), is not a number."},
        {[](SimulationState& s) { s.rows[0].cells[4] = "x"; }, "The value \"x\" of row Lay 1, column DeltaNb, is not a number."},
        {[](SimulationState& s) { s.rows[0].cells[0] = "1e400"; },
         "The value \"1e400\" of row Lay 1, column Nb(10-6), is not a number."},
        {[](SimulationState& s) { s.theta = "0.5 1"; }, "The box \"Theta (degre):\" must hold one number, not \"0.5 1\"."},
        {[](SimulationState& s) { s.lambdaMax = "2 0"; }, "The box \"Up to this lambda max\" must hold one number, not \"2 0\"."},
        {[](SimulationState& s) { s.deltaLambda = "1e400"; }, "The box \"Delta lambda:\" must hold one number, not \"1e400\"."},
        {[](SimulationState& s) { s.layerCount = "abc"; },
         "The box \"Number of layers (without substrat):\" must hold a whole number, not \"abc\"."},
        {[](SimulationState& s) { s.layerCount = ""; },
         "The box \"Number of layers (without substrat):\" must hold a whole number, not \"\"."},
    };
    for (const Case& c : cases) {
        SimulationState s = exampleState();
        c.change(s);
        EXPECT_EQ(refusalBeforeWriting(s), c.message);
    }
    // Blanks around a number, and an empty delta Nb, pass.
    SimulationState s = exampleState();
    // A blank-only delta Nb and an empty one are both taken as 0, and blanks, including a tab,
    // around theta are dropped.
    s.rows[0].cells[4] = "  ";
    s.rows[2].cells[4] = "";
    s.theta = " 0.5\t";
    EXPECT_EQ(refusalBeforeWriting(s), "");
    // The blank delta Nb of Lay 1 was written as zero: its line ends in 000000.0000 and the line
    // of Lay 2 begins with 000004.0000.
    EXPECT_NE(simulationFileBytes(s).find("  000000.0000\r\n  000004.0000"), std::string::npos);
}

// The save name and the title, written with each awkward character, read back as the file can
// hold them, and every line after them still reads back in its place.
TEST(SimulationFile, AwkwardTextsReadBackWithEveryLaterItemInPlace)
{
    // Each case writes the same text as both save name and title, reads the written bytes back and
    // compares every item.
    struct Case {
        const char* name;
        std::string text;
        std::string saveName;   // whole line without its blanks at the ends
        std::string title;      // whole line, in capitals
    } cases[] = {
        {"comma", "c:\\data\\a,b", "c:\\data\\a,b", "C:\\DATA\\A,B"},
        {"quote at the start", "\"tv1", "\"tv1", "\"TV1"},
        {"quote in the middle", "t\"v1", "t\"v1", "T\"V1"},
        {"quote at the end", "tv1\"", "tv1\"", "TV1\""},
        {"quoted comma", "\"a,b\"", "\"a,b\"", "\"A,B\""},
        {"CR", "tv\r1", "tv 1", "TV 1"},
        {"LF", "tv\n1", "tv 1", "TV 1"},
        {"CR LF inside quotes", "\"c:\\da\r\nta\"", "\"c:\\da  ta\"", "\"C:\\DA  TA\""},
        {"leading and trailing blanks", "  tv1  ", "tv1", "  TV1  "},
    };
    for (const Case& c : cases) {
        SimulationState s = exampleState();
        // Known small values in Lay 1, read back as " 1" to " 5", show that the first row is still
        // in its place after the awkward texts.
        s.rows[0].cells = {"1", "2", "3", "4", "5"};
        s.saveName = c.text;
        s.title = c.text;
        // A round trip: the bytes written from the state are read straight back.
        const StartupReading r = readSimulationText(simulationFileBytes(s), "quillan.par");
        EXPECT_EQ(r.message, "") << c.name;
        EXPECT_EQ(r.state.saveName, c.saveName) << c.name;
        EXPECT_EQ(r.state.title, c.title) << c.name;
        // Each later item checked shows that a comma, a quote or a line break in the texts neither
        // shifted nor split the lines after them.
        EXPECT_EQ(r.state.theta, "0.5") << c.name;
        EXPECT_EQ(r.state.deltaTheta, "0.05") << c.name;
        EXPECT_EQ(r.state.lambdaMin, "2.5") << c.name;
        EXPECT_EQ(r.state.lambdaMax, "20") << c.name;
        EXPECT_EQ(r.state.deltaLambda, "0.1") << c.name;
        EXPECT_EQ(r.state.points, "250") << c.name;
        EXPECT_EQ(r.state.layerCount, "2") << c.name;
        ASSERT_EQ(r.state.rows.size(), 3u) << c.name;
        EXPECT_EQ(r.state.rows[0].cells, (RowCells{" 1", " 2", " 3", " 4", " 5"})) << c.name;
        EXPECT_EQ(r.state.rows[2].cells, (RowCells{" 2.07", " 0", " 0", " 5", " .0001"})) << c.name;
    }
}
