// The cut zone, the cut profiles and the cut window's texts.
#include "pelmora/core/cut_profiles.h"

#include "common/number_display.h"
#include "pelmora/core/typed_number.h"

#include <algorithm>
#include <cmath>

namespace pelmora {

namespace {

// A profile over `n` channels: entry i the mean of `count(i, j)` for j = from..to.
template <typename Count>
void profile(std::vector<float>& values, int n, int from, int to, float start, float& minimum, float& maximum,
             Count count)
{
    // The vector only grows, never shrinks. Entries 1..n are written and entry 0 is left as it
    // was.
    if (values.size() < static_cast<std::size_t>(n) + 1)
        values.resize(static_cast<std::size_t>(n) + 1, 0.f);
    // The extremes start at start and 0 and are then moved only by the means. If every mean is
    // above start, the minimum stays at start; if every mean is below 0, the maximum stays at 0.
    minimum = start;
    maximum = 0.f;
    // The divisor is the number of cells summed per entry: from 3 to 5 gives 3, and a sum of 9
    // then gives a mean of 3.
    auto divisor = static_cast<std::int16_t>(to - from + 1);
    for (int i = 1; i <= n; ++i) {
        long long sum = 0;
        for (int j = from; j <= to; ++j)
            sum += count(i, j);
        // The 64-bit sum is divided as a double and only the mean is narrowed to float.
        float mean = static_cast<float>(static_cast<double>(sum) / divisor);
        values[static_cast<std::size_t>(i)] = mean;
        if (mean < minimum)
            minimum = mean;
        if (mean > maximum)
            maximum = mean;
    }
}

std::int16_t toShort(double value)
{
    // The value is clamped to the 16-bit range before rounding, so the cast cannot overflow. With
    // the default rounding mode, nearbyint sends 2.5 to 2 and 3.5 to 4.
    return static_cast<std::int16_t>(std::nearbyint(std::clamp(value, -32768.0, 32767.0)));
}

std::string title(const char* start, std::int16_t from, std::int16_t to)
{
    return std::string(start) + common::generalText(from) + " \xE0" + common::generalText(to);
}

std::string extreme(float value) { return common::formatPattern(value, "0.000E+00"); }

void fillTexts(const MapRecord& record, CutWindowTexts& cut)
{
    // Label1 names the x limits because I(y) sums over x; Label2 names the y limits for I(x).
    cut.Label1 = title("I(y) pour X somm\xE9 de ", record.cut.xmin, record.cut.xmax);
    cut.Label2 = title("I(x) pour Y somm\xE9 de ", record.cut.ymin, record.cut.ymax);
    cut.Text1 = " 1";
    cut.Text2 = common::generalText(record.ny());
    cut.Text3 = extreme(record.profileYMin);
    cut.Text4 = extreme(record.profileYMax);
    cut.Text5 = "1";
    cut.Text6 = common::generalText(record.nx());
    cut.Text7 = extreme(record.profileXMin);
    cut.Text8 = extreme(record.profileXMax);
}

}  // namespace

void ComputeCutProfiles(MapRecord& record)
{
    const CountMap& map = record.map;
    const CutZone& zone = record.cut;
    auto start = static_cast<float>(record.maxCount);
    // An empty range (max below min) leaves that profile and its extremes as they were. The
    // lambdas swap their parameters because profile calls count(i, j) with i running along the
    // profile.
    if (zone.xmax >= zone.xmin)
        profile(record.profileY, map.ny(), zone.xmin, zone.xmax, start, record.profileYMin, record.profileYMax,
                [&](int y, int x) { return map.valueOrZero(x, y); });
    if (zone.ymax >= zone.ymin)
        profile(record.profileX, map.nx(), zone.ymin, zone.ymax, start, record.profileXMin, record.profileXMax,
                [&](int x, int y) { return map.valueOrZero(x, y); });
}

bool setCutZone(MapRecord& record, double x1, double y1, double x2, double y2, MessageSink& sink)
{
    std::int16_t xmin = toShort(x1), xmax = toShort(x2), ymin = toShort(y1), ymax = toShort(y2);
    if (xmin > xmax)
        std::swap(xmin, xmax);
    if (ymin > ymax)
        std::swap(ymin, ymax);
    const int nx = record.nx(), ny = record.ny();
    // Only a zone holding no map cell is refused; a zone partly inside is clipped. With nx = 128,
    // x from −5 to 40 becomes 1..40.
    if (xmax < 1 || ymax < 1 || xmin > nx || ymin > ny) {
        sink.message(kCutOutsideMap, "Attention", platform::Icon::Information);
        return false;
    }
    record.cut.xmin = std::max<std::int16_t>(xmin, 1);
    // The minimum is taken in int before narrowing; nx is at most 32767, so the result fits.
    record.cut.xmax = static_cast<std::int16_t>(std::min<int>(xmax, nx));
    record.cut.ymin = std::max<std::int16_t>(ymin, 1);
    record.cut.ymax = static_cast<std::int16_t>(std::min<int>(ymax, ny));
    return true;
}

bool cutFromZone(MapRecord& record, const MainTexts& texts, CutWindowTexts& cut, MessageSink& sink)
{
    // Nothing runs before a map is loaded: mapLoaded is 1 only after a read or an acquisition.
    if (record.mapLoaded != 1)
        return false;
    const std::optional<ZoneLimits> zone = limitsInMap(record, texts, MapLimits::Zone, sink);
    if (!zone || !setCutZone(record, zone->xmin, zone->ymin, zone->xmax, zone->ymax, sink))
        return false;
    ComputeCutProfiles(record);
    fillTexts(record, cut);
    return true;
}

bool cutFromDrag(MapRecord& record, const MainTexts& texts, int pressX, int pressY, int releaseX, int releaseY,
                 CutWindowTexts& cut, MessageSink& sink)
{
    if (record.mapLoaded != 1)
        return false;
    if (!setCutZone(record, pressX, pressY, releaseX, releaseY, sink))
        return false;
    ComputeCutProfiles(record);
    fillTexts(record, cut);
    // After fillTexts, the drag replaces the upper limits with the main window's displayed Ymax
    // and Xmax boxes.
    cut.Text2 = texts.Text7;
    cut.Text6 = texts.Text5;
    cut.Text5 = " 1";
    return true;
}

}  // namespace pelmora
