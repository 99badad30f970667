// The simulation parameter file "quillan.par": the window's settings and layer table as the
// calculation library reads them, and as the window takes them back at its next start.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace quillan {

inline constexpr const char* kSimulationFileName = "quillan.par";
inline constexpr int kMaxLayers = 500;

// The five value cells of a layer-table row: Nb, absorption, thickness, roughness, delta Nb.
using RowCells = std::array<std::string, 5>;

struct TableRow {
    std::string label;  // column 0
    RowCells cells;
};

// The window's settings as the texts of its boxes, and the layer table's rows under the
// heading (layers from the top down, the substrate last).
struct SimulationState {
    std::string saveName;     // Texte2
    std::string title;        // Texte1
    std::string theta;        // Texte3
    std::string deltaTheta;   // Texte4
    std::string lambdaMin;    // Texte5
    std::string lambdaMax;    // Texte6
    std::string deltaLambda;  // Texte7
    std::string points;       // Texte9
    std::string layerCount;   // Texte8
    std::vector<TableRow> rows;
};

// The row that the layer count box adds: "1.0", "0.0", "100.0", "10.0", "0".
const RowCells& defaultLayerRow();

// The texts of the window as designed: no layer, one "Subst" row of the default row values.
SimulationState designState();

// A number as the program writes counts, labels and values read back: " 100", "-.5", " 2.07".
std::string blankSigned(double value);

// Capitals of a Latin-1 text (é becomes É); other bytes stay.
std::string latin1Capitals(const std::string& text);

// The start-up reading. On any fault (missing file, a file that ends early, a row value that
// is no number, a layer count that is not a whole number from 0 to 500) `message` says which
// file and line, and `state` is the design state: nothing half read is shown.
struct StartupReading {
    SimulationState state;
    std::string message;
};
StartupReading readSimulationFile(const std::string& path);
StartupReading readSimulationText(const std::string& bytes, const std::string& path);

// Why "CalcRef" must not write the file (the box or cell named), or an empty text.
std::string refusalBeforeWriting(const SimulationState& state);

// The file's bytes: lines 1 to 11, then one 65-character line of five fields per table row
// from row 1 to the layer count + 1, every line ended by CR LF. Expects a state that
// refusalBeforeWriting accepts.
std::string simulationFileBytes(const SimulationState& state);

// One number field of a row line: "  000002.0700", " -000000.5000".
std::string rowField(double value);

}  // namespace quillan
