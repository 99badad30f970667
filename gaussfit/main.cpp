// krestanv: the Gaussian fit program. Starts through the initialisation call, then shows the
// fit window over the working folder that the call leaves current.
#include "gaussfit/krestanv2.h"
#include "initialisation/front_end.h"
#include "platform/msgbox.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::setProgramTitle("krestanv");
    const lomvard::FrontEndStart start = lomvard::startFrontEnd("krestanv", gaussfit::kDataVersion);
    if (!start.proceed) return 0;
    gaussfit::Krestanv2 window(start.workingFolder);
    window.show();
    return app.exec();
}
