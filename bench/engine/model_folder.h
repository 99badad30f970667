// Files of the engine benchmarks' folders, and measured data that is the engine's own curve.
#pragma once

#include "engine/methods/fit_methods.h"
#include "engine_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace enginebench {

inline void write(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh folder under /tmp for one benchmark's files, removed with the object: its path, and its
// method settings file.
class BenchFolder {
public:
    BenchFolder()
    {
        char pattern[] = "/tmp/engine-bench-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder for the benchmark");
        path_ = pattern;
    }
    ~BenchFolder() { std::filesystem::remove_all(path_); }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    std::string path() const { return path_.string(); }
    void settings(const std::string& text) const { write(path_ / "sepdrin35.cfg", text); }

protected:
    std::filesystem::path path_;
};

// Writes into `folder` the engine's curve of `model` at the k values of `grid` as "data1.dat"
// titled `title`, σ a tenth of R, and leaves `model` without iterations as "sepdrin35.in".
inline void writeModelData(const std::filesystem::path& folder, enginetest::Parameters model,
                           const std::vector<enginetest::Point>& grid, const std::string& title)
{
    model.maxIterations = 0;
    write(folder / "sepdrin35.in", model.text());
    write(folder / "data1.dat", enginetest::curveFile(title, grid));
    write(folder / "sepdrin35.ou1", "0\r\n");
    sepdrin::runStepSearch(folder.string());
    const std::string calc = read(folder / "calc1.dat");
    std::vector<enginetest::Point> data;
    for (std::size_t at = calc.find("\r\n") + 2; at + 32 <= calc.size(); at = calc.find("\r\n", at) + 2) {
        const double r = std::stod(calc.substr(at + 11, 10));
        data.push_back({std::stod(calc.substr(at, 10)), r, r / 10.0});
    }
    write(folder / "data1.dat", enginetest::curveFile(title, data));
}

#ifdef SUITE_EXAMPLES
// The examples' film (examples/reflectivity.txt) as the fitting program's walk-through fits it:
// Nb and thickness of the nickel from 0.09 and 480 Å, up to 0.08 Å⁻¹.
class ExampleFolder : public BenchFolder {
public:
    ExampleFolder()
    {
        enginetest::Parameters p;
        p.names = {"reflectivity.txt", "toto", "fit.txt", "", "toto", ""};
        p.maxIterations = 100;
        p.errorFlag = 1;
        p.wavelength = 5.4;
        p.angularSpreadWave = 0.006;
        p.wavelengthSpread = 0.005;
        p.theta = 1.25;
        p.angularSpreadAngle = 0.006;
        p.fixedAngle = 1;
        p.kMin = 0.005;
        p.kMax = 0.08;
        p.thickness = {0, 2000, 1};
        p.roughness = {0, 30, 0.5};
        p.nb = {-0.02, 0.1, 0.0001};
        p.resolutionStep = 0.00001;
        p.layers = {{0, 0, 0.0, 0.0, 0, 0, 0, 0.0, 0, 0.0},
                    {0, 1, 0.09, 0.09, 0, 0, 1, 480.0, 0, 0.0},
                    {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 0.0}};
        write(path_ / "sepdrin35.in", p.text());
        write(path_ / "sepdrin35.ou1", "0\r\n");
        std::filesystem::copy_file(SUITE_EXAMPLES "/reflectivity.txt", path_ / "reflectivity.txt");
    }
};
#endif

// Nickel 300 Å on titanium 150 Å on silicon, 60 points from k = 0.01 written into `folder` as
// writeModelData does: both thicknesses, the nickel's roughness and Nb, the titanium's Nb, the
// silicon's roughness and, with `titaniumRoughness`, the titanium's roughness marked.
inline void writeNickelOnTitanium(const std::filesystem::path& folder, bool titaniumRoughness)
{
    enginetest::Parameters p;
    p.layers = {{0, 0, 0.0, 0.0, 0, 0, 0, 0.0, 0, 0.0},
                {0, 1, 0.094, 0.094, 0, 0, 1, 300.0, 1, 4.0},
                {0, 1, -0.0195, -0.0195, 0, 0, 1, 150.0, titaniumRoughness ? 1 : 0, 5.0},
                {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 1, 3.0}};
    p.thickness = {100, 400, 1};
    p.roughness = {0, 20, 1};
    p.nb = {-0.05, 0.15, 0.001};
    std::vector<enginetest::Point> grid;
    for (int i = 0; i < 60; ++i) grid.push_back({0.01 + 0.0015 * i, 1e-3, 1e-4});
    writeModelData(folder, p, grid, "TV0001.00 NiTi");
}

// A stack of `lines` lines: the incident medium, alternating nickel and titanium (with absorption
// and roughness), silicon.
inline std::vector<enginetest::Layer> multilayer(int lines)
{
    std::vector<enginetest::Layer> stack{{0, 0, 0.0, 0.0, 0, 0, 0, 0.0, 0, 0.0}};
    for (int i = 0; i < lines - 2; ++i) {
        const bool nickel = i % 2 == 0;
        const double nb = nickel ? 0.094 : -0.0195;
        stack.push_back({0, 0, nb, nb, nickel ? 1e-4 : 2e-4, 0, 0, nickel ? 60.0 + i % 5 : 50.0 + i % 3, 0, 4.0});
    }
    stack.push_back({0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 3.0});
    return stack;
}

// Four digits of ten values each in the middle of multilayer(10), one pass: the thickness,
// roughness and Nb of line 5 and the roughness of line 9.
inline void markFourDigitSweep(enginetest::Parameters& p)
{
    p.maxIterations = 1;
    p.thickness = {55, 64, 1};
    p.roughness = {1, 10, 1};
    p.nb = {0.090, 0.0995, 0.001};
    p.layers[5].thicknessMark = 1;
    p.layers[5].roughnessMark = 1;
    p.layers[5].nbMark = 1;
    p.layers[9].roughnessMark = 1;
}

}  // namespace enginebench
