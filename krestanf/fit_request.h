// The fit request krestanv.par as the library reads it and writes it back: the spectrum and
// result file names (lines 1 and 2, taken whole), the limits of the fit window, the background
// a + b*x with its two integer flags (1 = fixed), the count n and, per Gaussian, position,
// height and full width at half height each followed by its flag line (its first character;
// "F" fixes). Numbers are free-form items, one per line, blank lines passed over.
#pragma once

#include "krestanf/constants.h"

#include <array>
#include <optional>
#include <string>

namespace krestanf {

inline constexpr const char* kParameterFileName = "krestanv.par";

struct FitRequest {
    std::string dataLine;     // line 1 as it stands (line end dropped)
    std::string resultLine;   // line 2 as it stands
    float lower = 0.0f;
    float upper = 0.0f;
    int gaussians = 0;        // n
    // Start values and flags in the parameter vector's order: a, b, then per Gaussian width,
    // height, position. Flags: 'F' fixed, 'L' (set before reading) or any other letter free.
    std::array<float, kMaxParameters> start{};
    std::array<char, kMaxParameters> flags{};

    int parameterCount() const { return 3 * gaussians + 2; }   // N
    int fixedCount() const;
    // The names as files are opened: trailing blanks dropped.
    std::string dataName() const;
    std::string resultName() const;
};

// The request read from the file's bytes; nullopt when the upper limit is below the lower one
// (nothing after line 4 is read). Throws FitStop for a missing line, a number line that is not
// a number (an integer for the flags of a and b and for n) and n outside 0..5.
std::optional<FitRequest> readFitRequest(const std::string& bytes);

// The file rewritten after the fit: the names (without their trailing blanks, padded to 80
// characters when shorter), the limits as read, the fitted a and b, their flags as 1 or 0, n,
// and per Gaussian the fitted position, height and width each with its flag letter as read.
// `fitted` is in the vector's order with widths as full widths at half height. CR LF line ends.
std::string rewrittenParameterFile(const FitRequest& request, const double* fitted);

// A name padded with blanks to 80 characters, or whole when longer.
std::string nameField(const std::string& name);

}  // namespace krestanf
