// The chain file read back: what a sampling writes at the limits of its settings reads as it was
// written, and a damaged chain whose numbers leave their ranges is refused, saying where, before
// any count is made of them.
#include "engine/files/chain_file.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace sepdrin;

namespace {

// The column-name line that follows the settings line in every header built below.
const std::string kNames = "# step walker loglike thickness_1\r\n";

// Builds the two header lines: the settings line ending in cost=chi2, then the column names.
std::string header(const std::string& settings)
{
    return "# sepdrin35.chn " + settings + " cost=chi2\r\n" + kNames;
}

}  // namespace

// Thin 1000000000 and seed 4294967295 are the largest values the range checks below allow. Steps
// 1000000000 and 2000000000 are read back exactly.
TEST(ChainFile, ChainAtTheLimitsOfTheSettingsReadsBack)
{
    ChainHeader h;
    h.walkers = 2;
    h.values = 1;
    h.thin = 1000000000;
    h.seed = 4294967295ULL;
    h.cost = "log";
    h.names = {"thickness_1"};
    // Two walkers with one value each give 2 values per step, read walker after walker and step
    // after step. The second list passed per step does not appear in c.values.
    const std::string text = chainHeaderText(h) + chainStepText(1000000000, h, {500.5, 499.5}, {-3.5, -4}) +
                             chainStepText(2000000000, h, {501, 498}, {-3, -5});
    const ChainContents c = readChain(text);
    EXPECT_EQ(c.header.thin, 1000000000);
    EXPECT_EQ(c.header.seed, 4294967295ULL);
    EXPECT_EQ(c.steps, (std::vector<long long>{1000000000, 2000000000}));
    EXPECT_EQ(c.values, (std::vector<double>{500.5, 499.5, 501, 498}));
    EXPECT_FALSE(c.cutShort);
}

// Each text must make readChain throw std::runtime_error with exactly the given message. If
// readChain returns at all, the case fails.
TEST(ChainFile, NumbersOutOfTheirRangesAreRefusedSayingWhere)
{
    const std::string good = "walkers=2 values=1 thin=1 seed=5";
    const struct {
        const char* what;
        std::string text;
        const char* says;
    } cases[] = {
        // The step after the first one no longer a long long.
        {"thin beyond long long's half",
         header("walkers=2 values=1 thin=5000000000000000000 seed=5") +
             "5000000000000000000 1 -1 5\r\n5000000000000000000 2 -1 5\r\n5000000000000000000 1 -1 5\r\n",
         "line 1: thin=5000000000000000000 is not a whole number from 1 to 1000000000"},
        {"thin the largest long long",
         header("walkers=2 values=1 thin=9223372036854775807 seed=5") +
             "9223372036854775807 1 -1 5\r\n9223372036854775807 2 -1 5\r\n9223372036854775807 1 -1 5\r\n",
         "line 1: thin=9223372036854775807 is not a whole number from 1 to 1000000000"},
        {"walkers beyond every type", header("walkers=99999999999999999999 values=1 thin=1 seed=5"),
         "line 1: walkers=99999999999999999999 is not a whole number from 2 to 100000"},
        {"walkers beyond int", header("walkers=4294967298 values=1 thin=1 seed=5"),
         "line 1: walkers=4294967298 is not a whole number from 2 to 100000"},
        {"values beyond int", header("walkers=2 values=99999999999 thin=1 seed=5"),
         "line 1: values=99999999999 is not a whole number from 1 to 1202"},
        // Walkers × values in the billions: refused at its header, no sample read or kept.
        {"an absurd size", "# sepdrin35.chn walkers=100000 values=100000 thin=1 seed=5 cost=log\r\n",
         "line 1: values=100000 is not a whole number from 1 to 1202"},
        {"no walkers", header("walkers=0 values=1 thin=1 seed=5"), "line 1: walkers=0 is not a whole number from 2 to 100000"},
        {"seed", header("walkers=2 values=1 thin=1 seed=18446744073709551616"),
         "line 1: seed=18446744073709551616 is not a whole number from 0 to 4294967295"},
        {"signed walkers", header("walkers=-2 values=1 thin=1 seed=5"), "line 1: not walkers=<number>"},
        {"step beyond every type", header(good) + "99999999999999999999 1 -1 5\r\n",
         "line 3: 99999999999999999999 is not a step from 1 to 1000000000000000000"},
        {"step beyond the range", header(good) + "9223372036854775807 1 -1 5\r\n",
         "line 3: 9223372036854775807 is not a step from 1 to 1000000000000000000"},
        {"walker beyond int", header(good) + "1 1 -1 5\r\n1 4294967298 -1 5\r\n", "line 4: walker 2 expected"},
        {"signed step", header(good) + "-1 1 -1 5\r\n", "line 3: not a sample"},
    };
    for (const auto& c : cases) {
        try {
            readChain(c.text);
            // Reached only when readChain returned without throwing.
            ADD_FAILURE() << c.what;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.says) << c.what;
        }
    }
}
