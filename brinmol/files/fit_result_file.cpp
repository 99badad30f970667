#include "brinmol/files/fit_result_file.h"

#include "brinmol/files/file_lines.h"
#include "brinmol/files/fit_numbers.h"
#include "common/file_io.h"
#include "common/numtext.h"
#include "platform/paths.h"
#include "platform/trim.h"

#include <optional>

namespace brinmol {

namespace {

// A fixed-column field: an all-blank or missing field is 0, otherwise the field must hold a
// number (a field of asterisks, written for a value too wide, does not).
std::optional<double> field(const std::string& line, size_t first, size_t width)
{
    if (first >= line.size()) return 0.0;
    std::string_view f = std::string_view(line).substr(first, width);
    if (f.find_first_not_of(' ') == std::string_view::npos) return 0.0;
    return common::parseNumber(f);
}

std::string unreadable(size_t lineNumber, const std::string& line, size_t first, size_t width)
{
    std::string text = first < line.size() ? line.substr(first, width) : std::string();
    return "line " + std::to_string(lineNumber) + ": \"" + text + "\" is not a number";
}

}  // namespace

std::string readFitResultText(const std::string& bytes, FitSetup& s)
{
    std::vector<std::string> lines = splitLines(bytes);
    while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
    if (lines.empty()) return "the file is empty";

    static constexpr size_t headFirst[] = {0, 10, 20, 32};
    static constexpr size_t headWidth[] = {10, 10, 12, 10};
    double head[4];
    for (int k = 0; k < 4; ++k) {
        auto v = field(lines[0], headFirst[k], headWidth[k]);
        if (!v) return unreadable(1, lines[0], headFirst[k], headWidth[k]);
        head[k] = *v;
    }
    s.angularSpread = roundedBoxText(head[0], 4, 7);
    s.coef = roundedBoxText(head[1], 3, 7);
    s.cost = generalText(head[2]);
    s.iteration = generalText(head[3]);

    for (size_t n = 1; n < lines.size() && n <= s.layers.size(); ++n) {
        double v[6];
        for (size_t k = 0; k < 6; ++k) {
            auto x = field(lines[n], 10 * k, 10);
            if (!x) return unreadable(n + 1, lines[n], 10 * k, 10);
            v[k] = *x;
        }
        LayerRow& row = s.layers[n - 1];
        row[Nb1Column] = cellText(v[0] * 100);
        row[Nb2Column] = cellText(v[1] * 100);
        row[AbsorptionColumn] = formatPattern(v[2] * 100, kPatternCellE);
        row[IncoherentColumn] = formatPattern(v[3] * 100, kPatternCellE);
        row[ThicknessColumn] = cellText(v[4]);
        row[RoughnessColumn] = cellText(v[5]);
    }
    return {};
}

std::string staleResultRefusal(const std::string& workingFolder)
{
    std::string status;
    if (!common::readWholeFile(platform::joinPath(workingFolder, kFitStatusFileName), status)) return {};
    if (platform::trimBlanks(status).substr(0, 1) != "0") return {};
    return "The last fit stopped before it found any value (the fit status file " + std::string(kFitStatusFileName) +
           " reads 0).\r\nThe fit result file holds an earlier fit and is not shown:\r\n" +
           platform::joinPath(workingFolder, kFitResultFileName);
}

}  // namespace brinmol
