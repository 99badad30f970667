#include "quillan/layer_table.h"

#include "common/number_reading.h"
#include "quillan/typed_numbers.h"

namespace quillan {

std::vector<TableRow> tableRows(const platform::GridView& table)
{
    std::vector<TableRow> rows;
    for (int r = 1; r < table.rows(); ++r) {
        TableRow row;
        row.label = table.text(r, 0);
        for (int c = 0; c < 5; ++c) row.cells[c] = table.text(r, c + 1);
        rows.push_back(row);
    }
    return rows;
}

std::string rowItem(const std::string& label, const RowCells& cells)
{
    std::string item = label;
    for (const std::string& c : cells) item += "\t" + c;
    return item;
}

void fillTable(platform::GridView& table, const std::vector<TableRow>& rows)
{
    for (int r = table.rows() - 1; r >= 1; --r) table.removeItem(r);
    for (const TableRow& row : rows) table.addItem(rowItem(row.label, row.cells), table.rows());
}

std::string adjustLayerRows(platform::GridView& table, LayerCountBox& box)
{
    // A count that is not one whole number from 0 to 500 changes nothing: the layers typed stay.
    if (std::string why = layerCountRefusal(box.layerCountText()); !why.empty()) return why;
    const double n = common::numericValue(box.layerCountText());
    const int r = table.rows();
    if (r - 2 == n) return {};
    if (n > r - 2) {
        for (int i = r; i <= n + 1; ++i) table.addItem(rowItem(blankSigned(i - 1), defaultLayerRow()), i - 1);
    } else {
        for (int i = r; i >= n + 3; --i) table.removeItem(i - 2);
    }
    return {};
}

double layerCountBase(const platform::GridView& table, const LayerCountBox& box)
{
    if (const std::optional<double> typed = boxNumber(box.layerCountText())) return *typed;
    return table.rows() - 2;
}

}  // namespace quillan
