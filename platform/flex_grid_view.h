// The suite's grid control and the system clipboard as the grid editing sees them.
#pragma once

#include "platform/grid_view.h"

namespace platform {

class FlexGrid;

class FlexGridView : public GridView {
public:
    explicit FlexGridView(FlexGrid& grid) : g_(grid) {}
    int rows() const override;
    int cols() const override;
    int row() const override;
    int col() const override;
    int rowSel() const override;
    int colSel() const override;
    void setCurrentCell(int row, int col) override;
    void setSelectionEnd(int rowSel, int colSel) override;
    std::string text(int row, int col) const override;
    void setText(int row, int col, const std::string& text) override;
    std::string clip() const override;
    void setClip(const std::string& text) override;
    void addItem(const std::string& cells, int index) override;
    void removeItem(int index) override;

private:
    FlexGrid& g_;
};

// The application's clipboard; texts are bytes shown as Latin-1.
class SystemClipboard : public TextClipboard {
public:
    bool hasText() const override;
    std::string text() const override;
    void clear() override;
    void setText(const std::string& text) override;
};

}  // namespace platform
