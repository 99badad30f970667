// A made-up DMPC bilayer on silicon oxide measured at three contrasts with 5 % noise, fitted back
// jointly: every value within 2 σ of the truth, and the least squares' σ of the area per molecule
// against the spread of the posterior the sampler draws.
#include "engine/calls/method_calls.h"

#include "soft_matter_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace enginetest;

// The joint folder of the bilayer against D₂O, a water matched to silicon and H₂O, started away
// from the truth; the thicknesses, the roughness, the oxide's solvent and the area shared. The
// data are made with the window, so the fits smear with it too (smearing = part).
void writeBilayerContrasts(const fs::path& joint, const Bilayer& truth, const Bilayer& start, const std::string& settings)
{
    std::string file;
    std::uint64_t seed = 51;
    for (const auto& [member, water] : {std::pair{"d2o", kHeavyWater}, std::pair{"cmw", kMatched}, std::pair{"h2o", kWater}}) {
        const std::vector<Point> curve = modelCurve(bilayer(truth, water), bilayerAdditions(truth), 120, 0.002);
        writeText(joint / member / "sepdrin35.in", bilayer(start, water).text());
        writeText(joint / member / "data1.dat", measured(curve, 0.05, seed++));
        writeText(joint / member / "sepdrin35.mdl", bilayerAdditions(start));
        writeText(joint / member / "sepdrin35.ou1", "0\r\n");
        file += std::string("member = ") + member + "\n";
    }
    writeText(joint / "sepdrin35.jnt",
              file + "share = thickness_1 roughness_1 thickness_2 thickness_3 solvent_1 area_per_molecule_2\n");
    writeText(joint / "sepdrin35.cfg", settings);
}

// The posterior's standard deviation of each value of a summary file "sepdrin35.ou4".
std::map<std::string, double> posteriorSd(const std::string& text)
{
    std::map<std::string, double> sd;
    const std::vector<std::string> lines = textLines(text);
    std::istringstream head(lines.at(0));
    int walkers = 0, values = 0;
    long long steps = 0, burn = 0, thin = 0;
    head >> walkers >> steps >> burn >> thin >> values;
    for (int i = 1; i <= values; ++i) {
        std::istringstream in(lines.at(static_cast<std::size_t>(i)));
        int line = 0;
        std::string name;
        double median = 0, lower = 0, upper = 0, mean = 0, deviation = 0;
        in >> line >> name >> median >> lower >> upper >> mean >> deviation;
        sd[name] = deviation;
    }
    return sd;
}

TEST(LipidLeaflet, BilayerAtThreeContrastsIsFittedBackAndItsAreaSigmaMatchesThePosterior)
{
    const Bilayer truth;
    Bilayer start;
    start.oxide = 13.0, start.oxideSolvent = 0.2, start.heads = 7.5, start.tails = 15.8, start.area = 63.0;
    start.roughness = 4.0;
    ScratchFolder fit, sample;
    writeBilayerContrasts(fit.path(), truth, start, "cost = chi2\nsmearing = part\n");
    ASSERT_TRUE(sepdrin::runLeastSquares(fit.path().string())) << readText(fit.path() / "sepdrin35.out");
    const std::map<std::string, FileValue> values = uncertaintyValues(readText(fit.path() / "sepdrin35.ou3"));
    const std::map<std::string, double> truths = {{"d2o.thickness_1", truth.oxide},   {"d2o.roughness_1", truth.roughness},
                                                  {"d2o.thickness_2", truth.heads},   {"d2o.thickness_3", truth.tails},
                                                  {"d2o.solvent_1", truth.oxideSolvent}, {"d2o.area_per_molecule_2", truth.area}};
    for (const auto& [name, value] : truths) {
        ASSERT_EQ(values.count(name), 1u) << name << readText(fit.path() / "sepdrin35.ou3");
        const FileValue& v = values.at(name);
        ASSERT_GT(v.sigma, 0.0) << name;
        EXPECT_LT(std::abs(v.value - value), 2 * v.sigma) << name << ": " << v.value << " ± " << v.sigma;
    }
    // The member's listing says where the bounds reach thicknesses the molecules overfill, and
    // names the Nb each leaflet gives its lines.
    const std::string listing = readText(fit.path() / "d2o" / "sepdrin35.out");
    EXPECT_NE(listing.find(" Leaflet domain   : the tails overfill thickness_3 below 782/area_per_molecule_2 (8.689 "
                           "at its max), which the bounds allow: no method goes there"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find(" Derived Nb       : Nb1_3 = "), std::string::npos) << listing;

    // The sampler from the same start: the posterior of the area is Gaussian enough that its
    // spread is the σ of the curvature at the best values.
    writeBilayerContrasts(sample.path(), truth, start,
                          "cost = chi2\nsmearing = part\nwalkers = 24\nsteps = 2500\nburn = 500\nseed = 7\n");
    ASSERT_TRUE(sepdrin::runPosteriorSampling(sample.path().string())) << readText(sample.path() / "sepdrin35.out");
    const std::map<std::string, double> sd = posteriorSd(readText(sample.path() / "sepdrin35.ou4"));
    ASSERT_EQ(sd.count("d2o.area_per_molecule_2"), 1u) << readText(sample.path() / "sepdrin35.ou4");
    const double sigma = values.at("d2o.area_per_molecule_2").sigma, spread = sd.at("d2o.area_per_molecule_2");
    EXPECT_NEAR(sigma, spread, 0.1 * spread) << "least squares " << sigma << ", posterior " << spread;

    // No sample of the chain overfills a part: the heads (319 Å³) and tails (782 Å³) fit in
    // their thicknesses at every area drawn.
    std::map<std::string, std::size_t> column;
    long long samples = 0;
    for (const std::string& line : textLines(readText(sample.path() / "sepdrin35.chn"))) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;) words.push_back(word);
        if (words.size() > 3 && words[0] == "#" && words[1] == "step")
            for (std::size_t i = 4; i < words.size(); ++i) column[words[i]] = i - 1;
        if (words.empty() || words[0][0] == '#' || column.empty()) continue;
        const double heads = std::stod(words.at(column.at("d2o.thickness_2")));
        const double tails = std::stod(words.at(column.at("d2o.thickness_3")));
        const double area = std::stod(words.at(column.at("d2o.area_per_molecule_2")));
        EXPECT_LE(319.0 / (area * heads), 1.0) << line;
        EXPECT_LE(782.0 / (area * tails), 1.0) << line;
        ++samples;
    }
    EXPECT_EQ(samples, 24 * 2500);
}

}  // namespace
