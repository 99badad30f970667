// Arithmetic of the viewer's set treatment in the manner of its run-time: a negative base to a
// fractional power, 0 to a negative power, a division by zero, or a result beyond the
// single-precision range stop the treatment with an error instead of yielding NaN or infinity.
#pragma once

#include <stdexcept>
#include <string>

namespace gandrix {

// A run-time error of the set treatment; what() is the error's description.
class TreatmentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline const char* const OverflowText = "Overflow";
inline const char* const DivisionByZeroText = "Division by zero";
inline const char* const InvalidCallText = "Invalid procedure call or argument";

// A value stored into a single-precision variable: Overflow when beyond its range.
float toSingle(double value);
// base raised to a real exponent.
double power(double base, double exponent);
// numerator / denominator.
double divide(double numerator, double denominator);

}  // namespace gandrix
