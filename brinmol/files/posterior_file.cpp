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

std::vector<std::string> fieldsOf(std::string_view line)
{
    std::vector<std::string> fields;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
        const size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
        if (at > start) fields.emplace_back(line.substr(start, at - start));
    }
    return fields;
}

std::string lineProblem(size_t number, const std::string& what)
{
    return "line " + std::to_string(number) + ": " + what;
}

// The text after "key=" in a header's fields, or empty.
std::string headerValue(const std::vector<std::string>& fields, const std::string& key)
{
    for (const std::string& f : fields)
        if (f.rfind(key + "=", 0) == 0) return f.substr(key.size() + 1);
    return {};
}

std::optional<long long> wholeOf(std::string_view text)
{
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// The lines of a text without their line ends, as views into it.
std::vector<std::string_view> linesOf(const std::string& bytes)
{
    std::vector<std::string_view> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        std::string_view line(bytes.data() + at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        at = end + 1;
    }
    while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string_view::npos) lines.pop_back();
    return lines;
}

// The most walkers the sampler takes, and far more steps than a chain of them can hold.
constexpr long long kMostWalkers = 100000;
constexpr long long kMostSteps = 1000000000000LL;

// A whole number of a summary's field within [low, high], or nothing (also for numbers too large
// for the whole types, which a damaged file may hold).
std::optional<long long> wholeWithin(const std::optional<double>& v, double low, double high)
{
    if (!v || !(*v >= low && *v <= high) || *v != std::floor(*v)) return std::nullopt;
    return static_cast<long long>(*v);
}

}  // namespace

std::string readChainText(const std::string& bytes, PosteriorChain& chain)
{
    chain = PosteriorChain{};
    const std::vector<std::string_view> lines = linesOf(bytes);
    if (lines.size() < 2) return "the file holds no header of two lines";
    const std::vector<std::string> head = fieldsOf(lines[0]);
    const auto walkers = wholeOf(headerValue(head, "walkers"));
    const auto count = wholeOf(headerValue(head, "values"));
    const auto thin = wholeOf(headerValue(head, "thin"));
    if (head.size() < 2 || head[0] != "#" || head[1] != "sepdrin35.chn" || !walkers || !count || !thin ||
        *walkers < 1 || *walkers > kMostWalkers || *count < 0 || *count > 10000 || *thin < 1)
        return lineProblem(1, "\"" + std::string(lines[0]) + "\" is not the header of a chain");
    chain.walkers = *walkers;
    chain.thin = *thin;
    chain.seed = headerValue(head, "seed");
    chain.cost = headerValue(head, "cost");
    const std::vector<std::string> names = fieldsOf(lines[1]);
    const size_t n = size_t(*count);
    if (names.size() != 4 + n || names[0] != "#" || names[1] != "step" || names[2] != "walker" || names[3] != "loglike")
        return lineProblem(2, "\"" + std::string(lines[1]) + "\" does not name the " + std::to_string(n) + " values");
    chain.names.assign(names.begin() + 4, names.end());

    // Room for the samples the text can hold: every number takes two bytes at least, whatever a
    // damaged header claims.
    const size_t samples = std::min(lines.size() - 2, bytes.size() / (2 * (3 + n)) + 1);
    chain.step.reserve(samples);
    chain.walker.reserve(samples);
    chain.logLike.reserve(samples);
    chain.values.reserve(samples * n);
    for (size_t k = 2; k < lines.size(); ++k) {
        std::string_view line = lines[k];
        // The third header line names the problem the chain samples; the window has no use for it.
        if (k == 2 && line.substr(0, 10) == "# problem ") continue;
        const char* p = line.data();
        const char* end = p + line.size();
        auto skip = [&] {
            while (p < end && (*p == ' ' || *p == '\t')) ++p;
        };
        // A last line without its line end is a step the sampler is still writing (or was writing
        // when it was cut off): it is left out.
        if (k + 1 == lines.size() && bytes.back() != '\n') break;
        auto bad = [&] { return lineProblem(k + 1, "\"" + std::string(line) + "\" is not a sample of the chain"); };
        long long step = 0, walker = 0;
        skip();
        auto r = std::from_chars(p, end, step);
        if (r.ec != std::errc()) return bad();
        p = r.ptr;
        skip();
        r = std::from_chars(p, end, walker);
        if (r.ec != std::errc() || step < 1 || step > kMostSteps || walker < 1 || walker > chain.walkers) return bad();
        p = r.ptr;
        double logLike = 0;
        skip();
        auto d = std::from_chars(p, end, logLike);
        if (d.ec != std::errc()) return bad();
        p = d.ptr;
        for (size_t j = 0; j < n; ++j) {
            double v = 0;
            skip();
            d = std::from_chars(p, end, v);
            if (d.ec != std::errc() || !std::isfinite(v)) return bad();
            p = d.ptr;
            chain.values.push_back(v);
        }
        skip();
        if (p != end) return bad();
        chain.step.push_back(step);
        chain.walker.push_back(walker);
        chain.logLike.push_back(logLike);
    }
    return {};
}

std::string readPosteriorSummaryText(const std::string& bytes, PosteriorSummary& s)
{
    s = PosteriorSummary{};
    const std::vector<std::string_view> lines = linesOf(bytes);
    if (lines.empty()) return "the file is empty";
    const std::vector<std::string> head = fieldsOf(lines[0]);
    std::optional<double> h[6];
    if (head.size() == 6)
        for (int k = 0; k < 6; ++k) h[k] = common::parseNumber(head[size_t(k)]);
    std::optional<long long> whole[5];
    if (head.size() == 6) {
        for (int k = 0; k < 4; ++k) whole[k] = wholeWithin(h[k], 0, double(kMostSteps) * double(kMostWalkers));
        whole[4] = wholeWithin(h[4], 0, 10000);
    }
    if (head.size() != 6 || !whole[0] || !whole[1] || !whole[2] || !whole[3] || !whole[4] || !h[5])
        return lineProblem(1, "\"" + std::string(lines[0]) +
                                  "\" is not the walkers, steps done, burn, thin, values and acceptance fraction");
    s.walkers = *whole[0];
    s.stepsDone = *whole[1];
    s.burn = *whole[2];
    s.thin = *whole[3];
    s.acceptance = *h[5];
    const size_t n = static_cast<size_t>(*whole[4]);
    // The convergence line, then the best sample's line and the poor start's of newer engines.
    size_t tail = lines.size() >= 2 + 2 * n ? lines.size() - (2 + 2 * n) : 0;
    if (lines.size() < 2 + 2 * n || tail > 2)
        return "the file holds " + std::to_string(lines.size()) + " lines, not " + std::to_string(2 + 2 * n);
    for (size_t j = 0; j < n; ++j) {
        const std::vector<std::string> f = fieldsOf(lines[1 + j]);
        std::optional<double> x[9];
        bool ok = f.size() == 9;
        for (size_t k = 0; ok && k < 9; ++k)
            if (k != 1) ok = (x[k] = common::parseNumber(f[k])).has_value();
        const std::optional<long long> line = ok ? wholeWithin(x[0], 0, 100000) : std::nullopt;
        if (!ok || !line) return lineProblem(2 + j, "\"" + std::string(lines[1 + j]) + "\" is not a value's summary");
        s.values.push_back({static_cast<int>(*line), f[1], *x[2], *x[3], *x[4], *x[5], *x[6], *x[7], *x[8]});
    }
    for (size_t j = 0; j < n; ++j) {
        std::vector<double> row;
        for (const std::string& field : fieldsOf(lines[1 + n + j])) {
            const std::optional<double> r = common::parseNumber(field);
            if (!r) return lineProblem(2 + n + j, "\"" + field + "\" is not a correlation");
            row.push_back(*r);
        }
        if (row.size() != n)
            return lineProblem(2 + n + j, "a row of the correlations holds " + std::to_string(row.size()) +
                                              " numbers, not " + std::to_string(n));
        s.correlation.push_back(row);
    }
    const size_t at = 1 + 2 * n;
    s.convergence = std::string(lines[at]);
    if (s.convergence.rfind("Converged", 0) != 0 && s.convergence.rfind("Not converged", 0) != 0)
        return lineProblem(at + 1, "\"" + s.convergence + "\" is not the convergence line");
    if (tail >= 1) {
        // "Best sample: reduced cost <E12.5> over <n> points and <p> values"
        const std::string line(lines[at + 1]);
        const std::string opening = "Best sample: reduced cost";
        const std::vector<std::string> f = line.rfind(opening, 0) == 0 ? fieldsOf(line.substr(opening.size()))
                                                                        : std::vector<std::string>{};
        const bool shaped = f.size() == 7 && f[1] == "over" && f[3] == "points" && f[4] == "and" && f[6] == "values";
        const std::optional<double> cost = shaped ? common::parseNumber(f[0]) : std::nullopt;
        const std::optional<long long> points = shaped ? wholeWithin(common::parseNumber(f[2]), 0, 1e15) : std::nullopt;
        const std::optional<long long> values = shaped ? wholeWithin(common::parseNumber(f[5]), 0, 10000) : std::nullopt;
        if (!cost || !points || !values)
            return lineProblem(at + 2, "\"" + line + "\" is not the best sample's line");
        s.bestSampleGiven = true;
        s.bestReducedCost = *cost;
        s.bestPoints = *points;
        s.bestValues = *values;
    }
    if (tail == 2) {
        s.poorStart = std::string(lines[at + 2]);
        if (s.poorStart.rfind("Poor start:", 0) != 0)
            return lineProblem(at + 3, "\"" + s.poorStart + "\" is not the poor start's line");
    }
    return {};
}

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
    const fs::file_time_type written = fs::last_write_time(path, missing);
    const fs::file_time_type started = fs::last_write_time(parameters, noParameters);
    if (missing || samplingUnderWay) {
        // A sampling that ended before its summary (a full disk) leaves the steps it wrote; one
        // under way has written the steps so far.
        std::error_code noChain;
        const fs::file_time_type chainWritten = fs::last_write_time(chainPath, noChain);
        std::string chainBytes;
        if (!noChain && (noParameters || chainWritten >= started) && common::readWholeFile(chainPath, chainBytes) &&
            readChainText(chainBytes, chain).empty() && keepWholeSteps(chain) > 0) {
            summary = PosteriorSummary{};
            summary.fromChainOnly = true;
            summary.underWay = samplingUnderWay;
            summary.walkers = chain.walkers;
            summary.thin = chain.thin;
            summary.stepsDone = chain.step.empty() ? 0 : chain.step.back();
            return {};
        }
        chain = PosteriorChain{};
        if (samplingUnderWay)
            return "The posterior sampling is under way and has written no whole step yet to " + chainPath +
                   ".\r\nAsk again in a moment: its steps are shown as they come, its summary at its end.";
        return "There is no posterior to show: the file " + path +
               " is not there.\r\nThe engine writes it at the end of a posterior sampling (\"Method\": \"Posterior "
               "sampling\"); none has run in this folder, or the last one stopped before its first step.";
    }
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
    size_t first = chain.samples();
    while (first > 0 && chain.step[first - 1] == last) --first;
    if (chain.walkers > 0 && (long long)(chain.samples() - first) < chain.walkers) {
        const size_t n = chain.names.size();
        chain.step.resize(first);
        chain.walker.resize(first);
        chain.logLike.resize(first);
        chain.values.resize(first * n);
    }
    long long steps = 0;
    for (size_t k = 0; k < chain.samples(); ++k)
        if (k == 0 || chain.step[k] != chain.step[k - 1]) ++steps;
    return steps;
}

double posteriorDisplayFactor(const std::string& chainName)
{
    // A joint fit's value, "<member>.<name>" (split at its last point), by its name.
    const std::string name = chainName.substr(chainName.rfind('.') + 1);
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
    if (!column || !line) return chainName;
    const std::string label = *line >= 1 && size_t(*line) <= layers.size() ? layers[size_t(*line) - 1][LabelColumn]
                                                                             : "Layer" + generalText(double(*line));
    return label + " " + column;
}

namespace {

// Two significant digits without trailing zeros, as "0.068", "0.05", "1.3", "120".
std::string twoDigits(double v)
{
    if (v == 0 || !std::isfinite(v) || std::abs(v) >= 1e15) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    const int decimals = std::clamp(1 - static_cast<int>(std::floor(std::log10(std::abs(v)))), 0, 17);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    std::string t = text;
    if (t.find('.') != std::string::npos) {
        t.erase(t.find_last_not_of('0') + 1);
        if (t.back() == '.') t.pop_back();
    }
    return t;
}

int decimalsOf(const std::string& text)
{
    const size_t point = text.find('.');
    return point == std::string::npos || text.find('e') != std::string::npos ? 0 : int(text.size() - point - 1);
}

}  // namespace

PosteriorNumbers posteriorNumbers(double median, double low, double high)
{
    PosteriorNumbers p{{}, twoDigits(median - low), twoDigits(high - median)};
    // The median to the last decimal of the smaller distance; four decimals when both are 0
    // (every sample equal).
    const double minus = std::abs(median - low), plus = std::abs(high - median);
    const std::string& finer = minus > 0 && (minus <= plus || !(plus > 0)) ? p.minus : p.plus;
    const int decimals = minus > 0 || plus > 0 ? decimalsOf(finer) : 4;
    char text[64];
    if (std::isfinite(median) && std::abs(median) < 1e15) std::snprintf(text, sizeof text, "%.*f", decimals, median);
    else std::snprintf(text, sizeof text, "%g", median);
    p.median = text;
    return p;
}

double quantileOfSorted(const std::vector<double>& sorted, double q)
{
    if (sorted.empty()) return 0.0;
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
    const double at = q * double(v.size() - 1);
    const size_t below = static_cast<size_t>(std::floor(at));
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
    c.bins = std::max(bins, 1);
    std::vector<size_t> kept;
    for (size_t k = 0; k < chain.samples(); ++k)
        if (chain.step[k] > burn) kept.push_back(k);
    c.kept = kept.size();
    c.low.assign(n, 0.0);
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
        if (!(c.high[j] > c.low[j])) {
            const double pad = std::max(std::abs(c.low[j]) * 1e-6, 1e-12);
            c.low[j] -= pad;
            c.high[j] += pad;
        }
        const double width = c.high[j] - c.low[j];
        for (size_t i = 0; i < kept.size(); ++i) {
            const int b = std::clamp(static_cast<int>(std::floor((v[i] - c.low[j]) / width * c.bins)), 0, c.bins - 1);
            binOf[j][i] = b;
            ++c.histogram[j][size_t(b)];
        }
        c.p16[j] = quantileOf(v, 0.1587);
        c.median[j] = quantileOf(v, 0.5);
        c.p84[j] = quantileOf(v, 0.8413);
    }
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < i; ++j) {
            std::vector<long long>& counts = c.pairs[i * n + j];
            counts.assign(size_t(c.bins) * size_t(c.bins), 0);
            for (size_t k = 0; k < kept.size(); ++k) ++counts[size_t(binOf[i][k] * c.bins + binOf[j][k])];
        }
    return c;
}

}  // namespace brinmol
