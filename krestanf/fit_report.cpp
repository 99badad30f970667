// Lines of the fit report and the fitted curve.
#include "krestanf/fit_report.h"

#include <algorithm>
#include <cmath>

#include "common/curve_file.h"
#include "common/fixed_fields.h"

namespace krestanf {
namespace {

constexpr int kPlotColumns = 91;

void addLine(std::string& text, const std::string& line)
{
    text += line;
    text += "\r\n";
}

std::string g12(double value) { return common::fortranG(value, 12, 5); }

std::string limitsLine(const FitRequest& request, const WindowRange& range)
{
    return "  FIT DE " + common::fortranF(request.lower, 6, 2) + "(" + common::fortranI(range.first, 4) + ") A " +
           common::fortranF(request.upper, 6, 2) + "(" + common::fortranI(range.last, 4) + ") : " +
           common::fortranI(range.count(), 3) + "PTS";
}

char backgroundFlag(char flag) { return flag == 'F' ? 'F' : 'L'; }

// The background line, the Gaussian header and one line per Gaussian (width, height, position).
void addValues(std::string& text, const FitRequest& request, const double* values)
{
    addLine(text, " Bdf.: a+b*x avec a=" + g12(values[0]) + backgroundFlag(request.flags[0]) + "     et b=" +
                      g12(values[1]) + backgroundFlag(request.flags[1]));
    if (request.gaussians < 1) return;
    addLine(text, "   LMHT         HAUTEUR     POSI.");
    for (int i = 1; i <= request.gaussians; ++i) {
        const std::size_t k = static_cast<std::size_t>(3 * i - 1);
        addLine(text, g12(values[k]) + request.flags[k] + g12(values[k + 1]) + request.flags[k + 1] +
                          g12(values[k + 2]) + request.flags[k + 2]);
    }
}

int plotColumn(double value, const PlotRange& range)
{
    if (range.highest == range.lowest) return 1;
    const double scale = 90.0 / (range.highest - range.lowest);
    const double column = std::round((value - range.lowest) * scale) + 1.0;
    return static_cast<int>(std::clamp(column, 1.0, static_cast<double>(kPlotColumns)));
}

}  // namespace

std::string reportHead(const std::string& title, const FitRequest& request, const WindowRange& range)
{
    std::string text;
    addLine(text, std::string(" Programme ZORVA ") + " Fit de courbes par 5 " + "gaussiennes ou moins.");
    addLine(text, "");
    addLine(text, title);
    addLine(text, "  FIT " + nameField(request.dataName()) + "  :" + common::fortranI(request.gaussians, 1) +
                      " GAUS. -" + common::fortranI(request.fixedCount(), 1) + " PAR. FIXE");
    addLine(text, limitsLine(request, range));
    double start[kMaxParameters];
    for (std::size_t i = 0; i < static_cast<std::size_t>(kMaxParameters); ++i) start[i] = request.start[i];
    addValues(text, request, start);
    return text;
}

PlotRange plotRange(const FitWindow& window)
{
    PlotRange range;
    for (int j = 0; j < window.count; ++j) {
        for (double value : {window.y[static_cast<std::size_t>(j)], window.model[static_cast<std::size_t>(j)]}) {
            range.lowest = std::min(range.lowest, value);
            range.highest = std::max(range.highest, value);
        }
    }
    return range;
}

std::string plotLine(double measured, double model, const PlotRange& range)
{
    std::string line(kPlotColumns, ' ');
    line[0] = 'I';
    const int measuredColumn = plotColumn(measured, range);
    const int modelColumn = plotColumn(model, range);
    line[static_cast<std::size_t>(measuredColumn - 1)] = '*';
    line[static_cast<std::size_t>(modelColumn - 1)] = measuredColumn == modelColumn ? '@' : 'O';
    return line;
}

std::string reportFit(const std::string& title, const FitRequest& request, const WindowRange& range,
                      const double* fitted, const FitWindow& window, const PlotRange& plot)
{
    std::string text;
    addLine(text, "  " + title);
    addLine(text, limitsLine(request, range));
    addValues(text, request, fitted);
    addLine(text, "  ");
    for (int j = 0; j < window.count; ++j) {
        const std::size_t p = static_cast<std::size_t>(j);
        addLine(text, common::fortranI(j + 1, 5) + common::fortranG(window.x[p], 10, 3) +
                          common::fortranG(window.y[p], 10, 3) + common::fortranG(window.model[p], 10, 3) + "    " +
                          plotLine(window.y[p], window.model[p], plot));
    }
    return text;
}

std::string fittedCurveText(const std::string& title, const FitWindow& window)
{
    std::string text = common::fixedLengthText(title, 132) + "\r\n";
    for (int j = 0; j < window.count; ++j) {
        const std::size_t p = static_cast<std::size_t>(j);
        text += common::fixedColumnCurveRow(window.x[p], window.model[p], 0.0, 5);
    }
    return text;
}

}  // namespace krestanf
