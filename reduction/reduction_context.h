// What every reduction routine works on: the working record, the window's control values and
// the window itself.
#pragma once

#include "reduction/controls.h"
#include "reduction/reduction_view.h"
#include "reduction/working_record.h"

namespace reduction {

struct ReductionContext {
    WorkingRecord& record;
    ReductionControls& controls;
    ReductionView& view;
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

}  // namespace reduction
