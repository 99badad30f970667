// Editing of the fitting window's two grids, which edit nothing by themselves: typing into
// cells, fit marks toggled by clicks, whole-column replacement, the internal copy of layer
// rows, Ctrl+C and Ctrl+V through the system clipboard, inserting and deleting layer rows, and
// the number of layers from the count box. The layer grid always keeps its substrate row.
#pragma once

#include "platform/grid_view.h"

#include <string>

namespace brinmol {

using platform::GridView;
using platform::TextClipboard;

// The controls beside the layer grid that the editing reads or changes.
class LayerGridHost {
public:
    virtual ~LayerGridHost() = default;
    virtual std::string layerCountText() const = 0;             // Text16
    virtual void setLayerCountText(const std::string& text) = 0;
    virtual void setReplaceButton(bool enabled, const std::string& caption) = 0;  // Command7
    virtual void showReplaceButton(bool visible) = 0;
    virtual void showCopyButton(bool visible) = 0;               // Command8
    virtual void showViewClipboardButton(bool visible) = 0;      // Command9
    virtual void processEvents() = 0;
    // The window's top-left corner on the screen, in twips (for the replacement's input box).
    virtual int windowLeftTwips() const = 0;
    virtual int windowTopTwips() const = 0;
};

// Key codes and shift state as the grid's KeyDown reports them.
enum KeyCode : int { KeyEnter = 13, KeyControl = 17, KeyInsert = 45, KeyDelete = 46, KeyC = 67, KeyV = 86 };
inline constexpr int kShiftControl = 2;

class LayerGridEditor {
public:
    LayerGridEditor(GridView& layerGrid, LayerGridHost& host, TextClipboard& clipboard)
        : grid_(layerGrid), host_(host), clipboard_(clipboard) {}

    // KeyPress of the range grid (MSFlexGrid1) and of the layer grid (MSFlexGrid2).
    static void typeIntoRangeGrid(GridView& rangeGrid, int character);
    void typeIntoLayerGrid(int character);

    // Click (and Enter) on the layer grid.
    void click();
    // KeyDown on the layer grid.
    void keyDown(int keyCode, int shift);

    // "Replace", "Copy", "View clipboard".
    void replacePressed();
    void copyPressed();
    void viewClipboardPressed();

    // Enter in the count box: the grid gets that many layer rows above the substrate.
    void setLayerCount();

    void paste();
    void deleteLayerRows(int first, int last);
    void insertLayerRows(int row, bool useCopiedBlock);

    int replaceColumn() const { return replaceColumn_; }
    int copiedRowCount() const { return copiedRowCount_; }
    const std::string& copiedBlock() const { return copiedBlock_; }

    // The cells of a row that SetLayerCount adds, TAB-separated, after its label.
    static std::string newLayerCells(const std::string& label);
    // A grid without a data row gets its substrate back.
    void ensureSubstrate();

private:
    void showLayerCount();

    GridView& grid_;
    LayerGridHost& host_;
    TextClipboard& clipboard_;
    int replaceColumn_ = 0;
    int copiedRowCount_ = 0;
    std::string copiedBlock_;
};

}  // namespace brinmol
