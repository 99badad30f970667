// Arithmetic of the viewer's set treatment with the run-time's errors.
#include "gandrix/core/arithmetic.h"

#include <cmath>
#include <limits>

namespace gandrix {

float toSingle(double value)
{
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
        // Values that round down to the largest single are still representable.
        const float rounded = static_cast<float>(value);
        if (std::isinf(rounded)) throw TreatmentError(OverflowText);
        return rounded;
    }
    return static_cast<float>(value);
}

double power(double base, double exponent)
{
    if (base < 0 && exponent != std::trunc(exponent)) throw TreatmentError(InvalidCallText);
    if (base == 0 && exponent < 0) throw TreatmentError(DivisionByZeroText);
    const double result = std::pow(base, exponent);
    if (std::isinf(result) && std::isfinite(base) && std::isfinite(exponent))
        throw TreatmentError(OverflowText);
    return result;
}

double divide(double numerator, double denominator)
{
    if (denominator == 0) throw TreatmentError(DivisionByZeroText);
    const double result = numerator / denominator;
    if (std::isinf(result) && std::isfinite(numerator)) throw TreatmentError(OverflowText);
    return result;
}

}  // namespace gandrix
