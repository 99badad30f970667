// Whether another plot viewer is already running: the first viewer serves the plot link, so a
// later one finds it by the link's socket.
#pragma once

namespace gandrix {

bool firstViewerRunning();

}  // namespace gandrix
