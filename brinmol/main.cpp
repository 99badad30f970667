// brinmol: the reflectivity fitting program. Starts through the initialisation call, then
// shows the fitting window over the working folder that the call leaves current.
#include "brinmol/brinmol1.h"
#include "initialisation/front_end.h"
#include "platform/msgbox.h"

#include <QApplication>

namespace {
constexpr int16_t kDataVersion = 4;
constexpr int kProgramVersion = 4;
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::setProgramTitle("brinmol");
    const lomvard::FrontEndStart start = lomvard::startFrontEnd("brinmol", kDataVersion);
    if (!start.proceed) return 0;
    brinmol::Brinmol1 window(start.workingFolder, std::make_unique<brinmol::LibraryEngine>());
    window.setWindowTitle(QString::fromStdString(lomvard::frontEndCaption("Fit Ref", kProgramVersion, kDataVersion)));
    window.show();
    return app.exec();
}
