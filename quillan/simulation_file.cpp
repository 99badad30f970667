/*
 * Reads and writes the simulation parameter file, which holds the save name line, the title line,
 * six beam values, two ignored items, the layer count, and then five number fields for each layer
 * and for the substrate. If reading fails at any point, the whole design state is returned with a
 * message that names a line of the text. refusalBeforeWriting checks a state's boxes, ranges,
 * layer count and cell widths. simulationFileBytes then formats it, with each cell written as a
 * fixed-width field made by rowField.
 */
#include "quillan/simulation_file.h"

#include "common/file_io.h"
#include "common/free_form.h"
#include "common/numtext.h"
#include "common/param_list.h"
#include "platform/trim.h"
#include "quillan/typed_numbers.h"

#include <cmath>
#include <optional>

namespace quillan {

namespace {

// Every written cell must format to exactly kFieldWidth characters; refusalBeforeWriting refuses
// any value whose rowField text differs in length.
constexpr const char* kRowPattern = "  000000.0000; -000000.0000";
constexpr std::size_t kFieldWidth = 13;

// The 1-based line of the text that holds position `pos` (a line end belongs to its line).
int lineAt(const std::string& bytes, std::size_t pos)
{
    int line = 1;
    for (std::size_t i = 0; i < pos && i < bytes.size(); ++i) {
        if (bytes[i] == '\n') ++line;
        else if (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')) ++line;
    }
    return line;
}

// A NaN fails this test, because floor(NaN) never compares equal.
bool isWhole(double v) { return std::floor(v) == v; }

// The name of layer `layer` (from 1) as the file's reading gives it: "Lay 1".
std::string layerLabel(int layer) { return "Lay" + blankSigned(layer); }

}  // namespace

const RowCells& defaultLayerRow()
{
    // The row is static, so the returned reference stays valid for every caller.
    static const RowCells row{"1.0", "0.0", "100.0", "10.0", "0"};
    return row;
}

SimulationState designState()
{
    SimulationState s;
    s.saveName = "c:\\data\\tv9999.00";
    // The literal is split so that the hex escape does not take the letter after it as another hex
    // digit.
    s.title = "Simulation de courbe de r\xE9" "flectivit\xE9";
    s.theta = "0.5";
    s.deltaTheta = "0.05";
    s.lambdaMin = "2.5";
    s.lambdaMax = "20";
    s.deltaLambda = "0.1";
    s.points = "250";
    s.layerCount = "0";
    // The design table holds only the substrate row, which matches a layer count of 0.
    s.rows = {TableRow{"Subst", defaultLayerRow()}};
    return s;
}

std::string blankSigned(double value) { return common::generalText(value); }

std::string latin1Capitals(const std::string& text)
{
    std::string out = text;
    for (char& ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        // Lowercase ASCII letters and bytes from 0xE0 to 0xFE, except 0xF7, become capitals by
        // subtracting 0x20; every other byte is left as it is.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) ch = static_cast<char>(c - 0x20);
    }
    return out;
}

StartupReading readSimulationFile(const std::string& path)
{
    std::string bytes, error;
    // A file that cannot be opened or read produces the design state and a message, not a partial
    // state.
    if (!common::readWholeFile(path, bytes, &error)) {
        StartupReading r{designState(), {}};
        r.message = "The simulation parameter file " + path + " cannot be read: " + error +
                    ".\r\nThe window shows its design values.";
        return r;
    }
    return readSimulationText(bytes, path);
}

StartupReading readSimulationText(const std::string& bytes, const std::string& path)
{
    common::ParamListReader in(bytes);
    SimulationState s;
    // Each failure throws away everything read so far and returns the design state.
    auto fail = [&](const std::string& why) {
        return StartupReading{designState(), "The simulation parameter file " + path + " cannot be read: " + why +
                                                 ".\r\nThe window shows its design values."};
    };
    // Running out of items is reported at the last line of the text.
    auto endsAt = [&] { return fail("it ends at line " + std::to_string(lineAt(bytes, bytes.size()))); };

    // The save name is the whole first line, as the library takes it, without the blanks at its
    // ends: a comma or a double quote in it must not move the items after it.
    std::optional<std::string> item = in.line();
    if (!item) return endsAt();
    s.saveName = platform::trimBlanksAndTabs(*item);
    // The title is taken as the whole line without trimming.
    std::optional<std::string> line = in.line();
    if (!line) return endsAt();
    s.title = *line;
    for (std::string* box : {&s.theta, &s.deltaTheta, &s.lambdaMin, &s.lambdaMax, &s.deltaLambda, &s.points}) {
        if (!(item = in.item())) return endsAt();
        *box = *item;
    }
    // These two items are skipped; the writer puts a single blank on each of their lines.
    for (int unused = 0; unused < 2; ++unused)
        if (!in.item()) return endsAt();
    // The position is saved before the item is read, so a refused count is reported at its own
    // line.
    const std::size_t countPos = in.position();
    if (!(item = in.item())) return endsAt();
    s.layerCount = *item;
    const double n = common::numericValue(s.layerCount);
    const int countLine = lineAt(bytes, countPos);
    // Only a whole number from 0 to kMaxLayers is accepted.
    if (n < 0 || !isWhole(n) || n > kMaxLayers)
        return fail("line " + std::to_string(countLine) + " gives the layer count \"" + s.layerCount +
                    "\", not a whole number from 0 to " + std::to_string(kMaxLayers));

    const int layers = static_cast<int>(n);
    // There are count + 1 rows, and the last is the substrate. For example, a count of 2 reads
    // rows "Lay 1", "Lay 2" and "Subst", which is 15 numbers.
    for (int i = 0; i <= layers; ++i) {
        TableRow row;
        row.label = i < layers ? layerLabel(i + 1) : "Subst";
        for (std::string& cell : row.cells) {
            const std::size_t at = in.position();
            std::optional<std::string> text = in.numberItemText();
            if (!text) return endsAt();
            std::optional<double> value = common::parseNumber(*text);
            if (!value) {
                // Blanks and line ends before the bad text are skipped, so the message names the
                // line where the text starts, not the line where the previous item ended.
                std::size_t p = at;
                while (p < bytes.size() && (bytes[p] == ' ' || bytes[p] == '\r' || bytes[p] == '\n' || bytes[p] == '\t'))
                    ++p;
                return fail("line " + std::to_string(lineAt(bytes, p)) + " holds \"" + *text + "\", which is not a number");
            }
            // Cells keep blankSigned's text of the parsed value, not the text as it appears in the
            // file.
            cell = blankSigned(*value);
        }
        s.rows.push_back(row);
    }
    return StartupReading{s, {}};
}

std::string rowField(double value) { return common::formatPattern(value, kRowPattern); }

std::string refusalBeforeWriting(const SimulationState& s)
{
    struct Box {
        const char* label;
        const std::string* text;
    };
    const Box numbers[] = {{"Theta (degre):", &s.theta},           {"delta Theta   :", &s.deltaTheta},
                           {"From this lambda min :", &s.lambdaMin}, {"Up to this lambda max", &s.lambdaMax},
                           {"Delta lambda:", &s.deltaLambda},        {"Nb. of points:", &s.points}};
    // Every beam box must hold a number before any range is checked, because the ranges below use
    // theta and lambda min as their ends.
    for (const Box& b : numbers)
        if (!boxNumber(*b.text)) return notANumberMessage(b.label, *b.text);
    if (!wholeBoxNumber(s.points)) return notAWholeNumberMessage("Nb. of points:", s.points);
    // Angles up to 90 degrees, a resolution no wider than the value it blurs (wider, it reaches
    // below the surface or below 0 A), wavelengths the curve file's x column holds, and the
    // points the calculation holds (at least two make a wavelength step).
    const double theta = *boxNumber(s.theta), lambdaMin = *boxNumber(s.lambdaMin);
    struct Ranged {
        const char* label;
        const std::string* text;
        common::NumberRange range;
        const char* lowName = "";  // the box an end is taken from
        const char* highName = "";
    };
    const char* const lambdaMinBox = "From this lambda min :";
    // theta limits delta Theta and lambda min limits both lambda max and Delta lambda. For
    // example, with theta 0.5, a delta Theta of 0.6 is refused. lowName and highName name the box
    // an end comes from, for the message.
    const Ranged ranged[] = {
        {"Theta (degre):", &s.theta, {.low = 0, .high = 90, .highIncluded = true}},
        {"delta Theta   :", &s.deltaTheta, {.low = 0, .lowIncluded = true, .high = theta, .highIncluded = true}, "",
         "Theta (degre):"},
        {lambdaMinBox, &s.lambdaMin, {.low = 1e-10, .lowIncluded = true, .high = 1e9}},
        {"Up to this lambda max", &s.lambdaMax, {.low = lambdaMin, .high = 1e9}, lambdaMinBox},
        {"Delta lambda:", &s.deltaLambda, {.low = 0, .lowIncluded = true, .high = lambdaMin, .highIncluded = true}, "",
         lambdaMinBox},
        {"Nb. of points:", &s.points, {.low = 2, .lowIncluded = true, .high = 300, .highIncluded = true, .whole = true}},
    };
    for (const Ranged& b : ranged)
        if (!common::inRange(*boxNumber(*b.text), b.range))
            return boxOutOfRangeMessage(b.label, *b.text, b.range, b.lowName, b.highName);
    // The count box must pass the same check that drawProfile uses before it is compared with the
    // table.
    if (std::string why = layerCountRefusal(s.layerCount); !why.empty()) return why;
    const int count = *wholeBoxNumber(s.layerCount);
    const int tableLayers = static_cast<int>(s.rows.size()) - 1;
    // For example, a count of "3" with a table of 3 rows (2 layers and the substrate) is refused
    // here.
    if (count != tableLayers)
        return "The box \"" + std::string(kLayerCountCaption) + "\" reads " + s.layerCount + " but the layer table holds " +
               std::to_string(tableLayers) + " layers.\r\nPress Enter in the box to change the table.";
    const int rows = static_cast<int>(s.rows.size());
    // Every row, including the substrate, is checked cell by cell: first that it parses for its
    // column, then the range for columns 2 to 4, then the field width.
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= 5; ++c) {
            const std::string& text = s.rows[r - 1].cells[c - 1];
            const std::optional<double> value = cellNumber(text, c);
            if (!value) return cellNotANumberMessage(text, layerRowName(r, rows), layerColumnHeading(c));
            if (c >= 2 && c <= 4 && !common::inRange(*value, cellRange(c)))
                return cellOutOfRangeMessage(text, layerRowName(r, rows), layerColumnHeading(c), cellRange(c));
            if (rowField(*value).size() != kFieldWidth)
                return "The value \"" + text + "\" of row " + layerRowName(r, rows) + ", column " +
                       layerColumnHeading(c) +
                       ", is too large for the simulation parameter file (magnitude below 999999.99995).";
        }
    return {};
}

std::string simulationFileBytes(const SimulationState& s)
{
    const std::string crlf = "\r\n";
    std::string out;
    // Each box on its own line, whatever it holds: a line end in a box is written as a blank.
    out += common::oneLineText(s.saveName) + crlf;  // as typed: on Linux the capitals would name another file
    out += common::oneLineText(latin1Capitals(s.title)) + crlf;
    for (const std::string* line : {&s.theta, &s.deltaTheta, &s.lambdaMin, &s.lambdaMax, &s.deltaLambda, &s.points})
        out += common::oneLineText(*line) + crlf;
    // These are the two blank items that readSimulationText skips.
    out += " " + crlf + " " + crlf;
    out += common::oneLineText(s.layerCount) + crlf;
    const double n = common::numericValue(s.layerCount);
    // Once refusalBeforeWriting has passed, n equals rows.size() - 1, so every row, including the
    // substrate, is written; a cell that does not parse is written as 0.
    for (int i = 0; i <= n && i < static_cast<int>(s.rows.size()); ++i) {
        for (int c = 1; c <= 5; ++c) out += rowField(cellNumber(s.rows[i].cells[c - 1], c).value_or(0));
        out += crlf;
    }
    return out;
}

}  // namespace quillan
