// activation: the neutron activation estimate of a sample. Its activation table, transport
// limit list and sample workbook lie beside the executable; no initialisation call.
#include "activation/activation2.h"

#include "platform/msgbox.h"
#include "platform/paths.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::setProgramTitle("activation");
    activation::Activation2 window(platform::executableFolder());
    window.show();
    return app.exec();
}
