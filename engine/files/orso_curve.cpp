// Measured curves read from ORSO files.
#include "engine/files/orso_curve.h"

#include "engine/files/listing.h"

#include <charconv>
#include <cmath>

namespace sepdrin {

namespace {

// A number as its shortest text.
std::string shortest(double value)
{
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("nan");
}

// The node number of a kernel column named `prefix` followed by it, 0 when the name is another's.
std::size_t kernelNode(const std::string& name, std::string_view prefix)
{
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
    std::size_t node = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    auto [end, ec] = std::from_chars(first, last, node);
    return ec == std::errc() && end == last && *first != '0' ? node : 0;
}

// Each point's resolution kernel in k from the file's kernel columns (none: empty). Throws
// EngineStop naming the file and the point (from 1, with its Qz) whose kernel is damaged: a value
// that is not a number, abscissae out of order, a weight below 0, weights that do not sum to 1
// within 1e-6; or naming the file when its kernel columns are not abscissae and weights of the
// same nodes 1..N.
std::vector<reflectivity::TabulatedKernel> kernelsOf(const common::OrsoCurve& curve, const std::string& file)
{
    std::vector<std::size_t> abscissa, weight;  // the column of each node
    for (std::size_t c = 0; c < curve.extraNames.size(); ++c) {
        for (auto [prefix, columns] : {std::pair{common::kOrsoKernelAbscissa, &abscissa},
                                       std::pair{common::kOrsoKernelWeight, &weight}}) {
            const std::size_t node = kernelNode(curve.extraNames[c], prefix);
            if (node == 0) continue;
            if (node > columns->size()) columns->resize(node, curve.extraNames.size());
            (*columns)[node - 1] = c;
        }
    }
    if (abscissa.empty() && weight.empty()) return {};
    bool whole = abscissa.size() == weight.size() && abscissa.size() >= 2;
    for (std::size_t j = 0; whole && j < abscissa.size(); ++j)
        whole = abscissa[j] < curve.extraNames.size() && weight[j] < curve.extraNames.size();
    if (!whole)
        throw EngineStop{" " + file + ": the resolution kernel's columns are not " + std::string(common::kOrsoKernelAbscissa) +
                         "1..N and " + std::string(common::kOrsoKernelWeight) + "1..N of two nodes or more"};
    std::vector<reflectivity::TabulatedKernel> kernels(curve.size());
    for (std::size_t i = 0; i < curve.size(); ++i) {
        const std::string point = " " + file + ": the resolution kernel of point " + std::to_string(i + 1) + " (Qz = " +
                                  shortest(2.0 * curve.k[i] * curve.qzDivisor) + ")";
        reflectivity::TabulatedKernel& kernel = kernels[i];
        double sum = 0.0;
        for (std::size_t j = 0; j < abscissa.size(); ++j) {
            const double q = curve.extra[abscissa[j]][i], w = curve.extra[weight[j]][i];
            if (!std::isfinite(q) || !std::isfinite(w)) throw EngineStop{" " + file + ": point " + std::to_string(i + 1) +
                                                                         " (Qz = " + shortest(2.0 * curve.k[i] * curve.qzDivisor) +
                                                                         ") has no resolution kernel"};
            kernel.k.push_back(q / (2.0 * curve.qzDivisor));
            kernel.weight.push_back(w);
            if (j > 0 && !(kernel.k[j] > kernel.k[j - 1])) throw EngineStop{point + ": abscissae out of order"};
            if (w < 0.0) throw EngineStop{point + ": a weight below 0"};
            sum += w;
        }
        if (!(std::abs(sum - 1.0) <= 1e-6))
            throw EngineStop{point + ": weights sum to " + shortest(sum) + ", not 1"};
    }
    return kernels;
}

}  // namespace

CurveText orsoCurveText(const std::string& bytes, const common::OrsoName& name, long long capacity)
{
    common::OrsoCurve curve;
    common::OrsoReadOptions options;
    options.capacity = static_cast<std::size_t>(capacity);
    options.extraColumns = true;
    const common::OrsoReadResult read = common::readOrsoText(bytes, name.file, name.dataSet, curve, options);
    if (!read.ok())
        throw EngineStop{" " + read.message};
    CurveText text;
    text.kernels = kernelsOf(curve, name.file);
    text.skippedNote = common::orsoSkippedRowsText(curve);
    text.title = curve.title;
    text.title.resize(kTitleLength, ' ');
    text.x = std::move(curve.k);
    text.r = std::move(curve.r);
    text.sigma = std::move(curve.sR);
    text.sQz = std::move(curve.sQz);
    for (double sigma : text.sigma)
        if (sigma == 0.0)
            text.zeroSigma = true;
    return text;
}

FitSettings orsoSettings(const FitSettings& settings)
{
    FitSettings inK = settings;
    inK.abscissaType = 2;
    return inK;
}

std::string orsoAbscissaLine(const FitSettings& settings)
{
    return freeLine({"ORSO file: points read in k, abscissa type", freeItem(settings.abscissaType), "not applied"});
}

}  // namespace sepdrin
