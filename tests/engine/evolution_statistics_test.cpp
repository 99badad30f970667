// The evolution from wide bounds reaches the global minimum of nickel on titanium on silicon at
// 10 % noise, where a search that misses ends with the two layers swapped: the least squares'
// reduced cost from the truth, from seeds 1 to 5 (the benchmark evolutionSeeds tries ten).
#include "engine/methods/fit_methods.h"

#include "fit_fixture.h"
#include "method_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace enginetest;

TEST(EvolutionStatistics, EverySeedReachesTheGlobalMinimumFromWideBounds)
{
    FitFolder f(wideBilayerSearch(), wideBilayerData());
    ASSERT_TRUE(sepdrin::runLeastSquares(f.folder.path()));
    const double global = readResult(f).reducedCost;
    for (int seed = 1; seed <= 5; ++seed) {
        testsupport::writeFile(f.folder.file("sepdrin35.in"), wideBilayerSearch().text());
        testsupport::writeFile(f.folder.file("sepdrin35.cfg"), "seed = " + std::to_string(seed) + "\r\n");
        ASSERT_TRUE(sepdrin::runEvolution(f.folder.path())) << f.read("sepdrin35.out");
        EXPECT_LE(readResult(f).reducedCost, global * (1.0 + 1e-4)) << "seed " << seed;
    }
}

}  // namespace
