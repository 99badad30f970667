// tovrel: the time-of-flight reduction program. Starts through the initialisation call, then
// shows the reduction window over the working folder that the call leaves current.
#include "initialisation/front_end.h"
#include "platform/msgbox.h"
#include "reduction/tovrel1.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::setProgramTitle("tovrel");
    const lomvard::FrontEndStart start = lomvard::startFrontEnd("tovrel", reduction::kDataVersion);
    if (!start.proceed)
        return 0;
    reduction::Tovrel1 window(start.workingFolder);
    window.show();
    return app.exec();
}
