// The layer table of the simulation window: a heading row, one row per layer from the top of
// the stack down, the substrate last; column 0 labels, columns 1 to 5 the values as texts.
// The layer count box beside it holds the number of layers.
#pragma once

#include "platform/grid_view.h"
#include "quillan/simulation_file.h"

#include <string>
#include <vector>

namespace quillan {

// The controls beside the layer table that its routines read or change.
class LayerCountBox {
public:
    virtual ~LayerCountBox() = default;
    virtual std::string layerCountText() const = 0;  // Texte8 of the main window
    virtual void setLayerCountText(const std::string& text) = 0;
};

// Rows under the heading as they stand in the table.
std::vector<TableRow> tableRows(const platform::GridView& table);
// Replaces every row under the heading.
void fillTable(platform::GridView& table, const std::vector<TableRow>& rows);

// A row's cells for AddItem: label, then the five values, TAB-separated.
std::string rowItem(const std::string& label, const RowCells& cells);

// AdjustLayerRows: the count box kept within 0 to 500, then layer rows added (default values,
// labels " 2", " 3" ...) or removed just above the substrate until the table holds that many.
// A box that does not hold one whole number changes nothing: the message that refuses it is
// returned (empty when the table was adjusted).
std::string adjustLayerRows(platform::GridView& table, LayerCountBox& box);

// The count that an insertion or an erasure raises or lowers: the number in the count box, or,
// when the box holds no number, the layers the table holds.
double layerCountBase(const platform::GridView& table, const LayerCountBox& box);

}  // namespace quillan
