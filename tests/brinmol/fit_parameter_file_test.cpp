#include "brinmol/files/fit_parameter_file.h"

#include "fit_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace brinmol;
using brinmol::test::exampleSetup;

namespace {

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string pad44(const std::string& text) { return text + std::string(44 - text.size(), ' '); }

}  // namespace

TEST(FitParameterFile, WindowDefaultsWriteTheFileByteForByte)
{
    const std::string expected =
        pad44("m:\\data\\tv1234.05") + "nom du fichier exp\r\n" +
        pad44("c:\\data\\tv9999.99") + "nom du fichier Nb\r\n" +
        pad44("m:\\data\\tv1235.05") + "nom du fichier calc\r\n" +
        pad44("m:\\data\\tv1234.05") + "nom du fichier exp 2\r\n" +
        pad44("c:\\data\\tv9999.99") + "nom du fichier Nb 2\r\n" +
        pad44("m:\\data\\tv1236.05") + "nom du fichier calc 2\r\n" +
        pad44(" 000000010 000000001 000000001") + "max iterations, err=cst, bplot?\r\n" +
        pad44(" 05.400000 00.006000 00.005000") + "lambda, dteta, dlambda/lambda\r\n" +
        pad44(" 01.250000 00.006000 000000001") + "teta, dteta(angl.fix), double fit\r\n" +
        pad44(" 000000000 000000002 000000001") + "dl/l=cst?,tp.fic(1l2k3q4t),tet=cst?\r\n" +
        pad44(" 00.005000 00.500000 000000000") + "fit from Kmin to Kmax, poids grand q\r\n" +
        pad44(" 00000.000 01000.000 00001.000") + "min, max thk; d(thk)\r\n" +
        pad44(" 00000.000 00030.000 00000.500") + "min, max rgh; d(rgh)\r\n" +
        pad44(" -0.010000 00.100000 00.000100") + "min, max b/v; d(Nb)\r\n" +
        pad44(" 000000000 01.000000 01.050000") + "fit coef, coef, mult.factor\r\n" +
        pad44(" 000000000 00.000010 00.000000") + "fit resol, d(resol, contrainte\r\n" +
        "       mou       fit Nb1(reel) Nb2(reel)  (im abs) (im diff)       fit epaisseur       fit  rugosite\r\n"
        " 000000000 000000000 00.000000 00.000000 0.000E+00 0.000E+00 000000000 00000.000 000000000 00000.000\r\n"
        " 000000000 000000000 00.020700 00.020700 0.000E+00 0.000E+00 000000001 00100.000 000000000 00010.000\r\n"
        " 000000001 000000001 00.045000 00.045000 1.200E-04 0.000E+00 000000000 00050.000 000000001 00005.000\r\n"
        " 000000000 000000000 00.020700 00.020700 0.000E+00 0.000E+00 000000000 00000.000 000000000 00003.000\r\n";
    const std::string written = formatFitParameterFile(exampleSetup());
    EXPECT_EQ(written, expected);
    const auto lines = linesOf(written);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[16].size(), 100u);
    for (size_t i = 17; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 100u) << "layer line " << i + 1;
}

TEST(FitParameterFile, FieldsFollowTheirBoxes)
{
    struct Case {
        const char* what;
        void (*change)(FitSetup&);
        size_t line;        // 1-based
        size_t field;       // 0-based 10-character field
        const char* expected;
    };
    const Case cases[] = {
        {"wavelength 0", [](FitSetup& s) { s.wavelength = "0"; }, 8, 0, " 00.000100"},
        {"wavelength negative", [](FitSetup& s) { s.wavelength = "-3"; }, 8, 0, " 00.000100"},
        {"wavelength 0.0001", [](FitSetup& s) { s.wavelength = "0.0001"; }, 8, 0, " 00.000100"},
        {"wavelength text", [](FitSetup& s) { s.wavelength = "abc"; }, 8, 0, " 00.000100"},
        {"wavelength 0.00011", [](FitSetup& s) { s.wavelength = "0.00011"; }, 8, 0, " 00.000110"},
        {"experimental error", [](FitSetup& s) { s.experimentalError = 1; }, 7, 1, " 000000000"},
        {"empty profile", [](FitSetup& s) { s.profileFile1 = " x "; }, 7, 2, " 000000000"},
        {"no spectrum 2", [](FitSetup& s) { s.dataFile2 = ""; }, 9, 2, " 000000000"},
        {"d(%) 0", [](FitSetup& s) { s.coefStepPercent = "0"; }, 15, 2, " 01.000000"},
        {"theta type", [](FitSetup& s) { s.abscissaIndex = 3; }, 10, 1, " 000000004"},
        {"no type", [](FitSetup& s) { s.abscissaIndex = -1; }, 10, 1, " 000000000"},
        {"fixed wave", [](FitSetup& s) { s.fixedAngle = false; }, 10, 2, " 000000000"},
        {"lower-case mark", [](FitSetup& s) { s.layers[1][ThicknessMarkColumn] = "x"; }, 19, 6, " 000000000"},
        {"mark with blank", [](FitSetup& s) { s.layers[1][ThicknessMarkColumn] = " X"; }, 19, 6, " 000000000"},
        {"negative absorption", [](FitSetup& s) { s.layers[0][AbsorptionColumn] = "-5"; }, 18, 4, " -5.00E-02"},
    };
    for (const Case& c : cases) {
        FitSetup s = exampleSetup();
        c.change(s);
        EXPECT_EQ(checkFitParameterWidths(s), "") << c.what;
        const auto lines = linesOf(formatFitParameterFile(s));
        ASSERT_GE(lines.size(), c.line) << c.what;
        EXPECT_EQ(lines[c.line - 1].substr(c.field * 10, 10), c.expected) << c.what;
    }
}

TEST(FitParameterFile, ProfileNamesOfOneCharacterBecomeToto)
{
    FitSetup s = exampleSetup();
    s.profileFile1 = "";
    s.profileFile2 = "a";
    const auto lines = linesOf(formatFitParameterFile(s));
    EXPECT_EQ(lines[1], pad44("toto") + "nom du fichier Nb");
    EXPECT_EQ(lines[4], pad44("toto") + "nom du fichier Nb 2");
    EXPECT_EQ(lines[6].substr(20, 10), " 000000000");
}

TEST(FitParameterFile, NamesUpTo44CharactersFitLongerOnesAreRefused)
{
    FitSetup s = exampleSetup();
    s.calculatedFile1 = std::string(44, 'a');
    EXPECT_EQ(checkFitParameterWidths(s), "");
    EXPECT_EQ(linesOf(formatFitParameterFile(s))[2], std::string(44, 'a') + "nom du fichier calc");
    s.calculatedFile1 = "  " + std::string(45, 'a');
    const std::string message = checkFitParameterWidths(s);
    EXPECT_NE(message.find("Calculated ref :"), std::string::npos) << message;
}

TEST(FitParameterFile, NumbersWiderThanTheirFieldAreRefusedNamingTheField)
{
    struct Case {
        void (*change)(FitSetup&);
        const char* named;
    };
    const Case cases[] = {
        {[](FitSetup& s) { s.layers[2][ThicknessColumn] = "100000"; }, "Thic(A) of Layer 3"},
        {[](FitSetup& s) { s.layers[3][Nb1Column] = "10000"; }, "Nb(1) of Substrat"},
        {[](FitSetup& s) { s.layers[0][RoughnessColumn] = "-10000"; }, "R(A) of Layer 1"},
        {[](FitSetup& s) { s.maxIterations = "1e10"; }, "Max iterations:"},
        {[](FitSetup& s) { s.coef = "100"; }, "N.F.:"},
        {[](FitSetup& s) { s.range[0][1] = "99999.9999"; }, "Thicknes Max"},
    };
    for (const Case& c : cases) {
        FitSetup s = exampleSetup();
        c.change(s);
        const std::string message = checkFitParameterWidths(s);
        EXPECT_NE(message.find(c.named), std::string::npos) << c.named << ": " << message;
    }
}

TEST(FitParameterFile, ReadingBackWritesTheSameFile)
{
    FitSetup s = exampleSetup();
    s.profileFile2 = "";
    s.experimentalError = 1;
    s.fitCoef = 1;
    s.fitResolution = 1;
    s.highQWeight = 1;
    s.abscissaIndex = 3;
    const std::string first = formatFitParameterFile(s);
    FitSetup back;
    EXPECT_EQ(readFitParameterText(first, back), "");
    EXPECT_EQ(formatFitParameterFile(back), first);
    EXPECT_EQ(back.profileFile2, "toto");
}

TEST(FitParameterFile, ReadingGivesTheBoxTextsOfTheWindow)
{
    FitSetup s = exampleSetup();
    s.profileFile1 = "";
    s.coef = "12.3456";
    s.angularSpread = "0.00612";
    s.layers[1][ThicknessColumn] = "123.4567";
    s.layers[2][Nb1Column] = "0.5";
    s.dataFile2 = std::string(42, 'b');
    FitSetup back;
    ASSERT_EQ(readFitParameterText(formatFitParameterFile(s), back), "");
    EXPECT_EQ(back.profileFile1, "");
    EXPECT_EQ(back.profileFile2, "c:\\data\\tv9999.99");
    EXPECT_EQ(back.dataFile2, std::string(42, 'b'));
    EXPECT_EQ(back.coef, " 12.34");
    EXPECT_EQ(back.coefStepPercent, " 5");
    EXPECT_EQ(back.angularSpread, " .0061");
    EXPECT_EQ(back.maxIterations, " 10");
    EXPECT_EQ(back.kMin, " .005");
    EXPECT_EQ(back.range[2][0], "-1");
    EXPECT_EQ(back.range[1][2], " .5");
    EXPECT_EQ(back.experimentalError, 0);
    EXPECT_TRUE(back.fixedAngle);
    EXPECT_EQ(back.abscissaIndex, 1);
    ASSERT_EQ(back.layers.size(), 4u);
    EXPECT_EQ(back.layers[1][ThicknessColumn], "123.45");
    EXPECT_EQ(back.layers[1][Nb1Column], "2.07");
    EXPECT_EQ(back.layers[2][Nb1Column], ".5");
    EXPECT_EQ(back.layers[2][AbsorptionColumn], ".120E-1");
    EXPECT_EQ(back.layers[0][AbsorptionColumn], ".000E+0");
    EXPECT_EQ(back.layers[1][ThicknessMarkColumn], "X");
    EXPECT_EQ(back.layers[1][NbMarkColumn], "");
    EXPECT_EQ(back.layers[2][SmoothnessColumn], "X");
    EXPECT_EQ(back.layerCount, " 3");
}

TEST(FitParameterFile, FiveLayerLinesGiveFourLayersAndTheSubstrate)
{
    FitSetup s = exampleSetup();
    s.layers.insert(s.layers.begin() + 1, s.layers[1]);
    FitSetup back;
    ASSERT_EQ(readFitParameterText(formatFitParameterFile(s), back), "");
    ASSERT_EQ(back.layers.size(), 5u);
    const char* labels[] = {"Layer 1", "Layer 2", "Layer 3", "Layer 4", "Substrat"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(back.layers[i][LabelColumn], labels[i]);
    EXPECT_EQ(back.layerCount, " 4");
}

TEST(FitParameterFile, FixedWaveAndItsSettings)
{
    FitSetup s = exampleSetup();
    std::string text = formatFitParameterFile(s);
    // line 10: dl/l 0, type 3, fixed angle 0; line 9 spread not taken; line 11 weight 2 is no weight
    text.replace(text.find(" 000000000 000000002 000000001"), 30, " 000000000 000000003 000000000");
    text.replace(text.find(" 00.005000 00.500000 000000000"), 30, " 00.005000 00.500000 000000002");
    FitSetup back;
    ASSERT_EQ(readFitParameterText(text, back), "");
    EXPECT_FALSE(back.fixedAngle);
    EXPECT_EQ(back.constantDlOverL, 0);
    EXPECT_EQ(back.abscissaIndex, 2);
    EXPECT_EQ(back.highQWeight, 0);
}

TEST(FitParameterFile, EachNameLineIsReadAlone)
{
    std::string text = formatFitParameterFile(exampleSetup());
    text.replace(0, text.find("\r\n"), "short");  // a hand-edited line without its comment
    FitSetup back;
    ASSERT_EQ(readFitParameterText(text, back), "");
    EXPECT_EQ(back.dataFile1, "short");
    EXPECT_EQ(back.profileFile1, "c:\\data\\tv9999.99");
}

TEST(FitParameterFile, BadFilesStopWithAReasonAndKeepTheValuesReadSoFar)
{
    const std::string good = formatFitParameterFile(exampleSetup());
    {
        FitSetup back;
        back.maxIterations = "untouched";
        const std::string why = readFitParameterText(good.substr(0, good.find(" 000000010")), back);
        EXPECT_NE(why, "");
        EXPECT_EQ(back.dataFile1, "m:\\data\\tv1234.05");
        EXPECT_EQ(back.maxIterations, "untouched");
    }
    {
        std::string text = good;
        text.replace(text.find(" 01.250000"), 10, "   abc    ");
        FitSetup back;
        back.theta = "7";
        back.layers = {test::exampleSetup().layers[0]};
        const std::string why = readFitParameterText(text, back);
        EXPECT_NE(why.find("abc"), std::string::npos) << why;
        EXPECT_EQ(back.wavelength, " 5.4");  // line 8 was read
        EXPECT_EQ(back.theta, "7");          // line 9 was not
        EXPECT_EQ(back.layers.size(), 1u);   // the layer rows stay
    }
    {
        FitSetup back;
        EXPECT_NE(readFitParameterText("", back), "");
        EXPECT_EQ(back.dataFile1, FitSetup().dataFile1);
    }
}

TEST(FitParameterFile, ValuesABoxCannotTakeAreIgnored)
{
    std::string text = formatFitParameterFile(exampleSetup());
    text.replace(text.find(" 000000000 000000002 000000001"), 30, " 000000007 000000009 000000001");
    FitSetup back;
    back.constantDlOverL = 1;
    back.abscissaIndex = 2;
    ASSERT_EQ(readFitParameterText(text, back), "");
    EXPECT_EQ(back.constantDlOverL, 1);
    EXPECT_EQ(back.abscissaIndex, 2);
}

TEST(FitParameterFile, RoundingOfBoxesDoesNotOverflowAbove16Bits)
{
    FitSetup s = exampleSetup();
    s.coef = "40.5";            // 40500 in thousandths
    s.angularSpread = "5.5";    // 55000 in ten-thousandths
    s.coefStepPercent = "400";  // factor 5
    FitSetup back;
    ASSERT_EQ(readFitParameterText(formatFitParameterFile(s), back), "");
    EXPECT_EQ(back.coef, " 40.5");
    EXPECT_EQ(back.angularSpread, " 5.5");
    EXPECT_EQ(back.coefStepPercent, " 400");
}

TEST(FitParameterFile, TheInstalledDefaultFileReadsWhole)
{
    std::ifstream in(BRINMOL_DEFAULT_PARAMETERS, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    FitSetup back;
    ASSERT_EQ(readFitParameterText(bytes.str(), back), "");
    EXPECT_GE(back.layers.size(), 2u);
    EXPECT_EQ(formatFitParameterFile(back), bytes.str());
}
