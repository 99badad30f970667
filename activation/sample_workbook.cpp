// Step 6 of the activation calculation: the element sheets of the sample workbook give the
// alpha, beta and photon values of each component and the radio-isotopes the irradiation
// creates, with their activities in the sample and their transport limits.
#include "activation/calcul_activation.h"

#include "common/numtext.h"
#include "platform/workbook.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace activation {

namespace {

std::string address(char column, int row)
{
    std::string a(1, column);
    a += std::to_string(row);
    return a;
}

// The value of a quantity or activity cell as the spreadsheet application gives it: its number,
// 0 for a cell the sheet leaves without a value (a missing cell or row, an empty cell); nothing
// for a text or an error, which ends the calculation.
std::optional<double> numberCell(const platform::CellValue& v)
{
    if (v.kind == platform::CellValue::Kind::Number) return v.number;
    if (v.isEmpty()) return 0.0;
    return std::nullopt;
}

}  // namespace

std::string workbookPlace(const std::string& sheet, const std::string& cell)
{
    return "sheet " + sheet + ", cell " + cell + " of " + kSampleWorkbookFile;
}

namespace {

// The refusal of a quantity or activity cell that holds a text or an error.
std::string notANumber(const std::string& sheet, const std::string& cell)
{
    return "Not a number in " + workbookPlace(sheet, cell);
}

}  // namespace

bool CalculActivation::readSampleWorkbook(const ActivationInput& input, ActivationOutputs& out)
{
    created_.clear();
    out.Text5.clear();
    if (!workbook_) {
        addWarning(out, "Erreur sur ouverture classeur");
        return false;
    }
    if (!readMassAndFluence(input, out)) return false;
    const int sheets = workbook_->sheetCount();
    // Beside each isotope's activities, the same sums of the components' masses alone (before
    // the fluence scales them) and of a gram of sample, which tell which input takes an activity
    // beyond single precision: the workbook's value, the mass or the fluence.
    std::vector<std::array<double, kCases>> byMass, perGram;
    std::vector<std::string> noSheet;  // elements without a sheet, in the compound's order
    for (std::size_t k = 0; k < components_.size(); ++k) {
        ComponentActivation& v = values_[k];
        // The mass-fluence factor of each reference fluence: the component's mass in grams
        // times the fluence over the reference fluence.
        const float massProduct = mass_ * v.molarMass;
        const double grams = static_cast<double>(massProduct) * components_[k].count / weighted_.molarMass;
        if (!common::fitsSingle(massProduct) || !common::fitsSingle(grams))
            return refuseOverflow(Overflow::Mass, input, out);
        std::array<float, 3> factor{};
        for (std::size_t f = 0; f < factor.size(); ++f) {
            factor[f] = static_cast<float>(grams * fluence_ / kReferenceFluence[f]);
            if (!std::isfinite(factor[f])) return refuseOverflow(Overflow::Fluence, input, out);
        }
        const double share = static_cast<double>(v.molarMass) * components_[k].count / weighted_.molarMass;
        bool sheetFound = false;
        for (int j = 1; j <= sheets; ++j) {
            const std::string sheet = workbook_->sheetName(j);
            if (sheet != components_[k].element) continue;
            sheetFound = true;
            for (int c = 0; c < kCases; ++c) {
                for (int q = 1; q < kQuantities; ++q) {
                    const std::string cell = address(kCaseColumn[static_cast<std::size_t>(c)], 4 + q);
                    const platform::CellValue content = workbook_->cell(j, cell);
                    const std::optional<double> value = numberCell(content);
                    if (!value) {
                        addWarning(out, notANumber(sheet, cell));
                        return false;
                    }
                    if (!common::fitsSingle(*value)) return refuseValue(workbookPlace(sheet, cell), out);
                    v.grid[static_cast<std::size_t>(c)][static_cast<std::size_t>(q)] = common::toSingle(*value);
                }
            }
            for (int row = 11;; ++row) {
                const platform::CellValue nameCell = workbook_->cell(j, address('A', row));
                // The list ends at a cell that holds nothing or the empty text.
                if (nameCell.isEmpty() || (nameCell.kind == platform::CellValue::Kind::Text && nameCell.text.empty()))
                    break;
                std::string name;
                if (nameCell.kind == platform::CellValue::Kind::Text) {
                    name = nameCell.text;
                } else if (nameCell.kind == platform::CellValue::Kind::Number) {
                    name = common::generalText(nameCell.number);
                    if (!name.empty() && name.front() == ' ') name.erase(0, 1);
                } else {
                    addWarning(out, "Not a radio-isotope name in sheet " + sheet + ", cell " + address('A', row));
                    return false;
                }
                std::size_t e = 0;
                while (e < created_.size() && created_[e].name != name) ++e;
                if (e == created_.size()) {
                    if (created_.size() == kMaxCreatedIsotopes) {
                        addWarning(out, "More than " + std::to_string(kMaxCreatedIsotopes) +
                                             " radio-isotopes created: the calculation cannot go on");
                        return false;
                    }
                    CreatedIsotope isotope;
                    isotope.name = name;
                    for (const TransportLimit& entry : transport_.entries) {
                        if (entry.name == name) {
                            isotope.limit = entry.limit;
                            isotope.listed = true;
                        }
                    }
                    created_.push_back(std::move(isotope));
                    byMass.emplace_back();
                    perGram.emplace_back();
                }
                CreatedIsotope& isotope = created_[e];
                for (int c = 0; c < kCases; ++c) {
                    const std::string cell = address(kCaseColumn[static_cast<std::size_t>(c)], row);
                    const platform::CellValue content = workbook_->cell(j, cell);
                    const std::optional<double> value = numberCell(content);
                    if (!value) {
                        addWarning(out, notANumber(sheet, cell));
                        return false;
                    }
                    if (!common::fitsSingle(*value)) return refuseValue(workbookPlace(sheet, cell), out);
                    const std::size_t cs = static_cast<std::size_t>(c);
                    const double f = factor[static_cast<std::size_t>(kCaseFluence[cs])];
                    const double activity = static_cast<double>(isotope.activity[cs]) + f * *value;
                    byMass[e][cs] += grams * *value;
                    perGram[e][cs] += share * *value;
                    if (!common::fitsSingle(activity)) {
                        if (!common::fitsSingle(perGram[e][cs])) return refuseValue(workbookPlace(sheet, cell), out);
                        return refuseOverflow(common::fitsSingle(byMass[e][cs]) ? Overflow::Fluence : Overflow::Mass,
                                              input, out);
                    }
                    isotope.activity[cs] = common::toSingle(activity);
                }
            }
        }
        if (!sheetFound && std::find(noSheet.begin(), noSheet.end(), components_[k].element) == noSheet.end())
            noSheet.push_back(components_[k].element);
    }
    // A missing sheet leaves the element without alpha, beta and photon values and without the
    // isotopes it creates, which the transport answers would miss: the user is told, in one
    // warning for every such element ("Sheets -H-, -O- not found in ...").
    if (!noSheet.empty()) {
        std::string named;
        for (const std::string& element : noSheet) named += (named.empty() ? "-" : ", -") + element + "-";
        addWarning(out, (noSheet.size() == 1 ? "Sheet " : "Sheets ") + named + " not found in " + kSampleWorkbookFile);
    }
    return true;
}

}  // namespace activation
