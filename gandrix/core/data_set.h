// The plot viewer's data sets and shared state: the ten set records, the points of the set
// being loaded, its extents, the axis limits and graduation, and the flags that tie clearing,
// loading and drawing together.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gandrix {

inline constexpr int MaxSets = 10;      // data sets 1..10
inline constexpr int MaxPoints = 2500;  // points of one set

// The main window's boxes whose numbers go into a set's transform, in the window's order.
// The symbol size box comes last.
enum class NumberBox { Theta, XMult, Dx, XPower, XShift, YMult, Dy, YPower, YShift, SymbolSize };
inline constexpr int NumberBoxCount = 10;
// The box as a message names it: its frame and caption ("X Mult.by", "Y Power", "Theta").
std::string numberBoxCaption(NumberBox box);

// One data set: its file, transforms and drawing style. Integer fields hold 16-bit values,
// Colour an RGB value &H00BBGGRR (red in the low byte).
struct DataSet {
    int Defined = 0;         // 1 = the slot holds a set
    std::string FileName;    // data file; a NeXus name may end in ";row" or ";loggroup"
    std::string FirstLine;   // title line / raw header / NeXus title, as read
    int XKind = 0;           // 0 = plain X, 1 = 2*pi*sin(theta)/X
    int YXp = 0;             // 1 = Y times X**p
    float Theta = 0.0f;      // degrees, for XKind = 1
    float XMult = 0.0f;
    float YMult = 0.0f;
    float Dx = 0.0f;
    float Dy = 0.0f;
    float XPower = 0.0f;
    float YPower = 0.0f;
    float XShift = 0.0f;
    float YShift = 0.0f;
    int LogX = 0;
    int LogY = 0;
    int Symbol = 0;          // index into SymbolList (-1: none selected)
    int Bars = 0;            // 1 = error bars
    int Style = 0;           // drawing style 0..6 (LineStyleNames)
    int ColourIndex = 1;     // 1..10 into ColourTable
    std::uint32_t Colour = 0;  // RGB drawn with
    int SymbolSize = 25;     // half-size of a symbol in twips, 10..200
    // The text of each number box that did not hold one whole number, or held one beyond single
    // precision, when the set was stored (its field then holds the number the text begins with,
    // or keeps its value). The window shows it again with the set; a set holding one is neither
    // loaded nor written to a configuration file. Not stored in configuration files.
    std::array<std::optional<std::string>, NumberBoxCount> Untyped{};
};

// The ten colours, indexed 1..10 (entry 0 unused).
extern const std::array<std::uint32_t, MaxSets + 1> ColourTable;
extern const std::array<std::string, MaxSets + 1> ColourNames;     // "black", "red", ...
extern const std::array<std::string, MaxSets> ColourListTexts;     // "Black", ... (Combo2)
extern const std::array<std::string, 7> LineStyleNames;            // "Solid" .. "Inside Solid"
extern const std::array<std::string, 6> SymbolList;                // " ", "+", "x", "o", "-", "c"

inline constexpr int InvisibleStyle = 5;

// The symbol character of a symbol list index: the first character of its entry, or an
// empty text for an index outside the list.
std::string symbolCharacter(int symbolIndex);

// ColourIndex of an RGB value: the table entry holding it, 1 when none does.
int colourIndexOf(std::uint32_t rgb);

// Points of the set being loaded, indexed 1..PointCount (entry 0 unused).
struct SetPoints {
    int PointCount = 0;
    std::vector<float> RawX, RawY, RawDY;  // as read (RawDY later holds the transformed error)
    std::vector<float> WorkX;               // abscissa after multiplier/offset or 2*pi*sin/X
    std::vector<float> PlotX, PlotY;        // what is drawn
    std::vector<float> BarHigh, BarLow;     // ends of the error bars
    SetPoints();
};

// Extents and mid value of the set loaded last.
struct SetExtents {
    float ExtXmin = 0, ExtXmax = 0, ExtYmin = 0, ExtYmax = 0;
    float MidX = 0;
};

// Axis limits and graduation fixed by the first set loaded after a clear.
struct AxisLimits {
    double Xmin = 0, Xmax = 0, Ymin = 0;
    float Ymax = 0;
    double X0 = 0, dX = 0, Y0 = 0;
    float dY = 0;
};

// The viewer's shared state. Flags hold True as -1 and False as 0, as the windows test them.
struct ViewerState {
    std::array<DataSet, MaxSets + 1> sets{};  // sets[1..10]; sets[0] unused
    int CurrentSet = 0;
    int SetCount = 0;
    int StoreEnabled = 0;
    int GraphClear = -1;
    int LimitsNeeded = -1;
    int AxesNeeded = -1;
    std::string WorkingFolder;

    SetPoints points;
    SetExtents extents;
    AxisLimits limits;

    DataSet& set(int k) { return sets.at(k); }
    const DataSet& set(int k) const { return sets.at(k); }
    DataSet& current() { return sets.at(CurrentSet); }
    const DataSet& current() const { return sets.at(CurrentSet); }

    // Raises LimitsNeeded, GraphClear and AxesNeeded (what a clear of the graph does to the state).
    void markGraphCleared();
};

// Set-list operations of the main window that move records.
// The first free set number (Defined = 0), 0 when all ten are in use.
int firstFreeSet(const ViewerState& state);
// Removes set k of 1..SetCount: later sets move one place down, the last slot is freed and
// SetCount drops by one. Does nothing when SetCount < 2 or k is out of range.
void removeSet(ViewerState& state, int k);
// Keeps set 1 only (Defined(1) = 1, the others free), SetCount = CurrentSet = 1.
void keepFirstSetOnly(ViewerState& state);

}  // namespace gandrix
