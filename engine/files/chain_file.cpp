// Writing and reading the chain, and the summary's text.
#include "engine/files/chain_file.h"

#include "common/fixed_fields.h"
#include "common/number_reading.h"
#include "engine/files/method_settings.h"
#include "engine/files/result_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace sepdrin {

std::string shortestNumber(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string chainHeaderText(const ChainHeader& h)
{
    std::string text = "# sepdrin35.chn walkers=" + std::to_string(h.walkers) + " values=" + std::to_string(h.values) +
                       " thin=" + std::to_string(h.thin) + " seed=" + std::to_string(h.seed) + " cost=" + h.cost +
                       "\r\n# step walker loglike";
    for (const std::string& name : h.names) text += " " + name;
    text += "\r\n";
    if (!h.problem.empty()) text += problemLineText(h.problem);
    return text;
}

char* chainLine(char* at, long long step, int walker, double loglike, const double* values, int n)
{
    // A number is at most 24 characters, and one blank after it.
    char* const end = at + chainLineSize(n);
    auto put = [&](auto value) {
        at = std::to_chars(at, end, value).ptr;
        *at++ = ' ';
    };
    put(step);
    put(walker + 1);
    put(loglike);
    for (int d = 0; d < n; ++d) put(values[d]);
    at[-1] = '\r';
    *at++ = '\n';
    return at;
}

std::string chainStepText(long long step, const ChainHeader& h, const std::vector<double>& values,
                          const std::vector<double>& loglike)
{
    // Straight into one buffer.
    const std::size_t n = static_cast<std::size_t>(h.values);
    std::string text(static_cast<std::size_t>(h.walkers) * chainLineSize(h.values), '\0');
    char* at = text.data();
    for (int w = 0; w < h.walkers; ++w)
        at = chainLine(at, step, w, loglike[static_cast<std::size_t>(w)], &values[static_cast<std::size_t>(w) * n], h.values);
    text.resize(static_cast<std::size_t>(at - text.data()));
    return text;
}

namespace {

[[noreturn]] void damaged(int line, const std::string& what)
{
    throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

// The lines of a chain's or a summary's text without their line ends, as views into it: each
// ended by CR LF (`crLf`: a lone CR or LF stays in its line, and the text after the last CR LF
// is no line), or by LF with one CR before it dropped (`crLf` false: a last line without its
// end comes too).
std::vector<std::string_view> textLines(std::string_view text, bool crLf)
{
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find(crLf ? "\r\n" : "\n", at);
        if (end == std::string_view::npos && crLf) break;
        std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (!crLf && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        at = end + (crLf ? 2 : 1);
    }
    return lines;
}

// The words of a line, split at any of `blanks`.
std::vector<std::string_view> words(std::string_view line, std::string_view blanks = " ")
{
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < line.size()) {
        at = line.find_first_not_of(blanks, at);
        if (at == std::string_view::npos) break;
        const std::size_t stop = std::min(line.find_first_of(blanks, at), line.size());
        out.push_back(line.substr(at, stop - at));
        at = stop;
    }
    return out;
}

template <class T>
bool number(std::string_view text, T& value)
{
    const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && ptr == text.data() + text.size();
}

// A whole number of digits alone: false when the text is none; `inRange` false when it is
// beyond [low, high] (beyond the type too).
template <class T>
bool wholeNumber(std::string_view text, T low, T high, T& value, bool& inRange)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    inRange = error == std::errc{} && value >= low && value <= high;
    return ptr == text.data() + text.size();
}

// "key=value" with the key given, a whole number from `low` to `high`.
template <class T>
T setting(std::string_view word, std::string_view key, T low, T high, int line)
{
    T value{};
    bool inRange = false;
    const std::string_view text = word.substr(std::min(word.size(), key.size() + 1));
    if (word.substr(0, key.size() + 1) != std::string(key) + "=" || !wholeNumber(text, low, high, value, inRange))
        damaged(line, "not " + std::string(key) + "=<number>");
    if (!inRange)
        damaged(line, std::string(word) + " is not a whole number from " + std::to_string(low) + " to " +
                          std::to_string(high));
    return value;
}

}  // namespace

ChainContents readChain(const std::string& text)
{
    ChainContents c;
    const std::vector<std::string_view> lines = textLines(text, true);
    std::size_t at = 0;
    int lineNumber = 0;
    // The next line ended by CR LF, or false at the end; an unended last line is left unread.
    auto next = [&](std::string_view& line) {
        if (static_cast<std::size_t>(lineNumber) == lines.size()) return false;
        line = lines[static_cast<std::size_t>(lineNumber++)];
        at = static_cast<std::size_t>(line.data() - text.data()) + line.size() + 2;
        return true;
    };
    std::string_view line;
    if (!next(line)) damaged(1, "no header");
    std::vector<std::string_view> w = words(line);
    if (w.size() != 7 || w[0] != "#" || w[1] != "sepdrin35.chn") damaged(1, "not the chain's header");
    c.header.walkers = static_cast<int>(setting<long long>(w[2], "walkers", 2, kMaxWalkers, 1));
    c.header.values = static_cast<int>(setting<long long>(w[3], "values", 1, kMaxChainValues, 1));
    c.header.thin = setting<long long>(w[4], "thin", 1, kMaxSteps, 1);
    c.header.seed = setting<unsigned long long>(w[5], "seed", 0, kMaxSeed, 1);
    if (w[6].substr(0, 5) != "cost=") damaged(1, "not cost=<chi2|log>");
    c.header.cost = std::string(w[6].substr(5));
    if (!next(line)) damaged(2, "no names");
    w = words(line);
    if (w.size() != static_cast<std::size_t>(c.header.values) + 4 || w[0] != "#" || w[1] != "step" ||
        w[2] != "walker" || w[3] != "loglike")
        damaged(2, "not the names of the values");
    for (std::size_t i = 4; i < w.size(); ++i) c.header.names.emplace_back(w[i]);
    // The problem's line, in a chain written since chains named their problem.
    if (static_cast<std::size_t>(lineNumber) < lines.size() &&
        lines[static_cast<std::size_t>(lineNumber)].substr(0, 9) == "# problem" && next(line)) {
        c.header.problem = readProblemLine(std::string(line));
        if (c.header.problem.empty()) damaged(lineNumber, "not the problem's line");
    }
    c.wholeBytes = at;

    const std::size_t n = static_cast<std::size_t>(c.header.values);
    std::vector<double> stepValues, stepLoglike;
    int walker = 0;
    long long step = 0;
    while (next(line)) {
        w = words(line);
        long long s = 0, k = 0;
        bool stepInRange = false, walkerInRange = false;
        if (w.size() != n + 3 || !wholeNumber(w[0], 1LL, kMaxChainStep, s, stepInRange) ||
            !wholeNumber(w[1], 1LL, static_cast<long long>(c.header.walkers), k, walkerInRange))
            damaged(lineNumber, "not a sample");
        if (!walkerInRange || k != walker + 1) damaged(lineNumber, "walker " + std::to_string(walker + 1) + " expected");
        if (!stepInRange)
            damaged(lineNumber, std::string(w[0]) + " is not a step from 1 to " + std::to_string(kMaxChainStep));
        // A step's first walker: the step after the last whole one (the steps read and thin are
        // within their ranges, so is the sum).
        const long long expected = walker != 0 ? step : (c.steps.empty() ? 0 : c.steps.back()) + c.header.thin;
        if (s != expected) damaged(lineNumber, "step " + std::to_string(expected) + " expected");
        step = s;
        double loglike = 0.0;
        if (!number(w[2], loglike)) damaged(lineNumber, "not a sample");
        stepLoglike.push_back(loglike);
        for (std::size_t d = 0; d < n; ++d) {
            double v = 0.0;
            if (!number(w[3 + d], v)) damaged(lineNumber, "not a sample");
            stepValues.push_back(v);
        }
        if (++walker == c.header.walkers) {
            c.steps.push_back(step);
            c.values.insert(c.values.end(), stepValues.begin(), stepValues.end());
            c.loglike.insert(c.loglike.end(), stepLoglike.begin(), stepLoglike.end());
            stepValues.clear();
            stepLoglike.clear();
            walker = 0;
            c.wholeBytes = at;
        }
    }
    c.cutShort = c.wholeBytes != text.size();
    return c;
}

// ---- The posterior window's reading ----

namespace {

// The blanks between the words of the window's lines: tabs too, and a CR within a header line.
constexpr std::string_view kHeaderBlanks = " \t\r";
constexpr std::string_view kSampleBlanks = " \t";

// The most walkers the window takes, and far more steps than a chain of them can hold.
constexpr long long kMostWalkers = 100000;
constexpr long long kMostSteps = 1000000000000LL;
constexpr long long kMostValues = 10000;

std::string lineProblem(std::size_t number, const std::string& what)
{
    return "line " + std::to_string(number) + ": " + what;
}

// The lines as the window takes them: LF or CR LF, blank lines at the end left out.
std::vector<std::string_view> windowLines(std::string_view bytes)
{
    std::vector<std::string_view> lines = textLines(bytes, false);
    while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string_view::npos) lines.pop_back();
    return lines;
}

std::vector<std::string> fieldsOf(std::string_view line)
{
    std::vector<std::string> fields;
    for (std::string_view w : words(line, kHeaderBlanks)) fields.emplace_back(w);
    return fields;
}

// The text after "key=" of the first header word that gives it, or empty.
std::string_view headerValue(const std::vector<std::string_view>& fields, std::string_view key)
{
    for (std::string_view f : fields)
        if (f.size() > key.size() && f.substr(0, key.size()) == key && f[key.size()] == '=')
            return f.substr(key.size() + 1);
    return {};
}

// A header count of digits alone within [low, high], or nothing.
std::optional<long long> headerCount(std::string_view text, long long low, long long high)
{
    long long value = 0;
    bool inRange = false;
    if (!wholeNumber(text, low, high, value, inRange) || !inRange) return std::nullopt;
    return value;
}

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
    const std::vector<std::string_view> lines = windowLines(bytes);
    if (lines.size() < 2) return "the file holds no header of two lines";
    const std::vector<std::string_view> head = words(lines[0], kHeaderBlanks);
    const auto walkers = headerCount(headerValue(head, "walkers"), 1, kMostWalkers);
    const auto count = headerCount(headerValue(head, "values"), 0, kMostValues);
    const auto thin = headerCount(headerValue(head, "thin"), 1, std::numeric_limits<long long>::max());
    if (head.size() < 2 || head[0] != "#" || head[1] != "sepdrin35.chn" || !walkers || !count || !thin)
        return lineProblem(1, "\"" + std::string(lines[0]) + "\" is not the header of a chain");
    chain.walkers = *walkers;
    chain.thin = *thin;
    chain.seed = headerValue(head, "seed");
    chain.cost = headerValue(head, "cost");
    const std::vector<std::string_view> names = words(lines[1], kHeaderBlanks);
    const std::size_t n = static_cast<std::size_t>(*count);
    if (names.size() != 4 + n || names[0] != "#" || names[1] != "step" || names[2] != "walker" || names[3] != "loglike")
        return lineProblem(2, "\"" + std::string(lines[1]) + "\" does not name the " + std::to_string(n) + " values");
    chain.names.assign(names.begin() + 4, names.end());

    // Room for the samples the text can hold: every number takes two bytes at least, whatever a
    // damaged header claims.
    const std::size_t samples = std::min(lines.size() - 2, bytes.size() / (2 * (3 + n)) + 1);
    chain.step.reserve(samples);
    chain.walker.reserve(samples);
    chain.logLike.reserve(samples);
    chain.values.reserve(samples * n);
    for (std::size_t k = 2; k < lines.size(); ++k) {
        const std::string_view line = lines[k];
        // The third header line names the problem the chain samples; the window has no use for it.
        if (k == 2 && line.substr(0, 10) == "# problem ") continue;
        // A last line without its line end is a step the sampler is still writing (or was writing
        // when it was cut off): it is left out.
        if (k + 1 == lines.size() && bytes.back() != '\n') break;
        const std::vector<std::string_view> w = words(line, kSampleBlanks);
        long long step = 0, walker = 0;
        bool stepInRange = false, walkerInRange = false;
        double logLike = 0;
        bool sample = w.size() == n + 3 && wholeNumber(w[0], 1LL, kMostSteps, step, stepInRange) && stepInRange &&
                      wholeNumber(w[1], 1LL, chain.walkers, walker, walkerInRange) && walkerInRange &&
                      number(w[2], logLike);
        for (std::size_t j = 0; sample && j < n; ++j) {
            double v = 0;
            sample = number(w[3 + j], v) && std::isfinite(v);
            if (sample) chain.values.push_back(v);
        }
        if (!sample) return lineProblem(k + 1, "\"" + std::string(line) + "\" is not a sample of the chain");
        chain.step.push_back(step);
        chain.walker.push_back(walker);
        chain.logLike.push_back(logLike);
    }
    return {};
}

std::string readPosteriorSummaryText(const std::string& bytes, PosteriorSummary& s)
{
    s = PosteriorSummary{};
    const std::vector<std::string_view> lines = windowLines(bytes);
    if (lines.empty()) return "the file is empty";
    const std::vector<std::string> head = fieldsOf(lines[0]);
    std::optional<double> h[6];
    if (head.size() == 6)
        for (int k = 0; k < 6; ++k) h[k] = common::parseNumber(head[std::size_t(k)]);
    std::optional<long long> whole[5];
    if (head.size() == 6) {
        for (int k = 0; k < 4; ++k) whole[k] = wholeWithin(h[k], 0, double(kMostSteps) * double(kMostWalkers));
        whole[4] = wholeWithin(h[4], 0, double(kMostValues));
    }
    if (head.size() != 6 || !whole[0] || !whole[1] || !whole[2] || !whole[3] || !whole[4] || !h[5])
        return lineProblem(1, "\"" + std::string(lines[0]) +
                                  "\" is not the walkers, steps done, burn, thin, values and acceptance fraction");
    s.walkers = *whole[0];
    s.stepsDone = *whole[1];
    s.burn = *whole[2];
    s.thin = *whole[3];
    s.acceptance = *h[5];
    const std::size_t n = static_cast<std::size_t>(*whole[4]);
    // The convergence line, then the best sample's line and the poor start's of newer engines.
    const std::size_t tail = lines.size() >= 2 + 2 * n ? lines.size() - (2 + 2 * n) : 0;
    if (lines.size() < 2 + 2 * n || tail > 2)
        return "the file holds " + std::to_string(lines.size()) + " lines, not " + std::to_string(2 + 2 * n);
    for (std::size_t j = 0; j < n; ++j) {
        const std::vector<std::string> f = fieldsOf(lines[1 + j]);
        std::optional<double> x[9];
        bool ok = f.size() == 9;
        for (std::size_t k = 0; ok && k < 9; ++k)
            if (k != 1) ok = (x[k] = common::parseNumber(f[k])).has_value();
        const std::optional<long long> line = ok ? wholeWithin(x[0], 0, 100000) : std::nullopt;
        if (!ok || !line) return lineProblem(2 + j, "\"" + std::string(lines[1 + j]) + "\" is not a value's summary");
        s.values.push_back({static_cast<int>(*line), f[1], *x[2], *x[3], *x[4], *x[5], *x[6], *x[7], *x[8]});
    }
    for (std::size_t j = 0; j < n; ++j) {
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
    const std::size_t at = 1 + 2 * n;
    s.convergence = std::string(lines[at]);
    if (s.convergence.rfind("Converged", 0) != 0 && s.convergence.rfind("Not converged", 0) != 0)
        return lineProblem(at + 1, "\"" + s.convergence + "\" is not the convergence line");
    if (tail >= 1) {
        // "Best sample: reduced cost <E12.5> over <n> points and <p> values"
        const std::string line(lines[at + 1]);
        const std::string opening = "Best sample: reduced cost";
        const std::vector<std::string> f = line.rfind(opening, 0) == 0
                                               ? fieldsOf(std::string_view(line).substr(opening.size()))
                                               : std::vector<std::string>{};
        const bool shaped = f.size() == 7 && f[1] == "over" && f[3] == "points" && f[4] == "and" && f[6] == "values";
        const std::optional<double> cost = shaped ? common::parseNumber(f[0]) : std::nullopt;
        const std::optional<long long> points = shaped ? wholeWithin(common::parseNumber(f[2]), 0, 1e15) : std::nullopt;
        const std::optional<long long> values =
            shaped ? wholeWithin(common::parseNumber(f[5]), 0, double(kMostValues)) : std::nullopt;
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

std::string summaryFileText(int walkers, long long stepsDone, long long burn, long long thin, double acceptance,
                            const std::vector<SummaryValue>& values, const ChainSummary& summary)
{
    FieldWriter fields;
    std::string text = std::to_string(walkers) + " " + std::to_string(stepsDone) + " " + std::to_string(burn) + " " +
                       std::to_string(thin) + " " + std::to_string(values.size()) + " " + shortestNumber(acceptance) +
                       "\r\n";
    for (std::size_t j = 0; j < values.size(); ++j) {
        const ValueSummary& v = summary.values[j];
        std::string name = values[j].name;
        name.resize(std::max<std::size_t>(name.size(), 10), ' ');
        text += common::fortranI(values[j].line, 5) + " " + name;
        for (double x : {v.median, v.lower, v.upper, v.mean, v.standardDeviation}) text += " " + fields.e(x, 12, 5);
        text += " " + fields.f(v.tau, 12, 2) + " " + fields.f(v.effectiveSamples, 12, 1) + "\r\n";
    }
    for (std::size_t j = 0; j < values.size(); ++j) {
        std::string row;
        for (std::size_t k = 0; k < values.size(); ++k) row += " " + common::fortranF(summary.r(j, k), 6, 3);
        text += row + "\r\n";
    }
    return text + convergenceLine(summary) + "\r\n";
}

long long acceptedMovesOfSummary(const std::string& text, int walkers, long long stepsDone)
{
    const std::vector<std::string_view> lines = textLines(text, true);
    if (lines.empty()) return -1;
    const std::vector<std::string_view> w = words(lines[0]);
    int fileWalkers = 0;
    long long fileSteps = 0;
    double fraction = 0.0;
    if (w.size() != 6 || !number(w[0], fileWalkers) || !number(w[1], fileSteps) || !number(w[5], fraction) ||
        fileWalkers != walkers || fileSteps != stepsDone || !(fraction >= 0.0 && fraction <= 1.0))
        return -1;
    const double moves = fraction * static_cast<double>(walkers) * static_cast<double>(stepsDone);
    if (!(moves < 9.0e18)) return -1;  // beyond the moves a count holds
    return std::llround(moves);
}

std::string convergenceLine(const ChainSummary& summary)
{
    if (summary.converged) return "Converged: the chain is longer than 50 tau for every value";
    return "Not converged: " + std::to_string(summary.moreSteps) +
           " more steps make the chain longer than 50 tau for every value";
}

}  // namespace sepdrin
