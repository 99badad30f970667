// A stand-in plot viewer for the link tests of the client programs: the viewer's own link server,
// with a view that presses Send as soon as a curve request shows it, and writes a point reply
// when the test clicks: each line "click" on the standard input is a click in the graph (first at
// x1, then at x2). The viewer ends when its standard input closes (the test is over).
// Arguments: file name, angle, y multiplier, x1, x2 [, plain X: "1" for the plain abscissa].
// x1 "-": clicks give no reply (a viewer whose user does nothing).
#include "gandrix/core/plot_texts.h"
#include "gandrix/link/plot_link_server.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <string>

#include <unistd.h>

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
    void showGraphWindow() override {}
    void setSendVisible(bool visible) override
    {
        sendVisible = visible;
        // The user presses Send once it shows, after the "C" that showed it has been answered.
        if (visible)
            QTimer::singleShot(0, [this] {
                if (sendVisible) server->sendClicked();
            });
    }
    void click()
    {
        if (clicking) server->linkBoxChanged(gandrix::pointReply({clicks++ == 0 ? x1 : x2, 1.0f}));
    }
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
    // One "click" per line of the standard input; its end ends the viewer.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string line;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char bytes[256];
        const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (bytes[i] != '\n') {
                line += bytes[i];
                continue;
            }
            if (line == "click") view.click();
            line.clear();
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
