// Numbers typed into the viewer's boxes (see typed_boxes.h).
#include "gandrix/core/typed_boxes.h"

#include "common/numtext.h"

namespace gandrix {

std::string notANumberMessage(const std::string& caption, const std::string& text)
{
    return caption + " : \"" + text + "\" is not a number";
}

std::string setSlipMessage(const ViewerState& state, int k)
{
    if (k < 1 || k > MaxSets) return {};
    const DataSet& set = state.set(k);
    for (int b = 0; b < NumberBoxCount; ++b) {
        const auto& text = set.Untyped[static_cast<std::size_t>(b)];
        if (text) return notANumberMessage(numberBoxCaption(static_cast<NumberBox>(b)), *text) + " (curve" +
                         common::generalText(k) + ")";
    }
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
