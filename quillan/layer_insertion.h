// Insertion of new rows into the layer table above a selected row: one default layer, the rows
// of the layer memory, or a graded interface of N thin sub-layers whose Nb passes from the row
// above to the selected row along a parabolic or an exponential law.
#pragma once

#include "platform/grid_view.h"
#include "quillan/layer_table.h"

#include <string>

namespace quillan {

enum class InsertMode { OneLayer, Memory, Parabolic, Exponential };

struct GradedInterface {
    double layers = 10;   // N
    double width = 100;   // W, Å
    double centre = 50;   // c: centre in % of W (parabolic), decay distance in Å (exponential)
    bool roughness = false;
};

// Why a graded interface is refused (the first bound it fails, then a count that is not whole),
// or an empty text. The one-layer and memory modes check nothing here.
std::string gradedRefusal(InsertMode mode, const GradedInterface& g);

// The clip text of the sub-layers from the Nb of the row above (nbAbove) to that of the
// selected row (nbSelected): Nb, "0", thickness, roughness, and "0" for the exponential law.
std::string gradedClipText(InsertMode mode, const GradedInterface& g, double nbAbove, double nbSelected);

// The one default layer's clip text: "1", "0", "100", "10", "0".
std::string oneLayerClipText();

// The captions of the graded interface's boxes N, W and c.
inline constexpr const char* kSubLayersCaption = "How many layers :";
inline constexpr const char* kWidthCaption = "Interface width (A) :";
inline constexpr const char* kCentreCaption = "Center at (10<c<90) (or distance to exp) :";

// The texts of those boxes, taken into `g` when a graded interface is chosen (the boxes are
// not used otherwise). Returns the message that refuses the first box, from the top, that does
// not hold one number, or an empty text.
struct GradedTexts {
    std::string layers, width, centre;
};
std::string takeGradedBoxes(InsertMode mode, const GradedTexts& texts, GradedInterface& g);

struct Insertion {
    InsertMode mode = InsertMode::OneLayer;
    GradedInterface graded;
    int memoryCount = 0;
    std::string memoryText;
};

// Validate of the insert window: inserts above the table's current row and raises the count
// box. Returns the message that refuses it (nothing changed), or an empty text when done.
std::string insertLayers(platform::GridView& table, LayerCountBox& box, const Insertion& insertion);

}  // namespace quillan
