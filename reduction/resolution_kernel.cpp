// The resolution kernel of a reduced point.
#include "reduction/resolution_kernel.h"

#include "common/numtext.h"

#include <algorithm>
#include <cmath>

namespace reduction {

namespace {

constexpr double kTimePerMetreAngstrom = 252.77;  // µs a metre of flight a wavelength in Å
// Steps of the midpoint rule over each piece of the angular distribution.
constexpr int kAngleSteps = 400;

// A density made of straight pieces, each from (from, low) to (to, high); not normalised.
struct Piece {
    double from, to, low, high;
};

double massOf(const std::vector<Piece>& pieces)
{
    double mass = 0;
    for (const Piece& p : pieces)
        mass += (p.to - p.from) * (p.low + p.high) / 2;
    return mass;
}

// The mass of the pieces above x.
double massAbove(const std::vector<Piece>& pieces, double x)
{
    double mass = 0;
    for (const Piece& p : pieces) {
        if (x >= p.to)
            continue;
        if (x <= p.from) {
            mass += (p.to - p.from) * (p.low + p.high) / 2;
            continue;
        }
        const double at = p.low + (p.high - p.low) * (x - p.from) / (p.to - p.from);
        mass += (p.to - x) * (at + p.high) / 2;
    }
    return mass;
}

// The weight of each wavelength, in λ/λ₀: the time its neutrons spend within the channel.
std::vector<Piece> wavelengthPieces(const KernelGeometry& g, double lambda)
{
    const double c = kTimePerMetreAngstrom;
    const double centre = c * lambda * (g.path - g.discs / 2);
    const double a = centre - g.channelWidth / 2, b = centre + g.channelWidth / 2;
    std::vector<Piece> pieces;
    if (g.discs <= 0) {
        pieces.push_back({a / (c * g.path) / lambda, b / (c * g.path) / lambda, 1, 1});
        return pieces;
    }
    auto overlap = [&](double x) {
        const double l = x * lambda;
        return std::max(0.0, std::min(c * l * g.path, b) - std::max(c * l * (g.path - g.discs), a));
    };
    std::vector<double> knots = {a / (c * g.path), b / (c * g.path), a / (c * (g.path - g.discs)),
                                 b / (c * (g.path - g.discs))};
    for (double& k : knots)
        k /= lambda;
    std::sort(knots.begin(), knots.end());
    for (std::size_t i = 0; i + 1 < knots.size(); ++i)
        if (knots[i + 1] > knots[i])
            pieces.push_back({knots[i], knots[i + 1], overlap(knots[i]), overlap(knots[i + 1])});
    return pieces;
}

// The weight of each angle off θ (radians): a trapezoid of the two slits; none (a single angle)
// when both are closed.
std::vector<Piece> anglePieces(const KernelGeometry& g)
{
    const double base = (g.slit1 + g.slit2) / 2 / (g.slits12 * 1000);
    const double top = std::fabs(g.slit1 - g.slit2) / 2 / (g.slits12 * 1000);
    std::vector<Piece> pieces;
    if (!(base > 0))
        return pieces;
    if (top < base) {
        pieces.push_back({-base, -top, 0, 1});
        if (top > 0)
            pieces.push_back({-top, top, 1, 1});
        pieces.push_back({top, base, 1, 0});
    } else {
        pieces.push_back({-base, base, 1, 1});
    }
    return pieces;
}

struct Distributions {
    std::vector<Piece> wavelength, angle;
    double wavelengthMass = 0, angleMass = 0;
    double theta = 0;
};

Distributions distributions(const KernelGeometry& g, double lambda)
{
    Distributions d;
    d.wavelength = wavelengthPieces(g, lambda);
    d.angle = anglePieces(g);
    d.wavelengthMass = massOf(d.wavelength);
    d.angleMass = massOf(d.angle);
    d.theta = g.theta;
    return d;
}

// P(Qz/Qz₀ ≤ ratio): the wavelength above λ₀·sin(θ + δ)/(sin θ · ratio), averaged over δ.
double ratioCdf(const Distributions& d, double ratio)
{
    if (!(ratio > 0))
        return 0;
    const double sine = std::sin(d.theta);
    auto above = [&](double delta) {
        return massAbove(d.wavelength, std::sin(d.theta + delta) / (sine * ratio)) / d.wavelengthMass;
    };
    if (d.angle.empty())
        return above(0);
    double sum = 0;
    for (const Piece& p : d.angle) {
        const double h = (p.to - p.from) / kAngleSteps;
        for (int i = 0; i < kAngleSteps; ++i) {
            const double t = (i + 0.5) / kAngleSteps;
            const double weight = p.low + (p.high - p.low) * t;
            sum += weight * h * above(p.from + t * (p.to - p.from));
        }
    }
    return sum / d.angleMass;
}

double typed(const std::string& box, bool& ok)
{
    const std::optional<double> value = common::typedNumber(box);
    if (!value || !std::isfinite(*value))
        ok = false;
    return value.value_or(0);
}

}  // namespace

std::optional<KernelGeometry> kernelGeometry(const ReductionControls& c)
{
    bool ok = true;
    KernelGeometry g;
    const double angle = typed(c.Angle, ok), tof = typed(c.TofLength, ok), lsd = typed(c.SampleDetector, ok);
    g.channelWidth = typed(c.ChannelWidth, ok);
    g.slit1 = typed(c.Slit1Aperture, ok);
    g.slit2 = typed(c.Slit2Aperture, ok);
    g.slits12 = typed(c.Slits12, ok);
    if (c.Multidiscs)
        g.discs = typed(c.DiscDistance, ok);
    if (!ok)
        return std::nullopt;
    g.theta = c.AngleInDegrees ? angle * 3.1415926 / 180 : angle;
    g.path = tof + (1 / std::cos(g.theta) - 1) * lsd;
    if (!(g.channelWidth > 0) || !(g.slits12 > 0) || g.slit1 < 0 || g.slit2 < 0 || g.discs < 0 ||
        !(g.path - g.discs > 0) || !(g.theta != 0) || !std::isfinite(g.path))
        return std::nullopt;
    return g;
}

double kernelRatioCdf(const KernelGeometry& geometry, double lambda, double ratio)
{
    return ratioCdf(distributions(geometry, lambda), ratio);
}

QzKernel qzKernel(const KernelGeometry& geometry, double lambda, double qz, std::size_t nodes)
{
    const Distributions d = distributions(geometry, lambda);
    // The ratios the geometry reaches: the shortest wavelength at the steepest angle, and the
    // other way round.
    const double sine = std::sin(d.theta);
    const double lowAngle = d.angle.empty() ? 0 : d.angle.front().from;
    const double highAngle = d.angle.empty() ? 0 : d.angle.back().to;
    const double lo = std::sin(d.theta + lowAngle) / sine / d.wavelength.back().to;
    const double hi = std::sin(d.theta + highAngle) / sine / d.wavelength.front().from;
    QzKernel kernel;
    nodes = std::max<std::size_t>(nodes, 2);
    const double step = (hi - lo) / static_cast<double>(nodes - 1);
    double below = 0;
    for (std::size_t j = 0; j < nodes; ++j) {
        const double at = lo + step * static_cast<double>(j);
        const double edge = j + 1 == nodes ? hi : at + step / 2;
        const double cdf = j + 1 == nodes ? 1.0 : ratioCdf(d, edge);
        kernel.qz.push_back(qz * at);
        kernel.weight.push_back(cdf - below);
        below = cdf;
    }
    double total = 0;
    for (double w : kernel.weight)
        total += w;
    for (double& w : kernel.weight)
        w /= total;
    return kernel;
}

}  // namespace reduction
