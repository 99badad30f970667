// Compound formulas: the split, the element found from the end, counts, isotopes, the
// deuterium rule, messages, and the activation program's reading.
#include "common/compound_formula.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using common::CompoundVariant;
using common::ParseCompound;

struct Expected {
    std::string element;
    int isotope;
    float typedCount;
};

struct Case {
    std::string formula;
    std::string message;  // empty: accepted
    std::vector<Expected> components;
};

void PrintTo(const Case& c, std::ostream* out) { *out << '"' << c.formula << '"'; }

class ScatteringFormula : public ::testing::TestWithParam<Case> {};

TEST_P(ScatteringFormula, ParsesAsTheCalculatorDoes)
{
    const Case& c = GetParam();
    const common::CompoundParse p = ParseCompound(c.formula);
    EXPECT_EQ(p.message, c.message);
    if (!c.message.empty()) return;
    ASSERT_EQ(p.components.size(), c.components.size());
    double total = 0;
    for (const Expected& e : c.components) total += e.typedCount;
    EXPECT_DOUBLE_EQ(p.countTotal, total);
    for (std::size_t i = 0; i < c.components.size(); ++i) {
        EXPECT_EQ(p.components[i].element, c.components[i].element) << i;
        EXPECT_EQ(p.components[i].isotope, c.components[i].isotope) << i;
        EXPECT_EQ(p.components[i].count, static_cast<float>(c.components[i].typedCount / total)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScatteringFormula,
    ::testing::Values(
        Case{"", "No element enter", {}},
        Case{",", "No element corresponding to ", {}},
        Case{"H2,O", "", {{"H", 0, 2}, {"O", 0, 1}}},
        Case{"2H2,O", "", {{"H", 2, 2}, {"O", 0, 1}}},
        Case{"D2,O", "", {{"H", 2, 2}, {"O", 0, 1}}},
        Case{"58Ni", "", {{"Ni", 58, 1}}},
        Case{"58Ni,Ti", "", {{"Ni", 58, 1}, {"Ti", 0, 1}}},
        // Elements written without the comma between them, as the window's own example C7H8,
        // are components each; a mass number before the first stays with it.
        Case{"C7H8", "", {{"C", 0, 7}, {"H", 0, 8}}},
        Case{"H2O", "", {{"H", 0, 2}, {"O", 0, 1}}},
        Case{"NaCl", "", {{"Na", 0, 1}, {"Cl", 0, 1}}},
        Case{"2H2O", "", {{"H", 2, 2}, {"O", 0, 1}}},
        Case{"58NiTi2,O", "", {{"Ni", 58, 1}, {"Ti", 0, 2}, {"O", 0, 1}}},
        Case{"CH4", "", {{"C", 0, 1}, {"H", 0, 4}}},
        Case{"H,NA", "", {{"H", 0, 1}, {"N", 0, 1}, {"A", 0, 1}}},
        Case{"C7H-8", "Wrong concentration in H-8 (above 0)", {}},
        Case{"xNi", "Elements must be separated by coma : xNi", {}},
        Case{"Hx", "", {{"Hx", 0, 1}}},
        Case{"H-", "Wrong concentration in H-", {}},
        Case{"Fe2.5,O", "", {{"Fe", 0, 2.5f}, {"O", 0, 1}}},
        Case{"H0,O", "Null concentration inH0", {}},
        Case{"h2", "No element corresponding to h2", {}},
        Case{"H2,", "No element corresponding to ", {}},
        Case{" H 2", "", {{"H", 0, 2}}},
        // A count below 0 would give a negative mass and cross sections.
        Case{"H-1,O2", "Wrong concentration in H-1 (above 0)", {}},
        Case{"H1,O-1", "Wrong concentration in O-1 (above 0)", {}},
        Case{"Ni-1", "Wrong concentration in Ni-1 (above 0)", {}},
        Case{"Ni-1e-30", "Wrong concentration in Ni-1e-30 (above 0)", {}},
        Case{"Ni1e-30", "", {{"Ni", 0, 1e-30f}}},
        Case{"2.5H", "", {{"H", 2, 1}}},
        Case{"3.5H", "", {{"H", 4, 1}}},
        Case{"32767H", "", {{"H", 32767, 1}}},
        Case{"32768H", "Wrong isotope number in 32768H (0 to 32767)", {}},
        Case{"-32768H", "Wrong isotope number in -32768H (0 to 32767)", {}},
        Case{"-1Ni", "Wrong isotope number in -1Ni (0 to 32767)", {}},
        Case{"0Ni", "", {{"Ni", 0, 1}}},
        Case{"h2,,O", "No element corresponding to h2", {}},
        Case{"H2,,O", "No element corresponding to ", {}},
        Case{"@", "", {{"@", 0, 1}}},
        // A count is a single-precision real: one beyond its range is refused.
        Case{"H3e38,O", "", {{"H", 0, 3e38f}, {"O", 0, 1}}},
        Case{"H1e39,O", "Wrong concentration in H1e39", {}},
        Case{"H,O-1d300", "Wrong concentration in O-1d300", {}},
        Case{"H1e400,O", "Wrong concentration in H1e400", {}},
        // Count and mass number are each one whole number as typed: a slip is refused, not read
        // as the number it begins with.
        Case{"H2x,O", "Wrong concentration in H2x", {}},
        Case{"H2 5,O", "Wrong concentration in H2 5", {}},
        Case{"H2,O1.5.", "Wrong concentration in O1.5.", {}},
        Case{"H ,O", "Wrong concentration in H ", {}},
        Case{"H 2 ,O", "", {{"H", 0, 2}, {"O", 0, 1}}},
        Case{"5-8Ni", "Wrong isotope number in 5-8Ni", {}},
        Case{"5 8Ni", "Wrong isotope number in 5 8Ni", {}},
        Case{".Ni", "Wrong isotope number in .Ni", {}},
        Case{" 58 Ni", "", {{"Ni", 58, 1}}},
        Case{" Ni", "", {{"Ni", 0, 1}}}),
    [](const auto& info) { return testsupport::caseName(info.index, info.param.formula); });

TEST(CompoundFormula, SplitCountIsGivenBeforeTheComponentsAreRead)
{
    std::vector<std::size_t> seen;
    const auto p = ParseCompound("H2,,O", CompoundVariant::Scattering, [&](std::size_t n) { seen.push_back(n); });
    EXPECT_EQ(seen, std::vector<std::size_t>{3});
    EXPECT_EQ(p.message, "No element corresponding to ");
    seen.clear();
    ParseCompound("C7H8", CompoundVariant::Scattering, [&](std::size_t n) { seen.push_back(n); });
    EXPECT_EQ(seen, std::vector<std::size_t>{2}) << "each element of C7H8 is a component";
    seen.clear();
    ParseCompound("", CompoundVariant::Scattering, [&](std::size_t n) { seen.push_back(n); });
    EXPECT_TRUE(seen.empty());
}

TEST(CompoundFormula, NormalisedCountsAreSinglePrecision)
{
    const auto p = ParseCompound("H2,O");
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p.countTotal, 3.0);
    EXPECT_EQ(p.components[0].count, static_cast<float>(2.0 / 3.0));
    EXPECT_EQ(p.components[1].count, static_cast<float>(1.0 / 3.0));
}

TEST(CompoundFormula, At468ComponentsAtMost)
{
    std::string formula = "H";
    for (int i = 1; i < 468; ++i) formula += ",H";
    EXPECT_TRUE(ParseCompound(formula).ok());
    EXPECT_EQ(ParseCompound(formula + ",O").message, "Too many components : 468 at most");
}

TEST(CompoundFormula, ActivationVariant)
{
    const CompoundVariant a = CompoundVariant::Activation;
    EXPECT_EQ(ParseCompound("", a).message, "No element entered");
    auto d = ParseCompound("D2,O", a);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.components[0].element, "D");
    EXPECT_EQ(d.components[0].isotope, 0);
    auto cuco = ParseCompound("Cu0.45,Co0.55", a);
    ASSERT_TRUE(cuco.ok());
    EXPECT_EQ(cuco.components[0].count, static_cast<float>(0.45f / (double(0.45f) + double(0.55f))));
    auto fe = ParseCompound("Fe 2 ,O", a);
    ASSERT_TRUE(fe.ok());
    EXPECT_EQ(fe.components[0].element, "Fe");
    EXPECT_EQ(fe.countTotal, 3.0);
    EXPECT_EQ(ParseCompound("Fe2x", a).message, "Wrong concentration in Fe2x");
    for (const char* beyond : {"Fe1e39", "Fe-4e38", "Fe1e400"})
        EXPECT_EQ(ParseCompound(std::string(beyond) + ",O", a).message, std::string("Wrong concentration in ") + beyond);
    EXPECT_EQ(ParseCompound("Fe2,5", a).message, "No element corresponding to 5");
    EXPECT_EQ(ParseCompound("Fe1e1", a).countTotal, 10.0);
    const auto toluene = ParseCompound("C7H8", a);
    ASSERT_TRUE(toluene.ok());
    EXPECT_EQ(toluene.components.size(), 2u);
    EXPECT_EQ(toluene.countTotal, 15.0);
    EXPECT_EQ(ParseCompound("Co-1", a).message, "Wrong concentration in Co-1 (above 0)");
    EXPECT_EQ(ParseCompound("H0", a).message, "Null concentration inH0");
    EXPECT_EQ(ParseCompound("58Ni", a).components.at(0).isotope, 58);
}

}  // namespace
