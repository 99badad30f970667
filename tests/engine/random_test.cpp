// The engine's generator and the step search's order table.
#include "engine/model/random.h"
#include "engine/methods/search_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace sepdrin;

TEST(Generator, DrawsLieInZeroToOneAndANewProcessRepeatsTheSequence)
{
    UniformRandom a, b;
    double sum = 0;
    const int count = 100000;
    for (int i = 0; i < count; ++i) {
        float r = a.next();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        ASSERT_EQ(r, std::ldexp(std::round(std::ldexp(r, 24)), -24));  // single precision, 24 bits
        ASSERT_EQ(r, b.next());                                        // the same seed, the same draws
        sum += r;
    }
    EXPECT_NEAR(sum / count, 0.5, 0.01);
}

TEST(Generator, TheLibrarysGeneratorContinuesItsSequence)
{
    UniformRandom& library = engineRandom();
    EXPECT_EQ(&library, &engineRandom());
    std::vector<float> first, second;
    for (int i = 0; i < 8; ++i) first.push_back(library.next());
    for (int i = 0; i < 8; ++i) second.push_back(engineRandom().next());
    EXPECT_NE(first, second);
}

TEST(OrderTable, ANewOrderIsAPermutationWithTheSubstrateLast)
{
    for (int layers : {0, 1, 2, 3, 7}) {
        UniformRandom random;
        std::vector<int> order = initialOrder(layers);
        ASSERT_EQ(order.size(), static_cast<std::size_t>(layers + 1));
        std::set<std::vector<int>> seen;
        for (int pass = 0; pass < 200; ++pass) {
            newRandomOrder(order, random);
            EXPECT_EQ(order.back(), layers);
            std::vector<int> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(sorted, initialOrder(layers)) << layers;
            seen.insert(order);
        }
        // Every order of three layers comes up.
        if (layers == 3) {
            EXPECT_EQ(seen.size(), 6u);
        }
    }
}
