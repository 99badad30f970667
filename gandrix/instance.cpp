// Finding a running first viewer through the plot link's socket.
#include "gandrix/instance.h"

#include "platform/system.h"

#include <QLocalSocket>

#include <unistd.h>

namespace gandrix {

namespace {

// The socket the first viewer's plot link server listens at.
QString linkSocketPath()
{
    std::string runtime = platform::getEnv("XDG_RUNTIME_DIR");
    std::string folder = runtime.empty() ? "/tmp/suite-link-" + std::to_string(getuid()) : runtime + "/suite-link";
    return QString::fromStdString(folder + "/gandrix");
}

}  // namespace

bool firstViewerRunning()
{
    QLocalSocket socket;
    socket.connectToServer(linkSocketPath());
    bool found = socket.waitForConnected(1000);
    socket.abort();
    return found;
}

}  // namespace gandrix
