// The fit parameter file, read by fixed columns.
#include "engine/files/fit_parameters.h"

#include "common/file_io.h"
#include "common/fixed_fields.h"
#include "engine/files/listing.h"
#include "platform/paths.h"

#include <optional>

namespace sepdrin {

namespace {

// A line that cannot be read with its layout.
struct BadLine {};

long long intField(const std::string& line, std::size_t column)
{
    std::optional<long long> v = common::readFortranInt(common::fixedField(line, column, 10));
    if (!v) throw BadLine{};
    return *v;
}

double realField(const std::string& line, std::size_t column, int decimals)
{
    std::optional<double> v = common::readFortranReal(common::fixedField(line, column, 10), decimals);
    if (!v) throw BadLine{};
    return *v;
}

std::string nameOf(const std::string& line)
{
    std::string name = line.substr(0, std::min(line.size(), kNameColumns));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

std::optional<LayerLine> layerLine(const std::string& line)
{
    try {
        LayerLine l;
        l.smoothness = intField(line, 1);
        l.nbMark = intField(line, 11);
        l.nb1 = realField(line, 21, 7);
        l.nb2 = realField(line, 31, 7);
        l.absorption = realField(line, 41, 3);
        l.incoherent = realField(line, 51, 3);
        l.thicknessMark = intField(line, 61);
        l.thickness = realField(line, 71, 3);
        l.roughnessMark = intField(line, 81);
        l.roughness = realField(line, 91, 3);
        return l;
    } catch (const BadLine&) {
        return std::nullopt;
    }
}

void readSettingsLine(FitSettings& s, int lineNumber, const std::string& line)
{
    switch (lineNumber) {
    case 7:
        s.maxIterations = intField(line, 1);
        s.errorFlag = intField(line, 11);
        s.profileWanted = intField(line, 21);
        break;
    case 8:
        s.wavelength = realField(line, 1, 6);
        s.angularSpreadWave = realField(line, 11, 6);
        s.wavelengthSpread = realField(line, 21, 6);
        break;
    case 9:
        s.theta = realField(line, 1, 6);
        s.angularSpreadAngle = realField(line, 11, 6);
        s.doubleFit = intField(line, 21);
        break;
    case 10:
        s.constantDl = intField(line, 1);
        s.abscissaType = intField(line, 11);
        s.fixedAngle = intField(line, 21);
        break;
    case 11:
        s.kMin = realField(line, 1, 3);
        s.kMax = realField(line, 11, 3);
        s.highQWeight = intField(line, 21);
        break;
    case 12:
        s.thicknessMin = realField(line, 1, 3);
        s.thicknessMax = realField(line, 11, 3);
        s.thicknessStep = realField(line, 21, 3);
        break;
    case 13:
        s.roughnessMin = realField(line, 1, 3);
        s.roughnessMax = realField(line, 11, 3);
        s.roughnessStep = realField(line, 21, 3);
        break;
    case 14:
        s.nbMin = realField(line, 1, 4);
        s.nbMax = realField(line, 11, 4);
        s.nbStep = realField(line, 21, 4);
        break;
    case 15:
        s.fitCoef = intField(line, 1);
        s.coef = realField(line, 11, 5);
        s.multiplicationFactor = realField(line, 21, 5);
        break;
    case 16:
        s.fitResolution = intField(line, 1);
        s.resolutionStep = realField(line, 11, 4);
        s.constraint = realField(line, 21, 4);
        break;
    default:
        break;
    }
}

[[noreturn]] void refuse(const std::string& text, std::initializer_list<std::string> items = {})
{
    throw EngineStop{stopLine(text, items)};
}

}  // namespace

void checkSupportedSettings(const FitSettings& s)
{
    if (s.fixedAngle != 0 && s.fixedAngle != 1)
        refuse(" Fixed angle must be 0 or 1 in sepdrin35.in :", {freeItem(s.fixedAngle)});
    if (s.fixedAngle == 1 && s.constantDl != 0 && s.constantDl != 1)
        refuse(" dl/l=cste must be 0 or 1 in sepdrin35.in :", {freeItem(s.constantDl)});
    if (s.fixedAngle == 1 && s.constantDl == 0 && (s.abscissaType < 1 || s.abscissaType > 3))
        refuse(" Fixed angle needs a wavelength per point: abscissa type must be 1, 2 or 3 :",
               {freeItem(s.abscissaType)});
    if (!(s.coef > 0.0)) refuse(" Coefficient must be positive :", {freeItem(s.coef)});
}

int countFittedParameters(const FitSettings& s, const std::vector<LayerLine>& lines)
{
    int count = 0;
    if (s.fitCoef == 1) ++count;
    if (s.fitResolution != 0) ++count;
    for (const LayerLine& l : lines) {
        if (l.nbMark != 0) count += s.isDoubleFit() ? 2 : 1;
        if (l.thicknessMark != 0) ++count;
        if (l.roughnessMark != 0) ++count;
    }
    return count;
}

FitParameterFile parseFitParameters(const std::string& bytes)
{
    const std::vector<std::string> lines = splitLines(bytes);
    FitParameterFile file;
    for (int number = 1; number <= 17; ++number) {
        if (static_cast<std::size_t>(number) > lines.size())
            refuse(" End of sepdrin35.in before line", {freeItem(static_cast<long long>(number))});
        const std::string& line = lines[static_cast<std::size_t>(number - 1)];
        if (number <= 6) {
            file.names[static_cast<std::size_t>(number - 1)] = nameOf(line);
            continue;
        }
        try {
            readSettingsLine(file.settings, number, line);
        } catch (const BadLine&) {
            refuse(" Cannot read line", {freeItem(static_cast<long long>(number)), "of sepdrin35.in"});
        }
    }
    FitSettings& s = file.settings;
    s.angularSpread = s.fixedAngle == 0 ? s.angularSpreadWave : s.angularSpreadAngle;
    s.constraint *= 100.0;

    for (std::size_t i = 17; i < lines.size(); ++i) {
        std::optional<LayerLine> l = layerLine(lines[i]);
        if (!l) break;
        if (file.lines.size() == static_cast<std::size_t>(kMaxLayerLines))
            refuse(" Too many layer lines in sepdrin35.in (max=300)");
        file.lines.push_back(*l);
    }
    if (file.lines.empty()) refuse(" No layer line in sepdrin35.in");
    file.fittedParameters = countFittedParameters(s, file.lines);
    return file;
}

FitParameterFile readFitParameters(const std::string& folder)
{
    std::string bytes;
    if (!common::readWholeFile(platform::joinPath(folder, kParameterFileName), bytes))
        refuse(" Cannot open fit parameter file sepdrin35.in");
    return parseFitParameters(bytes);
}

}  // namespace sepdrin
