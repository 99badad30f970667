// The plot link of the viewer's windows: the server answers through the main window (its Send
// button, its hidden box Plnktxt, its set list and plot routines) and the graph window.
#pragma once

#include "gandrix/link/plot_link_server.h"

#include <functional>
#include <memory>

namespace gandrix {

class Form1;

class ViewerLink : public PlotLinkView {
public:
    explicit ViewerLink(Form1& main);
    ~ViewerLink() override;

    PlotLinkServer& server() { return server_; }
    // True while a print command runs (given by the printing): a replot waits for its end.
    std::function<bool()> printInProgress;

    void showLinkText(const std::string& text) override;
    void showGraphWindow() override;
    void setSendVisible(bool visible) override;
    void raiseMainWindow() override;
    plotlink::CurveShown curveShown() const override;
    bool printing() const override;
    bool plotting() const override;
    void readConfig() override;
    void selectFirstSet() override;
    void setWindowsEnabled(bool enabled) override;
    int currentSet() const override;
    void setCurrentSet(int set) override;
    int setCount() const override;
    bool graphClear() const override;
    void clearGraph() override;
    void plotCurrentSet() override;

private:
    Form1& main_;
    PlotLinkServer server_;
};

// Gives the viewer its plot link, before the main window starts: "Send" and the box Plnktxt
// are connected, and the start-up's second-viewer check starts the server (a viewer that finds
// a first one running does not serve).
std::unique_ptr<ViewerLink> attachPlotLink(Form1& main);

}  // namespace gandrix
