// Numbers typed into the program's boxes: a box whose number feeds a plot, a sum, a cut, a file
// or the acquisition must hold one whole number; any other text is refused in the program's
// words, naming the box and what was typed, and nothing is computed from it.
#pragma once

#include "pelmora/core/map_record.h"

#include <initializer_list>
#include <optional>
#include <string>

namespace pelmora {

// "Pb : <box> « <text> » n'est pas un nombre".
std::string notANumberText(const std::string& box, const std::string& text);

// "Pb : <box> « <text> » hors limites : <range>", the range as the box takes it ("nombre entier
// de 1 à 64").
std::string outOfRangeText(const std::string& box, const std::string& text, const std::string& range);

// "nombre entier de <low> à <high>".
std::string wholeRange(long long low, long long high);

// The number of a box's text (blanks around it allowed); otherwise the refusal is shown with
// `title` and `icon` and the result is empty.
std::optional<double> typedBoxNumber(const std::string& box, const std::string& text, MessageSink& sink,
                                     const std::string& title, platform::Icon icon);

// A box whose number an operation uses: its name in a refusal, its text, and where the number goes.
struct TypedBox {
    const char* box;
    const std::string& text;
    double& value;
};

// The numbers of several boxes, taken in order: false at the first that is not one number, its
// refusal shown with `title` and `icon`; the caller then computes nothing.
bool typedBoxNumbers(std::initializer_list<TypedBox> boxes, MessageSink& sink, const std::string& title,
                     platform::Icon icon);

// The names the refusals give to the main window's boxes.
inline constexpr const char* kDisplayedXmin = "Xmin affich\xE9";   // Text4
inline constexpr const char* kDisplayedXmax = "Xmax affich\xE9";   // Text5
inline constexpr const char* kDisplayedYmin = "Ymin affich\xE9";   // Text6
inline constexpr const char* kDisplayedYmax = "Ymax affich\xE9";   // Text7
inline constexpr const char* kZoneXmin = "Xmin de la zone";        // Text8
inline constexpr const char* kZoneXmax = "Xmax de la zone";        // Text9
inline constexpr const char* kZoneYmin = "Ymin de la zone";        // Text10
inline constexpr const char* kZoneYmax = "Ymax de la zone";        // Text11
inline constexpr const char* kScaleZmin = "Zmin";                  // Text12
inline constexpr const char* kScaleZmax = "Zmax";                  // Text13

// The four zone boxes Text8..Text11 as numbers, in that order; the first that is not one is
// refused ("Attention", information icon) and the result is empty.
struct ZoneLimits {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};
std::optional<ZoneLimits> typedZone(const MainTexts& texts, MessageSink& sink);

// A zone or a displayed range as cells of the map, refused ("Attention", information icon) in
// this order: a box that is not one number; a limit that is not a whole number ("Pb : <box>
// « <text> » hors limites : nombre entier de 1 à <nx or ny>"); then, for the zone as "Valid-Sum"
// and "Coupe" check it, "Xmin < 1", "Xmax >" Str(nx), "Xmax < Xmin", "Ymin < 1", "Ymax >"
// Str(ny), "Ymax < Ymin"; for the displayed range as the plots check it, "Xmin < 1",
// "Xmin > Xmax", "Xmax >" Str(nx), "Ymin < 1", "Ymin > Ymax", "Ymax >" Str(ny). Every limit then
// names a cell of the map and each low one is at most its high one.
enum class MapLimits { Zone, Displayed };
std::optional<ZoneLimits> limitsInMap(const MapRecord& record, const MainTexts& texts, MapLimits which,
                                      MessageSink& sink);

}  // namespace pelmora
