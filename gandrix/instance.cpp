// Finding a running first viewer through the plot link's socket.
#include "gandrix/instance.h"

#include "common/link/link_server.h"
#include "common/link/plot_link.h"

namespace gandrix {

bool firstViewerRunning()
{
    return plotlink::LinkServer::serviceAnswers(plotlink::viewerService);
}

}  // namespace gandrix
