// brinmol: the reflectivity fitting program. Starts through the initialisation call, then
// shows the fitting window over the working folder that the call leaves current.
#include "brinmol/brinmol1.h"
#include "initialisation/front_end.h"
#include "platform/msgbox.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::setProgramTitle("brinmol");
    const lomvard::FrontEndStart start = lomvard::startFrontEnd("brinmol", brinmol::kDataVersion);
    if (!start.proceed) return 0;
    brinmol::Brinmol1 window(start.workingFolder, std::make_unique<brinmol::LibraryEngine>());
    window.show();
    return app.exec();
}
