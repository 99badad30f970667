// The scattering-length-density calculation.
#include "scattering/calcul.h"

#include "common/compound_formula.h"
#include "common/numtext.h"

#include <cmath>

namespace scattering {

namespace {

constexpr const char* kPattern = "###.#####";
constexpr double kLeastDensity = 0.00001;

// A per-formula-unit sum of a tabulated value; a missing term leaves the sum without value.
struct Sum {
    double value = 0.0;
    bool missing = false;
    void add(std::optional<float> term, float w, double total, double factor = 1.0)
    {
        if (missing || !term) {
            missing = true;
            return;
        }
        const float product = *term * w;  // single precision, as the terms are kept
        if (factor == 1.0)
            value += static_cast<double>(product) * total;
        else
            value += factor * (static_cast<double>(product) * total);
    }
};

std::string shown(double v) { return common::formatPattern(v, kPattern); }

// The number of a box whose empty text means a default (0 here), as typed: its limits are
// compared before its rounding to single. nullopt for a text that is not one whole number
// within single precision.
std::optional<double> typedOrEmpty(const std::string& text)
{
    if (text.find_first_not_of(" \t") == std::string::npos) return 0.0;
    if (!common::typedSingle(text)) return std::nullopt;
    return common::typedNumber(text);
}

}  // namespace

CalculResult Calcul(const CalculInput& input, const ScatteringTable& table)
{
    CalculResult result;
    auto warn = [&result](std::string text) {
        result.warning = std::move(text);
        result.warningShown = true;
    };

    // Wavelength and density: an empty box (or one of blanks only) means the default, anything
    // else must be one whole number within single precision.
    const std::optional<double> typedLambda = typedOrEmpty(input.wavelength);
    if (!typedLambda) {
        warn("Wrong wavelength : " + input.wavelength);
        return result;
    }
    const std::optional<double> typedDensity = typedOrEmpty(input.density);
    if (!typedDensity) {
        warn("Wrong density : " + input.density);
        return result;
    }
    // Nothing typed is 1.8 A; a typed wavelength is above 0.01 A, the smallest the calculator
    // takes. A density is above 0, or 0 for the table densities as nothing typed.
    const bool lambdaTyped = input.wavelength.find_first_not_of(" \t") != std::string::npos;
    if (lambdaTyped && !(*typedLambda > 0.01)) {
        warn("Wrong wavelength : " + input.wavelength + " (above 0.01 A; nothing -> 1.8A used)");
        return result;
    }
    // A typed density is shown back with five decimals: from .00001, the least they write as
    // other than 0.
    if (*typedDensity < 0.0 || (*typedDensity != 0.0 && *typedDensity < kLeastDensity)) {
        warn("Wrong density : " + input.density + " (.00001 or more; nothing or 0 -> tab. values used)");
        return result;
    }
    const float lambda = lambdaTyped ? common::toSingle(*typedLambda) : 1.8f;
    const bool tableDensities = *typedDensity == 0.0;

    bool densityNotice = false;
    const common::CompoundParse parse =
        common::ParseCompound(input.formula, common::CompoundVariant::Scattering, [&](std::size_t n) {
            if (tableDensities && n > 1) {
                densityNotice = true;
                warn("For mixtures: density extrapollated from single elements");
            }
        });
    if (!parse.ok()) {
        warn(parse.message);
        return result;
    }

    const std::vector<ScatteringRow>& rows = table.rows;
    const double total = parse.countTotal;
    Sum sigA, sigC, sigS, sigI, bcRe, bcIm, biRe, biIm;
    double mass = 0.0;
    double densitySum = 0.0;
    bool everyDensity = true;
    for (const common::CompoundComponent& c : parse.components) {
        std::string notFound;
        const std::optional<ComponentRows> found = findComponentRows(rows, c, notFound);
        if (!found) {
            warn(notFound);
            return result;
        }
        float componentMass;
        const ScatteringRow* values = found->values;
        if (c.isotope != 0) {
            if (tableDensities && !densityNotice) {
                densityNotice = true;
                warn("For isotops density extrapollated as natural");
            }
            componentMass = static_cast<float>(c.isotope);
        } else {
            componentMass = found->natural->molarMass;
        }
        const float density = tableDensities ? found->natural->density : common::toSingle(*typedDensity);

        const float w = c.count;
        sigA.add(values->sigmaA, w, total);
        sigC.add(values->sigmaC, w, total);
        sigS.add(values->sigmaS, w, total);
        sigI.add(values->sigmaI, w, total);
        bcRe.add(values->bcReal, w, total, 0.1);
        bcIm.add(values->bcImag, w, total, 0.1);
        biRe.add(values->biReal, w, total, 0.1);
        biIm.add(values->biImag, w, total, 0.1);
        mass += static_cast<double>(componentMass * w) * total;
        if (density > 0.0f)
            densitySum += static_cast<double>(density * w);
        else
            everyDensity = false;
    }
    const double rho = everyDensity ? densitySum : 0.0;
    const double M = mass;
    const bool dense = rho > 0.0 && M > 0.0;

    const double atomDensity = M > 0.0 ? (0.1 * (rho * 6.022)) / M : 0.0;
    const double nbReal = M > 0.0 && !bcRe.missing ? 100.0 * (bcRe.value * atomDensity) : 0.0;
    const double nbImag = M > 0.0 && !bcIm.missing ? 100.0 * (bcIm.value * atomDensity) : 0.0;
    const double kc = nbReal > 0.0 ? 2.0 * std::sqrt(3.14159 * (1e-6 * nbReal)) : 0.0;

    CalculOutputs out;
    out.Text5 = input.formula;
    out.densata3 = dense ? shown(atomDensity) : "*";
    out.molar = dense ? shown(M / rho) : "*";
    out.mass = shown(M);
    out.densgcm3 = rho > 0.0 ? shown(rho) : "*";
    out.bcre = !bcRe.missing ? shown(bcRe.value) : "*";
    out.contrast = !bcRe.missing && dense ? shown((1000.0 * (rho * bcRe.value)) / M) : "*";
    out.bcimag = !bcIm.missing ? shown(bcIm.value) : "*";
    out.bire = !biRe.missing ? shown(biRe.value) : "*";
    out.biimag = !biIm.missing ? shown(biIm.value) : "*";
    out.nbcre = !bcRe.missing && dense ? shown(nbReal) : "*";
    out.nbcimag = "*";
    if (!bcIm.missing && dense) {
        out.nbcimag = shown(nbImag);
    } else if (!sigA.missing && dense) {
        out.nbcimagRed = true;
        out.nbcimag = shown(-(lambda * (sigA.value * (rho * 6.022))) / (3600.0 * (1.8 * M)));
    }
    out.kc = !bcRe.missing && dense && nbReal > 0.0 ? shown(kc) : "*";
    out.siga = !sigA.missing ? shown((lambda * sigA.value) / 1.8) : "*";
    out.sigc = !sigC.missing ? shown(sigC.value) : "*";
    out.sigs = !sigS.missing ? shown(sigS.value) : "*";
    out.sigi = !sigI.missing ? shown(sigI.value) : "*";
    result.outputs = std::move(out);
    return result;
}

}  // namespace scattering
