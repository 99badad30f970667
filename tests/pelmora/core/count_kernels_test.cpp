// The read loops: the vector forms against the plain ones, both against the rule they follow.
#include "pelmora/core/count_kernels.h"
#include "pelmora/core/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace pelmora;
using namespace pelmora::kernels;

namespace {

// The ends of the int32 range, used as whole columns and among other values, so every kernel is
// checked at the values that cannot grow or shrink further.
constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max();
// NaN fails every comparison, so its expected flags are kOutside alone, while the infinities are
// outside and also pass the high or low limit.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Columns of every length from 1 to 40 cut from each of these, so that every split between the
// vector steps and the rest is met.
std::vector<std::vector<std::int32_t>> countColumns()
{
    // Values spread over -100 to 100 in no order: i = 0 gives -100, and i = 1 gives 7919 % 201 =
    // 80, hence -20.
    std::vector<std::int32_t> mixed;
    for (int i = 0; i < 40; ++i)
        mixed.push_back((i * 7919) % 201 - 100);
    // Besides the mixed column: all zero, all -5, all kLow, all kHigh, both ends mixed with their
    // neighbours and runs of repeats, and a negative pattern with no positive value, where
    // belowPositive comes from the most negative value, -9, wrapped.
    return {mixed,
            std::vector<std::int32_t>(40, 0),
            std::vector<std::int32_t>(40, -5),
            std::vector<std::int32_t>(40, kLow),
            std::vector<std::int32_t>(40, kHigh),
            {kLow, kHigh, 0, 1, -1, kHigh, kLow, 1, 2, kHigh - 1, kLow + 1, 0, 0, 1, 1, kHigh, 3, 3, 3, 3,
             -7, 0, 0, 0, 0, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, kLow, kLow, 1, 1},
            {-3, -1, -2, -1, -9, -1, -4, -1, -8, -2, -3, -1, -2, -1, -9, -1, -4, -1, -8, -2,
             -3, -1, -2, -1, -9, -1, -4, -1, -8, -2, -3, -1, -2, -1, -9, -1, -4, -1, -8, -2}};
}

TEST(CountKernels, ColumnExtremesOfEveryLength)
{
    for (const auto& column : countColumns())
        for (std::size_t n = 1; n <= column.size(); ++n) {
            // belowPositive is the unsigned minimum of each value less one. A positive v gives v -
            // 1, zero wraps to 4294967295 and a negative v to 2^32 + v - 1, which is above every
            // positive result. So {0, 3, -2} gives 2, one below the smallest positive count.
            ColumnExtremes expected{column[0], column[0], static_cast<std::uint32_t>(column[0]) - 1u};
            for (std::size_t i = 0; i < n; ++i) {
                expected.low = std::min(expected.low, column[i]);
                expected.high = std::max(expected.high, column[i]);
                expected.belowPositive = std::min(expected.belowPositive, static_cast<std::uint32_t>(column[i]) - 1u);
            }
            // The plain loop is checked on every machine, but the AVX2 form only where haveAvx2
            // reports it; both must match the expected value in every field.
            EXPECT_EQ(columnExtremesPlain(column.data(), n), expected) << n;
            if (haveAvx2()) {
                EXPECT_EQ(columnExtremesAvx2(column.data(), n), expected) << n;
            }
        }
}

// A column noted at once gives the statistics, and the first position of the maximum, of its
// cells noted one by one.
TEST(CountKernels, ColumnStatisticsAsCellByCell)
{
    for (const auto& column : countColumns())
        for (int n = 1; n <= static_cast<int>(column.size()); n += 3) {
            MapRecord atOnce, byCell;
            CellStatistics a, b;
            // Each statistics object is reset against its own record, so the two records start
            // equal and only the way of noting differs.
            a.reset(atOnce);
            b.reset(byCell);
            // Three equal columns at x = 1, 2, 3 make every maximum tie across columns, so the
            // column call must settle ties on the same cell as noting each cell in x-then-y order.
            for (int x = 1; x <= 3; ++x) {
                a.noteColumn(atOnce, x, column.data(), n);
                for (int y = 1; y <= n; ++y)
                    b.note(byCell, x, y, column[static_cast<std::size_t>(y - 1)]);
            }
            EXPECT_EQ(atOnce.minCount, byCell.minCount) << n;
            EXPECT_EQ(atOnce.minPositive, byCell.minPositive) << n;
            EXPECT_EQ(atOnce.maxCount, byCell.maxCount) << n;
            EXPECT_EQ(a.maxX, b.maxX) << n;
            EXPECT_EQ(a.maxY, b.maxY) << n;
        }
}

// One rounding case; count is checked only when inside says the value fits a count.
struct RealCase {
    double value;
    bool inside;
    std::int32_t count;   // when inside
};

const std::vector<RealCase>& realCases()
{
    // Ties go to the even count: 2.5 gives 2, -1.5 gives -2, 2147483646.5 gives 2147483646 and
    // -2147483647.5 gives kLow. The range is open at both ends, so 2147483647.0 and -2147483648.0
    // are outside although they are int32 values.
    static const std::vector<RealCase> cases{
        {0.0, true, 0}, {-0.0, true, 0}, {0.5, true, 0}, {1.5, true, 2}, {2.5, true, 2}, {-0.5, true, 0},
        {-1.5, true, -2}, {-2.5, true, -2}, {0.49999999999999994, true, 0}, {1e-310, true, 0},
        {7.3, true, 7}, {-7.7, true, -8}, {2147483646.4, true, 2147483646}, {2147483646.5, true, 2147483646},
        {2147483646.9, true, 2147483647}, {-2147483647.5, true, -2147483648}, {-2147483647.9, true, -2147483648},
        {2147483647.0, false, 0}, {-2147483648.0, false, 0}, {4e9, false, 0}, {-4e9, false, 0},
        {kNaN, false, 0}, {kInf, false, 0}, {-kInf, false, 0}};
    return cases;
}

// Every case at every place of columns of 1 to 11 values whose others are plain counts.
TEST(CountKernels, RoundRealsFlagsAndCounts)
{
    for (const RealCase& c : realCases())
        for (std::size_t n = 1; n <= 11; ++n)
            for (std::size_t at = 0; at < n; ++at) {
                // A column of 3.0 fillers with the case at one place, so the case meets every
                // position within columns of each length.
                std::vector<double> values(n, 3.0);
                values[at] = c.value;
                // One spare byte lets the doubles start at an odd offset.
                std::vector<unsigned char> bytes(n * 8 + 1);
                std::memcpy(bytes.data() + 1, values.data(), n * 8);   // not aligned
                // Limits that the plain counts do not pass.
                const double high = 3.0, low = 3.0, lowPositive = 3.0;
                // The pass rule is strict on every side: above high, below low, or between 0.5 and
                // lowPositive. With every limit at 3.0, 1.5 passes by being below low, 4e9 passes
                // above high, and NaN never passes.
                const bool passes = c.value > high || c.value < low || (c.value > 0.5 && c.value < lowPositive);
                // Flags combine, so 4e9 expects kOutside | kPasses, NaN kOutside alone and 7.3
                // kPasses alone.
                const int expected = (c.inside ? 0 : kOutside) | (passes ? kPasses : 0);
                std::vector<std::int32_t> plain(n), vector(n);
                EXPECT_EQ(roundRealsPlain(bytes.data() + 1, n, plain.data(), high, low, lowPositive), expected) << c.value;
                // Counts are compared only for values inside, and the single-value roundToCount
                // must round the way the loop does.
                if (c.inside) {
                    EXPECT_EQ(plain[at], c.count) << c.value;
                    EXPECT_EQ(plain[at], *roundToCount(c.value)) << c.value;
                }
                if (!haveAvx2())
                    continue;
                EXPECT_EQ(roundRealsAvx2(bytes.data() + 1, n, vector.data(), high, low, lowPositive), expected) << c.value;
                // Where the case is outside, the vector form's count at that place is not
                // compared, but every other place must match the plain counts.
                for (std::size_t i = 0; i < n; ++i)
                    if (c.inside || i != at) {
                        EXPECT_EQ(vector[i], plain[i]) << c.value << " " << i;
                    }
            }
}

TEST(CountKernels, RoundRealsPassesEachLimit)
{
    const double high = 10.0, low = -3.0, lowPositive = 4.0;
    // With high 10, low -3 and lowPositive 4, a value exactly on a limit does not pass and a
    // quarter past it does. 0.5 itself is not above 0.5, and 0.25 lies between low and 0.5, so
    // neither of them passes.
    const std::vector<std::pair<double, bool>> cases{
        {10.0, false}, {10.25, true}, {-3.0, false}, {-3.25, true}, {4.0, false}, {3.75, true},
        {0.5, false}, {0.75, true}, {0.25, false}, {kNaN, false}};
    for (const auto& [value, passes] : cases)
        for (std::size_t n : {std::size_t(1), std::size_t(4), std::size_t(9)}) {
            // The 5.0 fillers lie within every limit, so a pass can come only from the last value.
            std::vector<double> values(n, 5.0);
            values[n - 1] = value;
            const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
            std::vector<std::int32_t> counts(n);
            const int flags = roundRealsPlain(bytes, n, counts.data(), high, low, lowPositive);
            EXPECT_EQ((flags & kPasses) != 0, passes) << value;
            if (haveAvx2()) {
                // The AVX2 form must return exactly the plain flags, not just the same pass bit.
                EXPECT_EQ(roundRealsAvx2(bytes, n, counts.data(), high, low, lowPositive), flags) << value;
            }
        }
}

TEST(CountKernels, RoundFloatsAsTheReals)
{
    // -2147483648.0f is outside, just as the real -2147483648.0 is, because the test below widens
    // to double and is open at both ends. 2147483520.0f, the largest float below 2^31, stays
    // inside.
    const std::vector<float> cases{0.0f, -0.0f, 0.5f, 1.5f, 2.5f, -0.5f, -2.5f, 8388607.5f, -8388607.5f,
                                   2147483520.0f, -2147483520.0f, -2147483648.0f, 2147483648.0f, 1e10f, -1e10f,
                                   std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(), 1e-40f};
    for (float value : cases)
        for (std::size_t n = 1; n <= 19; n += 2)
            for (std::size_t at = 0; at < n; at += 3) {
                std::vector<float> values(n, 6.0f);
                values[at] = value;
                const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
                const double d = value;
                const bool inside = d > -2147483648.0 && d < 2147483647.0;
                std::vector<std::int32_t> plain(n), vector(n);
                // Every filler is 6.0f and inside the range, so the returned bool follows the case
                // value alone.
                EXPECT_EQ(roundFloatsPlain(bytes, n, plain.data()), inside) << value;
                if (inside) {
                    EXPECT_EQ(plain[at], *roundToCount(d)) << value;
                }
                if (!haveAvx2())
                    continue;
                EXPECT_EQ(roundFloatsAvx2(bytes, n, vector.data()), inside) << value;
                for (std::size_t i = 0; i < n; ++i)
                    if (inside || i != at) {
                        EXPECT_EQ(vector[i], plain[i]) << value << " " << i;
                    }
            }
}

}  // namespace
