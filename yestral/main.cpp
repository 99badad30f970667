// yestral: the curve calculator. No initialisation call and no parameter file: the window
// opens on the current folder.
#include "platform/msgbox.h"
#include "yestral/calculator_window.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::setProgramTitle("yestral");
    yestral::CalculatorWindow window;
    window.show();
    return app.exec();
}
