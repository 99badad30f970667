// The plot viewer's side of the plot link.
#include "gandrix/link/plot_link_server.h"

#include "gandrix/core/plot_texts.h"

namespace gandrix {

PlotLinkServer::PlotLinkServer(PlotLinkView& view, QObject* parent)
    : QObject(parent), view_(view), link_(plotlink::viewerService, plotlink::viewerTopic)
{
    link_.setItem(plotlink::replyItem, text_);
    link_.onLinkOpened = [this](const std::string&) { linkOpened(); };
    link_.onExecute = [this](const std::string& command) { return execute(command); };
    link_.onConversationClosed = [this] { linkClosed(); };
    useTimer(&ownTimer_);
}

void PlotLinkServer::useTimer(QTimer* timer)
{
    if (!timer) timer = &ownTimer_;
    timer_->stop();
    disconnect(timer_, &QTimer::timeout, this, &PlotLinkServer::replotTick);
    timer_ = timer;
    timer_->setSingleShot(true);
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, &PlotLinkServer::replotTick);
}

PlotLinkServer::~PlotLinkServer()
{
    link_.onLinkOpened = nullptr;
    link_.onExecute = nullptr;
    link_.onConversationClosed = nullptr;
    link_.close();
}

plotlink::LinkServer::Start PlotLinkServer::start(std::string* why)
{
    return link_.listen(why);
}

void PlotLinkServer::setLinkText(const std::string& text)
{
    view_.showLinkText(text);
    linkBoxChanged(text);
}

void PlotLinkServer::linkBoxChanged(const std::string& text)
{
    text_ = text;
    link_.setItem(plotlink::replyItem, text);
}

void PlotLinkServer::linkOpened()
{
    setLinkText("");
    view_.showGraphWindow();
}

bool PlotLinkServer::execute(const std::string& command)
{
    if (command.empty()) return false;
    switch (command[0]) {
    case 'C':
        sendOffered_ = true;
        view_.setSendVisible(true);
        view_.raiseMainWindow();
        return true;
    case 'T':
    case 'R':
        linkCommand_ = command;
        timer_->start();
        return true;
    default:
        return false;
    }
}

void PlotLinkServer::linkClosed()
{
    sendOffered_ = false;
    view_.setSendVisible(false);
}

void PlotLinkServer::sendClicked()
{
    setLinkText(plotlink::curveReply(view_.curveShown()));
}

void PlotLinkServer::graphPressed(double x, double y, double w, double h, const GraphLimits& limits)
{
    if (sendOffered_) return;  // a curve request is pending
    AxisLimits axes;
    axes.Xmin = limits.xmin;
    axes.Xmax = limits.xmax;
    axes.Ymin = limits.ymin;
    axes.Ymax = static_cast<float>(limits.ymax);
    setLinkText(pointReply(cursorValues(axes, x, y, w, h)));
}

void PlotLinkServer::replotTick()
{
    timer_->stop();
    // A replot never runs into a print job, a plot or another replot: it waits for their end.
    if (replotting_ || view_.printing() || view_.plotting()) {
        timer_->start();
        return;
    }
    const std::string command = linkCommand_;
    if (command != "T" && command != "R") return;  // longer commands were accepted and do nothing
    replotting_ = true;
    if (command == "R") view_.readConfig();
    view_.selectFirstSet();
    view_.setWindowsEnabled(false);
    const int kept = view_.currentSet();
    if (!view_.graphClear()) view_.clearGraph();
    const int count = view_.setCount();
    for (int i = 1; i <= count; ++i) {
        view_.setCurrentSet(i);
        view_.plotCurrentSet();
    }
    view_.setCurrentSet(kept);
    view_.setWindowsEnabled(true);
    replotting_ = false;
}

}  // namespace gandrix
