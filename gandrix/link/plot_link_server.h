// The plot viewer as server of the plot link: the item Plnktxt (whose every change goes to every
// linked client: the curve reply of Send, the point reply that a click in the graph writes),
// the Send button for a curve request, and the replot commands "T" and "R" run from a 50 ms
// one-shot timer. The windows give it what it acts on through PlotLinkView and report their
// events to it.
#pragma once

#include "common/link/link_server.h"
#include "common/link/plot_link.h"

#include <QObject>
#include <QTimer>

#include <string>

namespace gandrix {

// What the plot link server acts on in the viewer's windows.
class PlotLinkView {
public:
    virtual ~PlotLinkView() = default;

    // The hidden box Plnktxt of the main window shows the item's new text (a box that reports
    // its changes back through linkBoxChanged is fine: the same text is no change).
    virtual void showLinkText(const std::string& text) = 0;
    // A link opened: the graph window is shown.
    virtual void showGraphWindow() = 0;
    // The Send button (Command3) of the main window.
    virtual void setSendVisible(bool visible) = 0;
    // A curve request: the main window is shown and activated.
    virtual void raiseMainWindow() = 0;
    // What Send reports of the current set: file box, option "X", angle, Dx and Y multiplier.
    virtual plotlink::CurveShown curveShown() const = 0;

    // True while a print job draws its pages, and while a set is being loaded and drawn: a
    // replot waits for their end.
    virtual bool printing() const = 0;
    virtual bool plotting() const { return false; }

    // The steps of a replot command, each as the main window does it.
    virtual void readConfig() = 0;                     // "gandri.par" of the working folder
    virtual void selectFirstSet() = 0;                 // position 0 of the set list
    virtual void setWindowsEnabled(bool enabled) = 0;  // graph window and main window
    virtual int currentSet() const = 0;
    virtual void setCurrentSet(int set) = 0;
    virtual int setCount() const = 0;
    virtual bool graphClear() const = 0;
    virtual void clearGraph() = 0;
    virtual void plotCurrentSet() = 0;
};

// The axis limits of the graph as drawn, for a point reply.
struct GraphLimits {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

class PlotLinkServer : public QObject {
    Q_OBJECT
public:
    explicit PlotLinkServer(PlotLinkView& view, QObject* parent = nullptr);
    ~PlotLinkServer() override;

    // Starts serving. AlreadyServed means a first viewer is running: this one is the second
    // copy and does not serve. Failed: `why` tells the reason (the viewer runs without a link).
    plotlink::LinkServer::Start start(std::string* why = nullptr);
    bool serving() const { return link_.isListening(); }

    // "Send" clicked: the item becomes the curve reply of the current set; Send stays visible.
    void sendClicked();

    // A mouse button pressed at (x, y) in the graph box of width w and height h (same units,
    // from its inner top-left corner): the point reply, unless Send is visible, whether or not
    // a client is linked. (The graph window writes the same reply into Plnktxt itself; this is
    // the path for a graph without that window.)
    void graphPressed(double x, double y, double w, double h, const GraphLimits& limits);

    // The text of the box Plnktxt changed (whoever wrote it): the item follows, and every
    // linked client receives the new text.
    void linkBoxChanged(const std::string& text);

    // The item's text (what Plnktxt shows), the last replot command, whether Send is offered.
    const std::string& linkText() const { return text_; }
    const std::string& linkCommand() const { return linkCommand_; }
    bool sendOffered() const { return sendOffered_; }
    bool replotPending() const { return timer_->isActive(); }

    // The replot runs from this one-shot timer (the main window's Timer1) instead of the
    // server's own; it is set to 50 ms.
    void useTimer(QTimer* timer);
    int linkedClients() const { return link_.linkCount(); }

    // What the link does on each event of a conversation (public for tests).
    void linkOpened();
    bool execute(const std::string& command);
    void linkClosed();
    void replotTick();

private:
    void setLinkText(const std::string& text);

    PlotLinkView& view_;
    plotlink::LinkServer link_;
    QTimer ownTimer_;
    QTimer* timer_ = &ownTimer_;
    std::string text_ = "Text1";  // the hidden box's design text
    std::string linkCommand_;
    bool sendOffered_ = false;
    bool replotting_ = false;
};

}  // namespace gandrix
