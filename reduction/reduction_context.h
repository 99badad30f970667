// What every reduction routine works on: the working record, the window's control values and
// the window itself.
#pragma once

#include "reduction/controls.h"
#include "reduction/reduction_view.h"
#include "reduction/working_record.h"

#include "common/numtext.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace reduction {

struct ReductionContext {
    WorkingRecord& record;
    ReductionControls& controls;
    ReductionView& view;
    // Set when a routine refused what the user typed (a box that is not one number, a beam box
    // the beam input refused): its own message said all, and no further box follows.
    bool declined = false;
};

// The boxes the routines show.
inline void warn(ReductionView& view, const std::string& text)
{
    view.showBox({text, "Warning", BoxIcon::Exclamation});
}
inline void plotImpossible(ReductionView& view, const std::string& text)
{
    view.showBox({text, "Plot impossible", BoxIcon::Information});
}


// A box whose typed text is not wholly one number: its caption (without a trailing ":" or
// "=") and the text as typed.
inline ReductionBox notANumberBox(std::string_view caption, const std::string& typed)
{
    return {std::string(caption) + " : \"" + typed + "\" is not a number", "Warning", BoxIcon::Exclamation};
}

// The number typed into a box that feeds a reduction, a file or a plot: the whole text one
// number (blanks around it allowed). Otherwise the box above is shown and nullopt returned;
// the caller then computes and writes nothing.
inline std::optional<double> typedValue(ReductionView& view, std::string_view caption, const std::string& text)
{
    std::optional<double> value = common::typedNumber(text);
    if (!value)
        view.showBox(notANumberBox(caption, text));
    return value;
}

// The same, noting a refusal in the context.
inline std::optional<double> typedValue(ReductionContext& ctx, std::string_view caption, const std::string& text)
{
    std::optional<double> value = typedValue(ctx.view, caption, text);
    if (!value)
        ctx.declined = true;
    return value;
}

// A box whose number a step reads: its caption, its text, and where the number goes.
struct TypedBox {
    std::string_view caption;
    const std::string& text;
    double& value;
};

// The numbers of several boxes, taken in order: false at the first one refused (its box shown,
// the context noting the refusal); the caller then computes and writes nothing.
inline bool typedValues(ReductionContext& ctx, std::initializer_list<TypedBox> boxes)
{
    for (const TypedBox& box : boxes) {
        std::optional<double> value = typedValue(ctx, box.caption, box.text);
        if (!value)
            return false;
        box.value = *value;
    }
    return true;
}

}  // namespace reduction
