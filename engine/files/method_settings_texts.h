// "sepdrin35.cfg" as the fitting program's settings window holds it: the texts of its boxes as
// typed, read from the file by the engine's own grammar (key_value_lines.h), checked against the
// engine's ranges with messages that name a box, and written back keeping the comments and the
// lines the window does not show. A setting left empty is not written, so the engine takes its
// default for it.
#pragma once

#include <string>
#include <vector>

namespace sepdrin {

// The settings as their boxes hold them, texts: cost, seed, max_evaluations, population,
// smearing, resolution, walkers, steps, burn, thin, resume.
struct MethodSettingTexts {
    std::string cost, seed, maxEvaluations, population, smearing, resolution, walkers, steps, burn, thin, resume;
};

// The keys of the file a window shows, each with the member that holds its value.
struct MethodSettingKey {
    const char* key;
    std::string MethodSettingTexts::*member;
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
std::string checkMethodSettings(const MethodSettingTexts& settings);

// The file's text: one "key = value" line per setting not empty, CR LF, in the keys' order.
std::string formatMethodSettings(const MethodSettingTexts& settings);

// The file's text after the settings were changed in the window: each line of `existing` that
// sets a key the window knows takes the new value (or goes, when the value is now empty);
// comments, empty lines and other keys stay as they are; keys not in the file yet follow at
// its end.
std::string updatedMethodSettings(const std::string& existing, const MethodSettingTexts& settings);

// The settings an existing file holds, its lines read as the engine reads them (a byte-order
// mark, comments, blanks, tabs, a CR within a line a blank, CR LF or LF); keys the window does
// not show are left out, and a key given twice shows its last value (the engine refuses the
// file, naming the line). Returns an empty text, or why a line cannot be read.
std::string readMethodSettingsText(const std::string& bytes, MethodSettingTexts& settings);

}  // namespace sepdrin
