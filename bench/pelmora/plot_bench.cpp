// The linear plot of the count map: 128 × 128 cells into a 256 × 256-pixel picture and 512 ×
// 512 cells into 1024 × 1024 pixels (plan, cells and drawing).
#include "pelmora/core/plot_plan.h"
#include "pelmora/map_drawing.h"
#include "platform/picture_box.h"

#include <benchmark/benchmark.h>

#include <QApplication>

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

void linearPlot(benchmark::State& state, int cells, int pixels)
{
    application();
    pelmora::MapRecord record;
    record.resizeMap(cells, cells);
    for (int x = 1; x <= cells; ++x)
        for (int y = 1; y <= cells; ++y)
            record.map.at(x, y) = (x * 37 + y * 11) % 1000;
    record.mapLoaded = 1;
    record.minCount = 0;
    record.maxCount = 999;
    pelmora::MainTexts texts;
    texts.Text5 = texts.Text7 = std::to_string(cells);
    NoMessages sink;
    platform::PictureBox picture;
    picture.setBorder(false);
    picture.resize(pixels, pixels);
    for (auto _ : state) {
        pelmora::PlotPlan plan = pelmora::planPlot(pelmora::PlotKind::Linear, record, texts, sink);
        pelmora::setPictureScale(picture, plan.scale);
        picture.cls();
        pelmora::drawPlannedCells(picture, plan, record);
        benchmark::DoNotOptimize(picture.image().constBits());
    }
}

void BM_LinearPlot128(benchmark::State& state) { linearPlot(state, 128, 256); }
BENCHMARK(BM_LinearPlot128)->Unit(benchmark::kMillisecond);

void BM_LinearPlot512(benchmark::State& state) { linearPlot(state, 512, 1024); }
BENCHMARK(BM_LinearPlot512)->Unit(benchmark::kMillisecond);

}  // namespace
