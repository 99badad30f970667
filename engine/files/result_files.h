// The files a fit leaves for the fitting program and the user: the fit result file
// "sepdrin35.ou2", the calculated curves, the fit status file "sepdrin35.ou1" (MSRES), the
// run-tag title of a written curve (MFMTIT) and the density profiles (MDOFZ).
#pragma once

#include "engine/model/engine_data.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace sepdrin {

inline constexpr const char* kStatusFileName = "sepdrin35.ou1";
inline constexpr const char* kResultFileName = "sepdrin35.ou2";

// Fixed-width fields for the engine's files. A value that is not finite is written as
// asterisks and remembered, so the caller can say so in the listing.
class FieldWriter {
public:
    std::string f(double value, int w, int d);
    std::string e(double value, int w, int d);
    // Ew.d of a cost in a listing line: with an exponent of three digits the E is kept
    // (0.123456E+301, not 0.123456+301), so that the line reads as the number it is.
    std::string cost(double value, int w, int d);
    // Remembers a value written by another writer that puts asterisks for it.
    void note(double value)
    {
        if (!std::isfinite(value)) undefined_ = true;
    }
    bool undefinedWritten() const { return undefined_; }
    void reset() { undefined_ = false; }

private:
    bool undefined_ = false;
};

// The run-tag title: the data title with its first 9 characters replaced by "TV", the run
// number (I4.4), "." and the counter (I2.2) read around the rightmost "." from the 6th
// character of the name; the data title unchanged when there is none or they are not numbers.
std::string runTagTitle(const std::string& name, const std::string& dataTitle);

// The fit result file's text: resolution (full width), coef, reduced cost, counter, then one
// line per layer line.
std::string resultFileText(double fullAngularSpread, double coef, double reducedCost, long long counter,
                           const std::vector<LayerLine>& lines, FieldWriter& fields);

// The fit result file read back: the first line's full angular spread, coef, reduced cost and
// counter, then per layer line Nb1, Nb2, the absorption and incoherent terms, thickness and
// roughness, in the file's units.
struct FitResultValues {
    bool headRead = false;
    double angularSpread = 0.0, coef = 0.0, reducedCost = 0.0, counter = 0.0;
    std::vector<std::array<double, 6>> lines;
};

// Reads the fixed columns resultFileText writes (line 1: F10.6, F10.6, E12.5, I10; layer lines:
// F10.6, F10.6, E10.3, E10.3, F10.3, F10.3), so a negative exponent field that touches the one
// before it reads right; a blank or missing field is 0, and at most `mostLines` layer lines are
// read. Returns an empty text, or why the reading stopped ("the file is empty", "line 3: \"****\"
// is not a number" for a field of asterisks), the values read before it kept.
std::string readFitResultValues(const std::string& bytes, FitResultValues& values, std::size_t mostLines);

// The reduced cost and the counter of the file's first line as a run of a series reads them: a
// cost that does not read as a number is NaN, a counter that does not read 0.
void readResultCost(const std::string& bytes, double& reducedCost, long long& counter);

// The reduced cost: cost / (n1 + n2 − p + 1), the divisor at least 1.
double reducedCost(double cost, int n1, int n2, int fittedParameters);

// A calculated curve: the title (132 characters), then k, R and 0 in E10.4 fields.
std::string calculatedCurveText(const std::string& title, const std::vector<double>& k,
                                const std::vector<double>& r, FieldWriter& fields);

// The density profile of a stack: the title, then depth, Nb and 0 in E10.4 fields where the
// profile changes (MDOFZ). nb holds the Nb of each line of the spectrum.
std::string densityProfileText(const std::string& title, const std::vector<LayerLine>& lines,
                               const std::vector<double>& nb, FieldWriter& fields);

// erf(x) by the rational approximation of erfc with single-precision coefficients (ERF).
double profileErf(double x);

}  // namespace sepdrin
