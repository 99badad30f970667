// The fit report krestanv.OUT: a head with the start values before the fit, then the fitted
// values and a character plot of the measured (*) and model (O) values of the fit window
// ("@" where both fall in one column). Lines end with CR LF.
#pragma once

#include "krestanf/fit_request.h"
#include "krestanf/fit_window.h"

#include <string>

namespace krestanf {

inline constexpr const char* kReportFileName = "krestanv.OUT";

// Lines 1 to 5 of the report and the start values (widths as read).
std::string reportHead(const std::string& title, const FitRequest& request, const WindowRange& range);

// The range of the character plot: from 10 and 0, widened by every measured and model value.
struct PlotRange {
    double lowest = 10.0;
    double highest = 0.0;
};
PlotRange plotRange(const FitWindow& window);

// The 91 columns of one plot line: "I" in column 1, the measured value "*", the model "O", "@"
// when they share a column. With equal lowest and highest values every mark is in column 1.
std::string plotLine(double measured, double model, const PlotRange& range);

// The fitted values (`fitted` in the vector's order, widths as full widths at half height) and
// one line per window point with the plot.
std::string reportFit(const std::string& title, const FitRequest& request, const WindowRange& range,
                      const double* fitted, const FitWindow& window, const PlotRange& plot);

// The fitted curve: the title (132 characters), then per window point x, the model and 0 as E10.5
// (a negative value as E10.4 without its 0, "-.1500E+01").
std::string fittedCurveText(const std::string& title, const FitWindow& window);

}  // namespace krestanf
