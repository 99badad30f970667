// quillan1: the multilayer simulation program. Starts through the initialisation call, then
// shows the simulation window over the working folder that the call leaves current.
#include "initialisation/front_end.h"
#include "platform/msgbox.h"
#include "quillan/quillan1.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::setProgramTitle("quillan1");
    const lomvard::FrontEndStart start = lomvard::startFrontEnd("quillan1", quillan::kDataVersion);
    if (!start.proceed) return 0;
    quillan::Quillan1 window(start.workingFolder);
    window.show();
    return app.exec();
}
