// The calculation problem log "vostane.pb": the one line that says why a run wrote no curve
// file. A run that succeeds leaves no log behind, so the log always speaks of the last run.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vostane {

inline constexpr const char* kProblemLogName = "vostane.pb";

// Message texts, each with its leading blank. The é of "négatif" is the byte 0x82.
namespace problem {
inline constexpr const char* kNegativeSteps = " Pb nn n\x82gatif :";      // steps of the interval
inline constexpr const char* kFewBelow = " Pb (kk-ll.le.9) :";            // point, lowest sample
inline constexpr const char* kFewAbove = " Pb (ll-kk.le.9) :";            // highest sample, point
inline constexpr const char* kFineGridFull = " Pb fine grid above limit :";  // limit
inline constexpr const char* kTooManyPoints = " Pb points.gt.300 :";      // point count
inline constexpr const char* kTooFewPoints = " Pb too few points :";      // point count
inline constexpr const char* kLayerCount = " Pb layers not in 0..299 :";  // layer count
inline constexpr const char* kTheta = " Pb theta not in ]0,180[ :";       // theta
inline constexpr const char* kLambda = " Pb lambda.le.0 :";               // lambda min or max
inline constexpr const char* kAbscissaValue = " Pb bad abscissa value :";  // file, line number
inline constexpr const char* kUnreadableLine = " Pb cannot read line :";  // file, line number
inline constexpr const char* kMissingFile = " Pb cannot open :";          // file name
inline constexpr const char* kCannotCreate = " Pb cannot create :";       // file name
inline constexpr const char* kOverInput = " Pb cannot write over input :";  // curve file name
inline constexpr const char* kNotFinite = " Pb R not finite at point :";  // point index
}  // namespace problem

// One problem: its message text and the values written after it; for a file that could not be
// opened or created, the note with its real path and why (" (/home/exp/data/sim.dat: folder not
// found)") follows the values.
struct Problem {
    std::string text;
    std::vector<std::string> values;
    std::string note = {};
};

// A number as a log value: its general text without the blank before a positive number.
std::string valueText(double value);
std::string valueText(long long value);
inline std::string valueText(int value) { return valueText(static_cast<long long>(value)); }
inline std::string valueText(std::size_t value) { return valueText(static_cast<long long>(value)); }

// The log line of a problem: a blank, the text, then each value after a blank, then CR LF.
std::string problemLine(const Problem& problem);

// Replaces the log in `folder` by the line of `problem`; false when it cannot be written.
bool writeProblemLog(const std::string& folder, const Problem& problem);

// Removes the log of an earlier run from `folder`, if there is one.
void removeProblemLog(const std::string& folder);

}  // namespace vostane
