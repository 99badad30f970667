// The fixed-width fields against the plain decimal routine, character for character, over a few
// million values: random bit patterns, values at and beside a half of each field's last digit,
// values that round up to a new power of ten, values too wide for their field, subnormals, huge
// values, signed zeros, NaN and infinity.
#include "common/numtext.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using common::fortranE;
using common::fortranF;
using common::fortranG;
using common::fortranI;

struct FieldForm {
    char kind;   // 'F', 'E' or 'G'
    int w;
    int d;
    int e = 0;   // exponent digits of Ew.dEe, 0 for Ew.d
};

std::string formName(const FieldForm& f)
{
    std::string name = std::string(1, f.kind) + std::to_string(f.w) + "_" + std::to_string(f.d);
    if (f.e > 0)
        name += "E" + std::to_string(f.e);
    return name;
}

void PrintTo(const FieldForm& f, std::ostream* os) { *os << formName(f); }

std::string fast(const FieldForm& f, double v)
{
    switch (f.kind) {
    case 'F':
        return fortranF(v, f.w, f.d);
    case 'E':
        return fortranE(v, f.w, f.d, f.e);
    default:
        return fortranG(v, f.w, f.d);
    }
}

std::string reference(const FieldForm& f, double v)
{
    switch (f.kind) {
    case 'F':
        return common::referenceFortranF(v, f.w, f.d);
    case 'E':
        return common::referenceFortranE(v, f.w, f.d, f.e);
    default:
        return common::referenceFortranG(v, f.w, f.d);
    }
}

double fromText(const std::string& text)
{
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// The values of one field form.
class ValueSet {
public:
    explicit ValueSet(std::uint64_t seed) : random_(seed) {}

    const std::vector<double>& values() const { return values_; }

    // The value, its negative and the doubles on either side of both.
    void addAround(double v)
    {
        for (double x : {v, -v}) {
            values_.push_back(x);
            values_.push_back(std::nextafter(x, std::numeric_limits<double>::infinity()));
            values_.push_back(std::nextafter(x, -std::numeric_limits<double>::infinity()));
        }
    }

    void addRandomBits(int count)
    {
        for (int i = 0; i < count; ++i)
            values_.push_back(std::bit_cast<double>(random_()));
    }

    // Magnitudes spread evenly on a log scale from 10^low to 10^high, either sign.
    void addSpread(int count, double low, double high)
    {
        std::uniform_real_distribution<double> exponent(low, high);
        for (int i = 0; i < count; ++i) {
            double v = std::pow(10.0, exponent(random_));
            values_.push_back(random_() & 1 ? -v : v);
        }
    }

    // Decimal texts of `digits` random digits (first not 0) ending in `last`, times 10^point
    // with point from `low` to `high`: the double nearest to each, and its neighbours.
    void addDecimalTexts(int count, int digits, std::string_view last, int low, int high)
    {
        std::uniform_int_distribution<int> digit(0, 9);
        std::uniform_int_distribution<int> point(low, high);
        for (int i = 0; i < count; ++i) {
            std::string text = "0.";
            text += static_cast<char>('1' + digit(random_) % 9);
            for (int k = 1; k < digits; ++k)
                text += static_cast<char>('0' + digit(random_));
            text += last;
            text += "e" + std::to_string(point(random_));
            addAround(fromText(text));
        }
    }

    // Doubles that lie exactly at a half: odd j times 2^-k has k decimals, the last one a 5.
    // With `decimals` >= 0 only those at a half of that many decimals (k = decimals + 1), with
    // `significant` >= 0 only those at a half of that many significant digits.
    void addBinaryHalves(int count, int decimals, int significant)
    {
        std::uniform_int_distribution<int> bitCount(1, 53);
        for (int i = 0; i < count; ++i) {
            if (decimals >= 0) {
                std::uint64_t j = (random_() >> (64 - bitCount(random_))) | 1;
                addAround(std::ldexp(static_cast<double>(j), -(decimals + 1)));
                continue;
            }
            // j x 5^k with significant + 1 digits.
            double low = std::pow(10.0, significant);
            int k = 1 + static_cast<int>(random_() % 40);
            double five = std::pow(5.0, k);
            if (five >= 10 * low || 10 * low / five >= 0x1p53)
                continue;
            std::uint64_t first = static_cast<std::uint64_t>(std::ceil(low / five));
            std::uint64_t last = static_cast<std::uint64_t>(std::floor(10 * low / five - 1e-9));
            if (last < first || last >= (1ULL << 53))
                continue;
            std::uint64_t j = (first + random_() % (last - first + 1)) | 1;
            if (j > last)
                continue;
            addAround(std::ldexp(static_cast<double>(j), -k));
        }
    }

    // Whole numbers of significant + 1 digits ending in 5, times 10^t, where they are exact.
    void addWholeHalves(int count, int significant)
    {
        std::uniform_int_distribution<int> digit(0, 9);
        for (int i = 0; i < count; ++i) {
            std::uint64_t n = 1 + static_cast<std::uint64_t>(digit(random_) % 9);
            for (int k = 1; k < significant; ++k)
                n = n * 10 + static_cast<std::uint64_t>(digit(random_));
            n = n * 10 + 5;
            int t = static_cast<int>(random_() % 24);
            // n x 10^t = (n x 5^t) x 2^t
            std::uint64_t odd = n;
            for (int k = 0; k < t && odd < (1ULL << 53); ++k)
                odd *= 5;
            if (odd >= (1ULL << 53))
                continue;
            addAround(std::ldexp(static_cast<double>(odd), t));
        }
    }

private:
    std::mt19937_64 random_;
    std::vector<double> values_;
};

// Values every form meets: signed zeros, NaN, infinities, the ends of the double range, the
// exponent boundaries of Ew.d and powers of ten with their neighbours.
void addCommonValues(ValueSet& set)
{
    using limits = std::numeric_limits<double>;
    for (double v : {0.0, limits::infinity(), limits::quiet_NaN(), limits::signaling_NaN(), limits::max(),
                     limits::min(), limits::denorm_min(), limits::min() - limits::denorm_min(),
                     std::bit_cast<double>(0xfff8000000000001ULL)})
        set.addAround(v);
    for (int p = -325; p <= 308; ++p)
        set.addAround(fromText("1e" + std::to_string(p)));
    for (const char* text : {"9.9995e98", "9.99995e98", "9.9995e99", "9.99999e99", "1e99", "1e100", "1e-99",
                             "1e-100", "1e-101", "9.9995e-101", "0.5", "0.05", "0.1", "0.099995", "0.0999949"})
        set.addAround(fromText(text));
}

// The values of one form, a few tens of thousands.
std::vector<double> valuesFor(const FieldForm& f, std::uint64_t seed)
{
    ValueSet set(seed);
    addCommonValues(set);
    set.addRandomBits(8000);
    set.addSpread(8000, -30, 30);
    set.addSpread(2000, -320, 308);
    int fieldDigits = std::max(f.w - f.d - 1, 1);   // whole digits an Fw.d field can hold, and one more
    if (f.kind == 'F') {
        // Halves of the last decimal, as binary halves and as nearest doubles to decimal texts
        // with up to as many whole digits as the field holds.
        set.addBinaryHalves(2000, f.d, -1);
        for (int whole = 0; whole <= fieldDigits; ++whole)
            set.addDecimalTexts(300, std::max(whole + f.d, 1), "5", whole, whole);
        // Rounding up to a new power of ten: 9.995 in F.2, 99.95 in F.1, 0.0095 in F.3 ...
        for (int whole = -f.d; whole <= fieldDigits; ++whole) {
            std::string nines(static_cast<std::size_t>(std::max(whole + f.d, 0)), '9');
            set.addAround(fromText("0." + nines + "5e" + std::to_string(whole)));
            set.addAround(fromText("0." + nines + "49999999e" + std::to_string(whole)));
            set.addAround(fromText("0." + nines + "50000001e" + std::to_string(whole)));
        }
        // Too wide: the field's first value that needs one more character.
        for (int p = 0; p <= fieldDigits + 1; ++p)
            set.addAround(std::pow(10.0, p));
    } else {
        int d = std::max(f.d, 1);
        set.addBinaryHalves(2000, -1, d);
        set.addWholeHalves(1000, d);
        set.addDecimalTexts(3000, d, "5", -30, 30);
        set.addDecimalTexts(1000, d, "5", -320, 308);
        set.addDecimalTexts(1000, d, "49999999", -30, 30);
        set.addDecimalTexts(1000, d, "50000001", -30, 30);
        // Rounding up to a new power of ten: 0.99995 in E.4, 9.9995, 99.995 ...
        std::string nines(static_cast<std::size_t>(d), '9');
        for (int p = -40; p <= 40; ++p) {
            set.addAround(fromText("0." + nines + "5e" + std::to_string(p)));
            set.addAround(fromText("0." + nines + "4999999e" + std::to_string(p)));
        }
    }
    return set.values();
}

std::string describe(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (%a)", v, v);
    return text;
}

class FieldAgainstReference : public ::testing::TestWithParam<FieldForm> {};

TEST_P(FieldAgainstReference, WritesTheSameCharacters)
{
    const FieldForm& form = GetParam();
    std::vector<double> values = valuesFor(form, 0x5eed0000ULL + static_cast<std::uint64_t>(form.w * 1000 + form.d * 10 + form.e) +
                                                     static_cast<std::uint64_t>(form.kind) * 100000);
    int mismatches = 0;
    for (double v : values) {
        std::string expected = reference(form, v);
        std::string actual = fast(form, v);
        if (actual != expected && ++mismatches <= 10)
            ADD_FAILURE() << formName(form) << " of " << describe(v) << ": \"" << actual << "\", expected \""
                          << expected << "\"";
    }
    EXPECT_EQ(mismatches, 0) << "of " << values.size() << " values";
}

INSTANTIATE_TEST_SUITE_P(
    FieldsOfTheSuite, FieldAgainstReference,
    ::testing::Values(FieldForm{'F', 10, 6}, FieldForm{'F', 10, 3}, FieldForm{'F', 6, 2}, FieldForm{'F', 7, 3},
                      FieldForm{'E', 10, 4}, FieldForm{'E', 10, 3}, FieldForm{'E', 10, 5}, FieldForm{'E', 12, 5},
                      FieldForm{'E', 15, 6}, FieldForm{'E', 10, 5, 1}, FieldForm{'G', 12, 5}, FieldForm{'G', 10, 3}),
    [](const ::testing::TestParamInfo<FieldForm>& info) { return formName(info.param); });

// Other widths and decimals: the narrowest fields, the longest digit strings of the fast path
// (19 decimals), forms beyond it (20 decimals, Ew.0) and three-digit exponents.
INSTANTIATE_TEST_SUITE_P(
    OtherFields, FieldAgainstReference,
    ::testing::Values(FieldForm{'F', 1, 0}, FieldForm{'F', 3, 1}, FieldForm{'F', 5, 0}, FieldForm{'F', 8, 4},
                      FieldForm{'F', 12, 9}, FieldForm{'F', 21, 2}, FieldForm{'F', 25, 19}, FieldForm{'F', 32, 20},
                      FieldForm{'E', 6, 1}, FieldForm{'E', 9, 3}, FieldForm{'E', 20, 15}, FieldForm{'E', 27, 19},
                      FieldForm{'E', 28, 20}, FieldForm{'E', 8, 0}, FieldForm{'E', 12, 4, 3}, FieldForm{'E', 9, 3, 2},
                      FieldForm{'G', 8, 1}, FieldForm{'G', 14, 7}, FieldForm{'G', 27, 19}, FieldForm{'G', 10, 0},
                      FieldForm{'G', 4, 2}),
    [](const ::testing::TestParamInfo<FieldForm>& info) { return formName(info.param); });

TEST(IntegerFieldAgainstReference, WritesTheSameCharacters)
{
    std::mt19937_64 random(0x5eed1);
    std::vector<long long> values = {0, 1, -1, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max()};
    long long power = 1;
    for (int k = 0; k < 19; ++k) {
        for (long long v : {power - 1, power, power + 1})
            values.insert(values.end(), {v, -v});
        if (k < 18)
            power *= 10;
    }
    for (int i = 0; i < 5000; ++i) {
        long long v = static_cast<long long>(random());
        values.push_back(v >> (random() % 64));
    }
    int mismatches = 0;
    for (long long v : values) {
        for (int w : {1, 2, 3, 4, 5, 10, 20, 21}) {
            for (int m : {-1, 0, 1, 2, 4, 10, 20}) {
                std::string expected = common::referenceFortranI(v, w, m);
                std::string actual = fortranI(v, w, m);
                if (actual != expected && ++mismatches <= 10)
                    ADD_FAILURE() << "I" << w << "." << m << " of " << v << ": \"" << actual << "\", expected \""
                                  << expected << "\"";
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The number of a curve row, written out for its one pattern, against the general pattern
// writer: random bit patterns, the float range's ends, powers of ten and values whose 7 digits
// round up to a new power of ten (.99995, 9.9995 ...).
TEST(CurveFieldAgainstPattern, WritesTheSameCharacters)
{
    using limits = std::numeric_limits<float>;
    std::mt19937 random(0x5eed2);
    std::vector<float> values = {0.0f, limits::infinity(), limits::quiet_NaN(), limits::max(), limits::min(),
                                 limits::denorm_min(), 0.99995f, 9.9995f, 0.099995f, 0.0999949f, 1234.4f, 1234.5f};
    for (int p = -46; p <= 39; ++p) {
        float power = static_cast<float>(fromText("1e" + std::to_string(p)));
        float nines = static_cast<float>(fromText("0.99995e" + std::to_string(p)));
        values.insert(values.end(), {power, std::nextafter(power, 0.0f), std::nextafter(power, limits::infinity()), nines,
                                     std::nextafter(nines, 0.0f), std::nextafter(nines, limits::infinity())});
    }
    for (int i = 0; i < 40000; ++i)
        values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
    int mismatches = 0;
    for (float v : values) {
        for (float x : {v, -v}) {
            std::string expected = common::rightAlign(common::formatPattern(x, ".0000E+00"), 10);
            std::string actual = common::curveField(x);
            if (actual != expected && ++mismatches <= 10)
                ADD_FAILURE() << describe(x) << ": \"" << actual << "\", expected \"" << expected << "\"";
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
