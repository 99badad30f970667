// Writes the example files of examples/: made-up data drawn from stated models, so that every
// program of the suite can be tried without files of one's own. Nothing here was measured.
//
//   reflectivity.txt, substrate.txt   specular reflectivity versus k of 500 A of nickel on
//                                     silicon, and of bare silicon (curve files)
//   reflectivity.ort                  the same two curves as the data sets "film" and
//                                     "substrate" of one ORSO file, Qz = 2k
//   film_d2o.ort                      a polymer film on the native oxide of a silicon block,
//                                     measured through the silicon against D2O: a background
//                                     and a resolution sQz at every point (ORSO file)
//   contrasts.ort                     the same film against D2O, a water matched to silicon and
//                                     H2O: the data sets "d2o", "cmw" and "h2o" of one ORSO file,
//                                     each with its own background and scale
//   multilayer.ort                    a Ni/Ti multilayer of 1000 A on silicon, each point with
//                                     its own resolution sQz, from 1 % to 2.5 % of Qz (ORSO file)
//   bilayer_d2o.txt, bilayer_smw.txt, a DMPC bilayer on the oxide of a silicon block, measured
//   bilayer_h2o.txt                   through the silicon against D2O, a water matched to silicon
//                                     and H2O: plain Q R dR dQ columns (dQ the FWHM)
//   tv0201.01 ... tv0220.01           a series of 20 runs of a film swelling from 200 to 260 A,
//                                     one curve file a run as a repeated reduction names them
//   gaussian_peak.txt                 a Gaussian peak on a flat background (curve file)
//   tv0100.dat / .nxs                 time-of-flight runs of 256 channels of 64 us after a
//   tv0101.dat / .nxs                 delay of 1371.25 us on a 6.25 m flight path, as raw count
//   tv0102.dat / .nxs                 files and NeXus runs of one hour each: the direct beam, the
//   tv0103.dat / .nxs                 film at 0.5 deg and at 1.5 deg, a background
//   tv0101.01, tv0102.01              the two reflected runs divided by the direct beam, versus
//                                     wavelength: two spectra that overlap in k
//   xy0001.2d, xy0002.xml,            64 x 64 detector maps (binary map file, XML map file,
//   xy0003.nxs, xy0004.dat            NeXus map, detector file): a specular spot whose
//                                     maximum is cell (40, 24) on a flat background
//
// Counts are drawn with Poisson noise, and the reflectivities of the film against the waters and
// of the series with 5 % Gaussian noise, from generators with fixed seeds, so the files come out
// the same at every run. Usage: make_examples FOLDER
#include "common/curve_file.h"
#include "common/nexus_writer.h"
#include "common/numtext.h"
#include "common/orso_writer.h"
#include "common/raw_count_file.h"
#include "engine/model/kernel.h"

#include <napi.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979;

// Scattering length densities (A^-2) of the model sample.
constexpr double kNickel = 9.41e-6;
constexpr double kSilicon = 2.07e-6;
constexpr double kNickelThickness = 500.0;  // A

// Reflectivity of one layer (scattering length density nb1, thickness d in Angstrom) on a
// substrate (nb2) under vacuum, at k = 2 pi sin(theta) / lambda.
double filmReflectivity(double k, double nb1, double d, double nb2)
{
    using C = std::complex<double>;
    C k0(k, 0), k1 = std::sqrt(C(k * k - 4 * kPi * nb1, 0)), k2 = std::sqrt(C(k * k - 4 * kPi * nb2, 0));
    C r01 = (k0 - k1) / (k0 + k1), r12 = (k1 - k2) / (k1 + k2);
    C phase = std::exp(C(0, 2) * k1 * d);
    C r = (r01 + r12 * phase) / (1.0 + r01 * r12 * phase);
    return std::norm(r);
}

// Poisson counts from one fixed-seed stream; the draw is written out here (inversion below a
// mean of 500, a rounded normal draw above) so that it does not depend on the standard library.
class Counts {
public:
    explicit Counts(std::uint64_t seed = 20261215) : engine_(seed) {}
    double uniform() { return (static_cast<double>(engine_() >> 11) + 0.5) * (1.0 / 9007199254740992.0); }
    std::uint32_t poisson(double mean)
    {
        if (mean <= 0)
            return 0;
        if (mean > 500) {
            double u1 = uniform(), u2 = uniform();
            double z = std::sqrt(-2 * std::log(u1)) * std::cos(2 * kPi * u2);
            double v = std::floor(mean + std::sqrt(mean) * z + 0.5);
            return v < 0 ? 0 : static_cast<std::uint32_t>(v);
        }
        double u = uniform(), p = std::exp(-mean), sum = p;
        std::uint32_t n = 0;
        while (u > sum && n < 100000) {
            ++n;
            p *= mean / n;
            sum += p;
        }
        return n;
    }

    // A standard normal draw (Box-Muller, the cosine branch).
    double normal()
    {
        double u1 = uniform(), u2 = uniform();
        return std::sqrt(-2 * std::log(u1)) * std::cos(2 * kPi * u2);
    }

private:
    std::mt19937_64 engine_;
};

bool fail(const std::string& text)
{
    std::fprintf(stderr, "make_examples: %s\n", text.c_str());
    return false;
}

bool writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out ? true : fail("cannot write " + path);
}

// The two curves as the data sets of one ORSO file, each value as the curve files print it, so
// that both files give the same points. Fixed dates and no login name: the file comes out the
// same at every run.
bool writeOrso(const std::string& path, const std::vector<float>& k, const std::vector<float>& film,
               const std::vector<float>& filmError, const std::vector<float>& bare, const std::vector<float>& bareError)
{
    auto printed = [](float v) { return common::numericValue(common::curveField(v)); };
    auto set = [&](const char* name, const char* sample, const std::vector<float>& r, const std::vector<float>& dr) {
        common::OrsoDataSet s;
        common::OrsoHeader& h = s.header;
        h.dataSet = name;
        h.title = "example: 500 A nickel on silicon, computed, not measured";
        h.startDate = "2026-12-15";
        h.sample = sample;
        h.software = "make_examples";
        h.version = common::suiteVersion();
        h.timestamp = "2026-12-15T10:00:00";
        for (std::size_t i = 0; i < k.size(); ++i) {
            s.points.qz.push_back(2 * printed(k[i]));
            s.points.r.push_back(printed(r[i]));
            s.points.sR.push_back(printed(dr[i]));
            s.points.sQz.push_back(std::nan(""));
        }
        return s;
    };
    common::FileFailure failure;
    if (common::writeOrsoFile(path, {set("film", "Ni 500 A on Si", film, filmError),
                                     set("substrate", "Si", bare, bareError)}, failure))
        return true;
    return fail(path + ": " + failure.text);
}

bool writeCurve(const std::string& path, const std::string& title, const std::vector<float>& x,
                const std::vector<float>& y, const std::vector<float>& dy)
{
    std::string error;
    return common::writeCurveFile(path, title, x, y, dy, &error) ? true : fail(path + ": " + error);
}

// ---------------------------------------------------------------------------------------------
// Time-of-flight runs
// ---------------------------------------------------------------------------------------------

constexpr int kChannels = 256;
constexpr double kChannelWidth = 64.0;  // us
constexpr double kDelay = 1371.25;      // us
constexpr double kFlightPath = 6.25;    // m
constexpr double kMonitorRate = 100.0;  // monitor counts per second

double channelWavelength(int channel) { return ((channel - 0.5) * kChannelWidth + kDelay) / (252.77 * kFlightPath); }

// Direct-beam counts per second and channel: a Maxwellian of a 47 K moderator
// (characteristic wavelength 4.5 A), 15 counts/s at its peak near 2.8 A.
double directRate(double lambda)
{
    const double lt = 4.5;
    auto shape = [lt](double l) { return std::pow(lt / l, 5) * std::exp(-(lt / l) * (lt / l)); };
    return 15.0 * shape(lambda) / shape(lt * std::sqrt(0.4));
}

constexpr double kBackgroundRate = 0.005;  // counts per second and channel

struct Run {
    std::string tag;         // tv0100 ...
    std::string title;       // what the run is
    std::string sample;      // the header's 12-character sample field
    int duration = 0;        // s
    std::vector<std::uint32_t> counts;
};

Run drawRun(Counts& counts, const std::string& tag, const std::string& title, const std::string& sample, int duration,
            double angleDegrees)
{
    Run run{tag, title, sample, duration, {}};
    const double sinTheta = std::sin(angleDegrees * kPi / 180);
    for (int c = 1; c <= kChannels; ++c) {
        const double lambda = channelWavelength(c);
        double rate = kBackgroundRate;
        if (angleDegrees == 0)
            rate += directRate(lambda);
        else if (angleDegrees > 0)
            rate += directRate(lambda) * filmReflectivity(2 * kPi * sinTheta / lambda, kNickel, kNickelThickness, kSilicon);
        run.counts.push_back(counts.poisson(rate * duration));
    }
    return run;
}

std::string number(long long value, int width)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld", width, value);
    return text;
}

bool writeRawCountFile(const std::string& folder, const Run& run)
{
    std::string header(common::kRawRecordBytes, ' ');
    header.replace(0, run.title.size() < 256 ? run.title.size() : 256, run.title.substr(0, 256));
    common::setRawHeaderField(header, common::kRawFile, run.tag);
    common::setRawHeaderField(header, common::kRawTitle, "EXAMPL");
    common::setRawHeaderField(header, common::kRawSample, run.sample);
    common::setRawHeaderField(header, common::kRawDuration, number(run.duration, 6));
    common::setRawHeaderField(header, common::kRawMonitor, number(std::lround(run.duration * kMonitorRate), 8));
    common::setRawHeaderField(header, common::kRawDate, "15/12/2026");
    common::setRawHeaderField(header, common::kRawHour, "10:00:00");
    common::setRawHeaderField(header, common::kRawDataWidth, number(std::lround(kChannelWidth), 5));
    common::setRawHeaderField(header, common::kRawNbData, number(kChannels, 3));
    common::setRawHeaderField(header, common::kRawDelay, number(std::lround(kDelay), 6));
    std::string bytes = header;
    for (std::uint32_t c : run.counts) {
        if (c > 65535)
            return fail(run.tag + ": a count above 65535");
        bytes += static_cast<char>(c >> 8);
        bytes += static_cast<char>(c & 0xFF);
    }
    return writeBytes(folder + "/" + run.tag + ".dat", bytes);
}

bool writeNexusRun(const std::string& folder, const Run& run)
{
    const std::string path = folder + "/" + run.tag + ".nxs";
    common::NexusWriter w(path);
    w.group("nxentry", "NXentry");
    w.text("title", run.title);
    w.text("start_time", "2026-12-15 10:00:00");
    w.data("start_time_seconds_since_01012000", NX_INT32, {1}, std::vector<int>{850644000});
    w.group("nxmonitor", "NXmonitor");
    w.data("monitor", NX_INT32, {1}, std::vector<int>{static_cast<int>(std::lround(run.duration * kMonitorRate))});
    w.data("effective_count_duration", NX_INT32, {1}, std::vector<int>{run.duration});
    w.data("channel_width", NX_INT32, {1}, std::vector<int>{static_cast<int>(std::lround(kChannelWidth * 10))});
    w.data("delay", NX_INT32, {1}, std::vector<int>{static_cast<int>(std::lround(kDelay))});
    w.up();
    w.group("nxdata", "NXdata");
    std::vector<float> counts(run.counts.begin(), run.counts.end()), lambda;
    for (int c = 1; c <= kChannels; ++c)
        lambda.push_back(static_cast<float>(channelWavelength(c)));
    w.data("nxdata", NX_FLOAT32, {1, kChannels}, counts);
    w.data("x_axis", NX_FLOAT32, {kChannels}, lambda);
    w.up();
    w.up();
    return w.close() ? true : fail("cannot write " + path);
}

// A reflected run divided by the direct beam, both less the background per second, versus
// wavelength: the curve a reduction without gravity and footprint corrections would give.
bool writeReducedSpectrum(const std::string& folder, const Run& reflected, const Run& direct, const Run& background,
                          const std::string& title)
{
    std::vector<float> x, y, dy;
    for (int c = 0; c < kChannels; ++c) {
        const double r = reflected.counts[c], d = direct.counts[c], b = background.counts[c];
        const double rRate = r / reflected.duration - b / background.duration;
        const double dRate = d / direct.duration - b / background.duration;
        if (d < 20 || dRate <= 0)
            continue;
        const double err = std::sqrt(r / (reflected.duration * reflected.duration) +
                                     b / (background.duration * background.duration)) / dRate;
        x.push_back(static_cast<float>(channelWavelength(c + 1)));
        y.push_back(static_cast<float>(rRate / dRate));
        dy.push_back(static_cast<float>(err + std::fabs(rRate / dRate) * std::sqrt(1 / d)));
    }
    return writeCurve(folder + "/" + reflected.tag + ".01", title, x, y, dy);
}

// ---------------------------------------------------------------------------------------------
// Detector maps
// ---------------------------------------------------------------------------------------------

constexpr int kMapSize = 64;
constexpr int kSpotX = 40, kSpotY = 24;

// Counts of cell (x, y), 1-based: a specular spot, 5000 counts at its centre, 1 cell wide across
// the reflection plane and 3 cells along it, on a background of 4 counts.
std::vector<std::vector<std::uint32_t>> drawMap(Counts& counts)
{
    std::vector<std::vector<std::uint32_t>> map(kMapSize + 1, std::vector<std::uint32_t>(kMapSize + 1, 0));
    for (int x = 1; x <= kMapSize; ++x)
        for (int y = 1; y <= kMapSize; ++y) {
            const double dx = (x - kSpotX) / 1.0, dy = (y - kSpotY) / 3.0;
            map[x][y] = counts.poisson(4.0 + 5000.0 * std::exp(-0.5 * (dx * dx + dy * dy)));
        }
    return map;
}

using Map = std::vector<std::vector<std::uint32_t>>;

bool writeBinaryMap(const std::string& path, const Map& map)
{
    std::string bytes = "XY0001 example ";
    bytes += '\0';  // the title's end: 15 characters shown
    auto real = [&bytes](double v) {
        char b[8];
        std::memcpy(b, &v, 8);  // little-endian host, as the reader
        bytes.append(b, 8);
    };
    for (int x = 0; x < kMapSize; ++x)  // X axis 0, 1, ..., 63; the 0 after it ends it
        real(x);
    for (int y = 0; y < kMapSize; ++y)  // that 0 is the first Y value; Y axis up to 63, then 0
        real(y);
    real(0);
    for (int x = 1; x <= kMapSize; ++x)
        for (int y = 1; y <= kMapSize; ++y)
            real(map[x][y]);
    return writeBytes(path, bytes);
}

// The XML map file in its default dialect: one frame, a "<Data" element whose x= gives the
// cells per row (y) and y= the rows (x), its counts x outer after one separator.
bool writeXmlMap(const std::string& path, const Map& map)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Detector>\r\n";
    text += "<Frame Title_Sample=\"XY0002 example: made-up specular spot\" Number=\"1\"><Data x=\"" +
            std::to_string(kMapSize) + "\" y=\"" + std::to_string(kMapSize) + "\">";
    for (int x = 1; x <= kMapSize; ++x)
        for (int y = 1; y <= kMapSize; ++y)
            text += ";" + std::to_string(map[x][y]);
    text += "</Data></Frame>\r\n</Detector>\r\n";
    return writeBytes(path, text);
}

bool writeNexusMap(const std::string& path, const Map& map)
{
    common::NexusWriter w(path);
    w.group("nxentry", "NXentry");
    w.text("title", "XY0003 example: made-up specular spot");
    w.group("nxdata", "NXdata");
    std::vector<float> values;
    for (int x = 1; x <= kMapSize; ++x)
        for (int y = 1; y <= kMapSize; ++y)
            values.push_back(static_cast<float>(map[x][y]));
    w.data("nxdata", NX_FLOAT32, {kMapSize, kMapSize}, values);
    w.up();
    w.up();
    return w.close() ? true : fail("cannot write " + path);
}

// The detector file of a 64 x 64 map in 2-byte cells: a title record, then rows 2r-1 and 2r in
// the two halves of record r + 1.
bool writeDetectorFile(const std::string& path, const Map& map)
{
    std::string bytes = "XY0004 example: made-up specular spot";
    bytes.resize(256, ' ');
    for (int y = 1; y <= kMapSize; ++y)
        for (int x = 1; x <= kMapSize; ++x) {
            if (map[x][y] > 65535)
                return fail(path + ": a count above 65535");
            bytes += static_cast<char>(map[x][y] >> 8);
            bytes += static_cast<char>(map[x][y] & 0xFF);
        }
    return writeBytes(path, bytes);
}

// ---------------------------------------------------------------------------------------------
// Reflectivities from the engine's kernel
// ---------------------------------------------------------------------------------------------

// One layer of a model: thickness (A), scattering length density (A^-2) and the roughness of the
// interface above it (A).
struct Layer {
    double thickness;
    double nb;
    double roughness;
};

// |r|^2 at the wave vectors k of a stack of layers (the last one the backing medium) under a
// fronting medium of scattering length density `fronting`: each density is taken relative to
// the fronting medium's, which is then the medium above the first layer. The kernel's scalar
// path, so that the files do not depend on the processor.
std::vector<double> stackReflectivity(const std::vector<Layer>& layers, double fronting, const std::vector<double>& k)
{
    std::vector<std::complex<double>> density;
    std::vector<double> thickness, roughness;
    for (const Layer& l : layers) {
        density.emplace_back((l.nb - fronting) * 1e4, 0.0);  // the kernel's unit: 1e-4 A^-2
        thickness.push_back(l.thickness);
        roughness.push_back(l.roughness);
    }
    reflectivity::LayerStack stack;
    stack.layers = static_cast<int>(layers.size()) - 1;
    stack.density = density.data();
    stack.thickness = thickness.data();
    stack.roughness = roughness.data();
    reflectivity::useKernelPath(reflectivity::KernelPath::Scalar);
    const reflectivity::StackKernel kernel(stack);
    std::vector<double> r(k.size());
    for (std::size_t i = 0; i < k.size(); ++i)
        r[i] = kernel.reflectivity(k[i]);
    return r;
}

// A polymer film on the native oxide of a silicon block, measured through the silicon against
// D2O, as a reflectometer gives it: the exact reflectivity averaged over a Gaussian in Qz of
// sigma sQz (3 % of Qz) at each point, plus a flat background, with 5 % noise drawn around it.
// The reflectivity at `qz` averaged over a Gaussian of σ `sQz`, on 81 nodes from −4 σ to 4 σ.
double smearedReflectivity(const std::vector<Layer>& layers, double fronting, double qz, double sQz)
{
    constexpr int kNodes = 81;
    std::vector<double> k, weight;
    double total = 0;
    for (int n = 0; n < kNodes; ++n) {
        const double x = -4.0 + 0.1 * n;
        k.push_back(std::fabs(qz + x * sQz) / 2);
        weight.push_back(std::exp(-0.5 * x * x));
        total += weight.back();
    }
    const std::vector<double> r = stackReflectivity(layers, fronting, k);
    double smeared = 0;
    for (int n = 0; n < kNodes; ++n)
        smeared += weight[n] * r[n];
    return smeared / total;
}

bool writeFilmAgainstD2O(const std::string& path)
{
    const double silicon = 2.07e-6, background = 3e-7, resolution = 0.03, noise = 0.05;
    const std::vector<Layer> layers = {
        {12.0, 3.47e-6, 3.0},   // native oxide; the silicon/oxide interface
        {250.0, 1.40e-6, 3.0},  // polymer film
        {0.0, 6.35e-6, 5.0},    // D2O
    };
    constexpr int kPoints = 180;
    common::OrsoDataSet set;
    common::OrsoHeader& h = set.header;
    h.title = "example: polymer 250 A on silicon against D2O, made up, not measured";
    h.startDate = "2026-12-15";
    h.sample = "polymer/SiO2 on Si, in D2O";
    h.software = "make_examples";
    h.version = common::suiteVersion();
    h.timestamp = "2026-12-15T10:00:00";
    Counts draws(20261216);
    for (int i = 0; i < kPoints; ++i) {
        const double qz = 0.01 * std::pow(30.0, static_cast<double>(i) / (kPoints - 1));  // 0.01 to 0.3
        const double sQz = resolution * qz;
        const double truth = smearedReflectivity(layers, silicon, qz, sQz) + background;
        set.points.qz.push_back(qz);
        set.points.r.push_back(truth * (1 + noise * draws.normal()));
        set.points.sR.push_back(noise * truth);
        set.points.sQz.push_back(sQz);
    }
    common::FileFailure failure;
    return common::writeOrsoFile(path, {set}, failure) ? true : fail(path + ": " + failure.text);
}

// The sample of film_d2o.ort against three waters, as a contrast variation measures it: the
// polymer film (250 A, Nb 1.40) on the native oxide (12 A, 3.47) of a silicon block, measured
// through the silicon against D2O (6.35), a water matched to silicon (2.07) and H2O (-0.56), one
// ORSO file of the data sets "d2o", "cmw" and "h2o". Each set has its own flat background and is off by its own scale:
// its R is (the smeared reflectivity + the background) / coef, so a fit finds that coef and that
// background. The resolution sQz is 3 % of Qz at each point, the noise 5 %.
bool writeContrasts(const std::string& path)
{
    struct Contrast {
        const char* name;
        const char* sample;
        double water, background, coef;
    };
    const Contrast contrasts[] = {
        {"d2o", "polymer/SiO2 on Si, in D2O", 6.35e-6, 3e-7, 1.00},
        {"cmw", "polymer/SiO2 on Si, in water matched to Si", 2.07e-6, 2e-7, 1.03},
        {"h2o", "polymer/SiO2 on Si, in H2O", -0.56e-6, 5e-7, 0.97},
    };
    const double silicon = 2.07e-6, resolution = 0.03, noise = 0.05;
    constexpr int kPoints = 100;
    Counts draws(20261218);
    std::vector<common::OrsoDataSet> sets;
    for (const Contrast& c : contrasts) {
        const std::vector<Layer> layers = {
            {12.0, 3.47e-6, 3.0},   // native oxide; the silicon/oxide interface
            {250.0, 1.40e-6, 3.0},  // polymer film; the oxide/film interface
            {0.0, c.water, 5.0},    // the water; the film/water interface
        };
        common::OrsoDataSet set;
        common::OrsoHeader& h = set.header;
        h.dataSet = c.name;
        h.title = "example: polymer 250 A on silicon against three waters, made up, not measured";
        h.startDate = "2026-12-15";
        h.sample = c.sample;
        h.software = "make_examples";
        h.version = common::suiteVersion();
        h.timestamp = "2026-12-15T10:00:00";
        for (int i = 0; i < kPoints; ++i) {
            const double qz = 0.01 * std::pow(30.0, static_cast<double>(i) / (kPoints - 1));  // 0.01 to 0.3
            const double sQz = resolution * qz;
            const double truth = (smearedReflectivity(layers, silicon, qz, sQz) + c.background) / c.coef;
            set.points.qz.push_back(qz);
            set.points.r.push_back(truth * (1 + noise * draws.normal()));
            set.points.sR.push_back(noise * truth);
            set.points.sQz.push_back(sQz);
        }
        sets.push_back(std::move(set));
    }
    common::FileFailure failure;
    return common::writeOrsoFile(path, sets, failure) ? true : fail(path + ": " + failure.text);
}

// A nickel/titanium multilayer of 1000 A on silicon under vacuum: seven periods of nickel (75 A,
// Nb 9.41) on titanium (68 A, Nb -1.95), nickel on top, every roughness 4 A. Each point has its
// own resolution, as time-of-flight data have: sQz from 1 % of Qz at the first point to 2.5 % at
// the last, the exact reflectivity averaged over a Gaussian of that sQz, plus a flat background
// of 5e-7, with 5 % noise (ORSO file).
bool writeMultilayer(const std::string& path)
{
    const double nickel = 9.41e-6, titanium = -1.95e-6, roughness = 4.0, background = 5e-7, noise = 0.05;
    std::vector<Layer> layers;
    for (int period = 0; period < 7; ++period) {
        layers.push_back({75.0, nickel, roughness});
        layers.push_back({68.0, titanium, roughness});
    }
    layers.push_back({0.0, kSilicon, roughness});
    constexpr int kPoints = 200;
    common::OrsoDataSet set;
    common::OrsoHeader& h = set.header;
    h.title = "example: Ni/Ti multilayer 1000 A on silicon, each point's own resolution, made up, not measured";
    h.startDate = "2026-12-16";
    h.sample = "7 x (Ni 75 A / Ti 68 A) on Si";
    h.software = "make_examples";
    h.version = common::suiteVersion();
    h.timestamp = "2026-12-16T10:00:00";
    Counts draws(20261220);
    for (int i = 0; i < kPoints; ++i) {
        const double along = static_cast<double>(i) / (kPoints - 1);
        const double qz = 0.01 * std::pow(25.0, along);  // 0.01 to 0.25
        const double sQz = (0.01 + 0.015 * along) * qz;
        const double truth = smearedReflectivity(layers, 0.0, qz, sQz) + background;
        set.points.qz.push_back(qz);
        set.points.r.push_back(truth * (1 + noise * draws.normal()));
        set.points.sR.push_back(noise * truth);
        set.points.sQz.push_back(sQz);
    }
    common::FileFailure failure;
    return common::writeOrsoFile(path, {set}, failure) ? true : fail(path + ": " + failure.text);
}

// A DMPC bilayer on the native oxide of a silicon block, measured through the silicon against
// D2O, a water matched to silicon (SMW) and H2O, as the lipid leaflets of the model additions
// describe it: the head groups (C10H18NO8P, 319 A^3) and the tails (C26H54, 782 A^3) of DMPC,
// one molecule per 60 A^2 in both leaflets, fill V/(A*t) of their lines at the Nb b/V, the
// water the rest; the oxide (10 A, Nb 3.47) holds 15 % water. Lines from the silicon: oxide,
// inner heads (8 A), inner tails (14 A), outer tails (14 A), outer heads (8 A), the water; every
// roughness 3 A. The reflectivity is averaged over a Gaussian in Qz of sigma 3 % of Qz, with 5 %
// noise, written as plain columns Q R dR dQ with dQ the FWHM of that Gaussian.
bool writeBilayer(const std::string& folder)
{
    // b (fm) of the natural elements, from scattering/nbdat3.dat.
    const double bH = -3.7409, bC = 6.6484, bN = 9.36, bO = 5.805, bP = 5.13;
    const double headB = 10 * bC + 18 * bH + bN + 8 * bO + bP, headVolume = 319.0;
    const double tailB = 26 * bC + 54 * bH, tailVolume = 782.0;
    const double area = 60.0, headThickness = 8.0, tailThickness = 14.0;
    const double oxideNb = 3.47e-6, oxideWater = 0.15, silicon = 2.07e-6, roughness = 3.0;
    const double resolution = 0.03, noise = 0.05, fwhm = 2.0 * std::sqrt(2.0 * std::log(2.0));
    struct Contrast {
        const char* file;
        const char* name;
        double water;
    };
    const Contrast contrasts[] = {{"bilayer_d2o.txt", "D2O", 6.35e-6}, {"bilayer_smw.txt", "SMW", 2.07e-6},
                                  {"bilayer_h2o.txt", "H2O", -0.56e-6}};
    // The Nb (A^-2) of a part: its molecules fill V/(A t) at b/V (1 fm = 1e-5 A), the water the rest.
    auto part = [&](double b, double volume, double thickness, double water) {
        const double fraction = volume / (area * thickness);
        return fraction * b * 1e-5 / volume + (1 - fraction) * water;
    };
    constexpr int kPoints = 120;
    Counts draws(20261219);
    for (const Contrast& c : contrasts) {
        const double heads = part(headB, headVolume, headThickness, c.water);
        const double tails = part(tailB, tailVolume, tailThickness, c.water);
        const std::vector<Layer> layers = {
            {10.0, (1 - oxideWater) * oxideNb + oxideWater * c.water, roughness},  // oxide
            {headThickness, heads, roughness},  {tailThickness, tails, roughness},
            {tailThickness, tails, roughness},  {headThickness, heads, roughness},
            {0.0, c.water, roughness},
        };
        std::string text = std::string("# example: DMPC bilayer on silicon oxide against ") + c.name +
                           ", made up, not measured\n"
                           "# DMPC 60 A2 per molecule, heads 8 A, tails 14 A a leaflet; oxide 10 A with 15 % water\n"
                           "# Q (1/A)  R  dR  dQ (FWHM, 1/A)\n";
        for (int i = 0; i < kPoints; ++i) {
            const double qz = 0.008 * std::pow(0.3 / 0.008, static_cast<double>(i) / (kPoints - 1));
            const double sQz = resolution * qz;
            const double truth = smearedReflectivity(layers, silicon, qz, sQz);
            char line[128];
            std::snprintf(line, sizeof line, "%.6e %.6e %.6e %.6e\n", qz, truth * (1 + noise * draws.normal()),
                          noise * truth, fwhm * sQz);
            text += line;
        }
        if (!writeBytes(folder + "/" + c.file, text)) return false;
    }
    return true;
}

// A series of 20 runs of a polymer film on silicon that swells from 200 to 260 A in equal steps,
// under vacuum, at the k of reflectivity.txt, with 5 % noise: the curve files tv0201.01 to
// tv0220.01, numbered as a repeated reduction numbers its runs.
bool writeSwellingSeries(const std::string& folder)
{
    constexpr int kRuns = 20;
    const double noise = 0.05;
    std::vector<double> k;
    for (int i = 0; i < 150; ++i)
        k.push_back(0.004 + i * 0.0005);
    Counts draws(20261217);
    for (int run = 1; run <= kRuns; ++run) {
        const double d = 200.0 + 60.0 * (run - 1) / (kRuns - 1);
        const std::vector<double> r = stackReflectivity({{d, 4.5e-6, 4.0}, {0.0, 2.07e-6, 3.0}}, 0.0, k);
        std::vector<float> x, y, dy;
        for (std::size_t i = 0; i < k.size(); ++i) {
            x.push_back(static_cast<float>(k[i]));
            y.push_back(static_cast<float>(r[i] * (1 + noise * draws.normal())));
            dy.push_back(static_cast<float>(noise * r[i]));
        }
        char name[16], title[96];
        std::snprintf(name, sizeof name, "tv%04d.01", 200 + run);
        std::snprintf(title, sizeof title, "TV%04d.01 example: swelling film, run %d of %d, %.1f A, made up, not measured",
                      200 + run, run, kRuns, d);
        if (!writeCurve(folder + "/" + name, title, x, y, dy))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    NXMSetError(nullptr, [](void*, char*) {});   // failures are reported by file name below

    // Curves versus k: the film and the bare substrate.
    std::vector<float> x, y, dy, ys, dys;
    for (int i = 0; i < 150; ++i) {
        double k = 0.004 + i * 0.0005;
        double r = filmReflectivity(k, kNickel, kNickelThickness, kSilicon) + 2e-6;
        double s = filmReflectivity(k, kSilicon, 0.0, kSilicon) + 2e-6;
        x.push_back(static_cast<float>(k));
        y.push_back(static_cast<float>(r));
        dy.push_back(static_cast<float>(0.03 * r + 2e-7));
        ys.push_back(static_cast<float>(s));
        dys.push_back(static_cast<float>(0.03 * s + 2e-7));
    }
    if (!writeCurve(folder + "/reflectivity.txt", "TV0001.01 example: 500 A nickel on silicon, R versus k (A-1)", x,
                    y, dy) ||
        !writeCurve(folder + "/substrate.txt", "TV0003.01 example: bare silicon, R versus k (A-1)", x, ys, dys) ||
        !writeOrso(folder + "/reflectivity.ort", x, y, dy, ys, dys))
        return 1;

    x.clear();
    y.clear();
    dy.clear();
    for (int i = 0; i <= 120; ++i) {
        double l = 1.0 + i * 0.025;
        double v = 20.0 + 1000.0 * std::exp(-0.5 * (l - 2.5) * (l - 2.5) / (0.2 * 0.2));
        x.push_back(static_cast<float>(l));
        y.push_back(static_cast<float>(v));
        dy.push_back(static_cast<float>(std::sqrt(v)));
    }
    if (!writeCurve(folder + "/gaussian_peak.txt",
                    "TV0002.01 example: Gaussian peak at 2.5 A, sigma 0.2 A, background 20", x, y, dy))
        return 1;

    // The run set: direct beam, the film at two angles, a background (angle -1: no beam).
    Counts counts;
    const Run direct = drawRun(counts, "tv0100", "TV0100 example direct beam 3600 s", "direct beam", 3600, 0);
    const Run low = drawRun(counts, "tv0101", "TV0101 example Ni 500 A on Si, 0.5 deg, 3600 s", "Ni/Si 0.5deg", 3600, 0.5);
    const Run high = drawRun(counts, "tv0102", "TV0102 example Ni 500 A on Si, 1.5 deg, 3600 s", "Ni/Si 1.5deg", 3600, 1.5);
    const Run background = drawRun(counts, "tv0103", "TV0103 example background 3600 s", "background", 3600, -1);
    for (const Run* run : {&direct, &low, &high, &background})
        if (!writeRawCountFile(folder, *run) || !writeNexusRun(folder, *run))
            return 1;
    if (!writeReducedSpectrum(folder, low, direct, background, "TV0101.01 example: Ni 500 A on Si at 0.5 deg, reflectivity") ||
        !writeReducedSpectrum(folder, high, direct, background, "TV0102.01 example: Ni 500 A on Si at 1.5 deg, reflectivity"))
        return 1;

    // Detector maps, one draw each.
    if (!writeBinaryMap(folder + "/xy0001.2d", drawMap(counts)) || !writeXmlMap(folder + "/xy0002.xml", drawMap(counts)) ||
        !writeNexusMap(folder + "/xy0003.nxs", drawMap(counts)) ||
        !writeDetectorFile(folder + "/xy0004.dat", drawMap(counts)))
        return 1;

    // Reflectivities computed by the engine's kernel: a film measured through silicon against
    // D2O, the same against three waters, a series of a swelling film, a lipid bilayer against
    // three waters, and a multilayer with each point's own resolution.
    if (!writeFilmAgainstD2O(folder + "/film_d2o.ort") || !writeContrasts(folder + "/contrasts.ort") ||
        !writeSwellingSeries(folder) || !writeBilayer(folder) || !writeMultilayer(folder + "/multilayer.ort"))
        return 1;
    return 0;
}
