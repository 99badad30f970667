// Fit parameter file: fixed columns, implied decimals, names of 44 characters, the layer
// table, and the files the engine refuses.
#include "engine/files/fit_parameters.h"

#include "engine_fixture.h"

#include <gtest/gtest.h>

using namespace sepdrin;
using enginetest::Parameters;

namespace {

std::vector<std::string> lines(const std::string& text)
{
    return splitLines(text);
}

std::string joined(const std::vector<std::string>& l)
{
    std::string out;
    for (const std::string& s : l) out += s + "\r\n";
    return out;
}

std::string stopOf(const std::string& text)
{
    try {
        checkSupportedSettings(parseFitParameters(text).settings);
    } catch (const EngineStop& stop) {
        return stop.line;
    }
    return "";
}

}  // namespace

TEST(FitParameterFile, ReadsSettingsByColumnsWithImpliedDecimals)
{
    Parameters p;
    p.constraint = 0.05;
    p.angularSpreadWave = 0.006;
    p.angularSpreadAngle = 0.5;
    std::vector<std::string> l = lines(p.text());
    l[6] = "        10         1         0 and a comment 123";
    l[10] = "       100     0.250       100";  // F10.3, F10.3, I10
    FitParameterFile f = parseFitParameters(joined(l));
    EXPECT_EQ(f.settings.maxIterations, 10);
    EXPECT_EQ(f.settings.errorFlag, 1);
    EXPECT_EQ(f.settings.profileWanted, 0);
    EXPECT_DOUBLE_EQ(f.settings.kMin, 0.1);
    EXPECT_DOUBLE_EQ(f.settings.kMax, 0.25);
    EXPECT_EQ(f.settings.highQWeight, 100);
    EXPECT_DOUBLE_EQ(f.settings.constraint, 5.0);
    EXPECT_DOUBLE_EQ(f.settings.angularSpread, 0.006);  // fixed angle 0: line 8's spread
    EXPECT_EQ(f.names[0], "data1.dat");
    EXPECT_EQ(f.names[1], "toto");

    p.fixedAngle = 1;
    p.constantDl = 1;
    EXPECT_DOUBLE_EQ(parseFitParameters(p.text()).settings.angularSpread, 0.5);  // line 9's
}

TEST(FitParameterFile, NamesAreColumnsOneTo44WithoutTrailingBlanks)
{
    Parameters p;
    const std::string longName = "/home/someone/data/reflectivity/tv1234.05";  // 41 characters
    p.names[2] = longName;
    EXPECT_EQ(parseFitParameters(p.text()).names[2], longName);
    std::vector<std::string> l = lines(p.text());
    l[0] = std::string(44, 'a') + "comment";
    EXPECT_EQ(parseFitParameters(joined(l)).names[0], std::string(44, 'a'));
    l[0] = "  name with blanks   ";
    EXPECT_EQ(parseFitParameters(joined(l)).names[0], "  name with blanks");
}

TEST(FitParameterFile, LayerTableEndsAtTheFirstUnreadableLine)
{
    Parameters p;
    p.layers = {{0, 0, 0.0, 0.0, 0, 0, 0, 0, 0, 0}, {1, 2, 0.04, 0.05, 0.001, 0.002, 1, 100, 1, 5},
                {0, 1, 0.0207, 0.0207, 0, 0, 0, 0, 1, 3}};
    FitParameterFile f = parseFitParameters(p.text());
    ASSERT_EQ(f.lines.size(), 3u);
    EXPECT_EQ(f.layerCount(), 2);
    EXPECT_EQ(f.lines[1].smoothness, 1);
    EXPECT_EQ(f.lines[1].nbMark, 2);
    EXPECT_DOUBLE_EQ(f.lines[1].nb2, 0.05);
    EXPECT_DOUBLE_EQ(f.lines[1].absorption, 0.001);
    EXPECT_DOUBLE_EQ(f.lines[1].thickness, 100);
    EXPECT_DOUBLE_EQ(f.lines[2].roughness, 3);
    // Coef, resolution not fitted; marks: Nb x2, thickness, roughness x2.
    EXPECT_EQ(f.fittedParameters, 5);

    // An empty line becomes a substrate of zeros; a line of letters ends the table silently.
    std::string text = p.text();
    EXPECT_EQ(parseFitParameters(text + "\r\n").lines.size(), 4u);
    EXPECT_DOUBLE_EQ(parseFitParameters(text + "\r\n").lines[3].nb1, 0.0);
    EXPECT_EQ(parseFitParameters(text + "letters here\r\n" + lines(text).back() + "\r\n").lines.size(), 3u);

    // A single layer line: N = 0.
    p.layers.resize(1);
    EXPECT_EQ(parseFitParameters(p.text()).layerCount(), 0);

    // Double fit counts two Nb per marked line; fit coef only for 1, resolution for any non-zero.
    p.layers = {{0, 1, 0.0207, 0.0207, 0, 0, 0, 0, 0, 0}};
    p.doubleFit = 1;
    p.fitCoef = 2;
    p.fitResolution = 2;
    EXPECT_EQ(parseFitParameters(p.text()).fittedParameters, 3);
}

TEST(FitParameterFile, RefusesWhatTheEngineCannotUse)
{
    Parameters p;
    std::vector<std::string> l = lines(p.text());
    std::vector<std::string> bad = l;
    bad[7] = "    5.0000   letters    0.0000";
    EXPECT_EQ(stopOf(joined(bad)), " Cannot read line 8 of sepdrin35.in");
    bad = l;
    bad[6] = "      10.5         0         0";  // a point in an I10 field
    EXPECT_EQ(stopOf(joined(bad)), " Cannot read line 7 of sepdrin35.in");
    bad.assign(l.begin(), l.begin() + 12);
    EXPECT_EQ(stopOf(joined(bad)), " End of sepdrin35.in before line 13");
    bad.assign(l.begin(), l.begin() + 17);
    EXPECT_EQ(stopOf(joined(bad)), " No layer line in sepdrin35.in");

    Parameters many;
    many.layers.assign(301, enginetest::Layer{});
    EXPECT_EQ(stopOf(many.text()), " Too many layer lines in sepdrin35.in (max=300)");
    many.layers.resize(300);
    EXPECT_EQ(parseFitParameters(many.text()).lines.size(), 300u);

    struct Case {
        const char* what;
        void (*change)(Parameters&);
        const char* line;
    };
    const Case cases[] = {
        {"coef 0", [](Parameters& q) { q.coef = 0; }, " Coefficient must be positive : 0"},
        {"coef negative", [](Parameters& q) { q.coef = -1; }, " Coefficient must be positive : -1"},
        {"fixed angle 2", [](Parameters& q) { q.fixedAngle = 2; }, " Fixed angle must be 0 or 1 in sepdrin35.in : 2"},
        {"dl/l 2", [](Parameters& q) { q.fixedAngle = 1; q.constantDl = 2; },
         " dl/l=cste must be 0 or 1 in sepdrin35.in : 2"},
        {"no point wavelength", [](Parameters& q) { q.fixedAngle = 1; q.constantDl = 0; q.abscissaType = 4; },
         " Fixed angle needs a wavelength per point: abscissa type must be 1, 2 or 3 : 4"},
    };
    for (const Case& c : cases) {
        Parameters q;
        c.change(q);
        EXPECT_EQ(stopOf(q.text()), c.line) << c.what;
    }
    // dl/l 2 in the fixed-wavelength mode is never read: accepted.
    Parameters q;
    q.constantDl = 2;
    EXPECT_EQ(stopOf(q.text()), "");
}
