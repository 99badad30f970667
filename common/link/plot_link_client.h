// The client of the plot link that the fitting program and the joining program share: one
// request at a time (a curve, the lower limit or the upper limit), the link opened for it and
// closed after its reply, the replies read into fields, and the message for a missing viewer.
//
// Use: give the program and how it shows an OK message box; connect the callbacks; call
// request() from the "from plot" buttons. Replies arrive from the event loop.
#pragma once

#include "common/link/link_client.h"
#include "common/link/plot_link.h"

#include <QObject>

#include <functional>
#include <string>

namespace plotlink {

class PlotLinkClient : public QObject {
    Q_OBJECT
public:
    // Shows `text` in an OK message box with the program's title.
    using ShowMessage = std::function<void(const std::string& text)>;

    PlotLinkClient(ClientProgram program, ShowMessage showMessage, QObject* parent = nullptr);
    ~PlotLinkClient() override;

    // A "from plot" button: a link still open for an earlier request is closed first (that
    // request is dropped), then the link to the viewer is opened and, for a curve, the command
    // "C" is sent (a failure of that command is silent: the request stays pending). When the
    // link cannot be opened the message box says why (" No gandrix running" or " Pas de plot en
    // cours" when no viewer runs, the error's text otherwise), nothing is pending and the
    // result is false. A press that arrives while an earlier press is still opening the link
    // (window events run during the wait) is dropped and gives false without a message.
    bool request(Request request);

    Request pending() const { return state_.pending(); }
    bool isLinked() const { return link_.isOpen(); }
    // Ends the link and forgets the request, with no callback (the window is closing).
    void close();

    // A curve reply taken for a curve request; the link is already closed.
    std::function<void(const CurveReply& reply)> onCurve;
    // The x text of a point reply taken for a limit request; the link is already closed.
    std::function<void(Request request, const std::string& x)> onPoint;
    // After each reply taken (also a stray text that closed the link): the program brings its
    // window to the front.
    std::function<void()> onReplied;
    // A pending request ended without a reply: replaced by a new request, or the viewer ended
    // the link. The program resets what shows the wait (a coloured box).
    std::function<void(Request dropped)> onDropped;

    // A text of the link item as received (the link box's change). Public for tests.
    void receive(const std::string& text);

    // Time a call to the viewer may take before error 286 (5 s unless changed).
    void setTimeout(int milliseconds) { link_.setTimeout(milliseconds); }

private:
    void linkEnded();

    ClientProgram program_;
    ShowMessage showMessage_;
    LinkClient link_;
    RequestState state_;
    bool opening_ = false;
};

}  // namespace plotlink
