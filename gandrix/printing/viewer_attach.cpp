// The viewer's print commands and file chooser, connected to its two windows.
#include "viewer_attach.h"

#include "gandrix/chooser/form3.h"
#include "gandrix/form1.h"
#include "gandrix/form2.h"
#include "platform/latin1.h"
#include "print_commands.h"

#include <QLineEdit>

#include <memory>

namespace gandrix {

namespace {

using platform::bytesOf;
using platform::shown;

}  // namespace

Form3* attachPrintingAndChooser(Form1& main)
{
    Form2* graph = main.form2();
    auto messages = std::make_shared<BoxMessages>();
    graph->onPrint = [&main, graph, messages](bool draft) {
        // The viewer's own busy count, so that nothing it runs meanwhile enables the windows.
        const WindowLock lock{[&main] { main.beginBusy(); }, [&main] { main.endBusy(); }};
        if (draft) {
            printDraftCommand(graph, lock, messages.get());
            return;
        }
        auto* title = graph->findChild<QLineEdit*>("Tittxt");
        PrintContext context =
            viewerPrintContext(main.state(), *graph, *messages, title ? bytesOf(title->text()) : std::string());
        printPlotCommand(graph, lock, context);
    };

    auto* chooser = new Form3({}, &main);
    chooser->setDragFormat(ChooserDragFormat);
    chooser->setHost({
        [&main](const std::string& name) { main.fileBox()->setText(shown(name)); },
        [&main, chooser] { main.AddFileAndPlot(chooser->chosenName()); },
        [&main] { return main.CloseChooser != 0; },
        [&main] {
            main.hideChooser();
            main.raise();
            main.activateWindow();
        },
        [&main] { main.showMinimized(); },
    });
    main.setChooser(chooser);
    main.onFind = [chooser] {
        chooser->showNormal();
        chooser->raise();
        chooser->activateWindow();
    };
    return chooser;
}

}  // namespace gandrix
