// The soft-matter components: the scattering length of a formula from the suite's scattering
// table with exchangeable hydrogens, the Nb of a line with solvent, and the Nb and the domain of
// a part of a lipid leaflet.
#include "engine/components/component_density.h"
#include "engine/components/lipid_table.h"
#include "engine/components/scattering_length.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Complex = std::complex<double>;

const scattering::ScatteringTable& shippedScatteringTable()
{
    static const scattering::ScatteringTable table = scattering::readScatteringTable(SHIPPED_NBDAT3);
    return table;
}

// The bound coherent scattering lengths of nbdat3.dat, fm, as the table keeps them.
constexpr double kH = static_cast<double>(-3.7409f), kD = static_cast<double>(6.674f),
                 kC = static_cast<double>(6.6484f), kN = static_cast<double>(9.36f),
                 kO = static_cast<double>(5.805f), kP = static_cast<double>(5.13f);

TEST(ScatteringLength, DmpcHeadAndTailFromTheShippedTables)
{
    ASSERT_EQ(shippedScatteringTable().message, "");
    const sepdrin::LipidTable lipids = sepdrin::readLipidTable(SHIPPED_LIPIDS);
    ASSERT_EQ(lipids.message, "");
    const sepdrin::Lipid& dmpc = *lipids.find("DMPC");
    const sepdrin::Lipid& d54 = *lipids.find("d54-DMPC");
    ASSERT_EQ(dmpc.head.formula, "C10H18NO8P");
    ASSERT_EQ(dmpc.tail.formula, "C26H54");
    ASSERT_EQ(d54.head.formula, "C10H18NO8P");
    ASSERT_EQ(d54.tail.formula, "C26D54");
    const struct {
        const sepdrin::LipidPart& part;
        double b;
    } cases[] = {
        {dmpc.head, 10 * kC + 18 * kH + kN + 8 * kO + kP},  // 60.08 fm
        {dmpc.tail, 26 * kC + 54 * kH},                      // -29.15 fm
        {d54.head, 10 * kC + 18 * kH + kN + 8 * kO + kP},
        {d54.tail, 26 * kC + 54 * kD},  // 533.25 fm
    };
    for (const auto& c : cases) {
        // A PC head has no exchangeable hydrogen: the solvent changes none of these.
        for (double solvent : {sepdrin::kWaterNb, 2.07e-6, sepdrin::kHeavyWaterNb}) {
            const sepdrin::ScatteringLength b = sepdrin::formulaScatteringLength(
                c.part.formula, shippedScatteringTable(), sepdrin::deuteriumFraction(solvent));
            ASSERT_TRUE(b.ok()) << b.message;
            EXPECT_NEAR(b.b.real(), c.b, 1e-12) << c.part.formula;
            EXPECT_EQ(b.b.imag(), 0.0) << c.part.formula;
        }
    }
}

TEST(ScatteringLength, ExchangeableHydrogensTakeTheSolventsDeuteriumFraction)
{
    struct Case {
        double solventNb;
        double deuterium;
    } cases[] = {
        {-0.56e-6, 0.0}, {6.35e-6, 1.0}, {2.07e-6, 2.63 / 6.91}, {2.895e-6, 0.5},
        {8.0e-6, 1.0},   // beyond heavy water: its end
        {-1.0e-6, 0.0},  // below light water: its end
    };
    for (const Case& c : cases) {
        const double x = sepdrin::deuteriumFraction(c.solventNb);
        EXPECT_NEAR(x, c.deuterium, 1e-15) << c.solventNb;
        const sepdrin::ScatteringLength b =
            sepdrin::formulaScatteringLength("C2,H3,Hx2,O", shippedScatteringTable(), x);
        ASSERT_TRUE(b.ok()) << b.message;
        EXPECT_NEAR(b.b.real(), 2 * kC + 3 * kH + 2 * ((1 - x) * kH + x * kD) + kO, 1e-12) << c.solventNb;
    }
}

TEST(ScatteringLength, FormulasWithoutAScatteringLength)
{
    const std::string ownTable = "a table of one element without a scattering length\n"
                                 "Zz\t1\t1\t1\t0\t\t\t*\t*\t*\t*\t*\t*\t*\t*\n";
    const scattering::ScatteringTable zz = scattering::parseScatteringTable(ownTable, "nbdat3.dat");
    ASSERT_EQ(zz.message, "");
    struct Case {
        const char* formula;
        const scattering::ScatteringTable& table;
        const char* message;
    } cases[] = {
        {"", shippedScatteringTable(), "No element enter"},
        {"C2Q", shippedScatteringTable(), "Element -Q- not found"},
        {"C2,4H", shippedScatteringTable(), "isotop not tabulated : 4H"},
        {"Zz2", zz, "no scattering length of Zz2 in the table"},
        {"Hx", zz, "Element -H- not found"},
    };
    for (const Case& c : cases) {
        const sepdrin::ScatteringLength b = sepdrin::formulaScatteringLength(c.formula, c.table, 0.5);
        EXPECT_EQ(b.message, c.message) << c.formula;
        EXPECT_FALSE(b.ok());
        EXPECT_EQ(b.b, Complex(0.0, 0.0));
    }
}

TEST(ComponentDensity, SolventMixesTheRealAndImaginaryParts)
{
    const Complex nb(3.47, -0.01), solvent(6.35, -0.002);
    struct Case {
        double fraction;
        Complex mixed;
    } cases[] = {
        {0.0, nb}, {1.0, solvent}, {0.25, {0.75 * 3.47 + 0.25 * 6.35, 0.75 * -0.01 + 0.25 * -0.002}},
    };
    for (const Case& c : cases) {
        const Complex mixed = sepdrin::solventMix(nb, solvent, c.fraction);
        EXPECT_NEAR(mixed.real(), c.mixed.real(), 1e-15) << c.fraction;
        EXPECT_NEAR(mixed.imag(), c.mixed.imag(), 1e-15) << c.fraction;
    }
    EXPECT_EQ(sepdrin::solventMix(nb, solvent, 0.0), nb);
    EXPECT_EQ(sepdrin::solventMix(nb, solvent, 1.0), solvent);
}

TEST(ComponentDensity, LeafletPartAgainstAHandComputation)
{
    // DMPC head groups (b 60.0778 fm, 319 Å³) at 60.6 Å² a molecule in 9 Å against D₂O: they
    // fill 319 / 545.4 = 0.58489182 of the part, at 60.0778e-5 / 319 = 1.8833166e-6 Å⁻², and
    // the water the rest: 0.58489182 × 1.8833166e-6 + 0.41510818 × 6.35e-6 = 3.7374734e-6 Å⁻².
    const double fraction = sepdrin::leafletPartFraction(319.0, 60.6, 9.0);
    EXPECT_NEAR(fraction, 0.5848918225155849, 1e-15);
    const Complex nb = sepdrin::leafletPartNb(60.0778, 319.0, fraction, sepdrin::kHeavyWaterNb);
    EXPECT_NEAR(nb.real(), 3.7374734140080677e-06, 1e-18);
    EXPECT_EQ(nb.imag(), 0.0);
    // The solvent's imaginary part fills the room the molecules leave.
    const Complex absorbing = sepdrin::leafletPartNb(Complex(60.0778, -1.0), 319.0, fraction, Complex(6.35e-6, -2e-8));
    EXPECT_NEAR(absorbing.imag(), fraction * (-1.0e-5 / 319.0) + (1 - fraction) * -2e-8, 1e-22);
    // Molecules that fill the whole part give their own Nb, whatever the solvent.
    EXPECT_NEAR(sepdrin::leafletPartNb(60.0778, 319.0, 1.0, 6.35e-6).real(), 60.0778e-5 / 319.0, 1e-18);
}

TEST(ComponentDensity, TheMoleculesMustFitInThePart)
{
    // 300 Å³ a molecule at 60 Å² fill 5 Å exactly.
    struct Case {
        double thickness;
        bool inside;
    } cases[] = {
        {5.0, true},  {5.001, true},  {100.0, true},
        {4.999, false},  // overfilled
        {0.0, false},  {-5.0, false}, {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const Case& c : cases) {
        const double fraction = sepdrin::leafletPartFraction(300.0, 60.0, c.thickness);
        EXPECT_EQ(sepdrin::leafletPartInDomain(fraction), c.inside) << c.thickness << " Å: " << fraction;
    }
    EXPECT_EQ(sepdrin::leafletPartFraction(300.0, 60.0, 5.0), 1.0);
}

}  // namespace
