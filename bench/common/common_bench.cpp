// Speed of the shared data files: reading a full curve file of the plot viewer (2500 points)
// and one row of a 64 x 1024 NeXus run; writing the numbers of the fixed-width fields.
#include "common/curve_file.h"
#include "common/nexus_run.h"
#include "common/numtext.h"

#include <benchmark/benchmark.h>
#include <napi.h>

#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

std::string scratchFile(const std::string& name)
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("suite-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

const std::string& curvePath()
{
    static const std::string path = [] {
        std::string p = scratchFile("bench.00");
        std::vector<float> x, y, dy;
        for (int i = 1; i <= 2500; ++i) {
            x.push_back(0.001f * i);
            y.push_back(1.0f / (1.0f + i));
            dy.push_back(0.01f / (1.0f + i));
        }
        common::writeCurveFile(p, "TV1234.00 benchmark curve", x, y, dy);
        return p;
    }();
    return path;
}

const std::string& nexusPath()
{
    static const std::string path = [] {
        std::string p = scratchFile("bench.nxs");
        NXhandle h = nullptr;
        NXopen(p.c_str(), NXACC_CREATE5, &h);
        NXmakegroup(h, "nxentry", "NXentry");
        NXopengroup(h, "nxentry", "NXentry");
        std::string title = "TV1234.00 benchmark run";
        int titleDims[1] = {static_cast<int>(title.size())};
        NXmakedata(h, "title", NX_CHAR, 1, titleDims);
        NXopendata(h, "title");
        NXputdata(h, title.data());
        NXclosedata(h);
        NXmakegroup(h, "nxdata", "NXdata");
        NXopengroup(h, "nxdata", "NXdata");
        std::vector<float> data(64 * 1024);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<float>(i % 977);
        int dims[2] = {64, 1024};
        NXmakedata(h, "nxdata", NX_FLOAT32, 2, dims);
        NXopendata(h, "nxdata");
        NXputdata(h, data.data());
        NXclosedata(h);
        std::vector<float> x(1024);
        for (int i = 0; i < 1024; ++i)
            x[static_cast<std::size_t>(i)] = 0.5f * i;
        int xDims[1] = {1024};
        NXmakedata(h, "x_axis", NX_FLOAT32, 1, xDims);
        NXopendata(h, "x_axis");
        NXputdata(h, x.data());
        NXclosedata(h);
        NXclosegroup(h);
        NXclosegroup(h);
        NXclose(&h);
        return p;
    }();
    return path;
}

void ReadCurveFile2500Points(benchmark::State& state)
{
    const std::string& path = curvePath();
    for (auto _ : state) {
        common::CurveData curve;
        std::string message;
        bool ok = common::readCurveFileForViewer(path, curve, message);
        benchmark::DoNotOptimize(ok);
        if (!ok || curve.size() != 2500)
            state.SkipWithError("curve file not read");
    }
}
BENCHMARK(ReadCurveFile2500Points);

void WriteCurveFile2500Points(benchmark::State& state)
{
    common::CurveData curve;
    std::string message;
    common::readCurveFileForViewer(curvePath(), curve, message);
    std::string out = scratchFile("bench-out.00");
    for (auto _ : state) {
        bool ok = common::writeCurveFile(out, curve);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(WriteCurveFile2500Points);

void ReadNexusRowOf64x1024(benchmark::State& state)
{
    const std::string& path = nexusPath();
    for (auto _ : state) {
        common::NexusSpectrum spectrum;
        common::NexusResult r = common::readNexusRow(path, 33, spectrum);
        benchmark::DoNotOptimize(r.ok);
        if (!r.ok || spectrum.y.size() != 1024)
            state.SkipWithError("NeXus row not read");
    }
}
BENCHMARK(ReadNexusRowOf64x1024);

void FormatCurveNumber(benchmark::State& state)
{
    float v = 1234.4f;
    for (auto _ : state) {
        std::string s = common::curveField(v);
        benchmark::DoNotOptimize(s);
        v += 0.001f;
    }
}
BENCHMARK(FormatCurveNumber);

}  // namespace

namespace {

void FortranExponentField(benchmark::State& state)
{
    double v = 0.0123456789;
    for (auto _ : state) {
        std::string s = common::fortranE(v, 10, 4);
        benchmark::DoNotOptimize(s);
        v *= 1.0001;
    }
}
BENCHMARK(FortranExponentField);

void FortranFixedField(benchmark::State& state)
{
    double v = 2.0712345;
    for (auto _ : state) {
        std::string s = common::fortranF(v, 10, 6);
        benchmark::DoNotOptimize(s);
        v *= 1.0001;
    }
}
BENCHMARK(FortranFixedField);

}  // namespace

// The fixed-width fields over a spread of values, one number an iteration, beside the floor:
// std::to_chars of the same numbers into a character buffer (shortest form and the precision
// form of an E10.4 field).
namespace {

// Magnitudes spread evenly on a log scale from 1e-9 to 1e3, a third of them negative, and some
// whole numbers: the spread of the result, listing and curve files.
const std::vector<double>& fieldValues()
{
    static const std::vector<double> values = [] {
        std::mt19937_64 random(20261215);
        std::uniform_real_distribution<double> exponent(-9.0, 3.0);
        std::vector<double> v;
        for (int i = 0; i < 4096; ++i) {
            double x = std::pow(10.0, exponent(random));
            if (i % 16 == 0)
                x = std::round(x);
            v.push_back(i % 3 == 0 ? -x : x);
        }
        return v;
    }();
    return values;
}

template <typename Format>
void formatFieldValues(benchmark::State& state, Format format)
{
    const std::vector<double>& values = fieldValues();
    std::size_t i = 0;
    for (auto _ : state) {
        auto text = format(values[i]);
        benchmark::DoNotOptimize(text);
        i = (i + 1) & (values.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void ToCharsShortestFloor(benchmark::State& state)
{
    formatFieldValues(state, [](double v) {
        std::array<char, 32> buffer;
        auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
        benchmark::DoNotOptimize(buffer);
        return result.ptr;
    });
}
BENCHMARK(ToCharsShortestFloor);

void ToCharsScientific4Floor(benchmark::State& state)
{
    formatFieldValues(state, [](double v) {
        std::array<char, 32> buffer;
        auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::scientific, 3);
        benchmark::DoNotOptimize(buffer);
        return result.ptr;
    });
}
BENCHMARK(ToCharsScientific4Floor);

BENCHMARK_CAPTURE(formatFieldValues, F10_6, [](double v) { return common::fortranF(v, 10, 6); });
BENCHMARK_CAPTURE(formatFieldValues, F10_3, [](double v) { return common::fortranF(v, 10, 3); });
BENCHMARK_CAPTURE(formatFieldValues, F6_2, [](double v) { return common::fortranF(v, 6, 2); });
BENCHMARK_CAPTURE(formatFieldValues, E10_4, [](double v) { return common::fortranE(v, 10, 4); });
BENCHMARK_CAPTURE(formatFieldValues, E12_5, [](double v) { return common::fortranE(v, 12, 5); });
BENCHMARK_CAPTURE(formatFieldValues, E10_5E1, [](double v) { return common::fortranE(v, 10, 5, 1); });
BENCHMARK_CAPTURE(formatFieldValues, G12_5, [](double v) { return common::fortranG(v, 12, 5); });
BENCHMARK_CAPTURE(formatFieldValues, G10_3, [](double v) { return common::fortranG(v, 10, 3); });
BENCHMARK_CAPTURE(formatFieldValues, I10, [](double v) { return common::fortranI(static_cast<long long>(v * 1e6), 10); });
// The plain decimal routine the fields fall back on, for comparison.
BENCHMARK_CAPTURE(formatFieldValues, ReferenceF10_6, [](double v) { return common::referenceFortranF(v, 10, 6); });
BENCHMARK_CAPTURE(formatFieldValues, ReferenceE10_4, [](double v) { return common::referenceFortranE(v, 10, 4); });
BENCHMARK_CAPTURE(formatFieldValues, ReferenceG12_5, [](double v) { return common::referenceFortranG(v, 12, 5); });
BENCHMARK_CAPTURE(formatFieldValues, CurveField, [](double v) { return common::curveField(static_cast<float>(v)); });

// The numbers of one progress write of a fit: the result file of a 300-line model (F10.6,
// F10.6, E12.5, I10, then F10.6, F10.6, E10.3, E10.3, F10.3, F10.3 a line) and a calculated
// curve of 500 points (three E10.4 a row), with the fields and with the plain decimal routine.
struct FieldWriters {
    std::string (*f)(double, int, int);
    std::string (*e)(double, int, int, int);
    std::string (*i)(long long, int, int);
};

void progressWriteNumbers(benchmark::State& state, FieldWriters fields)
{
    std::mt19937_64 random(36);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::array<double, 6>> lines(300);
    for (auto& l : lines)
        l = {8 * unit(random), 6 * unit(random), 1e-6 * unit(random), 1e-7 * unit(random), 500 * unit(random),
             20 * unit(random)};
    std::vector<std::array<double, 2>> points(500);
    for (std::size_t k = 0; k < points.size(); ++k)
        points[k] = {0.005 + 0.0005 * static_cast<double>(k), std::pow(10.0, -7 * unit(random))};
    for (auto _ : state) {
        std::string text = fields.f(0.02, 10, 6) + fields.f(1.0, 10, 6) + fields.e(3.2145678, 12, 5, 0) +
                           fields.i(1234, 10, -1) + "\r\n";
        for (const auto& l : lines)
            text += fields.f(l[0], 10, 6) + fields.f(l[1], 10, 6) + fields.e(l[2], 10, 3, 0) + fields.e(l[3], 10, 3, 0) +
                    fields.f(l[4], 10, 3) + fields.f(l[5], 10, 3) + "\r\n";
        for (const auto& p : points)
            text += fields.e(p[0], 10, 4, 0) + ' ' + fields.e(p[1], 10, 4, 0) + ' ' + fields.e(0.0, 10, 4, 0) + "\r\n";
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * (4 + 6 * 300 + 3 * 500));
}
BENCHMARK_CAPTURE(progressWriteNumbers, Fields,
                  FieldWriters{common::fortranF, common::fortranE, common::fortranI})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(progressWriteNumbers, PlainDecimalRoutine,
                  FieldWriters{common::referenceFortranF, common::referenceFortranE, common::referenceFortranI})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
