#include "brinmol/method_settings_file.h"

#include "brinmol/file_lines.h"
#include "brinmol/fit_numbers.h"
#include "engine/files/method_settings.h"
#include "platform/trim.h"

#include <cmath>

namespace brinmol {

const std::vector<std::string>& methodCaptions()
{
    static const std::vector<std::string> captions{"Step search", "Least squares", "Differential evolution",
                                                   "Posterior sampling"};
    return captions;
}

std::string methodEntryPoint(FitMethod method)
{
    switch (method) {
    case FitMethod::StepSearch: return {};
    case FitMethod::LeastSquares: return "sepdrin39";
    case FitMethod::DifferentialEvolution: return "sepdrin40";
    case FitMethod::PosteriorSampling: return "sepdrin41";
    }
    return {};
}

const std::vector<MethodSettingKey>& methodSettingKeys()
{
    static const std::vector<MethodSettingKey> keys{
        {"cost", &MethodSettings::cost},       {"smearing", &MethodSettings::smearing},
        {"resolution", &MethodSettings::resolution}, {"max_evaluations", &MethodSettings::maxEvaluations},
        {"seed", &MethodSettings::seed},       {"population", &MethodSettings::population},
        {"walkers", &MethodSettings::walkers}, {"steps", &MethodSettings::steps},
        {"burn", &MethodSettings::burn},       {"thin", &MethodSettings::thin},
        {"resume", &MethodSettings::resume}};
    return keys;
}

std::vector<std::string> settingWords(const std::string& key)
{
    if (key == "cost") return {"log", "chi2"};
    if (key == "smearing") return {"part", "gaussian"};
    if (key == "resolution") return {"boxes", "file"};
    if (key == "resume") return {"0", "1"};
    return {};
}

namespace {

// A whole number typed into a settings box, or nothing.
std::optional<double> wholeNumber(const std::string& text)
{
    // Written as the engine reads a whole number: digits alone (a minus only to be told the range).
    const std::size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
    if (first == text.size() || text.find_first_not_of("0123456789", first) != std::string::npos) return std::nullopt;
    return typedNumber(text);
}

std::string outside(const std::string& key, const std::string& text, const std::string& range)
{
    return "\"" + text + "\" for " + key + " is out of range: it takes " + range + ".";
}

}  // namespace

std::string checkMethodSettings(const MethodSettings& s)
{
    for (const MethodSettingKey& k : methodSettingKeys()) {
        const std::string text = platform::trimBlanks(s.*k.member);
        if (text.empty()) continue;
        const std::vector<std::string> words = settingWords(k.key);
        if (!words.empty()) {
            bool known = false;
            std::string list;
            for (const std::string& w : words) {
                known = known || w == text;
                list += (list.empty() ? "" : " or ") + w;
            }
            if (!known) return "\"" + text + "\" for " + k.key + " is not a setting of it: it takes " + list + ".";
            continue;
        }
        const std::optional<double> n = wholeNumber(text);
        if (!n) return "\"" + text + "\" for " + std::string(k.key) + " is not a whole number.";
        const std::string key = k.key;
        if (key == "seed" && (*n < 0 || *n > 4294967295.0))
            return outside(key, text, "a whole number from 0 to 4294967295");
        // The engine's own ends, so that a setting the window writes is one the engine takes.
        const auto upTo = [](long long most) { return " to " + std::to_string(most); };
        if (key == "walkers" && (*n < 2 || std::fmod(*n, 2) != 0))
            return outside(key, text, "an even whole number from 2 (at least twice the fitted values)");
        if (key == "walkers" && *n > sepdrin::kMaxWalkers)
            return outside(key, text,
                           "an even whole number from 2" + upTo(sepdrin::kMaxWalkers) + " (at least twice the fitted values)");
        if (key == "population" && (*n < sepdrin::kMinPopulation || *n > sepdrin::kMaxPopulation))
            return outside(key, text, "a whole number from " + std::to_string(sepdrin::kMinPopulation) +
                                          upTo(sepdrin::kMaxPopulation));
        const long long most = key == "max_evaluations" ? sepdrin::kMaxEvaluationsLimit : sepdrin::kMaxSteps;
        if ((key == "max_evaluations" || key == "steps" || key == "thin") && *n < 1)
            return outside(key, text, "a whole number from 1");
        if ((key == "max_evaluations" || key == "steps" || key == "thin") && *n > most)
            return outside(key, text, "a whole number from 1" + upTo(most));
        if (key == "burn" && (*n < 0 || *n > sepdrin::kMaxSteps))
            return outside(key, text, "a whole number from 0 to steps - 1");
    }
    const std::optional<double> steps = wholeNumber(platform::trimBlanks(s.steps));
    const std::optional<double> burn = wholeNumber(platform::trimBlanks(s.burn));
    const std::optional<double> thin = wholeNumber(platform::trimBlanks(s.thin));
    if (steps && burn && *burn >= *steps)
        return outside("burn", platform::trimBlanks(s.burn), "a whole number from 0 to steps - 1 (" +
                                                                  platform::trimBlanks(s.steps) + " steps)");
    if (steps && thin && std::fmod(*steps, *thin) != 0)
        return "\"" + platform::trimBlanks(s.steps) + "\" for steps is not a multiple of thin (" +
               platform::trimBlanks(s.thin) + ").";
    return {};
}

std::string formatMethodSettings(const MethodSettings& s)
{
    std::string text;
    for (const MethodSettingKey& k : methodSettingKeys()) {
        const std::string value = platform::trimBlanks(s.*k.member);
        if (!value.empty()) text += std::string(k.key) + " = " + value + "\r\n";
    }
    return text;
}

namespace {

// The key a settings line sets, or the empty text for a comment or an empty line.
std::string keyOfLine(std::string line)
{
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return {};
    return platform::trimBlanksAndTabs(line.substr(0, equals));
}

}  // namespace

std::string updatedMethodSettings(const std::string& existing, const MethodSettings& s)
{
    std::string text;
    std::vector<std::string> written;
    for (const std::string& line : splitLines(existing)) {
        const std::string key = keyOfLine(line);
        const MethodSettingKey* known = nullptr;
        for (const MethodSettingKey& k : methodSettingKeys())
            if (key == k.key) known = &k;
        if (!known) {
            text += line + "\r\n";
            continue;
        }
        const std::string value = platform::trimBlanks(s.*known->member);
        bool again = false;
        for (const std::string& w : written) again = again || w == key;
        if (value.empty() || again) continue;
        // The comment after the value stays.
        const size_t hash = line.find('#');
        text += key + " = " + value + (hash == std::string::npos ? std::string() : "  " + line.substr(hash)) + "\r\n";
        written.push_back(key);
    }
    for (const MethodSettingKey& k : methodSettingKeys()) {
        const std::string value = platform::trimBlanks(s.*k.member);
        bool done = false;
        for (const std::string& w : written) done = done || w == k.key;
        if (!value.empty() && !done) text += std::string(k.key) + " = " + value + "\r\n";
    }
    return text;
}

std::string readMethodSettingsText(const std::string& bytes, MethodSettings& s)
{
    size_t number = 0;
    for (std::string line : splitLines(bytes)) {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        line = platform::trimBlanksAndTabs(line);
        if (line.empty()) continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            return "line " + std::to_string(number) + ": \"" + line + "\" is not a key = value line";
        const std::string key = platform::trimBlanksAndTabs(line.substr(0, equals));
        const std::string value = platform::trimBlanksAndTabs(line.substr(equals + 1));
        for (const MethodSettingKey& k : methodSettingKeys())
            if (key == k.key) s.*k.member = value;
    }
    return {};
}

}  // namespace brinmol
