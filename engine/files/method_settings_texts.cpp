// "sepdrin35.cfg" as the settings window holds it.
#include "engine/files/method_settings_texts.h"

#include "common/file_io.h"
#include "common/numtext.h"
#include "engine/files/key_value_lines.h"
#include "engine/files/method_settings.h"
#include "platform/trim.h"

#include <cmath>
#include <optional>

namespace sepdrin {

// The eleven keys the window shows. Their order is the order in which checkMethodSettings tests
// them and in which formatMethodSettings and updatedMethodSettings write new lines. start, dq and
// the data file keys are not among them, so the window never sets them.
const std::vector<MethodSettingKey>& methodSettingKeys()
{
    static const std::vector<MethodSettingKey> keys{
        {"cost", &MethodSettingTexts::cost},       {"smearing", &MethodSettingTexts::smearing},
        {"resolution", &MethodSettingTexts::resolution}, {"max_evaluations", &MethodSettingTexts::maxEvaluations},
        {"seed", &MethodSettingTexts::seed},       {"population", &MethodSettingTexts::population},
        {"walkers", &MethodSettingTexts::walkers}, {"steps", &MethodSettingTexts::steps},
        {"burn", &MethodSettingTexts::burn},       {"thin", &MethodSettingTexts::thin},
        {"resume", &MethodSettingTexts::resume}};
    return keys;
}

// An empty list marks a number setting, whose text checkMethodSettings then reads as a whole
// number.
std::vector<std::string> settingWords(const std::string& key)
{
    if (key == "cost") return {"log", "chi2"};
    if (key == "smearing") return {"part", "gaussian", "kernel"};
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
    // Gives nothing for an empty text, a lone "-" or any character other than a digit after the
    // optional minus, so "1.5", "+3" and "1e3" are not whole numbers.
    if (first == text.size() || text.find_first_not_of("0123456789", first) != std::string::npos) return std::nullopt;
    return common::typedNumber(text);
}

std::string outside(const std::string& box, const std::string& text, const std::string& range)
{
    return "\"" + text + "\" in \"" + box + "\" is out of range: it takes " + range + ".";
}

std::string fromTo(long long low, long long high)
{
    return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

}  // namespace

// A key that is not in the table comes back as itself.
std::string settingBoxName(const std::string& key)
{
    static const std::pair<const char*, const char*> boxes[] = {
        {"cost", "Cost:"},       {"smearing", "Smearing:"}, {"resolution", "Resolution:"},
        {"max_evaluations", "Max evaluations:"}, {"seed", "Seed:"}, {"population", "Population:"},
        {"walkers", "Walkers:"}, {"steps", "Steps:"},       {"burn", "Burn:"},
        {"thin", "Thin:"},       {"resume", "Resume:"}};
    for (const auto& [k, box] : boxes)
        if (key == k) return box;
    return key;
}

// Returns at the first slip. It tests the boxes in the keys' order, then tests burn and thin
// against the steps.
std::string checkMethodSettings(const MethodSettingTexts& s)
{
    for (const MethodSettingKey& k : methodSettingKeys()) {
        // A blank box is skipped, so the engine takes its default.
        const std::string text = platform::trimBlanks(s.*k.member);
        if (text.empty()) continue;
        const std::string key = k.key;
        const std::string box = settingBoxName(key);
        const std::vector<std::string> words = settingWords(key);
        if (!words.empty()) {
            bool known = false;
            std::string list;
            for (const std::string& w : words) {
                // The typed text must equal one of the words exactly. The message joins the words
                // with " or ", as in "part or gaussian or kernel".
                known = known || w == text;
                list += (list.empty() ? "" : " or ") + w;
            }
            if (!known) return "\"" + text + "\" in \"" + box + "\" is not a setting of it: it takes " + list + ".";
            continue;
        }
        const std::optional<double> n = wholeNumber(text);
        if (!n) return "\"" + text + "\" in \"" + box + "\" is not a whole number.";
        // The engine's own ends, so that a setting the window writes is one the engine takes.
        if (key == "seed" && (*n < 0 || *n > double(kMaxSeed)))
            return outside(box, text, fromTo(0, (long long)kMaxSeed));
        if (key == "walkers" && (*n < 2 || std::fmod(*n, 2) != 0 || *n > kMaxWalkers))
            return outside(box, text,
                           "an even whole number from 2 to " + std::to_string(kMaxWalkers) +
                               " (at least twice the fitted values)");
        if (key == "population" && (*n < kMinPopulation || *n > kMaxPopulation))
            return outside(box, text, fromTo(kMinPopulation, kMaxPopulation));
        // most is used only for max_evaluations, steps and thin, the keys whose lowest value is 1.
        const long long most = key == "max_evaluations" ? kMaxEvaluationsLimit : kMaxSteps;
        if ((key == "max_evaluations" || key == "steps" || key == "thin") && (*n < 1 || *n > most))
            return outside(box, text, fromTo(1, most));
        // Here burn is checked against the engine's absolute ends alone; its limit below the steps
        // is checked after the loop.
        if (key == "burn" && (*n < 0 || *n > kMaxSteps))
            return outside(box, text, fromTo(0, kMaxSteps - 1));
    }
    // The burn and the thin against the steps the sampler will take: those typed, or its default.
    const std::string typedSteps = platform::trimBlanks(s.steps);
    // An empty "Steps:" stands for the default of MethodSettings, 1000 steps.
    const std::optional<double> steps =
        typedSteps.empty() ? std::optional<double>(double(MethodSettings{}.steps)) : wholeNumber(typedSteps);
    if (!steps) return {};
    const std::string stepsText = std::to_string((long long)*steps);
    const std::string used =
        typedSteps.empty() ? " (\"Steps:\" is empty: " + stepsText + " steps, the default)" : " (\"Steps:\" " + stepsText + ")";
    const std::string burnText = platform::trimBlanks(s.burn), thinText = platform::trimBlanks(s.thin);
    const std::optional<double> burn = wholeNumber(burnText);
    const std::optional<double> thin = wholeNumber(thinText);
    // With "Steps:" 1000, a burn of 1000 is refused with the range 0 to 999 and the note "
    // (\"Steps:\" 1000)".
    if (burn && *burn >= *steps) return outside("Burn:", burnText, fromTo(0, (long long)*steps - 1) + used);
    // A thin below 1 was already refused in the loop, so fmod never divides by zero here. Steps
    // 1000 with thin 3 leaves 1 and is refused.
    if (thin && std::fmod(*steps, *thin) != 0)
        return "\"" + thinText + "\" in \"Thin:\" does not divide the steps" + used + ": it takes a divisor of " +
               stepsText + ".";
    return {};
}

std::string formatMethodSettings(const MethodSettingTexts& s)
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
    // The comment is cut first, so "# cost = log" sets no key. The key is the text before the
    // first "=", and a line without "=" sets none.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return {};
    return std::string(trimmedText(std::string_view(line).substr(0, equals)));
}

}  // namespace

std::string updatedMethodSettings(const std::string& existing, const MethodSettingTexts& s)
{
    std::string text;
    std::vector<std::string> written;
    // A byte-order mark is left out: the engine reads the file without it.
    for (const std::string& line : common::splitLines(withoutByteOrderMark(existing))) {
        const std::string key = keyOfLine(line);
        const MethodSettingKey* known = nullptr;
        for (const MethodSettingKey& k : methodSettingKeys())
            if (key == k.key) known = &k;
        // Comments, blank lines and keys the window does not show are copied unchanged.
        if (!known) {
            text += line + "\r\n";
            continue;
        }
        const std::string value = platform::trimBlanks(s.*known->member);
        bool again = false;
        for (const std::string& w : written) again = again || w == key;
        // A key whose box is now empty loses its line. A key met again after its first line is
        // dropped, so a repeated key ends as one line at its first place.
        if (value.empty() || again) continue;
        // The comment after the value stays.
        const size_t hash = line.find('#');
        // The line is rewritten as "key = value", so the old spacing goes: "steps=500 # short"
        // with 2000 typed becomes "steps = 2000  # short".
        text += key + " = " + value + (hash == std::string::npos ? std::string() : "  " + line.substr(hash)) + "\r\n";
        written.push_back(key);
    }
    // Settings typed for keys the file did not hold follow at its end, in the keys' order.
    for (const MethodSettingKey& k : methodSettingKeys()) {
        const std::string value = platform::trimBlanks(s.*k.member);
        bool done = false;
        for (const std::string& w : written) done = done || w == k.key;
        if (!value.empty() && !done) text += std::string(k.key) + " = " + value + "\r\n";
    }
    return text;
}

std::string readMethodSettingsText(const std::string& bytes, MethodSettingTexts& s)
{
    for (const KeyValueLine& line : keyValueLines(bytes)) {
        // Stops at the first line that is not key = value; the settings read from earlier lines
        // stay in `s`.
        if (!line.pair) return "line " + std::to_string(line.line) + ": \"" + line.text + "\" is not a key = value line";
        for (const MethodSettingKey& k : methodSettingKeys())
            if (line.key == k.key) s.*k.member = line.value;
    }
    return {};
}

}  // namespace sepdrin
