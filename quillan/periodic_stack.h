// The periodic stack: k different layers (2 to 20) in the stack table of Quillan4, repeated N
// times into the layer table as its layers 1 to k·N.
#pragma once

#include "platform/grid_view.h"
#include "quillan/layer_table.h"

#include <string>

namespace quillan {

inline constexpr int kMinStackRows = 2;
inline constexpr int kMaxStackRows = 20;
inline constexpr const char* kStackCountCaption = "Number of different layers :";
inline constexpr const char* kRepetitionsCaption = "How many time these layers :";

// The boxes of the stack window that its routines read or change.
class StackHost {
public:
    virtual ~StackHost() = default;
    virtual std::string stackCountText() const = 0;  // Texte8: k
    // Setting k runs the box's Change handling, AdjustStackRows, before it returns.
    virtual void setStackCountText(const std::string& text) = 0;
    virtual std::string repetitionsText() const = 0;  // Text1: N
    virtual void processEvents() = 0;
};

class PeriodicStack {
public:
    PeriodicStack(platform::GridView& stack, platform::GridView& layerTable, StackHost& host, LayerCountBox& layerCount)
        : stack_(stack), table_(layerTable), host_(host), layerCount_(layerCount) {}

    // AdjustStackRows: k kept within 2..20, rows appended (from the layer table's row of the
    // same index when it has one, else the default row) or removed at the end to match it.
    void adjustRows();

    // Valid: the layer table gets k·N layers, stack rows 1..k cycling. Returns the message that
    // refuses it (k or N not one number, not whole or negative, k·N above 500, a stack cell
    // that holds no number; nothing changed), or empty.
    std::string valid();

    // The stack table's keys (Insert and Delete, with their questions) and typing.
    void keyDown(int keyCode);
    void keyPress(int character);

    void eraseRow(int row);
    void insertRow(int row);

private:
    std::string label(int j) const { return "L " + blankSigned(j); }
    // k for Insert and Delete: the number in its box, or the rows the table holds when the box
    // holds no number.
    double stackCount() const;

    platform::GridView& stack_;
    platform::GridView& table_;
    StackHost& host_;
    LayerCountBox& layerCount_;
};

}  // namespace quillan
