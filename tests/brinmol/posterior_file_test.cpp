// The chain and the summary of a posterior sampling as the fitting window reads them, whether
// they belong to the last fit, the values named as the grid names them, and the counts of the
// corner plot against a direct count.
#include "brinmol/files/posterior_file.h"

#include "posterior_fixtures.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

using namespace brinmol;
using brinmol::test::chainText;
using brinmol::test::kSummary;

TEST(PosteriorFile, TheChainAndTheSummaryAreRead)
{
    PosteriorChain chain;
    ASSERT_EQ(readChainText(chainText(), chain), "");
    EXPECT_EQ(chain.walkers, 4);
    EXPECT_EQ(chain.seed, "7");
    EXPECT_EQ(chain.cost, "chi2");
    EXPECT_EQ(chain.names, (std::vector<std::string>{"thickness_2", "Nb1_2"}));
    ASSERT_EQ(chain.samples(), 24u);
    EXPECT_EQ(chain.step[5], 2);
    EXPECT_EQ(chain.walker[5], 2);
    EXPECT_DOUBLE_EQ(chain.value(5, 0), 500.0);
    EXPECT_DOUBLE_EQ(chain.logLike[23], -76.5);

    PosteriorSummary s;
    ASSERT_EQ(readPosteriorSummaryText(kSummary, s), "");
    EXPECT_EQ(s.walkers, 4);
    EXPECT_EQ(s.stepsDone, 6);
    EXPECT_EQ(s.burn, 2);
    EXPECT_DOUBLE_EQ(s.acceptance, 0.412);
    ASSERT_EQ(s.values.size(), 2u);
    EXPECT_EQ(s.values[1].name, "Nb1");
    EXPECT_EQ(s.values[1].line, 2);
    EXPECT_DOUBLE_EQ(s.values[0].tau, 1.3);
    EXPECT_DOUBLE_EQ(s.values[1].ess, 14.0);
    EXPECT_DOUBLE_EQ(s.correlation[0][1], 0.998);
    EXPECT_EQ(s.convergence, "Not converged: 59 more steps make the chain longer than 50 tau for every value");
}

TEST(PosteriorFile, BrokenTextsSayWhere)
{
    const std::string head = "# sepdrin35.chn walkers=4 values=2 thin=1 seed=7 cost=chi2\r\n";
    const std::string names = "# step walker loglike thickness_2 Nb1_2\r\n";
    const std::pair<std::string, std::string> chains[] = {
        {"", "the file holds no header of two lines"},
        {"# sepdrin35.chn walkers=x values=2\r\n" + names, "line 1: \"# sepdrin35.chn walkers=x values=2\" is not the header of a chain"},
        {head + "# step walker loglike thickness_2\r\n",
         "line 2: \"# step walker loglike thickness_2\" does not name the 2 values"},
        {head + names + "1 1 -3.5 500.1\r\n", "line 3: \"1 1 -3.5 500.1\" is not a sample of the chain"},
        {head + names + "1 5 -3.5 500.1 0.09\r\n", "line 3: \"1 5 -3.5 500.1 0.09\" is not a sample of the chain"},
        {head + names + "1 1 -3.5 500.1 0.09 7\r\n", "line 3: \"1 1 -3.5 500.1 0.09 7\" is not a sample of the chain"},
        {head + names + "1 1 -3.5 nan 0.09\r\n", "line 3: \"1 1 -3.5 nan 0.09\" is not a sample of the chain"},
    };
    for (const auto& [text, says] : chains) {
        PosteriorChain chain;
        EXPECT_EQ(readChainText(text, chain), says);
    }
    // A line still being written (no line end yet) is left out.
    PosteriorChain writing;
    EXPECT_EQ(readChainText(head + names + "1 1 -3.5 500.1 0.09\r\n2 1 -3.5 500.", writing), "");
    EXPECT_EQ(writing.samples(), 1u);
    EXPECT_EQ(writing.values.size(), 2u);
    // A chain stopped before its first kept step holds its header only.
    PosteriorChain empty;
    EXPECT_EQ(readChainText(head + names, empty), "");
    EXPECT_EQ(empty.samples(), 0u);

    const std::pair<std::string, std::string> summaries[] = {
        {"", "the file is empty"},
        {"4 6 2 1 2\r\n", "line 1: \"4 6 2 1 2\" is not the walkers, steps done, burn, thin, values and acceptance fraction"},
        {"4 6 2 1 2 0.4\r\nConverged: the chain is longer than 50 tau for every value\r\n", "the file holds 2 lines, not 6"},
        {kSummary.substr(0, kSummary.rfind("Not")) + "Done\r\n", "line 6: \"Done\" is not the convergence line"},
    };
    for (const auto& [text, says] : summaries) {
        PosteriorSummary s;
        EXPECT_EQ(readPosteriorSummaryText(text, s), says);
    }
}

// A missing summary, one older than the fit parameter file (a fit started after the sampling),
// and a chain of another sampling are each explained instead of shown. The fit result file the
// sampler writes after its summary does not make the summary old.
TEST(PosteriorFile, OnlyTheSamplingOfTheLastFitIsShown)
{
    testsupport::TempFolder folder;
    PosteriorChain chain;
    PosteriorSummary summary;
    const std::string why = readCurrentPosterior(folder.path(), chain, summary);
    EXPECT_EQ(why, "There is no posterior to show: the file " + folder.file("sepdrin35.ou4") +
                       " is not there.\r\nThe engine writes it at the end of a posterior sampling (\"Method\": "
                       "\"Posterior sampling\"); none has run in this folder, or the last one stopped before its "
                       "first step.");

    testsupport::writeFile(folder.file("sepdrin35.in"), "parameters\r\n");
    testsupport::writeFile(folder.file("sepdrin35.chn"), chainText());
    testsupport::writeFile(folder.file("sepdrin35.ou4"), kSummary);
    testsupport::writeFile(folder.file("sepdrin35.ou2"), "result\r\n");
    EXPECT_EQ(readCurrentPosterior(folder.path(), chain, summary), "");
    EXPECT_EQ(chain.samples(), 24u);

    const auto written = std::filesystem::last_write_time(folder.file("sepdrin35.ou4"));
    std::filesystem::last_write_time(folder.file("sepdrin35.in"), written + std::chrono::seconds(1));
    EXPECT_NE(readCurrentPosterior(folder.path(), chain, summary).find("is older than the fit parameter file"),
              std::string::npos);
    std::filesystem::last_write_time(folder.file("sepdrin35.in"), written - std::chrono::seconds(1));

    std::string other = chainText();
    other.replace(other.find("Nb1_2"), 5, "Nb1_3");
    testsupport::writeFile(folder.file("sepdrin35.chn"), other);
    EXPECT_NE(readCurrentPosterior(folder.path(), chain, summary).find("name other values"), std::string::npos);
    std::filesystem::remove(folder.file("sepdrin35.chn"));
    EXPECT_NE(readCurrentPosterior(folder.path(), chain, summary).find("cannot be opened"), std::string::npos);
}

TEST(PosteriorFile, ValuesAreNamedAsTheGridNamesThem)
{
    std::vector<LayerRow> layers(3);
    layers[0][LabelColumn] = "Layer 1";
    layers[1][LabelColumn] = "Film";
    layers[2][LabelColumn] = "Substrat";
    const std::pair<std::string, std::string> cases[] = {
        {"thickness_2", "Film Thic(A)"}, {"Nb1_2", "Film Nb(1)"},        {"Nb2_3", "Substrat Nb(2)"},
        {"roughness_3", "Substrat R(A)"}, {"coef_0", "N.F."},             {"resolution_0", "dT\xb0"},
        {"thickness_9", "Layer 9 Thic(A)"}, {"something", "something"}};
    for (const auto& [name, shown] : cases) EXPECT_EQ(posteriorValueName(name, layers), shown) << name;
    EXPECT_EQ(posteriorDisplayFactor("Nb1_2"), 100.0);
    EXPECT_EQ(posteriorDisplayFactor("thickness_2"), 1.0);
}

// The counts of the corner plot, against a direct count of every kept sample: the burn's steps
// are left out, each value's range is its smallest to largest kept sample.
TEST(PosteriorFile, TheCornerCountsAreThoseOfTheKeptSamples)
{
    PosteriorChain chain;
    ASSERT_EQ(readChainText(chainText(), chain), "");
    const int bins = 3;  // no sample on a bin's edge
    const CornerCounts c = cornerCounts(chain, 2, bins);
    EXPECT_EQ(c.kept, 16u);
    std::vector<std::vector<double>> kept(2);
    for (size_t k = 0; k < chain.samples(); ++k)
        if (chain.step[k] > 2)
            for (size_t j = 0; j < 2; ++j) kept[j].push_back(chain.value(k, j));
    for (size_t j = 0; j < 2; ++j) {
        const double low = *std::min_element(kept[j].begin(), kept[j].end());
        const double high = *std::max_element(kept[j].begin(), kept[j].end());
        EXPECT_DOUBLE_EQ(c.low[j], low);
        EXPECT_DOUBLE_EQ(c.high[j], high);
        std::vector<long long> direct(bins, 0);
        for (double v : kept[j]) {
            int b = 0;
            while (b + 1 < bins && v >= low + (high - low) * (b + 1) / bins) ++b;
            ++direct[size_t(b)];
        }
        EXPECT_EQ(c.histogram[j], direct) << j;
        std::vector<double> sorted = kept[j];
        std::sort(sorted.begin(), sorted.end());
        EXPECT_DOUBLE_EQ(c.median[j], (sorted[7] + sorted[8]) / 2);
        EXPECT_LE(c.p16[j], c.median[j]);
        EXPECT_GE(c.p84[j], c.median[j]);
    }
    // Thickness and Nb move together: the pair's counts lie on the diagonal.
    long long onDiagonal = 0, all = 0;
    for (int row = 0; row < bins; ++row)
        for (int col = 0; col < bins; ++col) {
            const long long k = c.pairs[1 * 2 + 0][size_t(row * bins + col)];
            all += k;
            if (row == col) onDiagonal += k;
        }
    EXPECT_EQ(all, 16);
    EXPECT_GE(onDiagonal, 14);
    // A quantile between neighbours.
    EXPECT_DOUBLE_EQ(quantileOfSorted({1, 2, 3, 4}, 0.5), 2.5);
    EXPECT_DOUBLE_EQ(quantileOfSorted({1, 2, 3, 4}, 1.0), 4.0);
}

// The best sample's line and the poor start's line after the convergence line are read; a
// summary without them (an older engine's) still reads, and a slip in them is named.
TEST(PosteriorFile, TheBestSampleAndAPoorStartAreRead)
{
    const std::string best = "Best sample: reduced cost  0.74118E+02 over 148 points and 2 values\r\n";
    const std::string poor = "Poor start: the best sample's reduced cost is far above what the data's errors allow; "
                             "the posterior describes a side minimum\r\n";
    PosteriorSummary s;
    ASSERT_EQ(readPosteriorSummaryText(kSummary + best + poor, s), "");
    EXPECT_TRUE(s.bestSampleGiven);
    EXPECT_DOUBLE_EQ(s.bestReducedCost, 74.118);
    EXPECT_EQ(s.bestPoints, 148);
    EXPECT_EQ(s.bestValues, 2);
    EXPECT_EQ(s.poorStart + "\r\n", poor);
    EXPECT_EQ(s.convergence, "Not converged: 59 more steps make the chain longer than 50 tau for every value");
    ASSERT_EQ(readPosteriorSummaryText(kSummary + best, s), "");
    EXPECT_TRUE(s.poorStart.empty());
    ASSERT_EQ(readPosteriorSummaryText(kSummary, s), "");
    EXPECT_FALSE(s.bestSampleGiven);
    EXPECT_EQ(readPosteriorSummaryText(kSummary + "Best sample: reduced cost x over 148 points and 2 values\r\n", s),
              "line 7: \"Best sample: reduced cost x over 148 points and 2 values\" is not the best sample's line");
    EXPECT_EQ(readPosteriorSummaryText(kSummary + best + "Poor\r\n", s), "line 8: \"Poor\" is not the poor start's line");
}

// Numbers too large for the counts they stand for, and a damaged chain whose header claims more
// than its text can hold, are refused with the readers' messages (no cast out of range, no
// reservation of the claimed size).
TEST(PosteriorFile, HugeNumbersAndClaimsAreRefused)
{
    PosteriorSummary s;
    for (const char* head : {"1e300 6 2 1 2 0.412", "4 1e19 2 1 2 0.412", "4 6 2 1e30 2 0.412"}) {
        std::string text = kSummary;
        text.replace(0, text.find('\r'), head);
        EXPECT_EQ(readPosteriorSummaryText(text, s),
                  "line 1: \"" + std::string(head) +
                      "\" is not the walkers, steps done, burn, thin, values and acceptance fraction");
    }
    std::string text = kSummary;
    text.replace(text.find("2 thickness"), 1, "1e30");
    EXPECT_NE(readPosteriorSummaryText(text, s).find("line 2:"), std::string::npos);

    PosteriorChain chain;
    EXPECT_EQ(readChainText("# sepdrin35.chn walkers=3000000000 values=2 thin=1\r\n# step walker loglike a_1 b_1\r\n", chain),
              "line 1: \"# sepdrin35.chn walkers=3000000000 values=2 thin=1\" is not the header of a chain");
    std::string damaged = "# sepdrin35.chn walkers=4 values=10000 thin=1\r\n# step walker loglike";
    for (int j = 0; j < 10000; ++j) damaged += " v_" + std::to_string(j);
    damaged += "\r\n";
    while (damaged.size() < 4000000) damaged += "x\r\n";
    EXPECT_EQ(readChainText(damaged, chain), "line 3: \"x\" is not a sample of the chain");
}

// A sampling that ended before its summary (a full disk) leaves its chain: the whole steps of it
// are shown without a summary; a last step not every walker reached is left out.
TEST(PosteriorFile, AChainWithoutItsSummaryGivesItsWholeSteps)
{
    testsupport::TempFolder folder;
    testsupport::writeFile(folder.file("sepdrin35.in"), "parameters\r\n");
    std::string text = chainText();
    text += "7 1 -70.5 500.01 0.0941\r\n7 2 -70.5 500.02 0.0941\r\n7 3 -70";  // cut off in step 7
    testsupport::writeFile(folder.file("sepdrin35.chn"), text);
    const auto written = std::filesystem::last_write_time(folder.file("sepdrin35.chn"));
    std::filesystem::last_write_time(folder.file("sepdrin35.in"), written - std::chrono::seconds(1));
    PosteriorChain chain;
    PosteriorSummary summary;
    ASSERT_EQ(readCurrentPosterior(folder.path(), chain, summary), "");
    EXPECT_TRUE(summary.fromChainOnly);
    EXPECT_EQ(chain.samples(), 24u);
    EXPECT_EQ(summary.stepsDone, 6);
    EXPECT_EQ(summary.walkers, 4);
    // A chain older than the fit parameter file is an earlier fit's.
    std::filesystem::last_write_time(folder.file("sepdrin35.in"), written + std::chrono::seconds(1));
    EXPECT_NE(readCurrentPosterior(folder.path(), chain, summary).find("is not there"), std::string::npos);
}

// Each median is written to the last decimal of the smaller of its two distances, and these to
// two significant digits.
TEST(PosteriorFile, TheMedianIsWrittenToThePrecisionOfItsDistances)
{
    struct Case {
        double median, low, high;
        const char *shown, *minus, *plus;
    };
    const Case cases[] = {{500.0213, 499.954, 500.089, "500.021", "0.067", "0.068"},
                          {500.02, 499.97, 500.07, "500.02", "0.05", "0.05"},
                          {9.40971, 9.39871, 9.42271, "9.410", "0.011", "0.013"},
                          {1541.3, 1400.1, 1700, "1541", "141", "159"},
                          {3.0, 3.0, 3.0, "3.0000", "0", "0"}};
    for (const Case& c : cases) {
        const PosteriorNumbers p = posteriorNumbers(c.median, c.low, c.high);
        EXPECT_EQ(p.median, c.shown);
        EXPECT_EQ(p.minus, c.minus);
        EXPECT_EQ(p.plus, c.plus);
    }
}
