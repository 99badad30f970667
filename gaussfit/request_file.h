// The fit request krestanv.par as the Gaussian fit window writes it and reads it back
// (EcritParametres, LitParametres), the window's values as plain texts, the initial values
// ParInit, the count rule AjusteGaussiennes and the refusals before a fit.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace gaussfit {

inline constexpr const char* kRequestFileName = "krestanv.par";
inline constexpr int kMaxGaussians = 5;

// The six lists below their header rows, in the order the file holds a Gaussian's lines.
enum GaussianList { Positions, PositionFlags, Heights, HeightFlags, Widths, WidthFlags, kListCount };

// What the window shows, as texts (bytes).
struct RequestValues {
    std::string dataFile = "c:\\data\\tv4525.03";   // Texte1
    std::string resultFile = "c:\\data\\tv4525.04"; // Texte7
    std::string lower = "0.0";                       // Texte4
    std::string upper = "25.0";                      // Texte5
    std::string a = "0.0";                           // Texte2
    int aFixed = 0;                                  // Check2: 0, 1, or 2 (grey)
    std::string b = "0.0";                           // Texte3
    int bFixed = 0;                                  // Check3
    std::string count = "0";                         // Texte6
    std::array<std::vector<std::string>, kListCount> lists;   // Liste1, List1, Liste2, List2, Liste3, List3
};

// The Gaussians the lists hold: the rows every list has, at most 5.
int gaussianRows(const RequestValues& values);

// The file's bytes: each text on its own line (a line end in it written as a blank), the check
// boxes as " 1 " / " 0 ", the count as its text, then per Gaussian position, flag, height, flag,
// width, flag. CR LF line ends.
std::string requestFileBytes(const RequestValues& values);

// ParInit, indices 1 to 17: 1 = a, 2 = b, and for Gaussian i 3i = position, 3i + 1 = height,
// 3i + 2 = width, each the numeric value of its text in single precision.
using InitialValues = std::array<float, 18>;
InitialValues initialValuesOf(const RequestValues& values);

// What "Valeurs initiales" shows: `values` with a, b and the value lists replaced by `init` (as
// general texts) for the Gaussians the lists hold; names, limits, flags and count stay.
RequestValues withInitialValues(RequestValues values, const InitialValues& init);

// The boxes (their captions, Latin-1) typed since the window last showed or wrote its values
// (`shown`) whose text `next` would replace: the typed work that showing `next` would drop.
std::vector<std::string> droppedTypedBoxes(const RequestValues& now, const RequestValues& shown,
                                           const RequestValues& next);

// What the window has shown, for that rule, after it showed `next` in place of `now`: `next`,
// but for the typed boxes `next` leaves as they are, which stay typed work.
RequestValues shownAfterSwitch(const RequestValues& now, const RequestValues& shown, const RequestValues& next);

// The question before such a drop; `initial`: "Valeurs initiales" is asked for, otherwise
// "Valeurs finales" (krestanv.par read back).
std::string dropQuestion(const std::vector<std::string>& boxes, bool initial);

// Reading the file back into `values`: lines 1 and 2 whole (blanks around them dropped), the
// limits, a and b (taken only with `finalValues`), the check boxes, the count; with
// `finalValues` the six lists are emptied and refilled with count Gaussians. Reading stops at
// the first item that is missing or does not suit its control; what was read stays. A count
// that is not a whole number from 0 to 5 is damage: then nothing of the file is taken.
struct ReadBack {
    bool complete = false;
    int item = 0;   // the item (1-based) where reading stopped, when not complete
    std::optional<std::string> damagedCount;   // the count's text, when it is the damage
};
ReadBack readRequestFile(const std::string& bytes, bool finalValues, RequestValues& values);

// AjusteGaussiennes: the count clamped to 0..5 (its text becomes "0" or "5"), then every list
// brought to that many rows: new rows "1" in the value lists and "L" in the flag lists, extra
// rows removed from the end.
void adjustGaussians(RequestValues& values);

// True when the count is one integer as the fit library reads it, without a point or an exponent
// (blanks around it allowed, no line end anywhere: the request would hold a blank line there).
bool countIsWhole(const std::string& count);

// Why a fit is refused before anything is written (empty when it may go on): a limit, a, b or a
// value row that is not a number, or lies beyond single precision, a row out of its range
// (valueRefusal), or an upper limit below the lower one as the fit library compares them (equal
// limits are a window of one or two points). Messages are Latin-1 bytes.
std::string refusalBeforeFit(const RequestValues& values);

// The refusal of a value of Gaussian `gaussian` (from 1) in the list `list` (Positions, Heights
// or Widths) that is not one number as the fit library reads it, or an empty text, or out of its
// range: a width above 0, a height other than 0 (a position takes any number).
std::string valueRefusal(GaussianList list, int gaussian, const std::string& text);

// The refusal of a count that is not a whole number from 0 to 5: the Gaussians are then kept.
std::string countRefusal(const RequestValues& values);

}  // namespace gaussfit
