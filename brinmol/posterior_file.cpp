#include "brinmol/posterior_file.h"

#include "brinmol/fit_numbers.h"
#include "common/file_io.h"
#include "common/numtext.h"
#include "platform/paths.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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
        *walkers < 1 || *count < 0 || *count > 10000 || *thin < 1)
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

    chain.step.reserve(lines.size() - 2);
    chain.walker.reserve(lines.size() - 2);
    chain.logLike.reserve(lines.size() - 2);
    chain.values.reserve((lines.size() - 2) * n);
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
        if (r.ec != std::errc() || step < 1 || walker < 1 || walker > chain.walkers) return bad();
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
    if (head.size() != 6 || !h[0] || !h[1] || !h[2] || !h[3] || !h[4] || !h[5] || *h[4] < 0 || *h[4] > 10000 ||
        *h[4] != std::floor(*h[4]))
        return lineProblem(1, "\"" + std::string(lines[0]) +
                                  "\" is not the walkers, steps done, burn, thin, values and acceptance fraction");
    s.walkers = static_cast<long long>(*h[0]);
    s.stepsDone = static_cast<long long>(*h[1]);
    s.burn = static_cast<long long>(*h[2]);
    s.thin = static_cast<long long>(*h[3]);
    s.acceptance = *h[5];
    const size_t n = static_cast<size_t>(*h[4]);
    if (lines.size() != 2 + 2 * n)
        return "the file holds " + std::to_string(lines.size()) + " lines, not " + std::to_string(2 + 2 * n);
    for (size_t j = 0; j < n; ++j) {
        const std::vector<std::string> f = fieldsOf(lines[1 + j]);
        std::optional<double> x[9];
        bool ok = f.size() == 9;
        for (size_t k = 0; ok && k < 9; ++k)
            if (k != 1) ok = (x[k] = common::parseNumber(f[k])).has_value();
        if (!ok) return lineProblem(2 + j, "\"" + std::string(lines[1 + j]) + "\" is not a value's summary");
        s.values.push_back({static_cast<int>(*x[0]), f[1], *x[2], *x[3], *x[4], *x[5], *x[6], *x[7], *x[8]});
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
    s.convergence = std::string(lines.back());
    if (s.convergence.rfind("Converged", 0) != 0 && s.convergence.rfind("Not converged", 0) != 0)
        return lineProblem(lines.size(), "\"" + s.convergence + "\" is not the convergence line");
    return {};
}

std::string readCurrentPosterior(const std::string& workingFolder, PosteriorChain& chain, PosteriorSummary& summary)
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
    if (missing)
        return "There is no posterior to show: the file " + path +
               " is not there.\r\nThe engine writes it at the end of a posterior sampling (\"Method\": \"Posterior "
               "sampling\"); none has run in this folder, or the last one stopped before its first step.";
    const fs::file_time_type started = fs::last_write_time(parameters, noParameters);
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

double posteriorDisplayFactor(const std::string& chainName)
{
    return chainName.rfind("Nb1_", 0) == 0 || chainName.rfind("Nb2_", 0) == 0 ? 100.0 : 1.0;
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
