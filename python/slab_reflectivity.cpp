// Slab rows checked and turned into the engine's layer table, and their curve computed by the
// engine's model and its Gaussian smearing.
#include "python/slab_reflectivity.h"

#include "engine/model/gaussian_smearing.h"
#include "engine/model/model.h"
#include "engine/model/worker_pool.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace sepdrin::python {

namespace {

const char* const kColumnNames[kSlabColumns] = {"thickness", "SLD", "iSLD", "roughness"};

[[noreturn]] void refuse(const std::string& text) { throw std::invalid_argument(text); }

std::string at(std::size_t i) { return "[" + std::to_string(i) + "]"; }

std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Engine units: Nb in 10⁻⁴ Å⁻² from an SLD in 10⁻⁶ Å⁻², k = Q/2.
constexpr double kNbPerSld = 0.01;

}  // namespace

void checkSlabs(const double* slabs, std::size_t rows)
{
    if (rows < 2)
        refuse("layers: " + std::to_string(rows) +
               " row(s); at least two are needed, the fronting medium and the backing");
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < kSlabColumns; ++c) {
            const double v = slabs[r * kSlabColumns + c];
            if (!std::isfinite(v))
                refuse("layers" + at(r) + at(c) + ": " + kColumnNames[c] + " is " + (std::isnan(v) ? "NaN" : "infinite"));
        }
        const double* row = slabs + r * kSlabColumns;
        if (row[0] < 0.0) refuse("layers" + at(r) + "[0]: thickness " + number(row[0]) + " is below 0");
        if (row[2] < 0.0) refuse("layers" + at(r) + "[2]: iSLD " + number(row[2]) + " is below 0");
        if (row[3] < 0.0) refuse("layers" + at(r) + "[3]: roughness " + number(row[3]) + " is below 0");
    }
}

void checkQ(const double* q, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (std::isnan(q[i])) refuse("q" + at(i) + " is NaN");
        if (!std::isfinite(q[i])) refuse("q" + at(i) + " is infinite");
        if (q[i] < 0.0) refuse("q" + at(i) + " is " + number(q[i]) + ", below 0");
    }
}

void checkDq(const double* dq, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (std::isnan(dq[i])) refuse("dq" + at(i) + " is NaN");
        if (!std::isfinite(dq[i])) refuse("dq" + at(i) + " is infinite");
        if (dq[i] < 0.0) refuse("dq" + at(i) + " is " + number(dq[i]) + ", below 0");
    }
}

void checkThreads(long long threads)
{
    if (threads < 0) refuse("threads: " + std::to_string(threads) + " is below 0 (0 takes the engine's own count)");
}

std::vector<LayerLine> slabLines(const double* slabs, std::size_t rows)
{
    std::vector<LayerLine> lines(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        const double* row = slabs + r * kSlabColumns;
        LayerLine& line = lines[r];
        line.thickness = r == 0 || r + 1 == rows ? 0.0 : row[0];
        line.nb1 = line.nb2 = row[1] * kNbPerSld;
        line.absorption = r == 0 ? 0.0 : row[2] * kNbPerSld * kAbsorptionDivisor;
        line.roughness = r == 0 ? 0.0 : row[3];
    }
    return lines;
}

void slabReflectivity(const double* q, std::size_t count, const double* slabs, std::size_t rows, const double* dq,
                      WidthKind kind, long long threads, double* out)
{
    checkQ(q, count);
    checkSlabs(slabs, rows);
    if (dq) checkDq(dq, count);
    checkThreads(threads);

    // The first row is the fronting medium: a top line of thickness 0 under a fronting medium
    // of its own Nb, as the model additions' fronting takes it.
    const std::vector<LayerLine> table = slabLines(slabs, rows);
    const double fronting[2] = {table[0].nb1, table[0].nb2};
    std::vector<LayerLine> lines;
    linesUnderFronting(table, fronting, lines);

    Spectrum points;
    points.k.resize(count);
    for (std::size_t i = 0; i < count; ++i) points.k[i] = q[i] / 2.0;

    std::optional<reflectivity::ThreadsOfThisThread> cap;
    if (threads > 0) cap.emplace(threads > reflectivity::kMaxThreads ? reflectivity::kMaxThreads : static_cast<int>(threads));

    SpectrumModel model;
    model.setAllDensities(lines, 1);
    const CostSettings settings;
    if (!dq) {
        FineGrid grid;
        grid.k = points.k;
        model.curve(lines, grid, points, settings);
        const std::vector<double>& r = model.modelReflectivity();
        for (std::size_t i = 0; i < count; ++i) out[i] = r[i];
        return;
    }
    // σ of k: half the σ of Q.
    const double toSigma = kind == WidthKind::Fwhm ? kSigmaPerHalfWidth / 2.0 : 1.0;
    std::vector<double> sigma(count);
    for (std::size_t i = 0; i < count; ++i) sigma[i] = dq[i] * toSigma / 2.0;
    std::vector<double> curve;
    exactGaussianCurve(model, lines, points.k, sigma, settings, curve);
    for (std::size_t i = 0; i < count; ++i) out[i] = curve[i];
}

}  // namespace sepdrin::python
