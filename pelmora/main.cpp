// pelmora: the detector-map viewer and acquisition program. Starts through the initialisation
// call, then shows the main window over the working folder that the call leaves current.
#include "initialisation/front_end.h"
#include "pelmora/pelmora1.h"
#include "platform/msgbox.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::setProgramTitle("pelmora");
    const lomvard::FrontEndStart start = lomvard::startFrontEnd("pelmora", pelmora::kDataVersion);
    if (!start.proceed) return 0;
    auto* window = new pelmora::PELMORA1(start.workingFolder);
    if (!window->started()) {
        delete window;
        return 0;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return app.exec();
}
