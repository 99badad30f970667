// Installs a BoxScript for one test; at the end every scripted answer must have been used
// and no box may have arrived unexpected.
#pragma once

#include "platform/msgbox.h"

namespace testsupport {

class ScriptedBoxes : public platform::BoxScript {
public:
    ScriptedBoxes();
    ~ScriptedBoxes();
    ScriptedBoxes(const ScriptedBoxes&) = delete;
    ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;
};

}  // namespace testsupport
