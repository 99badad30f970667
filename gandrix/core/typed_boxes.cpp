// Numbers typed into the viewer's boxes (see typed_boxes.h).
#include "gandrix/core/typed_boxes.h"

#include "common/numtext.h"

namespace gandrix {

std::string notANumberMessage(const std::string& caption, const std::string& text)
{
    return caption + " : \"" + text + "\" is not a number";
}

std::string outOfRangeMessage(const std::string& caption, const std::string& text, const std::string& range)
{
    return caption + " : \"" + text + "\" is out of range: " + range;
}

namespace {

// A number written back as the window shows it, without the blank of its sign.
std::string shownNumber(double value)
{
    std::string text = common::generalText(value);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    return text;
}

}  // namespace

std::string setSlipMessage(const ViewerState& state, int k)
{
    if (k < 1 || k > MaxSets) return {};
    const DataSet& set = state.set(k);
    const std::string curve = " (curve" + common::generalText(k) + ")";
    for (int b = 0; b < NumberBoxCount; ++b) {
        const auto& text = set.Untyped[static_cast<std::size_t>(b)];
        if (!text) continue;
        const std::string caption = numberBoxCaption(static_cast<NumberBox>(b));
        // A whole number that single precision cannot hold is out of range, anything else no
        // number; the symbol size takes 10 to 200.
        if (common::typedNumber(*text))
            return outOfRangeMessage(caption, *text, b == static_cast<int>(NumberBox::SymbolSize) ? "10 to 200" : SingleRangeText) +
                   curve;
        return notANumberMessage(caption, *text) + curve;
    }
    if (set.XKind != 0 && !(set.Theta > 0 && set.Theta <= 90))
        return outOfRangeMessage(numberBoxCaption(NumberBox::Theta), shownNumber(set.Theta),
                                 "more than 0 to 90 degrees") + curve;
    if (set.SymbolSize < 10 || set.SymbolSize > 200)
        return outOfRangeMessage(numberBoxCaption(NumberBox::SymbolSize), shownNumber(set.SymbolSize), "10 to 200") +
               curve;
    return {};
}

std::string limitSlipMessage(const LimitBoxes& boxes)
{
    if (boxes.autoScales()) return {};
    // In the order the limits are read: a graduation origin that repeats its limit's text is
    // named after the limit.
    static const std::pair<LimitBox, const char*> order[] = {
        {LimitBox::Xmin, "Xmin"}, {LimitBox::Xmax, "Xmax"}, {LimitBox::Ymin, "Ymin"}, {LimitBox::Ymax, "Ymax"},
        {LimitBox::X0, "X0"},     {LimitBox::dX, "dX"},     {LimitBox::Y0, "Y0"},     {LimitBox::dY, "dY"}};
    for (const auto& [box, caption] : order) {
        const std::string text = boxes.text(box);
        if (!common::typedNumber(text)) return notANumberMessage(caption, text);
        // The points drawn are single precision, and so are Ymax and dY.
        if (!common::typedSingle(text)) return outOfRangeMessage(caption, text, SingleRangeText);
    }
    // An upper limit below its lower one: nothing could be drawn.
    static const std::pair<LimitBox, LimitBox> pairs[] = {{LimitBox::Xmin, LimitBox::Xmax}, {LimitBox::Ymin, LimitBox::Ymax}};
    for (const auto& [low, high] : pairs) {
        if (*common::typedNumber(boxes.text(high)) < *common::typedNumber(boxes.text(low)))
            return outOfRangeMessage(high == LimitBox::Xmax ? "Xmax" : "Ymax", boxes.text(high),
                                     std::string("above ") + (low == LimitBox::Xmin ? "Xmin" : "Ymin") + " (" +
                                         boxes.text(low) + ")");
    }
    return {};
}

bool refuseTypedSlips(const ViewerState& state, const LimitBoxes& boxes, Messages& messages)
{
    for (int k = 1; k <= state.SetCount && k <= MaxSets; ++k) {
        const std::string message = setSlipMessage(state, k);
        if (!message.empty()) {
            messages.show(message);
            return true;
        }
    }
    const std::string message = limitSlipMessage(boxes);
    if (message.empty()) return false;
    messages.show(message);
    return true;
}

}  // namespace gandrix
