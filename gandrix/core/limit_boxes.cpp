// The graph window's limit and graduation boxes as plain texts with their change rules.
#include "gandrix/core/limit_boxes.h"

#include "common/numtext.h"
#include "gandrix/core/data_set.h"

namespace gandrix {

std::optional<std::string> graduationStepText(const std::string& minText, const std::string& maxText)
{
    const std::optional<double> min = common::typedNumber(minText), max = common::typedNumber(maxText);
    if (!min || !max) return std::nullopt;
    return common::generalText((*max - *min) / 5);
}

LimitBoxTexts::LimitBoxTexts(ViewerState* state) : state_(state)
{
    texts_.fill("0.00E+00");
}

void LimitBoxTexts::setText(LimitBox box, const std::string& text)
{
    texts_[static_cast<size_t>(box)] = text;
    auto at = [this](LimitBox b) -> std::string& { return texts_[static_cast<size_t>(b)]; };
    auto step = [&at](LimitBox min, LimitBox max, LimitBox into) {
        if (auto t = graduationStepText(at(min), at(max))) at(into) = *t;
    };
    switch (box) {
    case LimitBox::Xmin:
        at(LimitBox::X0) = text;
        step(LimitBox::Xmin, LimitBox::Xmax, LimitBox::dX);
        break;
    case LimitBox::Xmax:
        step(LimitBox::Xmin, LimitBox::Xmax, LimitBox::dX);
        if (state_) state_->LimitsNeeded = -1;
        break;
    case LimitBox::Ymin:
        at(LimitBox::Y0) = text;
        step(LimitBox::Ymin, LimitBox::Ymax, LimitBox::dY);
        break;
    case LimitBox::Ymax:
        step(LimitBox::Ymin, LimitBox::Ymax, LimitBox::dY);
        break;
    default:
        break;
    }
}

}  // namespace gandrix
