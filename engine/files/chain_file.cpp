// Writing and reading the chain, and the summary's text.
#include "engine/files/chain_file.h"

#include "common/fixed_fields.h"
#include "engine/files/method_settings.h"
#include "engine/files/result_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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

std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ') ++at;
        const std::size_t end = line.find(' ', at);
        const std::size_t stop = end == std::string_view::npos ? line.size() : end;
        if (stop > at) out.push_back(line.substr(at, stop - at));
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
    std::size_t at = 0;
    int lineNumber = 0;
    // The next line ended by CR LF, or false at the end; an unended last line is left unread.
    auto next = [&](std::string_view& line) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) return false;
        line = std::string_view(text).substr(at, end - at);
        at = end + 2;
        ++lineNumber;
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
    if (text.compare(at, 9, "# problem") == 0 && next(line)) {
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
    const std::size_t end = text.find("\r\n");
    if (end == std::string::npos) return -1;
    const std::vector<std::string_view> w = words(std::string_view(text).substr(0, end));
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
