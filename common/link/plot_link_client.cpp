// The shared plot link client of the fitting and joining programs.
#include "common/link/plot_link_client.h"

namespace plotlink {

PlotLinkClient::PlotLinkClient(ClientProgram program, ShowMessage showMessage, QObject* parent)
    : QObject(parent), program_(program), showMessage_(std::move(showMessage))
{
    link_.onData = [this](const std::string& item, const std::string& text) {
        (void)item;
        receive(text);
    };
    link_.onClosed = [this] { linkEnded(); };
}

PlotLinkClient::~PlotLinkClient()
{
    close();
}

void PlotLinkClient::close()
{
    link_.close();
    state_.clear();
}

bool PlotLinkClient::request(Request request)
{
    // A press while the link is still being opened (the wait lets window events run) is
    // dropped: the first press goes on.
    if (opening_) return false;
    struct Opening {
        bool& flag;
        explicit Opening(bool& f) : flag(f) { flag = true; }
        ~Opening() { flag = false; }
    } opening(opening_);

    const Request earlier = state_.pending();
    link_.close();
    state_.clear();
    if (earlier != Request::None && onDropped) onDropped(earlier);
    if (request == Request::None) return true;

    int error = link_.open(viewerLinkTopic);
    if (error == 0) error = link_.advise(replyItem);
    if (error != 0) {
        const std::string text =
            error == errNoServer ? missingViewerMessage(program_) : link_.lastErrorText();
        link_.close();
        if (showMessage_) showMessage_(text);
        return false;
    }
    state_.begin(request);
    if (request == Request::Curve) {
        link_.execute(curveCommand);  // a failure here is silent
        // Without an answer in time the conversation ended: no reply can come any more.
        if (!link_.isOpen()) state_.clear();
    }
    return true;
}

void PlotLinkClient::receive(const std::string& text)
{
    using Kind = RequestState::Outcome::Kind;
    const RequestState::Outcome outcome = state_.take(text);
    if (outcome.kind == Kind::Ignored) return;
    link_.close();
    if (outcome.kind == Kind::Curve && onCurve) onCurve(outcome.curve);
    if (outcome.kind == Kind::Point && onPoint) onPoint(outcome.request, outcome.x);
    if (onReplied) onReplied();
}

void PlotLinkClient::linkEnded()
{
    const Request dropped = state_.pending();
    state_.clear();
    if (dropped != Request::None && onDropped) onDropped(dropped);
}

}  // namespace plotlink
