// Speed of drawing a reflectivity of 1024 points with error bars in the plot window's picture.
#include "platform/picture_box.h"
#include "reduction/tovrel4.h"

#include <QApplication>
#include <QRadioButton>
#include <benchmark/benchmark.h>

#include <cmath>

using namespace reduction;

namespace {

void BM_PlotCurve1024(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "reduction_plot_bench";
    static char* argv[] = {name, nullptr};
    // The offscreen platform is set before the QApplication exists, so the window and its picture
    // need no display; argc, argv and the application are static because Qt needs argc to outlive
    // the application, and one QApplication serves every repetition of the benchmark.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    WorkingRecord record;
    record.NbPoints = 1024;
    // Points sit at indices 1 to 1024: x runs from 2.02 to 22.48, y falls from exp(-0.005), about
    // 0.995, to exp(-5.12), about 0.006, and each error bar is 5% of its y.
    for (int k = 1; k <= 1024; ++k) {
        record.XData[k] = 2.0f + 0.02f * k;
        record.YData[k] = std::exp(-0.005f * k);
        record.ZData[k] = 0.05f * record.YData[k];
    }
    record.PlotXMin = record.XData[1];
    record.PlotXMax = record.XData[1024];
    record.PlotYMin = record.YData[1024];
    record.PlotYMax = record.YData[1];
    Tovrel4 plot(record, [] { return ReductionControls{}; }, [](bool) {}, [] { return false; });
    plot.Option2->setChecked(true);
    for (auto _ : state) {
        plot.PlotCurve();
        // The picture's bits are read after each drawing so the drawing cannot be optimised away.
        benchmark::DoNotOptimize(plot.Picture1->image().constBits());
    }
}
BENCHMARK(BM_PlotCurve1024)->Unit(benchmark::kMillisecond);

}  // namespace

