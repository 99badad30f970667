// The plot viewer's side of the plot link.
#include "gandrix/link/plot_link_server.h"

namespace gandrix {

PlotLinkServer::PlotLinkServer(PlotLinkView& view, QObject* parent)
    : QObject(parent), view_(view), link_(plotlink::viewerService, plotlink::viewerTopic)
{
    link_.setItem(plotlink::replyItem, text_);
    link_.onLinkOpened = [this](const std::string&) { linkOpened(); };
    link_.onExecute = [this](const std::string& command) { return execute(command); };
    link_.onConversationClosed = [this] { linkClosed(); };
    timer_.setSingleShot(true);
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, &PlotLinkServer::replotTick);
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
        timer_.start();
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

void PlotLinkServer::replotTick()
{
    timer_.stop();
    // A replot never runs into a print job, a plot or another replot: it waits for their end.
    if (replotting_ || view_.busy()) {
        timer_.start();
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
