// The evolution from wide bounds reaches the global minimum of nickel on titanium on silicon at
// 10 % noise, where a search that misses ends with the two layers swapped: the least squares'
// reduced cost from the truth, from every seed of a case (the benchmark evolutionSeeds tries ten).
#include "engine/methods/fit_methods.h"

#include "fit_fixture.h"
#include "method_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace enginetest;

struct SearchCase {
    const char* name;
    std::function<Parameters()> search;
    std::function<std::string()> data;
    std::string settings;  // sepdrin35.cfg beside the seed
    int seeds;             // seeds 1 to this
};

class EvolutionStatistics : public ::testing::TestWithParam<SearchCase> {};

TEST_P(EvolutionStatistics, EverySeedReachesTheGlobalMinimumFromWideBounds)
{
    const SearchCase& c = GetParam();
    FitFolder f(c.search(), c.data());
    testsupport::writeFile(f.folder.file("sepdrin35.cfg"), c.settings);
    ASSERT_TRUE(sepdrin::runLeastSquares(f.folder.path()));
    const double global = readResult(f).reducedCost;
    for (int seed = 1; seed <= c.seeds; ++seed) {
        testsupport::writeFile(f.folder.file("sepdrin35.in"), c.search().text());
        testsupport::writeFile(f.folder.file("sepdrin35.cfg"), c.settings + "seed = " + std::to_string(seed) + "\r\n");
        ASSERT_TRUE(sepdrin::runEvolution(f.folder.path())) << f.read("sepdrin35.out");
        EXPECT_LE(readResult(f).reducedCost, global * (1.0 + 1e-4)) << "seed " << seed << ", global " << global;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EvolutionStatistics,
    ::testing::Values(
        // Silicon's roughness fitted, the scale held, data to 0.077 Å⁻¹ with the resolution.
        SearchCase{"RoughSubstrate", wideBilayerSearch, [] { return wideBilayerData(); }, "", 5},
        // The scale fitted, χ², data to 0.058 Å⁻¹ without resolution.
        SearchCase{"ScaleFitted", scaledBilayerSearch, [] { return scaledBilayerData(); }, "cost = chi2\r\n", 10}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
