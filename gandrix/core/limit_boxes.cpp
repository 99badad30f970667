// The graph window's limit and graduation boxes as plain texts with their change rules.
#include "gandrix/core/limit_boxes.h"

#include "common/numtext.h"
#include "gandrix/core/data_set.h"

namespace gandrix {

std::string graduationStepText(const std::string& minText, const std::string& maxText)
{
    return common::generalText((common::numericValue(maxText) - common::numericValue(minText)) / 5);
}

LimitBoxTexts::LimitBoxTexts(ViewerState* state) : state_(state)
{
    texts_.fill("0.00E+00");
}

void LimitBoxTexts::setText(LimitBox box, const std::string& text)
{
    texts_[static_cast<size_t>(box)] = text;
    auto at = [this](LimitBox b) -> std::string& { return texts_[static_cast<size_t>(b)]; };
    switch (box) {
    case LimitBox::Xmin:
        at(LimitBox::X0) = text;
        at(LimitBox::dX) = graduationStepText(at(LimitBox::Xmin), at(LimitBox::Xmax));
        break;
    case LimitBox::Xmax:
        at(LimitBox::dX) = graduationStepText(at(LimitBox::Xmin), at(LimitBox::Xmax));
        if (state_) state_->LimitsNeeded = -1;
        break;
    case LimitBox::Ymin:
        at(LimitBox::Y0) = text;
        at(LimitBox::dY) = graduationStepText(at(LimitBox::Ymin), at(LimitBox::Ymax));
        break;
    case LimitBox::Ymax:
        at(LimitBox::dY) = graduationStepText(at(LimitBox::Ymin), at(LimitBox::Ymax));
        break;
    default:
        break;
    }
}

}  // namespace gandrix
