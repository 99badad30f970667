// The fonts the suite's windows name (Arial, MS Sans Serif, Courier New) mapped to the
// metric-compatible or nearest fonts of the system.
#pragma once

namespace platform {

// Installs the substitutions once; later calls do nothing.
void substituteWindowsFonts();

}  // namespace platform
