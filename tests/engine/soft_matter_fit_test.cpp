// Free values, solvent in a line and lipid leaflets of the model additions: the slips of their
// keys, the curve of a line with solvent against the same line typed with the mixed Nb, the Nb
// of a leaflet's parts against the table's formulas and volumes, the domain a leaflet keeps, and
// fits of made-up contrasts through the calls.
#include "engine/calls/method_calls.h"
#include "engine/files/model_additions.h"
#include "engine/fitting/least_squares.h"
#include "engine/fitting/residuals.h"
#include "engine/model/worker_pool.h"

#include "soft_matter_fixture.h"
#include "uncertainty_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace enginetest;

// A polymer film of 250 Å with some absorption on an oxide, measured through silicon against a
// water of Nb `water`.
Parameters polymerFilm(double polymerNb, double water, double absorption = 0.0)
{
    Parameters p = nickelFilm();
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.maxIterations = 100;
    p.thickness = {5.0, 400.0, 0.01};
    p.layers = {{0, 0, kOxideNb, kOxideNb, 0, 0, 0, 15.0, 0, 3.0},
                {0, 0, polymerNb, polymerNb, absorption, 0, 0, 250.0, 0, 5.0},
                {0, 0, water, water, 1e-3, 0, 0, 0.0, 0, 4.0}};
    return p;
}

TEST(SolventInALine, GivesTheCurveOfTheLineTypedWithTheMixedNb)
{
    const double phi = 0.3;
    const struct {
        const char* name;
        std::string additions;
        double solventNb, solventAbsorption;  // what the line is mixed with
    } cases[] = {
        {"the backing medium", "fronting = 0.0207\nsolvent = 2 0.3\n", kHeavyWater, 1e-3},
        {"its own Nb", "fronting = 0.0207\nsolvent = 2 0.3 0 1 0.0207\n", kMatched, 0.0},
        {"fitted, under vacuum", "solvent = 2 0.3 0.1 0.5\n", kHeavyWater, 1e-3},
    };
    for (const auto& c : cases) {
        const std::string fronting = c.additions.rfind("fronting", 0) == 0 ? "fronting = 0.0207\n" : "";
        const std::vector<Point> mixed = modelCurve(polymerFilm(kPolymerNb, kHeavyWater, 4e-3), c.additions, 80, 0.0012);
        const std::vector<Point> typed = modelCurve(
            polymerFilm((1 - phi) * kPolymerNb + phi * c.solventNb, kHeavyWater, (1 - phi) * 4e-3 + phi * c.solventAbsorption),
            fronting, 80, 0.0012);
        ASSERT_EQ(mixed.size(), typed.size());
        for (std::size_t i = 0; i < mixed.size(); ++i) EXPECT_NEAR(mixed[i].y, typed[i].y, 1e-12 * typed[i].y) << c.name << i;
    }
}

// The bound coherent scattering lengths of the shipped nbdat3.dat (fm) and the DMPC volumes of
// the shipped lipid table (Å³).
constexpr double kH = static_cast<double>(-3.7409f), kD = static_cast<double>(6.674f),
                 kC = static_cast<double>(6.6484f), kN = static_cast<double>(9.36f),
                 kO = static_cast<double>(5.805f), kP = static_cast<double>(5.13f);
constexpr double kHeadVolume = 319.0, kTailVolume = 782.0;

TEST(LipidLeaflet, PartsTakeTheirNbFromTheAreaTheThicknessAndTheTable)
{
    const Bilayer b;
    const double headB = 10 * kC + 18 * kH + kN + 8 * kO + kP;  // C10H18NO8P
    for (const char* lipid : {"DMPC", "d54-DMPC"}) {
        const double tailB = std::string(lipid) == "DMPC" ? 26 * kC + 54 * kH : 26 * kC + 54 * kD;  // C26H54, C26D54
        for (double water : {kHeavyWater, kWater}) {
            FitFolder folder(bilayer(b, water), gridData(40, 0.006, 0.004));
            testsupport::writeFile(folder.folder.file("sepdrin35.mdl"), bilayerAdditions(b, lipid));
            PreparedCall call(folder.folder.path());
            std::vector<sepdrin::LayerLine> lines;
            ASSERT_TRUE(sepdrin::componentLines(call.call, sepdrin::currentValues(call.call), lines));
            // Volume fraction V/(A·t) of molecules at b/V, the water the rest; Nb in 1E-4 Å⁻².
            auto nb = [&](double bFm, double volume, double thickness) {
                const double fraction = volume / (b.area * thickness);
                return (fraction * bFm * 1e-5 / volume + (1 - fraction) * water * 1e-4) / 1e-4;
            };
            const double heads = nb(headB, kHeadVolume, b.heads), tails = nb(tailB, kTailVolume, b.tails);
            const double expected[] = {(1 - b.oxideSolvent) * kOxideNb + b.oxideSolvent * water, heads, tails, tails, heads};
            for (std::size_t i = 0; i < 5; ++i)
                EXPECT_NEAR(lines[i].nb1, expected[i], 1e-12) << lipid << " water " << water << " line " << i + 1;
        }
    }
}

TEST(LipidLeaflet, EachSpectrumOfADoubleFitTakesItsOwnBackingMedium)
{
    // Spectrum 1 against D₂O, spectrum 2 against H₂O: the tails of d54-DMPC and the oxide's
    // solvent take each spectrum's water.
    const Bilayer b;
    Parameters p = bilayer(b, kHeavyWater);
    p.doubleFit = 1;
    p.names = {"data1.dat", "", "calc1.dat", "data2.dat", "", "calc2.dat"};
    p.layers.back().nb2 = kWater;
    FitFolder folder(p, gridData(40, 0.006, 0.004));
    testsupport::writeFile(folder.folder.file("data2.dat"), gridData(40, 0.006, 0.004));
    testsupport::writeFile(folder.folder.file("sepdrin35.mdl"), bilayerAdditions(b, "d54-DMPC"));
    PreparedCall call(folder.folder.path());
    std::vector<sepdrin::LayerLine> lines;
    ASSERT_TRUE(sepdrin::componentLines(call.call, sepdrin::currentValues(call.call), lines));
    const double tailB = 26 * kC + 54 * kD, fraction = kTailVolume / (b.area * b.tails);
    for (const auto& [water, nb] : {std::pair{kHeavyWater, lines[2].nb1}, std::pair{kWater, lines[2].nb2}})
        EXPECT_NEAR(nb, (fraction * tailB * 1e-5 / kTailVolume + (1 - fraction) * water * 1e-4) / 1e-4, 1e-12) << water;
    EXPECT_NEAR(lines[0].nb1, (1 - b.oxideSolvent) * kOxideNb + b.oxideSolvent * kHeavyWater, 1e-15);
    EXPECT_NEAR(lines[0].nb2, (1 - b.oxideSolvent) * kOxideNb + b.oxideSolvent * kWater, 1e-15);
}

TEST(LipidLeaflet, OverfilledPartIsOutsideItsDomain)
{
    const Bilayer b;
    FitFolder folder(bilayer(b, kHeavyWater), gridData(40, 0.006, 0.004));
    testsupport::writeFile(folder.folder.file("sepdrin35.mdl"), bilayerAdditions(b));
    PreparedCall call(folder.folder.path());
    sepdrin::ResidualOptions o;
    o.cost = sepdrin::CostKind::Chi2;
    sepdrin::Residuals residuals(call.call, o);
    std::vector<double> t, costs;
    // The heads fill 319/(60·t): all of a thickness of 5.3167 Å, more than all below it; the tails
    // of 782 Å³ fill all of 15 Å at 52.13 Å² a molecule.
    const struct {
        double headThickness, area;
        bool inside;
    } cases[] = {{5.32, 60.0, true}, {5.31, 60.0, false}, {8.0, 52.14, true}, {8.0, 52.13, false}, {8.0, -60.0, false}};
    for (const auto& c : cases) {
        sepdrin::Values v = sepdrin::currentValues(call.call);
        v.lines[1].thickness = c.headThickness;
        v.area[1] = c.area;
        EXPECT_EQ(residuals.at(v, false, t, costs), c.inside) << c.headThickness << " " << c.area;
    }
}

TEST(LipidLeaflet, ListingSaysWhereTheBoundsReachAnOverfilledPart)
{
    const Bilayer b;
    const struct {
        std::string bounds;
        std::vector<std::string> lines;  // the domain lines of the inner leaflet
    } cases[] = {
        // The layer table's thickness min of 1 Å and the area's max of 90 Å².
        {"",
         {" Leaflet domain   : the head groups overfill thickness_2 below 319/area_per_molecule_2 (3.544 at its max), "
          "which the bounds allow: no method goes there",
          " Leaflet domain   : the tails overfill thickness_3 below 782/area_per_molecule_2 (8.689 at its max), which "
          "the bounds allow: no method goes there"}},
        // Bounds that keep both parts in the domain at every area.
        {"bounds = thickness_2 6 20\nbounds = thickness_3 9 20\n", {}},
    };
    for (const auto& c : cases) {
        FitFolder folder(bilayer(b, kHeavyWater), gridData(40, 0.006, 0.004));
        testsupport::writeFile(folder.folder.file("sepdrin35.mdl"), bilayerAdditions(b) + c.bounds);
        PreparedCall call(folder.folder.path());
        std::vector<std::string> domain;
        for (const std::string& line :
             sepdrin::componentLines(call.call, sepdrin::FittedVector(call.call, sepdrin::currentValues(call.call))))
            if (line.find("thickness_2 ") != std::string::npos || line.find("thickness_3 ") != std::string::npos)
                domain.push_back(line);
        EXPECT_EQ(domain, c.lines) << c.bounds;
    }
}

TEST(LipidLeaflet, ListingCallsATiedAreaTiedAndGivesTheDomainItsTieReaches)
{
    const Bilayer b;
    const std::string leaflet = " Leaflet          : DMPC, head groups on line 5, tails on line 4, area_per_molecule_4 = 60 tied";
    const struct {
        std::string ties;
        std::vector<std::string> lines;  // of the outer leaflet, whose area a tie sets
    } cases[] = {
        // A copy of the inner area reaches its max of 90; the thicknesses copy the inner ones, down
        // to the layer table's min of 1 Å.
        {"",
         {leaflet,
          " Leaflet domain   : the head groups overfill thickness_5 below 319/area_per_molecule_4 (3.544 at its max), "
          "which the bounds allow: no method goes there",
          " Leaflet domain   : the tails overfill thickness_4 below 782/area_per_molecule_4 (8.689 at its max), which "
          "the bounds allow: no method goes there"}},
        // A computed area with no max of its own: the domain is not known.
        {"tie = area_per_molecule_4 = 1 * area_per_molecule_2\n", {leaflet}},
        // A computed area with a bounds line: its max.
        {"tie = area_per_molecule_4 = 1 * area_per_molecule_2\nbounds = area_per_molecule_4 50 70\n",
         {leaflet,
          " Leaflet domain   : the head groups overfill thickness_5 below 319/area_per_molecule_4 (4.557 at its max), "
          "which the bounds allow: no method goes there",
          " Leaflet domain   : the tails overfill thickness_4 below 782/area_per_molecule_4 (11.17 at its max), which "
          "the bounds allow: no method goes there"}},
    };
    for (const auto& c : cases) {
        // The outer leaflet's area with a range of its own, which its tie overrides.
        std::string additions = bilayerAdditions(b);
        const std::string outerLeaflet = "leaflet = 4 DMPC 60 reverse";
        additions.replace(additions.find(outerLeaflet), outerLeaflet.size(), "leaflet = 4 DMPC 60 40 90 reverse");
        if (!c.ties.empty()) {
            const std::string plain = "tie = area_per_molecule_4 = area_per_molecule_2\n";
            additions.replace(additions.find(plain), plain.size(), c.ties);
        }
        FitFolder folder(bilayer(b, kHeavyWater), gridData(40, 0.006, 0.004));
        testsupport::writeFile(folder.folder.file("sepdrin35.mdl"), additions);
        PreparedCall call(folder.folder.path());
        std::vector<std::string> outer;
        for (const std::string& line :
             sepdrin::componentLines(call.call, sepdrin::FittedVector(call.call, sepdrin::currentValues(call.call))))
            if (line.find("area_per_molecule_4") != std::string::npos) outer.push_back(line);
        EXPECT_EQ(outer, c.lines) << c.ties;
    }
}

TEST(LipidLeaflet, FitWritesTheSameFilesAtOneThreeAndEightThreads)
{
    const Bilayer truth;
    Bilayer start = truth;
    start.heads = 7.5, start.tails = 15.8, start.area = 63.0;
    const std::string data = measured(modelCurve(bilayer(truth, kHeavyWater), bilayerAdditions(truth), 60, 0.004), 0.05, 8);
    std::string first;
    for (int threads : {1, 3, 8, 1}) {
        FitFolder folder(bilayer(start, kHeavyWater), data);
        testsupport::writeFile(folder.folder.file("sepdrin35.cfg"), "cost = chi2\n");
        testsupport::writeFile(folder.folder.file("sepdrin35.mdl"), bilayerAdditions(start));
        reflectivity::setEvaluationThreads(threads);
        const bool ran = sepdrin::runLeastSquares(folder.folder.path());
        reflectivity::setEvaluationThreads(0);
        ASSERT_TRUE(ran) << folder.read("sepdrin35.out");
        const std::string files = folder.read("sepdrin35.ou3") + folder.read("calc1.dat") + folder.read("sepdrin35.out");
        if (first.empty()) first = files;
        EXPECT_TRUE(files == first) << threads << " threads";
    }
}

struct Slip {
    const char* file;
    const char* words;  // in the one listing line
};

TEST(SoftMatterKeys, SlipStopsTheCallWithOneLineNamingTheLineAndKey)
{
    const Bilayer b;
    const std::string data = gridData(40, 0.006, 0.004);
    const Slip slips[] = {
        {"value = 1phi 0.3 0 1", "sepdrin35.mdl line 1: value: \"1phi\" is no name: a letter, then letters, digits"},
        {"value = thickness_1 3 0 5", "sepdrin35.mdl line 1: value: thickness_1 is the name of a value of the model"},
        {"value = solvent_9 3 0 5", "value: solvent_9 is the name of a value of the model"},
        {"value = phi 0.3 0", "sepdrin35.mdl line 1: value: must be <name> <start> <min> <max>"},
        {"value = phi x 0 1", "sepdrin35.mdl line 1: value: the start must be a number, not \"x\""},
        {"value = phi 2 0 1", "sepdrin35.mdl line 1: value: the value 2 is outside 0 to 1"},
        {"value = phi 0.3 1 0", "sepdrin35.mdl line 1: value: the min 1 is above the max 0"},
        {"value = phi 0.3 0 1\nvalue = phi 0.2 0 1", "sepdrin35.mdl line 2: value: phi given twice (first on line 1)"},
        {"solvent = 6 0.2", "sepdrin35.mdl line 1: solvent: the line must be a line of the layer table from 1 to 5, not \"6\""},
        {"solvent = 0 0.2 0.0635", "solvent: the line must be a line of the layer table from 1 to 6, not \"0\""},
        {"solvent = 1.5 0.2", "solvent: the line must be a line of the layer table from 1 to 5, not \"1.5\""},
        {"solvent = 1", "sepdrin35.mdl line 1: solvent: must be <line> <fraction> [<min> <max>] [<Nb>]"},
        {"solvent = 1 0.2 0 1 0.0635 7", "solvent: must be <line> <fraction> [<min> <max>] [<Nb>]"},
        {"solvent = 1 1.2", "sepdrin35.mdl line 1: solvent: the fraction: 1.2 is not from 0 to 1"},
        {"solvent = 1 0.2 0 1.5", "solvent: the fraction: 1.5 is not from 0 to 1"},
        {"solvent = 1 0.2 0.3 0.5", "solvent: the value 0.2 is outside 0.3 to 0.5"},
        {"solvent = 1 0.2 0 1 water", "solvent: the Nb of the solvent must be a number, not \"water\""},
        {"solvent = 1 0.2 0 1 1e39", "solvent: the Nb of the solvent must be above -10 and below 100"},
        {"solvent = 1 0.2\n\nsolvent = 1 0.3", "sepdrin35.mdl line 3: solvent: line 1 is already taken by the solvent of line 1"},
        {"leaflet = 2 DMPC 60\nsolvent = 3 0.1", "sepdrin35.mdl line 2: solvent: line 3 is already taken by the leaflet of line 1"},
        {"solvent = 3 0.1\nleaflet = 2 DMPC 60", "sepdrin35.mdl line 2: leaflet: line 3 is already taken by the solvent of line 1"},
        {"leaflet = 2 DMPC 60\nleaflet = 3 DMPC 60", "line 2: leaflet: line 3 is already taken by the leaflet of line 1"},
        {"leaflet = 5 DMPC 60", "sepdrin35.mdl line 1: leaflet: the first line must be a line of the layer table from 1 to 4, not \"5\""},
        {"leaflet = 2 DMPC", "leaflet: must be <first line> <lipid> <area per molecule> [<min> <max>] [reverse]"},
        {"leaflet = 2 DMPC 60 flipped", "leaflet: must be <first line> <lipid> <area per molecule> [<min> <max>] [reverse]"},
        {"leaflet = 2 DMPC -60", "sepdrin35.mdl line 1: leaflet: the area per molecule: -60 is not above 0"},
        {"leaflet = 2 DMPC 60 0 80", "leaflet: the area per molecule: 0 is not above 0"},
        {"leaflet = 2 DMPC 60 70 80", "leaflet: the value 60 is outside 70 to 80"},
        {"leaflet = 2 DMPC sixty", "leaflet: the area per molecule must be a number, not \"sixty\""},
        {"\nleaflet = 2 XPC 60", "sepdrin35.mdl line 2: leaflet: no lipid XPC in lipids.dat (DLPC, DMPC"},
        {"leaflet = 2 DMPC 60\ntie = Nb1_2 = 0.01", "sepdrin35.mdl line 2: tie: Nb1_2 is given by the leaflet of line 1"},
        {"leaflet = 2 DMPC 60\nbounds = Nb1_3 0 0.01", "sepdrin35.mdl line 2: bounds: Nb1_3 is given by the leaflet of line 1"},
        {"leaflet = 2 DMPC 60\nprior = Nb1_3 gaussian 0 1", "line 2: prior: Nb1_3 is given by the leaflet of line 1"},
        {"leaflet = 2 DMPC 60\nbounds = area_per_molecule_3 50 70", "bounds: unknown value \"area_per_molecule_3\""},
        {"bounds = solvent_1 0 1", "sepdrin35.mdl line 1: bounds: unknown value \"solvent_1\""},
        {"value = phi 0.3 0 1\ntie = thickness_1 = 2 * half",
         "sepdrin35.mdl line 2: tie: unknown value \"half\" (thickness_N, roughness_N, Nb1_N with N from 1 to 6, coef, "
         "resolution, background_1, phi)"},
        // The start in the domain: the heads of 319 Å³ overfill 8 Å at 30 Å² a molecule.
        {"leaflet = 2 DMPC 30 20 90", "sepdrin35.mdl line 1: leaflet: the head groups of DMPC overfill line 2 at the start"},
        {"solvent = 1 0.2 0 1\ntie = solvent_1 = 1.5", "tie: solvent_1 = 1.5 gives 1.5 at the start: above 1, above which a "
                                                       "solvent cannot go"},
    };
    for (const auto& [name, run] : methodsPastTheStepSearch()) {
        for (const Slip& slip : slips) {
            FitFolder folder(bilayer(b, kHeavyWater), data);
            testsupport::writeFile(folder.folder.file("sepdrin35.mdl"), slip.file);
            EXPECT_FALSE(run(folder.folder.path())) << name << ": " << slip.file;
            const std::vector<std::string> listing = folder.listing();
            ASSERT_EQ(listing.size(), 1u) << name << ": " << slip.file;
            EXPECT_NE(listing[0].find(slip.words), std::string::npos) << name << ": " << listing[0];
            EXPECT_FALSE(std::filesystem::exists(folder.folder.file("sepdrin35.ou3"))) << name << ": " << slip.file;
        }
    }
}

TEST(FreeValue, IsFittedThroughATieAndNamedInEveryResultFile)
{
    // The nickel film's thickness is twice a free value.
    Parameters p = nickelFilm();
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.maxIterations = 100;
    p.layers[0].roughnessMark = 1;
    const std::string data = measured(engineCurve(nickelFilm(), 60, 0.006, 0.0015), 0.05, 4);
    for (const auto& [name, run] : methodsPastTheStepSearch()) {
        FitFolder folder(p, data);
        testsupport::writeFile(folder.folder.file("sepdrin35.cfg"), "cost = chi2\nwalkers = 8\nsteps = 300\nseed = 3\n");
        testsupport::writeFile(folder.folder.file("sepdrin35.mdl"), "value = half 140 100 200\ntie = thickness_1 = 2 * half\n");
        ASSERT_TRUE(run(folder.folder.path())) << name << folder.read("sepdrin35.out");
        const std::map<std::string, FileValue> values = uncertaintyValues(folder.read("sepdrin35.ou3"));
        ASSERT_EQ(values.count("half"), 1u) << name << folder.read("sepdrin35.ou3");
        EXPECT_NEAR(values.at("half").value, 150.0, 1.0) << name;
        EXPECT_NE(folder.read("sepdrin35.out").find(" Free value       : half = 140 fitted from 100 to 200"),
                  std::string::npos)
            << name;
        if (std::string(name) != "sampler") continue;
        EXPECT_NE(folder.read("sepdrin35.chn").find(" half"), std::string::npos);
        EXPECT_NE(folder.read("sepdrin35.ou4").find("    0 half"), std::string::npos) << folder.read("sepdrin35.ou4");
    }
}

// Three made-up contrasts of the polymer film, its solvent fraction φ one value of the joint fit.
TEST(SolventInALine, OneFractionSharedByThreeContrastsIsRecoveredWithinItsSigma)
{
    constexpr double kPhi = 0.23;
    ScratchFolder scratch;
    const fs::path joint = scratch.path();
    std::string file;
    std::uint64_t seed = 31;
    for (const auto& [member, water] : {std::pair{"d2o", kHeavyWater}, std::pair{"cmw", kMatched}, std::pair{"h2o", kWater}}) {
        Parameters truth = polymerFilm(kPolymerNb, water);
        const std::string additions = "fronting = 0.0207\nsolvent = 2 " + std::to_string(kPhi) + "\n";
        const std::vector<Point> curve = modelCurve(truth, additions, 90, 0.0012);
        Parameters start = truth;
        start.layers[1].thicknessMark = 1;
        start.layers[1].thickness = 240.0;
        start.names[1] = "prof1.dat";
        start.profileWanted = 1;
        writeText(joint / member / "sepdrin35.in", start.text());
        writeText(joint / member / "data1.dat", measured(curve, 0.05, seed++));
        writeText(joint / member / "sepdrin35.mdl", "fronting = 0.0207\nsolvent = 2 0.4 0 0.9\n");
        writeText(joint / member / "sepdrin35.ou1", "0\r\n");
        file += std::string("member = ") + member + "\n";
    }
    writeText(joint / "sepdrin35.jnt", file + "share = thickness_2 solvent_2\n");
    writeText(joint / "sepdrin35.cfg", "cost = chi2\n");
    ASSERT_TRUE(sepdrin::runLeastSquares(joint.string())) << readText(joint / "sepdrin35.out");
    const std::map<std::string, FileValue> values = uncertaintyValues(readText(joint / "sepdrin35.ou3"));
    ASSERT_EQ(values.count("d2o.solvent_2"), 1u) << readText(joint / "sepdrin35.ou3") << readText(joint / "sepdrin35.out");
    const FileValue phi = values.at("d2o.solvent_2");
    ASSERT_GT(phi.sigma, 0.0);
    EXPECT_LT(std::abs(phi.value - kPhi), phi.sigma) << phi.value << " ± " << phi.sigma;
    // Each member writes the Nb its solvent gives, named, with the σ the fraction carries.
    for (const auto& [member, water] : {std::pair{"d2o", kHeavyWater}, std::pair{"h2o", kWater}}) {
        const std::string listing = readText(joint / member / "sepdrin35.out");
        EXPECT_NE(listing.find(" Derived Nb       : Nb1_2 = "), std::string::npos) << listing;
        const std::vector<std::string> lines = textLines(readText(joint / member / "sepdrin35.ou3"));
        std::istringstream in(lines.back());
        int line = 0;
        std::string name, mark;
        double value = 0, sigma = 0;
        in >> line >> name >> value >> sigma >> mark;
        EXPECT_EQ(line, 2);
        EXPECT_EQ(name, "Nb1");
        EXPECT_EQ(mark, "tied");
        EXPECT_NEAR(value, (1 - phi.value) * kPolymerNb + phi.value * water, 1e-5);
        EXPECT_NEAR(sigma, std::abs(water - kPolymerNb) * phi.sigma, 0.02 * std::abs(water - kPolymerNb) * phi.sigma);
        // The density profile shows the mixed Nb in the middle of the film (15 + 125 Å deep): the
        // value held there is that of the first row past it.
        double nb = NAN;
        const std::vector<std::string> rows = textLines(readText(joint / member / "prof1.dat"));
        for (std::size_t i = 1; i < rows.size() && std::isnan(nb); ++i) {
            std::istringstream row(rows[i]);
            double z = 0, density = 0;
            if (row >> z >> density && z >= 140.0) nb = density;
        }
        EXPECT_NEAR(nb, (1 - phi.value) * kPolymerNb + phi.value * water, 1e-4) << member;
    }
}

}  // namespace
