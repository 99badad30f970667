// Channels as neutron wavelengths: the time-of-flight parameters' formula, the main window's
// cursor read-out and the OK of the time-of-flight parameters dialog `pelmora_tdv`.
#pragma once

#include "pelmora/core/map_record.h"

#include <string>

namespace pelmora {

// Wavelength (Å) of channel position n: (delay + (n - 0.5) * width) / (distance * 253), in
// 8-byte reals from the 4-byte parameters.
double wavelength(const TofParameters& tof, double channel);

// A channel as a read-out shows it: Str(channel), or, when `asWavelength` is ticked and the
// distance is not 0, the first 7 characters of Str(λ(channel)) (" .78656").
std::string channelText(int channel, bool asWavelength, const TofParameters& tof);

// The main window's read-out of cell (c, r) holding `count`: "   Curseur:", " X=" & the
// column, " Y=" & the row, " Z=" & Str(count), lines joined by CR LF.
std::string cursorReadOut(int c, int r, std::int32_t count, bool xAsWavelength, bool yAsWavelength,
                          const TofParameters& tof);

// The boxes of `pelmora_tdv`, with their design texts.
struct TofBoxes {
    std::string Text_retard = "1347";      // delay, µs
    std::string Text_canalwidth = "220";   // channel width, µs
    std::string Text_distance = "6.2";     // chopper-detector distance, m
};

// Creation of the dialog: the boxes show the values in use.
void loadTofBoxes(TofBoxes& boxes, const TofParameters& tof);

// The names the refusals give to the three boxes (their captions).
inline constexpr const char* kDelayBox = "Retard (microsecondes)";
inline constexpr const char* kChannelWidthBox = "Largeur canal (microsec.)";
inline constexpr const char* kDistanceBox = "Distance chop-det (m)";

// OK: a box whose text is not one number within single precision (an empty width or distance
// excepted) is refused first, by naming it: nothing is taken and every box keeps its text. The
// delay may be any number; a channel width of 0 or less gives "Pb channel width", a distance of
// 0 or less "Pb distance": the box is emptied, nothing is taken (the three parameters in use stay
// as they were), and the text is returned (shown with an OK button, no icon, the program's title;
// the dialog stays open). An empty result: all three taken, the dialog hides.
std::string applyTofBoxes(TofBoxes& boxes, TofParameters& tof);

}  // namespace pelmora
