// Plot configuration files: the default "gandri.par", the second viewer's "gandra.par", the five
// slots gandri1.par .. gandri5.par, and the slot titles in "refconfig.par". A file holds the set
// count, the "Auto scales" value, the four limit box texts, then 20 lines per set.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "gandrix/core/data_set.h"
#include "gandrix/core/limit_boxes.h"
#include "gandrix/core/messages.h"

namespace gandrix {

inline const char* const DefaultConfigName = "gandri.par";
inline const char* const SecondViewerConfigName = "gandra.par";
inline const char* const ConfigTitlesName = "refconfig.par";
inline constexpr int ConfigSlots = 5;

using ConfigTitles = std::array<std::string, ConfigSlots>;

// "gandri" & slot & ".par" for slot 1..5.
std::string slotConfigName(int slot);
// The design titles "Config 1" .. "Config 5".
ConfigTitles defaultConfigTitles();

// The bytes of a plot configuration file for sets 1..SetCount (lines end with CR LF). CR, LF
// and NUL inside a first line are written as blanks, so that each field stays one line.
std::string formatConfig(const ViewerState& state, const LimitBoxes& boxes);

// Writes WorkingFolder/name, then rewrites refconfig.par from the titles. A set or limit box
// holding a text that is not a number (typed_boxes.h) is refused with its message and nothing
// is written. Each file is replaced
// through a temporary file; a failure shows "<path>: Write error : <description>" and the
// other file is still written. Returns true when both were written.
bool WriteConfig(const std::string& name, const ViewerState& state, const LimitBoxes& boxes,
                 const ConfigTitles& titles, Messages& messages);

struct ConfigReadOutcome {
    bool opened = false;    // the file could be read
    bool complete = false;  // every announced set was read (and the count was 1..10)
    int setsRead = 0;
    // The set list after reading: " 1", " 2", ... for the sets read, or {"1"} when the list was
    // emptied and no set was read. nullopt: the list keeps its items (the reading stopped before
    // it was emptied); a window whose list is then empty gives it the item "1".
    std::optional<std::vector<std::string>> listItems;
};

// Reads WorkingFolder/name into the boxes (check box first, then the four limit texts, so their
// change rules run), the set records and SetCount. First sets XMult = YMult = 1 for all ten
// sets. A missing file reads nothing. Reading stops at the end of the file or at a value that is
// not a number; what was read stays. SetCount ends within 1..10 and equal to the sets read once
// reading reached them (a count above 10 reads ten sets); sets above it are freed. Does not
// change CurrentSet.
ConfigReadOutcome ReadConfig(const std::string& name, ViewerState& state, LimitBoxes& boxes);

// The slot titles from refconfig.par (created empty when missing): up to five lines, the rest
// keep the design titles.
ConfigTitles readConfigTitles(const std::string& workingFolder);

}  // namespace gandrix
