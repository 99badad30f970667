// The plot link server connected to the viewer's windows.
#include "gandrix/link/viewer_link.h"

#include "gandrix/form1.h"
#include "gandrix/form2.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace gandrix {

namespace {

using platform::shown;
using platform::bytesOf;

std::string boxText(const Form1& main, const char* name)
{
    const auto* box = main.findChild<QLineEdit*>(name);
    return box ? bytesOf(box->text()) : std::string{};
}

}  // namespace

ViewerLink::ViewerLink(Form1& main) : main_(main), server_(*this) {}

ViewerLink::~ViewerLink() = default;

void ViewerLink::showLinkText(const std::string& text)
{
    main_.linkItem()->setText(shown(text));
}

void ViewerLink::showGraphWindow()
{
    main_.form2()->show();
}

void ViewerLink::setSendVisible(bool visible)
{
    main_.sendButton()->setVisible(visible);
}

void ViewerLink::raiseMainWindow()
{
    if (main_.isMinimized()) main_.showNormal();
    main_.show();
    main_.raise();
    main_.activateWindow();
}

plotlink::CurveShown ViewerLink::curveShown() const
{
    plotlink::CurveShown shown;
    shown.fileName = bytesOf(main_.fileBox()->text());
    const auto* plainX = main_.findChild<QRadioButton*>("Axopt");
    shown.plainX = plainX && plainX->isChecked();
    shown.angle = boxText(main_, "tettxt");
    shown.xOffset = boxText(main_, "decxtxt");
    shown.yMultiplier = boxText(main_, "fmulytxt");
    return shown;
}

bool ViewerLink::printing() const
{
    return printInProgress && printInProgress();
}

bool ViewerLink::plotting() const
{
    return main_.plotting();
}

void ViewerLink::readConfig()
{
    // "R" reads the first viewer's default file in either copy of the viewer.
    main_.ReadConfig("gandri.par");
}

void ViewerLink::selectFirstSet()
{
    main_.selectSet(0);
}

void ViewerLink::setWindowsEnabled(bool enabled)
{
    if (enabled) main_.endBusy();
    else main_.beginBusy();
}

int ViewerLink::currentSet() const
{
    return main_.state().CurrentSet;
}

void ViewerLink::setCurrentSet(int set)
{
    main_.state().CurrentSet = set;
}

int ViewerLink::setCount() const
{
    return main_.state().SetCount;
}

bool ViewerLink::graphClear() const
{
    return main_.state().GraphClear != 0;
}

void ViewerLink::clearGraph()
{
    main_.ClearGraph();
}

void ViewerLink::plotCurrentSet()
{
    main_.PlotCurrentSet();
}

std::unique_ptr<ViewerLink> attachPlotLink(Form1& main)
{
    auto link = std::make_unique<ViewerLink>(main);
    ViewerLink* l = link.get();
    l->server().useTimer(main.linkTimer());
    QObject::connect(main.sendButton(), &QPushButton::clicked, &l->server(),
                     [l] { l->server().sendClicked(); });
    QObject::connect(main.linkItem(), &QLineEdit::textChanged, &l->server(),
                     [l](const QString& text) { l->server().linkBoxChanged(bytesOf(text)); });
    l->server().linkBoxChanged(bytesOf(main.linkItem()->text()));
    main.firstViewerRunning = [l] {
        std::string why;
        switch (l->server().start(&why)) {
        case plotlink::LinkServer::Start::AlreadyServed: return true;
        case plotlink::LinkServer::Start::Listening: return false;
        case plotlink::LinkServer::Start::Failed: break;
        }
        // The viewer works without the link; the user learns why no program can reach it.
        platform::msgBox(why);
        return false;
    };
    return link;
}

}  // namespace gandrix
