// Editing of the simulation window's layer table, which edits nothing by itself: typing into
// cells, Ctrl+C and Ctrl+V, erasing layers, the column replace, the layer memory, and the
// Insert key that opens the insert window. The substrate row always stays last.
#pragma once

#include "platform/grid_view.h"
#include "quillan/layer_table.h"

#include <cstddef>
#include <string>

namespace quillan {

// The controls around the layer table that the editing reads or changes.
class LayerTableHost : public LayerCountBox {
public:
    virtual void setReplaceButton(bool enabled, const std::string& caption) = 0;  // Command5
    virtual void showReplaceButton(bool visible) = 0;
    virtual void showMemoryButton(bool visible) = 0;  // Command6 "Put in memory"
    virtual void processEvents() = 0;
    // The main window's top-left corner on the screen, in twips (for the replace's input box).
    virtual int windowLeftTwips() const = 0;
    virtual int windowTopTwips() const = 0;
    // The insert window, shown modally; it inserts above the table's current row.
    virtual void openInsertWindow() = 0;
    // The insert window's option "Insert layers from the memory" enabled (the window loaded
    // hidden when it is not loaded yet).
    virtual void enableMemoryInsertion() = 0;
};

// Key codes and shift state as the grid's KeyDown reports them.
enum KeyCode : int { KeyEnter = 13, KeyControl = 17, KeyInsert = 45, KeyDelete = 46, KeyC = 67, KeyV = 86 };
inline constexpr int kShiftControl = 2;

// Characters a cell of value column `col` (1 to 5) takes by typing: 9, 7, 11, 12, 9.
std::size_t typingLimit(int col);

class LayerTableEditor {
public:
    LayerTableEditor(platform::GridView& table, LayerTableHost& host, platform::TextClipboard& clipboard)
        : table_(table), host_(host), clipboard_(clipboard) {}

    // Events of the table.
    void keyPress(int character);
    void keyDown(int keyCode, int shift);
    void click();
    void selChange();

    // "Replace" and "Put in memory".
    void replacePressed();
    void putInMemory();

    void paste();
    // Removes the layers from row a to row b (either order), never the substrate row.
    void eraseRows(int a, int b);

    int replaceColumn() const { return replaceColumn_; }
    int memoryCount() const { return memoryCount_; }
    const std::string& memoryText() const { return memoryText_; }

private:
    platform::GridView& table_;
    LayerTableHost& host_;
    platform::TextClipboard& clipboard_;
    int replaceColumn_ = 0;
    int memoryCount_ = 0;
    std::string memoryText_;
};

}  // namespace quillan
