// Cut profiles of the count map: the cut zone from the zone boxes ("Coupe") or from a drag of
// the middle mouse button, the mean profiles I(y) and I(x) with their extremes
// (`ComputeCutProfiles`) and the texts of the cut window they fill.
#pragma once

#include "pelmora/core/map_record.h"

#include <string>

namespace pelmora {

inline constexpr const char* kCutOutsideMap = "Zone de coupe hors de la carte";

// The cut window's titles and range boxes as a cut fills them.
struct CutWindowTexts {
    std::string Label1 = "Coupe \xE0 X=constante";
    std::string Label2 = "Coupe \xE0 Y=constante";
    std::string Text1 = "Text1", Text2 = "Text2", Text3 = "Text3", Text4 = "Text4";
    std::string Text5 = "Text5", Text6 = "Text6", Text7 = "Text7", Text8 = "Text8";
};

// I(y) for y = 1..ny, the mean over x = cut Xmin..cut Xmax, and I(x) for x = 1..nx, the mean
// over y = cut Ymin..cut Ymax, as 4-byte reals from 64-bit sums; each profile's minimum starts
// at max (as a 4-byte real) and its maximum at 0. Cells outside the map count 0.
void ComputeCutProfiles(MapRecord& record);

// The cut zone from two corners: each pair of limits ordered, held within 16 bits, then within
// 1..nx and 1..ny. A zone that holds no cell of the map shows "Zone de coupe hors de la carte"
// (information icon, "Attention") and returns false with the record unchanged.
bool setCutZone(MapRecord& record, double x1, double y1, double x2, double y2, MessageSink& sink);

// "Coupe": nothing without a map (false); a zone that limitsInMap refuses is refused as
// "Valid-Sum" refuses it ("Attention", information icon); otherwise the cut zone from Text8..Text11,
// ComputeCutProfiles, and the cut window's texts: Label1 "I(y) pour X sommé de " Str(Xmin)
// " à" Str(Xmax), Label2 the same for I(x) and Y, Text1 " 1", Text2 Str(ny), Text3/Text4 the
// extremes of I(y), Text5 "1", Text6 Str(nx), Text7/Text8 the extremes of I(x), extremes as
// "0.000E+00". True when the window is to plot and show.
bool cutFromZone(MapRecord& record, const MainTexts& texts, CutWindowTexts& cut, MessageSink& sink);

// Release of the middle button: the corners are the cells pressed and released (each already
// held within the displayed range). As "Coupe", except Text2 = the displayed Ymax box Text7,
// Text6 = the displayed Xmax box Text5, and Text5 = " 1".
bool cutFromDrag(MapRecord& record, const MainTexts& texts, int pressX, int pressY, int releaseX, int releaseY,
                 CutWindowTexts& cut, MessageSink& sink);

}  // namespace pelmora
