// darnoch: the joining program. Starts through the initialisation call, then shows the joining
// window over the working folder that the call leaves current.
#include "initialisation/front_end.h"
#include "joining/darnoch1.h"
#include "platform/msgbox.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::setProgramTitle("darnoch");
    const lomvard::FrontEndStart start = lomvard::startFrontEnd("darnoch", darnoch::kDataVersion);
    if (!start.proceed) return 0;
    darnoch::Darnoch1 window(start.workingFolder);
    window.show();
    return app.exec();
}
