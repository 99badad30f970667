#include "brinmol/files/fit_result_file.h"

#include "brinmol/files/file_lines.h"
#include "brinmol/files/fit_numbers.h"
#include "common/file_io.h"
#include "engine/files/result_files.h"
#include "platform/paths.h"
#include "platform/trim.h"

#include <array>

namespace brinmol {

std::string readFitResultText(const std::string& bytes, FitSetup& s)
{
    sepdrin::FitResultValues r;
    const std::string why = sepdrin::readFitResultValues(bytes, r, s.layers.size());
    if (r.headRead) {
        s.angularSpread = roundedBoxText(r.angularSpread, 4, 7);
        s.coef = roundedBoxText(r.coef, 3, 7);
        s.cost = generalText(r.reducedCost);
        s.iteration = generalText(r.counter);
    }
    for (size_t n = 0; n < r.lines.size(); ++n) {
        const std::array<double, 6>& v = r.lines[n];
        LayerRow& row = s.layers[n];
        row[Nb1Column] = cellText(v[0] * 100);
        row[Nb2Column] = cellText(v[1] * 100);
        row[AbsorptionColumn] = formatPattern(v[2] * 100, kPatternCellE);
        row[IncoherentColumn] = formatPattern(v[3] * 100, kPatternCellE);
        row[ThicknessColumn] = cellText(v[4]);
        row[RoughnessColumn] = cellText(v[5]);
    }
    return why;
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
