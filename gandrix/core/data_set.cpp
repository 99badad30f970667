// The plot viewer's data sets and shared state.
#include "gandrix/core/data_set.h"

namespace gandrix {

const std::array<std::uint32_t, MaxSets + 1> ColourTable = {
    0u,        0x000000u, 0x0000FFu, 0xFF0000u, 0x004040u, 0x00FF00u,
    0x800080u, 0x000080u, 0x808080u, 0x008000u, 0xFFFF00u};

const std::array<std::string, MaxSets + 1> ColourNames = {
    "", "black", "red", "blue", "yellow", "green", "violet", "brown", "gray", "light green",
    "light blue"};

const std::array<std::string, MaxSets> ColourListTexts = {
    "Black", "Red", "Blue", "Yellow", "Green", "Violet", "Brown", "Gray", "Light green",
    "Light blue"};

const std::array<std::string, 7> LineStyleNames = {
    "Solid", "Dash", "Dot", "Dash-Dot", "Dash-Dot-Dot", "Invisible", "Inside Solid"};

const std::array<std::string, 6> SymbolList = {" ", "+", "x", "o", "-", "c"};

std::string numberBoxCaption(NumberBox box)
{
    static const std::array<const char*, NumberBoxCount> captions = {
        "Theta", "X Mult.by", "X Dx", "X Power", "X shift", "Y Mult. by", "Y Dy", "Y Power", "Y shift", "Symbol size"};
    return captions.at(static_cast<std::size_t>(box));
}

std::string symbolCharacter(int symbolIndex)
{
    if (symbolIndex < 0 || symbolIndex >= static_cast<int>(SymbolList.size())) return {};
    return SymbolList[static_cast<size_t>(symbolIndex)].substr(0, 1);
}

int colourIndexOf(std::uint32_t rgb)
{
    int index = 1;
    for (int c = 1; c <= MaxSets; ++c)
        if (ColourTable[static_cast<size_t>(c)] == rgb) index = c;
    return index;
}

SetPoints::SetPoints()
    : RawX(MaxPoints + 1), RawY(MaxPoints + 1), RawDY(MaxPoints + 1), WorkX(MaxPoints + 1),
      PlotX(MaxPoints + 1), PlotY(MaxPoints + 1), BarHigh(MaxPoints + 1), BarLow(MaxPoints + 1)
{
}

void ViewerState::markGraphCleared()
{
    LimitsNeeded = -1;
    GraphClear = -1;
    AxesNeeded = -1;
}

int firstFreeSet(const ViewerState& state)
{
    for (int k = 1; k <= MaxSets; ++k)
        if (state.set(k).Defined == 0) return k;
    return 0;
}

void removeSet(ViewerState& state, int k)
{
    const int count = state.SetCount;
    if (count < 2 || k < 1 || k > count || count > MaxSets) return;
    state.set(count).Defined = 0;
    for (int i = k; i < count; ++i) {
        const int defined = state.set(i).Defined;
        state.set(i) = state.set(i + 1);
        state.set(i).Defined = defined;
    }
    state.SetCount = count - 1;
}

void keepFirstSetOnly(ViewerState& state)
{
    state.SetCount = 1;
    state.CurrentSet = 1;
    state.set(1).Defined = 1;
    for (int k = 2; k <= MaxSets; ++k) state.set(k).Defined = 0;
}

}  // namespace gandrix
