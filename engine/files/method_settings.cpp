// Reading "sepdrin35.cfg".
#include "engine/files/method_settings.h"

#include "common/file_io.h"
#include "engine/model/engine_data.h"
#include "engine/files/key_value_lines.h"

#include <cerrno>
#include <charconv>
#include <map>
#include <string_view>

namespace sepdrin {

namespace {

// The keys every refusal of a line or an unknown key lists, the same fifteen as the lookup table
// in keys().
constexpr const char* kKeyList =
    "cost, smearing, resolution, max_evaluations, seed, population, walkers, steps, burn, thin, resume, start, "
    "data_file_1, data_file_2, dq";

// A std::map orders by this declaration order, so the second loop of parseMethodSettings meets the
// keys from Cost to Dq whatever order the file writes them in.
enum class Key {
    Cost, Smearing, Resolution, MaxEvaluations, Seed, Population, Walkers, Steps, Burn, Thin, Resume, Start,
    DataFile1, DataFile2, Dq
};

// Built once, on the first call; a key of the file matches only when its text is exactly one of
// these, case included.
const std::map<std::string_view, Key>& keys()
{
    static const std::map<std::string_view, Key> table{
        {"cost", Key::Cost},           {"smearing", Key::Smearing}, {"resolution", Key::Resolution},
        {"max_evaluations", Key::MaxEvaluations}, {"seed", Key::Seed}, {"population", Key::Population},
        {"walkers", Key::Walkers},     {"steps", Key::Steps},       {"burn", Key::Burn},
        {"thin", Key::Thin},           {"resume", Key::Resume},     {"start", Key::Start},
        {"data_file_1", Key::DataFile1}, {"data_file_2", Key::DataFile2}, {"dq", Key::Dq}};
    return table;
}

// Which keys `method` applies. A known key it does not read passes the first loop of
// parseMethodSettings but is skipped by the second, so population in a least-squares call is never
// checked. Seed is read by differential evolution and the sampler, and max_evaluations by least
// squares and differential evolution.
bool reads(FitMethod method, Key key)
{
    switch (key) {
    case Key::Cost:
    case Key::Smearing:
    case Key::Resolution:
    case Key::DataFile1:
    case Key::DataFile2:
    case Key::Dq: return true;
    case Key::MaxEvaluations: return method != FitMethod::Sampler;
    case Key::Seed: return method != FitMethod::LeastSquares;
    case Key::Population: return method == FitMethod::Evolution;
    case Key::Walkers:
    case Key::Steps:
    case Key::Burn:
    case Key::Thin:
    case Key::Resume:
    case Key::Start: return method == FitMethod::Sampler;
    }
    return false;
}

// One accepted line: the key and value as keyValueLines split them, and its line number for the
// messages.
struct Entry {
    std::string key;
    std::string value;
    int line = 0;
};

std::string where(int line)
{
    return fileLineWhere(kMethodSettingsFileName, line);
}

// Every refusal of a value goes through here, so the message always carries the file's place, the
// key, the range allowed and the rejected text in quotes.
[[noreturn]] void refuse(const Entry& e, const std::string& range)
{
    throw EngineStop{where(e.line) + e.key + " must be " + range + ", not \"" + e.value + "\""};
}

// A whole number written with digits alone.
bool wholeNumber(const std::string& text, unsigned long long& value)
{
    // std::from_chars for an unsigned type takes no sign or blank, and the whole text must be
    // used: "12" passes, while "-3", "+3", " 12", "12a" and a number too large for unsigned long
    // long fail.
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc{} && at == end;
}

// The comparison is made on unsigned values. Every caller passes a low and a high from zero
// upward, so the casts keep them, and a value not above high fits back into long long.
long long wholeIn(const Entry& e, long long low, long long high, const std::string& range)
{
    unsigned long long value = 0;
    if (!wholeNumber(e.value, value) || value < static_cast<unsigned long long>(low) ||
        value > static_cast<unsigned long long>(high))
        refuse(e, range);
    return static_cast<long long>(value);
}

std::string fromTo(long long low, long long high)
{
    return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

}  // namespace

const char* costName(CostKind cost) { return cost == CostKind::Log ? "log" : "chi2"; }
const char* smearingName(Smearing smearing)
{
    return smearing == Smearing::Part ? "part" : smearing == Smearing::Gaussian ? "gaussian" : "kernel";
}
const char* resolutionName(ResolutionSource resolution)
{
    return resolution == ResolutionSource::Boxes ? "boxes" : "file";
}

// Only the sampler starts from the chi2 cost. Differential evolution gets 400000 evaluations and
// the other two get 10000, though the sampler never reads that key.
MethodSettings defaultMethodSettings(FitMethod method)
{
    MethodSettings m;
    if (method == FitMethod::Sampler) m.cost = CostKind::Chi2;
    m.maxEvaluations = method == FitMethod::Evolution ? kEvolutionEvaluations : kLeastSquaresEvaluations;
    return m;
}

MethodSettings parseMethodSettings(const std::string& text, FitMethod method)
{
    // Every line is checked for its form, a known key and repetition before any value is read, so
    // these errors arise whatever method runs, even for keys it ignores.
    std::map<Key, Entry> given;
    for (const KeyValueLine& kv : keyValueLines(text)) {
        const int number = kv.line;
        if (!kv.pair)
            throw EngineStop{where(number) + "\"" + kv.text + "\" is not key = value; keys: " + kKeyList};
        Entry e{kv.key, kv.value, number};
        const auto known = keys().find(e.key);
        if (known == keys().end())
            throw EngineStop{where(number) + "unknown key \"" + e.key + "\"; keys: " + kKeyList};
        // emplace keeps the first entry of a key; the repeat is refused, naming the line of that
        // first one.
        const auto [at, added] = given.emplace(known->second, e);
        if (!added)
            throw EngineStop{where(number) + e.key + " given twice (first on line " + std::to_string(at->second.line) +
                             ")"};
    }

    // Starts from the method's defaults; each key the file gives and the method reads overwrites
    // its own field.
    MethodSettings m = defaultMethodSettings(method);
    for (const auto& [key, e] : given) {
        if (!reads(method, key)) continue;
        switch (key) {
        case Key::Cost:
            if (e.value == "log") m.cost = CostKind::Log;
            else if (e.value == "chi2") m.cost = CostKind::Chi2;
            else refuse(e, "log or chi2");
            break;
        case Key::Smearing:
            if (e.value == "part") m.smearing = Smearing::Part;
            else if (e.value == "gaussian") m.smearing = Smearing::Gaussian;
            else if (e.value == "kernel") m.smearing = Smearing::Kernel;
            else refuse(e, "part, gaussian or kernel");
            // Reached only when the word is accepted, because refuse throws.
            m.smearingNamed = true;
            break;
        case Key::Resolution:
            if (e.value == "boxes") m.resolution = ResolutionSource::Boxes;
            else if (e.value == "file") m.resolution = ResolutionSource::File;
            else refuse(e, "boxes or file");
            break;
        case Key::MaxEvaluations:
            m.maxEvaluations = wholeIn(e, 1, kMaxEvaluationsLimit, fromTo(1, kMaxEvaluationsLimit));
            break;
        case Key::Seed: {
            unsigned long long value = 0;
            // Unlike the other numbers, the seed may be 0; the message spells out kMaxSeed.
            if (!wholeNumber(e.value, value) || value > kMaxSeed) refuse(e, "a whole number from 0 to 4294967295");
            m.seed = value;
            break;
        }
        case Key::Population:
            m.population = wholeIn(e, kMinPopulation, kMaxPopulation, fromTo(kMinPopulation, kMaxPopulation));
            break;
        case Key::Walkers: {
            const std::string range = "an even whole number from 2 to " + std::to_string(kMaxWalkers);
            // The range is checked first and evenness after, so "3" passes wholeIn and is then
            // refused with the same message.
            m.walkers = wholeIn(e, 2, kMaxWalkers, range);
            if (m.walkers % 2 != 0) refuse(e, range);
            break;
        }
        case Key::Steps: m.steps = wholeIn(e, 1, kMaxSteps, fromTo(1, kMaxSteps)); break;
        // The upper end of burn depends on the final steps, so burn is read after this loop.
        case Key::Burn: break;  // after steps
        case Key::Thin: m.thin = wholeIn(e, 1, kMaxSteps, fromTo(1, kMaxSteps)); break;
        case Key::Resume: m.resume = wholeIn(e, 0, 1, "0 or 1") == 1; break;
        case Key::Start:
            if (e.value == "least_squares") m.start = SamplerStart::LeastSquares;
            else if (e.value == "evolution") m.start = SamplerStart::Evolution;
            else refuse(e, "least_squares or evolution");
            break;
        case Key::DataFile1:
        case Key::DataFile2:
            if (e.value.empty()) refuse(e, "the name of a data file");
            // Stored by index: 0 for data_file_1, 1 for data_file_2.
            m.dataFile[key == Key::DataFile1 ? 0 : 1] = e.value;
            break;
        case Key::Dq:
            if (e.value == "fwhm") m.dq = DqKind::Fwhm;
            else if (e.value == "sigma") m.dq = DqKind::Sigma;
            else refuse(e, "fwhm or sigma");
            break;
        }
    }
    if (method == FitMethod::Sampler) {
        const auto burn = given.find(Key::Burn);
        if (burn != given.end())
            m.burn = wholeIn(burn->second, 0, m.steps - 1, fromTo(0, m.steps - 1) + " (steps - 1)");
        // Steps must be a multiple of thin: steps 1000 with thin 3 leaves 1 and is refused, naming
        // the thin line when the file gives one.
        if (m.steps % m.thin != 0) {
            const auto steps = given.find(Key::Steps);
            const auto thin = given.find(Key::Thin);
            const Entry& at = thin != given.end() ? thin->second : steps->second;
            refuse(at, at.key == "thin" ? "a divisor of steps (" + std::to_string(m.steps) + ")"
                                        : "a multiple of thin (" + std::to_string(m.thin) + ")");
        }
    }
    return m;
}

MethodSettings readMethodSettings(const std::string& folder, FitMethod method)
{
    std::string bytes;
    common::FileFailure failure;
    const std::string path = common::pathInFolder(folder, kMethodSettingsFileName);
    if (!common::readWholeFile(path, bytes, failure)) {
        // A missing file (ENOENT) is no error and gives the defaults; any other failure stops the
        // call.
        if (failure.code == ENOENT) return defaultMethodSettings(method);
        throw EngineStop{std::string(" Cannot read settings file : ") + kMethodSettingsFileName + " (" + failure.text +
                         ")"};
    }
    return parseMethodSettings(bytes, method);
}

}  // namespace sepdrin
