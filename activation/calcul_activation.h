// CalculActivation, the activation program's one computation: the compound's components found
// in the activation table, weighted element values, the sample workbook's element sheets, and
// the texts and colours of every output of the window.
#pragma once

#include "activation/activation1.h"
#include "common/compound_formula.h"

#include <array>
#include <string>
#include <vector>

namespace platform {
class Workbook;
}

namespace activation {

// The texts of the three input boxes.
struct ActivationInput {
    std::string formula;  // Text2
    std::string mass;     // Masse, grams
    std::string fluence;  // Fluence, n/cm2
};

// The outputs of the window as the calculation leaves them.
struct ActivationOutputs {
    std::string Text4 = "Warning";  // warning line
    bool Text4Visible = false;
    std::string Text6 = "Warning";  // "Not in Torvin tables"
    bool Text6Visible = false;
    std::string Text5, Text8;               // transport report, activities report
    std::string densgcm3, Label2 = "second(s)";  // Los Alamos deactivation time and its unit
    std::string Text7, Label6 = "second(s)";     // Torvin deactivation time and its unit
    std::string Text1, Text3;                    // activation levels
    unsigned long Text1Back = 0x00FFFFFF, Text3Back = 0x00FFFFFF;  // &H00BBGGRR
};

// The values of one component (quantity 1 of the grid from the table, 2 to 5 from the workbook).
struct ComponentActivation {
    float molarMass = 0.0f;
    float losAlamosTime = 0.0f;
    float losAlamosIndex = 0.0f;
    float torvinTime = 0.0f;
    float torvinIndex = 0.0f;
    std::array<std::array<float, kQuantities>, kCases> grid{};  // [case][quantity]
};

// The five weighted element values: sums over the components of count x value.
struct WeightedValues {
    double molarMass = 0.0;
    double losAlamosTime = 0.0;
    double losAlamosIndex = 0.0;
    double torvinTime = 0.0;
    double torvinIndex = 0.0;
};

// The calculation over the program's tables and its sample workbook (nullptr: none opened).
class CalculActivation {
public:
    CalculActivation(const ActivationTable& table, const TransportList& transport, const platform::Workbook* workbook);

    // Runs the calculation for the boxes' texts and writes `out` as the window shows it.
    void run(const ActivationInput& input, ActivationOutputs& out);

    // What the last calculation left.
    const std::vector<common::CompoundComponent>& components() const { return components_; }
    const std::vector<ComponentActivation>& values() const { return values_; }
    bool torvinCovered() const { return torvinCovered_; }
    const WeightedValues& weighted() const { return weighted_; }
    float sampleMass() const { return mass_; }
    float fluence() const { return fluence_; }
    // The share of the sample's mass that component k (0-based) holds: count x molar mass / W.
    double massShare(std::size_t k) const;

private:
    // Each step returns false when it ended the calculation.
    bool parse(const ActivationInput& input, ActivationOutputs& out);
    bool lookupComponentValues(ActivationOutputs& out);
    void sumWeightedValues();

    const ActivationTable& table_;
    const TransportList& transport_;
    const platform::Workbook* workbook_;

    std::vector<common::CompoundComponent> components_;
    std::vector<ComponentActivation> values_;
    bool torvinCovered_ = true;
    WeightedValues weighted_;
    float mass_ = 0.0f, fluence_ = 0.0f;
};

}  // namespace activation
