// The texts the viewer shows beside a plot.
#include "gandrix/core/plot_texts.h"

#include "common/number_display.h"

namespace gandrix {
namespace {

std::string scientific(float value) { return common::formatPattern(value, "0.0000E+00"); }

}  // namespace

std::vector<std::string> extentsLines(int setNumber, const SetExtents& e)
{
    return {"curve" + common::generalText(setNumber) + ":",
            "ymax=" + scientific(e.ExtYmax),
            "ymin=" + scientific(e.ExtYmin),
            "xmax=" + scientific(e.ExtXmax),
            "xmin=" + scientific(e.ExtXmin),
            " ",
            "mid=" + scientific(e.MidX)};
}

std::string legendSymbolCell(const DataSet& set)
{
    return set.Bars == 1 ? std::string("e") : symbolCharacter(set.Symbol);
}

std::string printedLegendTag(int setNumber, const DataSet& set)
{
    std::string symbol = legendSymbolCell(set);
    if (symbol.empty()) symbol.push_back(' ');
    return common::generalText(setNumber) + " " + symbol;
}

std::string printHeaderLine(int day, int month, int year, int hour, int minute)
{
    return std::string(20, ' ') + "Reflectivity curve" + std::string(4, ' ') +
           common::formatPattern(day, "00") + "/" + common::formatPattern(month, "00") + "/" +
           common::formatPattern(year, "0000") + "  " + common::formatPattern(hour, "00") + ":" +
           common::formatPattern(minute, "00");
}

CursorValues cursorValues(const AxisLimits& l, double mouseX, double mouseY, double outerWidth,
                          double outerHeight)
{
    CursorValues at;
    if (outerWidth > 0) at.x = static_cast<float>(l.Xmin + mouseX * (l.Xmax - l.Xmin) / outerWidth);
    if (outerHeight > 0)
        at.y = static_cast<float>(static_cast<double>(l.Ymax) - mouseY * (static_cast<double>(l.Ymax) - l.Ymin) / outerHeight);
    return at;
}

std::vector<std::string> cursorLines(const CursorValues& at)
{
    return {"cursor position", "y: " + scientific(at.y), "x: " + scientific(at.x)};
}

std::string pointReply(const CursorValues& at)
{
    return scientific(at.x) + " " + common::formatPattern(at.y, "0.000E+00");
}

}  // namespace gandrix
