// Speed of the reduction: Calc. through the core on five NeXus beams of 1024 channels with a
// reflected box listing 20 runs, gravity and footprint on; the footprint factor alone; a
// repeat of 50 reflectivity steps into one all-in-one file.
#include "common/nexus_fixture.h"
#include "reduction/curve_output.h"
#include "reduction/footprint.h"
#include "reduction/reduction_chain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

using namespace reduction;

namespace {

// The lambda runs once per process, so every benchmark shares one folder, named by the process id
// under the system temp directory.
std::string scratchFolder()
{
    static const std::string folder = [] {
        std::filesystem::path f =
            std::filesystem::temp_directory_path() / ("suite-bench-reduction-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        return f.string();
    }();
    return folder;
}

// One NeXus run file: a monitor group with its fixed counts and timings, then one row of 1024
// channels scaled by level.
void writeRun(const std::string& path, float level)
{
    testfixture::NexusWriter w(path);
    w.group("nxentry", "NXentry");
    w.text("title", "TV1234.00 bench run");
    w.text("start_time", "2009-03-02 14:05:33");
    w.group("nxmonitor", "NXmonitor");
    w.data("monitor", NX_INT32, {1}, std::vector<int>{100000});
    w.data("effective_count_duration", NX_INT32, {1}, std::vector<int>{3600});
    w.data("channel_width", NX_INT32, {1}, std::vector<int>{640});
    w.data("delay", NX_INT32, {1}, std::vector<int>{1500});
    w.up();
    w.group("nxdata", "NXdata");
    std::vector<float> counts;
    // Each channel holds level × (1 + 50 × a gaussian centred on channel 300 with width 150):
    // channel 300 gets level × 51, channel 0 gets level × (1 + 50·exp(-2)), about level × 7.77.
    for (int c = 0; c < 1024; ++c)
        counts.push_back(level * (1.0f + std::exp(-0.5f * std::pow((c - 300) / 150.0f, 2.0f)) * 50));
    w.data("nxdata", NX_FLOAT32, {1, 1024}, counts);
    // The groups close in the reverse of their opening order, nxdata and then nxentry.
    w.up();
    w.up();
}

// Five beams, reflected runs tv01000..tv01069 (20 listed for Calc., more for the repeat).
struct Setup {
    WorkingRecord record;
    ReductionControls controls;
    RecordedView view;
    ReductionContext ctx{record, controls, view};
    Setup()
    {
        std::string f = scratchFolder();
        // d.nxs is written after all 70 reflected runs, so finding it means an earlier Setup of
        // this process already wrote the whole set.
        if (!std::filesystem::exists(f + "/d.nxs")) {
            for (int run = 1000; run < 1070; ++run)
                writeRun(f + "/tv0" + std::to_string(run) + ".nxs", 2.0f);
            writeRun(f + "/d.nxs", 40.0f);
            writeRun(f + "/h.nxs", 400.0f);
            writeRun(f + "/bd.nxs", 0.5f);
            writeRun(f + "/br.nxs", 0.2f);
        }
        // The first 20 runs go into the reflected box one per line, each ended by CRLF as a
        // multi-line box holds them.
        for (int run = 1000; run < 1020; ++run)
            controls.Reflected += f + "/tv0" + std::to_string(run) + ".nxs\r\n";
        controls.DirectLow = f + "/d.nxs";
        controls.DirectHigh = f + "/h.nxs";
        controls.DirectBackground = f + "/bd.nxs";
        controls.ReflectedBackground = f + "/br.nxs";
        // The geometry and timing go in as text, as they would be typed into the boxes.
        controls.Delay = "1371.25";
        controls.ChannelWidth = "64";
        controls.TofLength = "6.25";
        controls.Angle = "1.5";
        controls.Slits12 = "3.98";
        controls.Slit2Sample = "1.968";
        controls.SampleDetector = "0.32";
        controls.Slit1Aperture = "1";
        controls.Slit2Aperture = "1";
        controls.DetectorAperture = "6";
        controls.SampleSize = "75";
        controls.OkUpTo = "5";
        controls.OkFrom = "10";
        controls.GravityAngle = true;
        controls.NormFactor = true;
        controls.TimeNormalisation = true;
    }
};

void BM_CalcFiveNexusBeams(benchmark::State& state)
{
    Setup s;
    for (auto _ : state) {
        // DeltaTheta is put back to 0 before each pass so every pass starts from the same record.
        s.record.DeltaTheta = 0;
        Outcome o = ComputeReflectivity(s.ctx);
        // A refusal marks the benchmark as failed rather than timing a short path.
        if (o != Outcome::Done)
            state.SkipWithError("reduction refused");
        benchmark::DoNotOptimize(s.record.YData[10]);
        // The recorded view's events, log and printed lines are emptied after each pass so they do
        // not grow over the iterations.
        s.view.events.clear();
        s.view.log.clear();
        s.view.printed.clear();
    }
}
BENCHMARK(BM_CalcFiveNexusBeams)->Unit(benchmark::kMillisecond);

void BM_FootprintFactor1024(benchmark::State& state)
{
    Setup s;
    s.record.NbPoints = 1024;
    for (int k = 1; k <= 1024; ++k)
        s.record.XData[k] = 2.0f + 0.02f * k;
    for (auto _ : state) {
        // YData is refilled with 0.5 before every call so each pass works on the same input.
        for (int k = 1; k <= 1024; ++k)
            s.record.YData[k] = 0.5f;
        float factor = 0;
        FootprintFactor(s.ctx, 0.026, 0.01, factor, -1e-5, 2e-5);
        benchmark::DoNotOptimize(factor);
        s.view.printed.clear();
    }
}
BENCHMARK(BM_FootprintFactor1024)->Unit(benchmark::kMillisecond);

// Answers the output-name question with all.dat in the scratch folder, so each step of the repeat
// goes into that one file with no dialog shown.
class AnswerAllInOne : public OutputNameDialog {
public:
    std::optional<std::string> chooseOutputName(const std::string&, const std::string&) override
    {
        return scratchFolder() + "/all.dat";
    }
};

void BM_CalcRefFiftySteps(benchmark::State& state)
{
    Setup s;
    // Only the first reflected run is listed for the repeat.
    s.controls.Reflected = scratchFolder() + "/tv01000.nxs";
    AnswerAllInOne dialog;
    RepeatState repeatState;
    const RepeatControls fifty{std::string("50"), std::string("1"), std::string("0.3"), true, false};
    for (auto _ : state) {
        // runRepeat gets a fresh copy of fifty each pass, so any change it makes to its controls
        // does not carry into the next pass.
        RepeatControls rc = fifty;
        runRepeat(s.ctx, dialog, rc, repeatState, RepeatKind::Reflectivity);
        s.view.events.clear();
        s.view.log.clear();
        s.view.printed.clear();
    }
}
BENCHMARK(BM_CalcRefFiftySteps)->Unit(benchmark::kMillisecond);

}  // namespace
