// The fit methods past the check boxes' four, as the fitting window offers them ("Method"), and
// their settings file "sepdrin35.cfg" in the working folder, whose reader and writer are the
// engine library's (engine/files/method_settings_texts.h).
#pragma once

#include "engine/files/method_settings_texts.h"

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

// The settings as the window's boxes hold them, and the file's reader, writer and checks.
using MethodSettings = sepdrin::MethodSettingTexts;
using sepdrin::checkMethodSettings;
using sepdrin::formatMethodSettings;
using sepdrin::MethodSettingKey;
using sepdrin::methodSettingKeys;
using sepdrin::readMethodSettingsText;
using sepdrin::settingBoxName;
using sepdrin::settingWords;
using sepdrin::updatedMethodSettings;

}  // namespace brinmol
