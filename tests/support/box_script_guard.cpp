// ScriptedBoxes: a BoxScript installed for the life of a test, checked at its end.
#include "box_script_guard.h"

#include <gtest/gtest.h>

namespace testsupport {

ScriptedBoxes::ScriptedBoxes() { platform::setBoxScript(this); }

ScriptedBoxes::~ScriptedBoxes()
{
    platform::setBoxScript(nullptr);
    for (const auto& box : unexpected)
        ADD_FAILURE() << "unexpected box \"" << box.title << "\": " << box.text;
    EXPECT_TRUE(allAnswered()) << "some scripted answers were never asked for";
}

}  // namespace testsupport
