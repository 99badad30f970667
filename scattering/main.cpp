// hortune1: the scattering-length-density calculator. Its table nbdat3.dat lies beside the
// executable; no initialisation call, no parameter file.
#include "scattering/hortune1.h"

#include "platform/msgbox.h"
#include "platform/paths.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::setProgramTitle("hortune1");
    scattering::Hortune1 window(platform::executableFolder());
    window.show();
    return app.exec();
}
