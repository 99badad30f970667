// A stand-in plot viewer for the link tests of the client programs: the viewer's own link server,
// with a view that presses Send 200 ms after a curve request, and otherwise writes a point reply
// 200 ms after a link opens, as a click in the graph does (first at x1, then at x2).
// Arguments: file name, angle, y multiplier, x1, x2 [, plain X: "1" for the plain abscissa].
// x1 "-": no click ever comes (a viewer whose user does nothing).
#include "gandrix/core/plot_texts.h"
#include "gandrix/link/plot_link_server.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <string>

namespace {

class ScriptedView : public gandrix::PlotLinkView {
public:
    gandrix::PlotLinkServer* server = nullptr;
    plotlink::CurveShown shown;
    float x1 = 0, x2 = 0;
    bool clicking = true;
    bool sendVisible = false;
    int clicks = 0;

    void showLinkText(const std::string&) override {}
    void showGraphWindow() override
    {
        QTimer::singleShot(200, [this] {
            if (sendVisible) {
                server->sendClicked();
            } else if (clicking) {
                server->linkBoxChanged(gandrix::pointReply({clicks++ == 0 ? x1 : x2, 1.0f}));
            }
        });
    }
    void setSendVisible(bool visible) override { sendVisible = visible; }
    void raiseMainWindow() override {}
    plotlink::CurveShown curveShown() const override { return shown; }
    bool printing() const override { return false; }
    void readConfig() override {}
    void selectFirstSet() override {}
    void setWindowsEnabled(bool) override {}
    int currentSet() const override { return 0; }
    void setCurrentSet(int) override {}
    int setCount() const override { return 1; }
    bool graphClear() const override { return false; }
    void clearGraph() override {}
    void plotCurrentSet() override {}
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 6) return 2;
    ScriptedView view;
    view.shown = {argv[1], argc > 6 && std::string(argv[6]) == "1", argv[2], "0.0", argv[3]};
    view.clicking = std::string(argv[4]) != "-";
    if (view.clicking) {
        view.x1 = std::stof(argv[4]);
        view.x2 = std::stof(argv[5]);
    }
    gandrix::PlotLinkServer server(view);
    view.server = &server;
    std::string why;
    if (server.start(&why) != plotlink::LinkServer::Start::Listening) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    QTimer::singleShot(30000, &app, &QCoreApplication::quit);
    return app.exec();
}
