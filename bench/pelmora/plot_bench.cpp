// In the window, "Lit/Plot" of a 2048 × 2048 NeXus map from the click to the picture shown.
// The linear and log plots of the count map into a picture of 600 × 600 pixels, for maps of 64²,
// 512² and 2048² cells (plan, pixels, hand-over to the picture), beside the floor of touching
// every pixel of the picture once (clearing it).
#include "bench_maps.h"
#include "pelmora/core/plot_plan.h"
#include "pelmora/pelmora1.h"
#include "pelmora/pelmora_lecfic.h"
#include "pelmora/map_drawing.h"
#include "platform/picture_box.h"
#include "platform/twips.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <fstream>

namespace {

class NoMessages : public pelmora::MessageSink {
public:
    void message(const std::string&, const std::string&, platform::Icon) override {}
};

QApplication& application()
{
    static int argc = 1;
    static char name[] = "pelmora_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

constexpr int kPicture = 600;

void plot(benchmark::State& state, pelmora::PlotKind kind)
{
    application();
    const int cells = static_cast<int>(state.range(0));
    pelmora::MapRecord record;
    record.resizeMap(cells, cells);
    for (int x = 1; x <= cells; ++x)
        for (int y = 1; y <= cells; ++y)
            record.map.at(x, y) = (x * 37 + y * 11) % 1000;
    record.mapLoaded = 1;
    record.minCount = 0;
    record.minPositive = 1;
    record.maxCount = 999;
    pelmora::MainTexts texts;
    texts.Text5 = texts.Text7 = std::to_string(cells);
    NoMessages sink;
    platform::PictureBox picture;
    picture.setBorder(false);
    picture.resize(kPicture, kPicture);
    for (auto _ : state) {
        pelmora::PlotPlan plan = pelmora::planPlot(kind, record, texts, sink);
        pelmora::setPictureScale(picture, plan.scale);
        picture.cls();
        pelmora::drawPlannedCells(picture, plan, record);
        benchmark::DoNotOptimize(picture.image().constBits());
    }
}

void BM_LinearPlot(benchmark::State& state) { plot(state, pelmora::PlotKind::Linear); }
BENCHMARK(BM_LinearPlot)->Arg(64)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

void BM_LogPlot(benchmark::State& state) { plot(state, pelmora::PlotKind::Log); }
BENCHMARK(BM_LogPlot)->Arg(64)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

// The floor: the picture cleared, each of its pixels written once.
void BM_ClearPictureFloor(benchmark::State& state)
{
    application();
    platform::PictureBox picture;
    picture.setBorder(false);
    picture.resize(kPicture, kPicture);
    for (auto _ : state) {
        picture.cls();
        benchmark::DoNotOptimize(picture.image().constBits());
    }
}
BENCHMARK(BM_ClearPictureFloor)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// In the window: "Lit/Plot" of the 2048 × 2048 NeXus map, from the click to the picture painted
// on the screen (read, linear plot, zone lines, repaint of the window).
void BM_WindowLitPlotNexus2048(benchmark::State& state)
{
    application();
    const std::string folder = pelmorabench::benchFolder();
    const std::string map = pelmorabench::nexusMap(NX_FLOAT32);
    {
        std::ifstream in(PELMORA_DESIGN_PAR, std::ios::binary);
        std::ofstream out(folder + "/pelmora.par", std::ios::binary);
        out << in.rdbuf();
    }
    pelmora::PELMORA1 window(folder);
    // A picture of about 600 × 600 pixels.
    window.resize(platform::twipsToPixels(9000 + 3645), platform::twipsToPixels(9000 + 2145));
    window.show();
    QApplication::processEvents();
    window.Command13->click();
    pelmora::PELMORA_lecfic* dialog = window.openDialog();
    dialog->Text_dir->setText(QString::fromStdString(folder));
    dialog->Text_file->setText("map-float32.nxs");
    for (auto _ : state) {
        window.Command13->click();
        dialog->Command_litplot->click();
        window.repaint();
    }
    if (window.record().nx() != 2048)
        state.SkipWithError("map not read");
    state.counters["picture_px"] = window.picture()->image().width();
}
BENCHMARK(BM_WindowLitPlotNexus2048)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
