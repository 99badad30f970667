// A measurement series fitted run by run (a folder holding "sepdrin35.ser"): one model, every
// run in a sub-folder of its own fitted as a single call would fit it, one row a run in the
// series table "sepdrin35.tab", the model the rows were fitted with in the series listing.
#pragma once

#include "engine/files/method_settings.h"

#include <functional>
#include <map>
#include <string>

namespace sepdrin {

class FitCall;

inline constexpr const char* kSeriesFileName = "sepdrin35.ser";
inline constexpr const char* kSeriesTableName = "sepdrin35.tab";

// The series of `folder` fitted by `method`, each run's fit made by `body` (the single call's
// method) in the run's folder through runMethod. A slip of the series file adds its one line
// to the series listing (a listing of earlier runs is kept) and writes nothing else. With start = model the runs go side by side, one per
// thread (each fit on its thread alone); with start = previous in turn, each from the last good
// run's values. The folder's stop file ends the series after the runs under way. The model folder
// is marked as a fit's while the series runs; a slip of the model's additions or method settings,
// a model folder another program fits in, or rows kept (from, resume) of a model that has changed
// since stop it before its first run, the table kept and the reason added to the listing. True
// when the series ran to its end (failed runs included).
bool runSeries(const std::string& folder, FitMethod method,
               const std::function<void(FitCall&, const MethodSettings&)>& body);

// The value names of a series (thickness_2, Nb1_1, coef, background_1, ...) with their values.
using NamedValues = std::map<std::string, double>;

// The fit parameter file of a run: the model's `modelText` with the data file of line 1 replaced
// by `dataName`, each profile and calculated-curve name that names a folder by its file part
// alone (the run writes them in its own folder), and each value of `start` named in it
// (thickness, roughness, Nb of a layer line, coef, resolution) written in its field as the
// fitting program writes it; every other byte as in the model. `fixedAngle` chooses the resolution's field (line 8 or 9). Throws EngineStop when
// a value does not fit its field.
// A double fit's second data name, where `secondDataName` is given, replaces the model's (line 4).
std::string runParameterText(const std::string& modelText, const std::string& dataName, const NamedValues& start,
                             bool doubleFit, bool fixedAngle, const std::string& secondDataName = {});

// The model's sepdrin35.cfg for a run whose data name is longer than the parameter file's field:
// its own data_file_1 line left out and the run's whole name given in one at its end; the same
// with data_file_2 for a second data name, where one is given.
std::string runSettingsText(const std::string& modelText, const std::string& dataName,
                            const std::string& secondDataName = {});

// The model additions of a run: the model's `modelText` with, for each value of `start` that is a
// background, its start replaced, and with `recentre` each per-value bound (a bounds line, a
// background's min and max) moved to keep its offsets from the start, a thickness's and a
// roughness's not below 0, `modelStart` the model's values. Lines not changed stay byte for byte.
std::string runAdditionsText(const std::string& modelText, const NamedValues& start, const NamedValues& modelStart,
                             bool recentre);

}  // namespace sepdrin
