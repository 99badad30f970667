// Plot configuration files and the configuration titles file.
#include "gandrix/core/config_file.h"
#include "platform/trim.h"

#include <cmath>
#include <fcntl.h>
#include <unistd.h>

#include "common/file_io.h"
#include "common/numtext.h"
#include "common/param_list.h"
#include "platform/paths.h"
#include "gandrix/core/typed_boxes.h"

namespace gandrix {
namespace {

constexpr int FieldsPerSet = 20;

std::string asOneLine(std::string text)
{
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    return text;
}

// Reads the items of one configuration file in order; any failure ends the reading.
class ConfigReader {
public:
    explicit ConfigReader(common::ParamListReader reader) : in_(std::move(reader)) {}

    bool number(double& out)
    {
        const auto item = in_.item();
        if (!item) return false;
        const auto value = common::parseNumber(*item);
        if (!value || !std::isfinite(*value)) return false;
        out = *value;
        return true;
    }
    // An Integer (16-bit) or Long (32-bit) variable: rounded, halves to even; beyond its range
    // the reading stops.
    bool whole(int& out, double low = -32768, double high = 32767)
    {
        double v;
        if (!number(v)) return false;
        v = std::nearbyint(v);
        if (v < low || v > high) return false;
        out = static_cast<int>(v);
        return true;
    }
    bool single(float& out)
    {
        double v;
        if (!number(v)) return false;
        if (std::fabs(v) > 3.4028234663852886e38) return false;
        out = static_cast<float>(v);
        return true;
    }
    bool text(std::string& out)
    {
        const auto item = in_.item();
        if (!item) return false;
        out = *item;
        return true;
    }
    bool wholeLine(std::string& out, bool trimmed)
    {
        const auto line = in_.line();
        if (!line) return false;
        out = trimmed ? platform::trimBlanksAndTabs(*line) : *line;
        return true;
    }

private:
    common::ParamListReader in_;
};

bool readFirstFields(ConfigReader& in, DataSet& s)
{
    int colour = 0;
    bool ok = in.whole(s.LogY) && in.wholeLine(s.FileName, true) && in.wholeLine(s.FirstLine, false) &&
              in.whole(s.XKind) && in.whole(s.YXp) && in.single(s.Theta) && in.single(s.XMult) &&
              in.single(s.YMult) && in.single(s.Dx) && in.single(s.XPower) && in.single(s.Dy) &&
              in.single(s.YPower) && in.whole(s.LogX) && in.whole(s.Symbol) && in.whole(s.Bars) &&
              in.whole(s.Style) && in.whole(colour, -2147483648.0, 2147483647.0);
    if (ok) s.Colour = static_cast<std::uint32_t>(colour);
    return ok;
}

bool readLastFields(ConfigReader& in, DataSet& s)
{
    return in.whole(s.SymbolSize) && in.single(s.XShift) && in.single(s.YShift);
}

bool saveFile(const std::string& path, const std::string& bytes, Messages& messages)
{
    std::string error;
    if (common::replaceFile(path, bytes, &error)) return true;
    messages.show(path + ": Write error : " + error);
    return false;
}

}  // namespace

std::string slotConfigName(int slot) { return "gandri" + std::to_string(slot) + ".par"; }

ConfigTitles defaultConfigTitles()
{
    ConfigTitles titles;
    for (int i = 0; i < ConfigSlots; ++i) titles[static_cast<size_t>(i)] = "Config " + std::to_string(i + 1);
    return titles;
}

std::string formatConfig(const ViewerState& state, const LimitBoxes& boxes)
{
    common::ParamListWriter out;
    out.integer(state.SetCount);
    out.integer(boxes.autoScales() ? 1 : 0);
    out.text(boxes.text(LimitBox::Xmin));
    out.text(boxes.text(LimitBox::Xmax));
    out.text(boxes.text(LimitBox::Ymin));
    out.text(boxes.text(LimitBox::Ymax));
    for (int i = 1; i <= state.SetCount && i <= MaxSets; ++i) {
        const DataSet& s = state.set(i);
        out.integer(s.LogY);
        out.text(s.FileName);
        out.text(asOneLine(s.FirstLine));
        out.integer(s.XKind);
        out.integer(s.YXp);
        out.number(s.Theta);
        out.number(s.XMult);
        out.number(s.YMult);
        out.number(s.Dx);
        out.number(s.XPower);
        out.number(s.Dy);
        out.number(s.YPower);
        out.integer(s.LogX);
        out.integer(s.Symbol);
        out.integer(s.Bars);
        out.integer(s.Style);
        out.integer(static_cast<std::int32_t>(s.Colour));
        out.integer(s.SymbolSize);
        out.number(s.XShift);
        out.number(s.YShift);
    }
    return out.bytes();
}

bool WriteConfig(const std::string& name, const ViewerState& state, const LimitBoxes& boxes,
                 const ConfigTitles& titles, Messages& messages)
{
    // A typed slip is not written: the file keeps what it held.
    if (refuseTypedSlips(state, boxes, messages)) return false;
    const bool configWritten =
        saveFile(platform::joinPath(state.WorkingFolder, name), formatConfig(state, boxes), messages);
    common::ParamListWriter titleLines;
    for (const std::string& title : titles) titleLines.text(asOneLine(title));
    const bool titlesWritten =
        saveFile(platform::joinPath(state.WorkingFolder, ConfigTitlesName), titleLines.bytes(), messages);
    return configWritten && titlesWritten;
}

ConfigReadOutcome ReadConfig(const std::string& name, ViewerState& state, LimitBoxes& boxes)
{
    ConfigReadOutcome outcome;
    for (int i = 1; i <= MaxSets; ++i) state.set(i).XMult = state.set(i).YMult = 1;

    auto file = common::ParamListReader::open(platform::joinPath(state.WorkingFolder, name));
    if (!file) return outcome;
    outcome.opened = true;
    ConfigReader in(std::move(*file));

    double count = 0, autoScales = 0;
    if (!in.number(count) || std::fabs(count) > 32767) return outcome;
    if (!in.number(autoScales)) return outcome;
    boxes.setAutoScales(autoScales != 0);
    static constexpr LimitBox limitBoxes[] = {LimitBox::Xmin, LimitBox::Xmax, LimitBox::Ymin, LimitBox::Ymax};
    for (LimitBox box : limitBoxes) {
        std::string text;
        if (!in.text(text)) return outcome;
        boxes.setText(box, text);
    }

    const int announced = static_cast<int>(std::nearbyint(count));
    std::vector<std::string> items;
    bool stopped = false;
    for (int i = 1; i <= announced; ++i) {
        if (i > MaxSets) {
            stopped = true;
            break;
        }
        DataSet& s = state.set(i);
        s.Untyped = {};
        if (!readFirstFields(in, s)) {
            stopped = true;
            break;
        }
        s.ColourIndex = colourIndexOf(s.Colour);
        if (!readLastFields(in, s)) {
            stopped = true;
            break;
        }
        s.Defined = 1;
        ++outcome.setsRead;
        items.push_back(common::generalText(i));
    }
    outcome.complete = !stopped && announced >= 1;

    state.SetCount = outcome.setsRead < 1 ? 1 : outcome.setsRead;
    if (outcome.setsRead < 1) {
        state.set(1).Defined = 1;
        items = {"1"};
    }
    for (int i = state.SetCount + 1; i <= MaxSets; ++i) state.set(i).Defined = 0;
    outcome.listItems = items;
    return outcome;
}

ConfigTitles readConfigTitles(const std::string& workingFolder)
{
    ConfigTitles titles = defaultConfigTitles();
    const std::string path = platform::nativePath(platform::joinPath(workingFolder, ConfigTitlesName));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    auto file = common::ParamListReader::open(path);
    if (!file) return titles;
    for (std::string& title : titles) {
        if (file->atEnd()) break;
        const auto line = file->line();
        if (!line) break;
        title = *line;
    }
    return titles;
}

}  // namespace gandrix
