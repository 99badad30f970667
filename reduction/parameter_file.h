// The reduction parameter file tovrel.par and the configuration slots tovrel1.par to
// tovrel5.par: every setting of the reduction window and the saved plot options, one item a
// line, then the five beam boxes as blocks of lines.
#pragma once

#include "reduction/reduction_view.h"
#include "reduction/working_record.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace reduction {

// The items in file order (line 1 is Comment; the beam box blocks follow line 45).
enum class ParamItem {
    Comment, SaveFolder, Text5, Text6, Text7, Text9, Text10, Text11, Text12, Text1, Text2, Text3, Text4,
    Text19, Text21, Text22, Text23, Check7, Check8, Text18, Check6, Option1, Option2, Check1, Check2,
    Check3, Check4, Check5, PlotAutoScale, PlotErrorBars, PlotLinear, PlotLog, PlotLambda, PlotQ,
    PlotXMin, PlotXMax, PlotYMin, PlotYMax, RefRep, RefStep, RefStepDeg, AllInOne, Text13, DiscChopDist,
    SumIntFiles, Text14, Text20, Text15, Text16, Text17
};
constexpr int kParamItemCount = static_cast<int>(ParamItem::Text17) + 1;

// How an item is written and read.
enum class ParamKind { Line, Text, CheckValue, OptionState, Integer, BeamBox };
ParamKind paramKind(ParamItem item);

// One item's value: the text of a text item or a beam box, the value of a check box or of a
// saved plot integer, the state of an option.
struct ParamValue {
    std::string text;
    int integer = 0;
    bool state = false;
};

// Every item's value, indexed by ParamItem.
struct ParameterSet {
    std::array<ParamValue, kParamItemCount> values;
    ParamValue& operator[](ParamItem item) { return values[static_cast<int>(item)]; }
    const ParamValue& operator[](ParamItem item) const { return values[static_cast<int>(item)]; }
};

// A beam box text trimmed as the file stores it (blanks at both ends, then CR and LF from the
// end), and its count of lines: CR LF pairs + 1; nullopt for a text of blanks and line ends
// only.
std::optional<int> CountLines(std::string& text);

// The file's bytes. Every text item stays on its own line and reads back in its place
// (common::listItemText; the comment, read as a whole line, common::oneLineText); a lone CR or
// LF in a beam box is written as a CR LF, a line end of its block.
std::string parameterFileText(const ParameterSet& set);

enum class ParamFileResult { Done, OpenFailed, ReadFailed, WriteFailed };

// Writes the file through a temporary name, replacing an old one only when the whole text was
// written: OpenFailed when the temporary file cannot be made or cannot take the file's place,
// WriteFailed when writing into it fails. On failure the system's error number goes into
// `errnoValue` (when given).
ParamFileResult writeParameterFile(const std::string& path, const ParameterSet& set, int* errnoValue = nullptr);

// Resets coefx, coefx2 and aux236, then reads the file and hands each item, in file order, to
// `apply`; `apply` returns false when its control refuses the value. Reading stops at the first
// failure; the items handed before it stay applied.
ParamFileResult readParameterFile(const std::string& path, WorkingRecord& record,
                                  const std::function<bool(ParamItem, const ParamValue&)>& apply);

// The message of a failure (critical icon, title "Warning"): the literal, then the path of the
// file: working folder, "/", file name; for a file that cannot be opened or written, why
// (" (folder not found)"), from `errnoValue` or, when that is 0, from what the disk holds.
ReductionBox parameterFileMessage(ParamFileResult result, const std::string& workingFolder,
                                  const std::string& fileName, int errnoValue = 0);

// The first box of the settings whose text is not one number in the range the box takes
// (the plot limits may be empty; an angle or a sample-to-detector distance of 0 serves a scale
// without them): its refusal, or nullopt. "Save a config." stores nothing then; exit asks.
std::optional<ReductionBox> settingsRefusal(const ParameterSet& set);

// The items that belong to the working record (save folder, saved plot options): stored there;
// false for the window's own items.
bool applyToRecord(WorkingRecord& record, ParamItem item, const ParamValue& value);
// The same items taken from the record for writing.
void takeFromRecord(const WorkingRecord& record, ParameterSet& set);

// The name of slot `slot` (1 to 5): "tovrel" + slot + ".par".
std::string slotFileName(int slot);
// The first line of each slot in the working folder; a missing slot lists as an empty entry.
std::array<std::string, 5> slotFirstLines(const std::string& workingFolder);

}  // namespace reduction

namespace reduction {

// The chooser of configuration slots: the first lines of the five slots; the chosen slot (1 to
// 5) or nullopt for "Cancel".
class SlotChooser {
public:
    virtual ~SlotChooser() = default;
    virtual std::optional<int> chooseSlot(const std::array<std::string, 5>& firstLines) = 0;
};

// "Read a config.": the parameter file name emptied, the slots listed, then, when a slot was
// chosen, its name in force and `read` run. A cancelled choice leaves the name empty.
void readConfiguration(WorkingRecord& record, SlotChooser& chooser, const std::function<void()>& read);

// "Save a config.": the slots listed; a chosen slot's name put in force and `write` run (the
// caller copies the plot window's options first). "Cancel" writes nothing.
void saveConfiguration(WorkingRecord& record, SlotChooser& chooser, const std::function<void()>& write);

}  // namespace reduction
