// The reduction program's working record: the current curve, the beam just read, the plot
// state, the repeated-reduction state and the files and folders that the windows and the
// reduction routines share for the whole run of the program.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace reduction {

constexpr int kMaxPoints = 1024;
using PointArray = std::array<float, kMaxPoints + 1>;   // index 0 unused, points 1..NbPoints

// The plot window's options kept between runs: auto scale, error bars, the states of
// "Linear", "Log", "Lambda" and "Q" (-1 selected, 0 not), the texts of Xmin, Xmax, Ymin, Ymax.
// All clear until a parameter file is read.
struct SavedPlotOptions {
    std::int16_t autoScale = 0;
    std::int16_t errorBars = 0;
    std::int16_t linear = 0;
    std::int16_t log = 0;
    std::int16_t lambda = 0;
    std::int16_t q = 0;
    std::string xMin, xMax, yMin, yMax;
};

struct WorkingRecord {
    // Current curve.
    PointArray XData{};
    PointArray YData{};
    PointArray ZData{};
    std::int16_t NbPoints = 0;
    std::int16_t ConstantBeam = 0;
    float DeltaTheta = 0.0f;

    // Count-rate correction coefficients.
    float coefx = -8.5724f;
    float coefx2 = -31.229f;
    float aux236 = 1.0f;

    // Beam reading. BeamDuration and BeamMonitor are the summed counting time and monitor
    // count of the beam as numbers (the header fields keep only their leading characters when
    // a sum outgrows them); the normalisations use these.
    std::string BeamText;
    // The caption of the beam box whose text BeamText is (named in ReadBeam's refusals), and
    // whether ReadBeam refused that text with a message of its own (a typed constant that is
    // not one number or is out of range, a curve file it cannot read, a sum beyond the range
    // of a number): the reduction then stops without a result.
    std::string BeamBox;
    bool BeamRefused = false;
    std::string BeamFileName;
    std::string BeamHeader = std::string(256, ' ');
    double BeamDuration = 0.0;
    double BeamMonitor = 0.0;
    std::string CurrentFileName;
    std::string CurrentHeader = std::string(256, ' ');
    // The paths of the data and curve files opened for the curve the record holds (all the
    // beams of the last reduction, or the one beam of the last view): no save may replace them.
    std::vector<std::string> FilesRead;
    // How many of FilesRead, from the first, are the reflected beam's runs when the record holds
    // a reduced reflectivity; 0 when it holds a beam (its saves get no ORSO file).
    std::size_t ReflectedFilesRead = 0;

    // The data file read last.
    std::string FileHeader = std::string(256, ' ');
    PointArray FileCounts{};
    std::int16_t FileChannelCount = 0;

    // Plot state.
    std::int16_t PlotShown = 0;
    std::int16_t PlotContent = 0;   // 0 nothing, 1 direct, 2 direct background, 3 reflected,
                                    // 4 reflected background, 5 reflectivity
    float PlotXMin = 0.0f, PlotXMax = 0.0f;
    float PlotYMin = 0.0f, PlotYMax = 0.0f;
    std::int16_t PlotLogY = 0;
    SavedPlotOptions plotOptions;

    // Repeated reductions.
    std::int16_t RunOffset = 0;
    bool AllInOneRun = false;

    // Files and folders.
    std::string workingFolder;
    std::string parameterFileName = "tovrel.par";
    std::string SaveFolder;
};

}  // namespace reduction
