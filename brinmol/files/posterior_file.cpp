/*
 * Loads the posterior sampling's summary and chain from the working folder and turns them into the
 * numbers the window shows. readCurrentPosterior decides which files belong to the last fit by
 * comparing their write times with the fit parameter file. It falls back to the chain alone while
 * a sampling runs or when the summary is missing, using keepWholeSteps to drop a partly written
 * last step. The display helpers name chain values after the layer grid, scale Nb values, and
 * format a median with its two distances. cornerCounts bins the samples after burn-in into
 * per-value histograms and pairwise grids for a corner plot.
 */
#include "brinmol/files/posterior_file.h"

#include "brinmol/files/fit_numbers.h"
#include "common/file_io.h"
#include "common/numtext.h"
#include "platform/paths.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace brinmol {

namespace {

// The whole text must be an integer: "3" gives 3, while "3a" or an empty text gives none.
std::optional<long long> wholeOf(std::string_view text)
{
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

}  // namespace

std::string readCurrentPosterior(const std::string& workingFolder, PosteriorChain& chain, PosteriorSummary& summary,
                                 bool samplingUnderWay)
{
    namespace fs = std::filesystem;
    const std::string path = platform::joinPath(workingFolder, kPosteriorSummaryFileName);
    const std::string chainPath = platform::joinPath(workingFolder, kChainFileName);
    // Every fit starts by writing the fit parameter file, and the sampler writes its best sample
    // to the fit result file after the summary: a summary older than the fit parameter file is
    // that of an earlier fit.
    const std::string parameters = platform::joinPath(workingFolder, kFitParameterFileName);
    std::error_code missing, noParameters;
    // An absent file sets the error code instead of throwing, and that code is what marks the
    // summary missing.
    const fs::file_time_type written = fs::last_write_time(path, missing);
    const fs::file_time_type started = fs::last_write_time(parameters, noParameters);
    // While a sampling runs, the summary is not used even when an earlier one is present.
    if (missing || samplingUnderWay) {
        // A sampling that ended before its summary (a full disk) leaves the steps it wrote; one
        // under way has written the steps so far.
        std::error_code noChain;
        const fs::file_time_type chainWritten = fs::last_write_time(chainPath, noChain);
        std::string chainBytes;
        // The chain counts only if it is not older than the fit parameter file (or that file is
        // absent), parses, and keeps at least one whole step after trimming.
        if (!noChain && (noParameters || chainWritten >= started) && common::readWholeFile(chainPath, chainBytes) &&
            readChainText(chainBytes, chain).empty() && keepWholeSteps(chain) > 0) {
            summary = PosteriorSummary{};
            summary.fromChainOnly = true;
            summary.underWay = samplingUnderWay;
            summary.walkers = chain.walkers;
            summary.thin = chain.thin;
            // stepsDone is the step number of the last kept sample, not a count of steps.
            summary.stepsDone = chain.step.empty() ? 0 : chain.step.back();
            return {};
        }
        // The chain is cleared so no partial chain is left behind when nothing is shown.
        chain = PosteriorChain{};
        if (samplingUnderWay)
            return "The posterior sampling is under way and has written no whole step yet to " + chainPath +
                   ".\r\nAsk again in a moment: its steps are shown as they come, its summary at its end.";
        return "There is no posterior to show: the file " + path +
               " is not there.\r\nThe engine writes it at the end of a posterior sampling (\"Method\": \"Posterior "
               "sampling\"); none has run in this folder, or the last one stopped before its first step.";
    }
    // A missing parameter file cannot date the summary, so in that case the summary is accepted.
    if (!noParameters && written < started)
        return "The posterior is not shown: the file " + path + " is older than the fit parameter file " +
               parameters + ", so it is not the posterior of the last fit (a fit started after the sampling).";
    std::string bytes;
    if (!common::readWholeFile(path, bytes)) return "The posterior summary " + path + " cannot be opened.";
    if (std::string why = readPosteriorSummaryText(bytes, summary); !why.empty())
        return "The posterior summary " + path + " cannot be read:\r\n" + why;
    std::string chainBytes;
    if (!common::readWholeFile(chainPath, chainBytes))
        return "The chain " + chainPath + " cannot be opened; the posterior summary " + path + " needs it.";
    if (std::string why = readChainText(chainBytes, chain); !why.empty())
        return "The chain " + chainPath + " cannot be read:\r\n" + why;
    bool same = chain.names.size() == summary.values.size();
    for (size_t j = 0; same && j < chain.names.size(); ++j)
        same = chain.names[j] == summary.values[j].name + "_" + std::to_string(summary.values[j].line);
    if (!same)
        return "The chain " + chainPath + " and the posterior summary " + path +
               " name other values: they are not of the same sampling.";
    return {};
}

long long keepWholeSteps(PosteriorChain& chain)
{
    if (chain.samples() == 0) return 0;
    const long long last = chain.step.back();
    // first walks back to the start of the run of samples that share the last step number.
    size_t first = chain.samples();
    while (first > 0 && chain.step[first - 1] == last) --first;
    // A last step with fewer samples than walkers was cut off mid-write and is dropped: 32 walkers
    // with 10 samples of step 40 leave the chain ending at step 39. With walkers at 0 or below,
    // nothing is dropped.
    if (chain.walkers > 0 && (long long)(chain.samples() - first) < chain.walkers) {
        const size_t n = chain.names.size();
        chain.step.resize(first);
        chain.walker.resize(first);
        chain.logLike.resize(first);
        // Values are stored n per sample, so keeping first samples keeps first * n values.
        chain.values.resize(first * n);
    }
    long long steps = 0;
    // Counts runs of equal step numbers, which relies on each step's samples sitting together in
    // the chain.
    for (size_t k = 0; k < chain.samples(); ++k)
        if (k == 0 || chain.step[k] != chain.step[k - 1]) ++steps;
    return steps;
}

double posteriorDisplayFactor(const std::string& chainName)
{
    // A joint fit's value, "<member>.<name>" (split at its last point), by its name.
    const std::string name = chainName.substr(chainName.rfind('.') + 1);
    // rfind gives npos for a name without a point, and npos + 1 wraps to 0, so the whole name is
    // kept. Nb values are shown times 100: film.Nb1_3 gives 100 and thickness_2 gives 1.
    return name.rfind("Nb1_", 0) == 0 || name.rfind("Nb2_", 0) == 0 ? 100.0 : 1.0;
}

std::string posteriorValueName(const std::string& chainName, const std::vector<LayerRow>& layers)
{
    const size_t cut = chainName.rfind('_');
    const std::string name = chainName.substr(0, cut);
    const std::optional<long long> line = cut == std::string::npos ? std::nullopt : wholeOf(chainName.substr(cut + 1));
    if (name == "coef") return "N.F.";
    if (name == "resolution") return "dT\xb0";
    const char* column = name == "Nb1"         ? "Nb(1)"
                         : name == "Nb2"       ? "Nb(2)"
                         : name == "thickness" ? "Thic(A)"
                         : name == "roughness" ? "R(A)"
                                               : nullptr;
    // Unknown kinds, and known kinds whose suffix is not a whole number, are returned unchanged.
    if (!column || !line) return chainName;
    // Lines count from 1 into the layer grid, so Nb1_3 takes row 3's label; a line outside the
    // grid is named from its number instead.
    const std::string label = *line >= 1 && size_t(*line) <= layers.size() ? layers[size_t(*line) - 1][LabelColumn]
                                                                             : "Layer" + generalText(double(*line));
    return label + " " + column;
}

namespace {

// Two significant digits without trailing zeros, as "0.068", "0.05", "1.3", "120".
std::string twoDigits(double v)
{
    // Zero has no logarithm, so zero, non-finite values and very large values use %g instead.
    if (v == 0 || !std::isfinite(v) || std::abs(v) >= 1e15) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    // Keeps two significant digits. For 0.0683, floor(log10) is -2, giving 3 decimals and 0.068;
    // 1.34 gives 1 decimal and 1.3; at 10 and above, the clamp gives 0 decimals.
    const int decimals = std::clamp(1 - static_cast<int>(std::floor(std::log10(std::abs(v)))), 0, 17);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    std::string t = text;
    // Trailing zeros go first, then a bare point: 0.050 becomes 0.05 and 3.0 becomes 3.
    if (t.find('.') != std::string::npos) {
        t.erase(t.find_last_not_of('0') + 1);
        if (t.back() == '.') t.pop_back();
    }
    return t;
}

int decimalsOf(const std::string& text)
{
    const size_t point = text.find('.');
    // Counts the digits after the point, or 0 for a whole number or exponent form: 0.07 gives 2.
    return point == std::string::npos || text.find('e') != std::string::npos ? 0 : int(text.size() - point - 1);
}

}  // namespace

PosteriorNumbers posteriorNumbers(double median, double low, double high)
{
    PosteriorNumbers p{{}, twoDigits(median - low), twoDigits(high - median)};
    // The median to the last decimal of the smaller distance; four decimals when both are 0
    // (every sample equal).
    const double minus = std::abs(median - low), plus = std::abs(high - median);
    // The smaller positive distance sets the precision, and a zero distance gives way to the
    // other. For example, median 5.2 with low 5.13 and high 5.5 gives minus 0.07 and plus 0.3, so
    // 2 decimals and a median of 5.20.
    const std::string& finer = minus > 0 && (minus <= plus || !(plus > 0)) ? p.minus : p.plus;
    const int decimals = minus > 0 || plus > 0 ? decimalsOf(finer) : 4;
    char text[64];
    // Very large or non-finite medians use %g.
    if (std::isfinite(median) && std::abs(median) < 1e15) std::snprintf(text, sizeof text, "%.*f", decimals, median);
    else std::snprintf(text, sizeof text, "%g", median);
    p.median = text;
    return p;
}

double quantileOfSorted(const std::vector<double>& sorted, double q)
{
    // An empty list gives 0.
    if (sorted.empty()) return 0.0;
    // Interpolates linearly between neighbours: sorted {1, 2, 4, 8} at q 0.5 gives at = 1.5, so 2
    // + 0.5 × (4 − 2) = 3. above is clamped, so q 1 gives the last element.
    const double at = q * double(sorted.size() - 1);
    const size_t below = static_cast<size_t>(std::floor(at));
    const size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (at - double(below)) * (sorted[above] - sorted[below]);
}

namespace {

// The q-quantile of numbers in any order (reordered), linear between neighbours, as
// quantileOfSorted gives it for the same numbers sorted.
double quantileOf(std::vector<double>& v, double q)
{
    // v must not be empty, since size() - 1 would wrap.
    const double at = q * double(v.size() - 1);
    const size_t below = static_cast<size_t>(std::floor(at));
    // After nth_element, the element at below is in its sorted place and no later element is
    // smaller, so the least of the later ones is the next sorted value.
    std::nth_element(v.begin(), v.begin() + long(below), v.end());
    const double low = v[below];
    const double high = below + 1 < v.size() ? *std::min_element(v.begin() + long(below) + 1, v.end()) : low;
    return low + (at - double(below)) * (high - low);
}

}  // namespace

CornerCounts cornerCounts(const PosteriorChain& chain, long long burn, int bins)
{
    CornerCounts c;
    const size_t n = chain.names.size();
    // At least one bin, so the binning and the clamp below stay in range.
    c.bins = std::max(bins, 1);
    std::vector<size_t> kept;
    for (size_t k = 0; k < chain.samples(); ++k)
        if (chain.step[k] > burn) kept.push_back(k);
    c.kept = kept.size();
    c.low.assign(n, 0.0);
    // With no kept samples, each value keeps the range 0 to 1, empty histograms and zero
    // quantiles.
    c.high.assign(n, 1.0);
    c.histogram.assign(n, std::vector<long long>(size_t(c.bins), 0));
    c.p16.assign(n, 0.0);
    c.median.assign(n, 0.0);
    c.p84.assign(n, 0.0);
    c.pairs.assign(n * n, {});
    // Each kept sample's bin of each value: its range in `bins` equal parts, the largest value in
    // the last.
    std::vector<std::vector<int>> binOf(n, std::vector<int>(kept.size(), 0));
    std::vector<double> v(kept.size());
    for (size_t j = 0; j < n && !kept.empty(); ++j) {
        for (size_t i = 0; i < kept.size(); ++i) v[i] = chain.value(kept[i], j);
        const auto [smallest, largest] = std::minmax_element(v.begin(), v.end());
        c.low[j] = *smallest;
        c.high[j] = *largest;
        // A value whose kept samples are all equal gets a small pad so the width is not 0: samples
        // all at 5.0 get the range 4.999995 to 5.000005.
        if (!(c.high[j] > c.low[j])) {
            const double pad = std::max(std::abs(c.low[j]) * 1e-6, 1e-12);
            c.low[j] -= pad;
            c.high[j] += pad;
        }
        const double width = c.high[j] - c.low[j];
        for (size_t i = 0; i < kept.size(); ++i) {
            // The largest value lands at index bins and is clamped into the last bin; with 20
            // bins, a value at 30% of the range goes to bin 6.
            const int b = std::clamp(static_cast<int>(std::floor((v[i] - c.low[j]) / width * c.bins)), 0, c.bins - 1);
            binOf[j][i] = b;
            ++c.histogram[j][size_t(b)];
        }
        // Quantiles are taken after binning because quantileOf reorders v, while binning needs v
        // in kept order.
        c.p16[j] = quantileOf(v, 0.1587);
        c.median[j] = quantileOf(v, 0.5);
        c.p84[j] = quantileOf(v, 0.8413);
    }
    // Only pairs with i above j are filled, at i * n + j, with i's bin as the row and j's as the
    // column; the diagonal and the upper half stay empty.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < i; ++j) {
            std::vector<long long>& counts = c.pairs[i * n + j];
            counts.assign(size_t(c.bins) * size_t(c.bins), 0);
            for (size_t k = 0; k < kept.size(); ++k) ++counts[size_t(binOf[i][k] * c.bins + binOf[j][k])];
        }
    return c;
}

}  // namespace brinmol
