// The zone tools of the main window that compute: the zone sum "Valid-Sum", the resets
// "XY-Min-Max " and "Z-Min-Max", and the display range of "Loupe".
#pragma once

#include "pelmora/core/map_record.h"
#include "pelmora/core/typed_number.h"

namespace pelmora {

// "Valid-Sum": checks, first failing one wins, each a message (information icon, "Attention"):
// no map "Pas de fichier lu"; then the zone's checks of limitsInMap (a box that is not one whole
// number, "Xmin < 1", "Xmax >" Str(nx), "Xmax < Xmin", "Ymin < 1", "Ymax >" Str(ny),
// "Ymax < Ymin").
// Then the counts of the zone are summed in 64 bits and Text15 takes Str(sum). True when the
// sum was made: the window then redraws the four zone lines and hides Label9 (before showing
// the sum, the order the user sees).
bool ValidSum(const MapRecord& record, MainTexts& texts, MessageSink& sink);

// The zone's sum, x from xmin to xmax and y from ymin to ymax in steps of 1, each index rounded
// (the checks of ValidSum passed).
long long zoneSum(const MapRecord& record, const ZoneLimits& zone);

// "XY-Min-Max ": the zone and the displayed range become the whole map (" 1" and Str(nx),
// Str(ny)) and the four hidden-line flags 1; the window shows Label9. Nothing is redrawn.
void resetXY(MapRecord& record, MainTexts& texts);

// "Z-Min-Max": Text12 = Str(min), Text13 = Str(max).
void resetZ(const MapRecord& record, MainTexts& texts);

// "Loupe": the displayed range takes the zone's texts (the window then runs the linear plot).
// With a map, a zone that limitsInMap refuses is refused as "Valid-Sum" refuses it; without one,
// a zone box that is not one number is refused by naming it ("Attention", information icon).
// A refused zone copies nothing and the result is false.
bool zoomToZone(const MapRecord& record, MainTexts& texts, MessageSink& sink);

}  // namespace pelmora
