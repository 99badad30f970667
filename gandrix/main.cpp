// The plot viewer: its main window starts the program; the command line names a data file to plot.
#include "gandrix/form1.h"
#include "gandrix/link/viewer_link.h"
#include "gandrix/printing/print_commands.h"
#include "gandrix/printing/viewer_attach.h"

#include "platform/msgbox.h"

#include <QApplication>

#include <string>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    platform::setProgramTitle("gandrix");
    // The whole command line is one file name.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    gandrix::Form1 form1;
    auto link = gandrix::attachPlotLink(form1);
    link->printInProgress = gandrix::printInProgress;  // a replot waits for the end of a print
    if (!form1.start(commandLine)) return 0;
    gandrix::attachPrintingAndChooser(form1);
    form1.show();
    return app.exec();
}
