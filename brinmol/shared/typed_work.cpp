#include "brinmol/shared/typed_work.h"

#include "brinmol/files/fit_parameter_file.h"

#include <functional>

namespace brinmol {

namespace {

// Every value of a set-up that a file takes from the window, with its name.
void eachFiledValue(const FitSetup& a, const FitSetup& b, const FitSetup& c,
                    const std::function<void(const std::string&, bool changedAB, bool changedAC)>& visit)
{
    auto field = [&](const char* name, auto FitSetup::*member) {
        visit(name, a.*member != b.*member, a.*member != c.*member);
    };
    field("File to fit :", &FitSetup::dataFile1);
    field("Calculated ref :", &FitSetup::calculatedFile1);
    field("Profile file :", &FitSetup::profileFile1);
    field("File to fit : (spectra number 2)", &FitSetup::dataFile2);
    field("Calculated ref: (spectra number 2)", &FitSetup::calculatedFile2);
    field("Profile file : (spectra number 2)", &FitSetup::profileFile2);
    field("Max iterations:", &FitSetup::maxIterations);
    field("Fit from", &FitSetup::kMin);
    field("to", &FitSetup::kMax);
    field("Wave(A):", &FitSetup::wavelength);
    field("Theta(\xb0):", &FitSetup::theta);
    field("Delt lambda:", &FitSetup::wavelengthSpread);
    field("dT\xb0:", &FitSetup::angularSpread);
    field("Fit d: step", &FitSetup::resolutionStep);
    field("N.F.:", &FitSetup::coef);
    field("d(%)", &FitSetup::coefStepPercent);
    field("Constrain :", &FitSetup::constraint);
    field("dl/l=cste", &FitSetup::constantDlOverL);
    field("Experimental error", &FitSetup::experimentalError);
    field("Fit d:", &FitSetup::fitResolution);
    field("Fit d(%):", &FitSetup::fitCoef);
    field("Large weight for high q", &FitSetup::highQWeight);
    field("Fixed angle", &FitSetup::fixedAngle);
    field("Type:", &FitSetup::abscissaIndex);
    static const char* const rowNames[] = {"Thicknes", "Rough", "Nb(10-6)"};
    static const char* const colNames[] = {"Min", "Max", "Step"};
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            visit(std::string(rowNames[r]) + " " + colNames[col], a.range[r][col] != b.range[r][col],
                  a.range[r][col] != c.range[r][col]);

    // The layer grid: a changed number of rows is typed work of its own; otherwise cell by cell.
    if (a.layers.size() != b.layers.size()) {
        visit("the layer grid's rows", true, a.layers.size() != c.layers.size() || a.layers != c.layers);
        return;
    }
    static const std::pair<int, const char*> columns[] = {
        {Nb1Column, "Nb(1)"},          {NbMarkColumn, "fit mark of Nb(1)"},
        {AbsorptionColumn, "Nb(iabs)"}, {IncoherentColumn, "Nb(idif)"},
        {ThicknessColumn, "Thic(A)"},  {ThicknessMarkColumn, "fit mark of Thic(A)"},
        {RoughnessColumn, "R(A)"},     {RoughnessMarkColumn, "fit mark of R(A)"},
        {SmoothnessColumn, "M"},       {Nb2Column, "Nb(2)"}};
    for (size_t i = 0; i < a.layers.size(); ++i)
        for (auto [column, name] : columns) {
            const std::string& now = a.layers[i][column];
            const bool replaced = i >= c.layers.size() ? false : now != c.layers[i][column];
            visit(std::string(name) + " of " + rowName(a.layers, i), now != b.layers[i][column],
                  replaced || a.layers.size() != c.layers.size());
        }
}

}  // namespace

std::vector<std::string> droppedTypedValues(const FitSetup& current, const FitSetup& lastFiled,
                                            const FitSetup& replacement)
{
    std::vector<std::string> names;
    eachFiledValue(current, lastFiled, replacement, [&](const std::string& name, bool typed, bool replaced) {
        if (typed && replaced) names.push_back(name);
    });
    return names;
}

std::string replaceTypedWorkQuestion(const std::vector<std::string>& names, const std::string& operation,
                                     const std::string& file)
{
    constexpr size_t kNamed = 6;
    std::string list;
    for (size_t i = 0; i < names.size() && i < kNamed; ++i) list += (i ? ", " : "") + names[i];
    if (names.size() > kNamed) list += " and " + std::to_string(names.size() - kNamed) + " more";
    return "Typed values that no file holds yet: " + list + ".\r\n\"" + operation +
           "\" replaces them with the values of\r\n" + file + "\r\nReplace them ?";
}

}  // namespace brinmol
