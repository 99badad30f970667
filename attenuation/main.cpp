// fentorq1: the attenuation calculator. No table, no file, no initialisation call.
#include "attenuation/fentorq1.h"

#include "platform/msgbox.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::setProgramTitle("fentorq1");
    attenuation::Fentorq1 window;
    window.show();
    return app.exec();
}
