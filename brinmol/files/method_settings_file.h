// The fit methods past the check boxes' four, as the fitting window offers them ("Method"), and
// their settings file "sepdrin35.cfg" in the working folder: one "key = value" a line. A
// setting left empty is not written, so the engine takes its default for it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brinmol {

inline constexpr const char* kMethodSettingsFileName = "sepdrin35.cfg";
inline constexpr const char* kStopFileName = "sepdrin35.stp";

// The list "Method", in its order. Step search is the check boxes' choice, as the window has
// always made it.
enum class FitMethod { StepSearch, LeastSquares, DifferentialEvolution, PosteriorSampling };
const std::vector<std::string>& methodCaptions();
// The entry point of a method past the four ("sepdrin39", "sepdrin40", "sepdrin41"), empty for
// the step search.
std::string methodEntryPoint(FitMethod method);

// The settings as their boxes hold them, texts: cost, seed, max_evaluations, population,
// smearing, resolution, walkers, steps, burn, thin, resume.
struct MethodSettings {
    std::string cost, seed, maxEvaluations, population, smearing, resolution, walkers, steps, burn, thin, resume;
};

// The keys of the file, each with the member that holds its value.
struct MethodSettingKey {
    const char* key;
    std::string MethodSettings::*member;
};
const std::vector<MethodSettingKey>& methodSettingKeys();

// The values a word setting takes ("log", "chi2"; "part", "gaussian", "kernel"; "boxes", "file"; "0", "1").
std::vector<std::string> settingWords(const std::string& key);

// The caption of a setting's box in the settings window: "walkers" → "Walkers:".
std::string settingBoxName(const std::string& key);

// Why the settings cannot be written (a word not among its words, a number not whole or out of
// its range, burn not below the steps, a thin that does not divide them, the steps being those
// typed or the sampler's default when "Steps:" is empty), naming the box and both ends of the
// range; empty when they can. Empty texts are taken: the engine's default applies.
std::string checkMethodSettings(const MethodSettings& settings);

// The file's text: one "key = value" line per setting not empty, CR LF, in the keys' order.
std::string formatMethodSettings(const MethodSettings& settings);

// The file's text after the settings were changed in the window: each line of `existing` that
// sets a key the window knows takes the new value (or goes, when the value is now empty);
// comments, empty lines and other keys stay as they are; keys not in the file yet follow at
// its end.
std::string updatedMethodSettings(const std::string& existing, const MethodSettings& settings);

// The settings an existing file holds (comments, blanks, CR LF or LF as the engine reads them);
// keys the window does not know are left out. Returns an empty text, or why a line cannot be read.
std::string readMethodSettingsText(const std::string& bytes, MethodSettings& settings);

}  // namespace brinmol
