// The count map record of the detector-map program: the map with its extents, its statistics,
// the cut zone and cut profiles, the zone-line state, the time-of-flight parameters and the
// acquisition settings, shared by every window of the program; beside it, the texts of the
// windows that reading a map touches and the sink through which the computing shows messages.
#pragma once

#include "platform/msgbox.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pelmora {

// Counts of cells (x, y), x = 0..nx (first index), y = 0..ny; cells with an index 0 exist but
// are never shown. Resizing clears every cell. Extents are 0..32767.
class CountMap {
public:
    void resize(int nx, int ny);
    // The same extents for a reader that then writes every cell 1..nx × 1..ny itself: the cells
    // with an index 0 are cleared, the others keep what they hold until written (a map of the
    // same size is not cleared twice).
    void resizeToFill(int nx, int ny);
    int nx() const { return nx_; }
    int ny() const { return ny_; }
    // True for the cells that hold counts: 1..nx × 1..ny.
    bool inside(long long x, long long y) const { return x >= 1 && x <= nx_ && y >= 1 && y <= ny_; }
    // Cell (x, y) with 0 <= x <= nx, 0 <= y <= ny.
    std::int32_t& at(int x, int y) { return cells_[index(x, y)]; }
    std::int32_t at(int x, int y) const { return cells_[index(x, y)]; }
    // The count of a cell inside the map, 0 for any other place.
    std::int32_t valueOrZero(long long x, long long y) const
    {
        return inside(x, y) ? cells_[index(static_cast<int>(x), static_cast<int>(y))] : 0;
    }
    // Cells y = 0..ny of column x, contiguous.
    std::int32_t* column(int x) { return cells_.data() + static_cast<std::size_t>(x) * (static_cast<std::size_t>(ny_) + 1); }
    const std::int32_t* column(int x) const
    {
        return cells_.data() + static_cast<std::size_t>(x) * (static_cast<std::size_t>(ny_) + 1);
    }

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(x) * (static_cast<std::size_t>(ny_) + 1) + static_cast<std::size_t>(y);
    }
    int nx_ = 0, ny_ = 0;
    std::vector<std::int32_t> cells_ = std::vector<std::int32_t>(1, 0);
};

// A colour as red, green, blue.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// One value per zone limit: Xmin, Xmax, Ymin, Ymax.
struct ZoneLines {
    std::int16_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// The zone over which the cut profiles are averaged.
struct CutZone {
    std::int16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

// Conversion of a channel to a wavelength: delay and channel width in µs, chopper-detector
// distance in m.
struct TofParameters {
    float delay = 0, channelWidth = 0, distance = 0;
};

// Settings of the acquisition dialogue, kept in pelmora.par.
struct AcquisitionSettings {
    std::int16_t timeout = 0;        // ms
    std::int16_t eoi1 = 0, eoi2 = 0; // end-of-command codes
    std::int16_t eol = 0;            // end-of-read code
    std::int16_t pointsX = 0, pointsY = 0;
    std::int16_t dmaAddress = 0;
    std::int16_t memoryOffset = 0;
    std::int16_t shiftChoice = 0;    // 0..3
};

// The start values of a read's statistics.
inline constexpr std::int32_t kMinReset = 10000000;
inline constexpr std::int32_t kMinPositiveReset = 10000001;

struct MapRecord {
    CountMap map;                    // nx = map.nx(), ny = map.ny()
    std::int32_t pointCount = 0;
    std::int32_t minCount = 0;       // smallest count
    std::int32_t minPositive = 0;    // smallest count above 0
    std::int32_t maxCount = 0;       // largest count above 0
    std::int16_t mapLoaded = 0;      // 1 once a map has been read or acquired
    std::string mapPath, mapTitle;
    std::string mapPathRead;         // map path of the last read that succeeded (the map shown)
    std::string dataFolder, dataFileName, saveFolder, saveFileName;
    std::array<Rgb, 9> colourTable{};   // bands 1..8 of the last plot
    CutZone cut;
    std::vector<float> profileY = std::vector<float>(1, 0.f);   // I(y), 0..ny
    std::vector<float> profileX = std::vector<float>(1, 0.f);   // I(x), 0..nx
    float profileYMin = 0, profileYMax = 0, profileXMin = 0, profileXMax = 0;
    ZoneLines linePositions;         // where the inverted zone lines stand; 0 = none drawn
    ZoneLines hiddenLines;           // 1 = limit changed, its line not drawn
    std::string workingFolder;       // exactly 32 characters
    TofParameters tof;
    AcquisitionSettings acquisition;
    std::int16_t cutLog = 0;         // log10 value scale of the cut window
    std::int16_t saveConfirmed = 0;  // the save dialog was confirmed

    int nx() const { return map.nx(); }
    int ny() const { return map.ny(); }
    // The map to 0..nx × 0..ny and the profiles to 0..nx, 0..ny, all cleared.
    void resizeMap(int nx, int ny);
    // The same, the map as CountMap::resizeToFill leaves it.
    void resizeMapToFill(int nx, int ny);
};

// The main window's texts that a read or a plot writes: the end-of-read message Text2, the
// displayed range Text4..Text7, the zone Text8..Text11, the colour scale Text12, Text13, the
// legend Text14(0..8) and the zone sum Text15.
struct MainTexts {
    std::string Text2;
    std::string Text4 = "1", Text5 = "128", Text6 = "1", Text7 = "128";
    std::string Text8 = "1", Text9 = "128", Text10 = "1", Text11 = "128";
    std::string Text12 = "0", Text13 = "1000";
    std::array<std::string, 9> Text14{"0", "1", "2", "3", "4", "5", "6", "7", "8"};
    std::string Text15 = "0";
};

// The open dialog's boxes and options, as a read uses them.
struct OpenOptions {
    std::string Text_dir = "d:\\data";
    std::string Text_file = "xy1234.dat";
    bool Option1 = true;       // automatic X/Y range (false: Option2, the displayed range)
    bool Option3 = true;       // automatic Z range (false: Option4)
    bool Option_duni = false;  // 64 × 64 (false: Option_duno, 128 × 128)
    bool XmlW8B = false;
    bool XmlQ5M = false;
    bool NEWW8B = false;
    std::string FrameNumber = "1";
};

// How the computing shows a message and lets the window system breathe. Windows map it to
// platform::msgBox (empty title: the program's title) and the mouse pointer; tests record it.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void message(const std::string& text, const std::string& title, platform::Icon icon) = 0;
    virtual void repaintChance() {}
    virtual void busyPointer(bool /*busy*/) {}
};

// Keeps every message, in order.
class RecordedMessages : public MessageSink {
public:
    struct Shown {
        std::string text, title;
        platform::Icon icon = platform::Icon::None;
    };
    void message(const std::string& text, const std::string& title, platform::Icon icon) override
    {
        shown.push_back({text, title, icon});
    }
    std::vector<Shown> shown;
};

}  // namespace pelmora
