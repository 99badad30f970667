// The engine's data for one call: settings and layer table of the fit parameter file, the
// measured spectra, and the stop that ends a call early with its listing line.
#pragma once

#include "engine/model/shared_grid_smearing.h"

#include <array>
#include <complex>
#include <string>
#include <vector>

namespace sepdrin {

inline constexpr int kMaxPoints = 500;            // points stored per data file
inline constexpr int kMaxLayerLines = 300;        // lines of the layer table
inline constexpr int kMaxFinePoints = 1000000;    // fine k values per grid
inline constexpr std::size_t kNameColumns = 44;   // a file name line: columns 1-44
inline constexpr std::size_t kTitleLength = 132;  // the title line of a curve file

// Single-precision constants of the engine, widened to double.
inline constexpr double kAbsorptionDivisor = 3.5999999046325684;  // 3.6
inline constexpr double kCloseNb = 9.999999974752427e-7;          // 1E-6

// A condition the engine cannot go on from: `line` is written to the fit listing, every file
// is closed, the status file is left as it was, and the entry point returns.
struct EngineStop {
    std::string line;
};

// One layer line of the fit parameter file (line 1 the top of the stack, the last the substrate).
struct LayerLine {
    long long smoothness = 0;  // "mou": factor of this line's smoothness term, 0 none
    long long nbMark = 0;
    double nb1 = 0.0;          // 10⁻⁴ Å⁻²
    double nb2 = 0.0;
    double absorption = 0.0;
    double incoherent = 0.0;
    long long thicknessMark = 0;
    double thickness = 0.0;    // Å
    long long roughnessMark = 0;
    double roughness = 0.0;    // Å, interface above this line
};

// Lines 7 to 16 of the fit parameter file, as read (the angular spread already chosen by the
// fixed-angle setting, the constraint already multiplied by 100).
struct FitSettings {
    long long maxIterations = 0;
    long long errorFlag = 0;
    long long profileWanted = 0;
    double wavelength = 0.0;
    double angularSpreadWave = 0.0;   // line 8, full width (degrees)
    double wavelengthSpread = 0.0;    // full width
    double theta = 0.0;               // degrees, as read
    double angularSpreadAngle = 0.0;  // line 9, full width
    long long doubleFit = 0;
    long long constantDl = 0;
    long long abscissaType = 0;
    long long fixedAngle = 0;
    double kMin = 0.0;
    double kMax = 0.0;
    long long highQWeight = 0;
    double thicknessMin = 0.0, thicknessMax = 0.0, thicknessStep = 0.0;
    double roughnessMin = 0.0, roughnessMax = 0.0, roughnessStep = 0.0;
    double nbMin = 0.0, nbMax = 0.0, nbStep = 0.0;
    long long fitCoef = 0;
    double coef = 0.0;
    double multiplicationFactor = 0.0;
    long long fitResolution = 0;
    double resolutionStep = 0.0;
    double constraint = 0.0;
    double angularSpread = 0.0;  // the full width the fixed-angle setting chooses

    bool isDoubleFit() const { return doubleFit != 0; }
};

// The whole fit parameter file.
struct FitParameterFile {
    // data file 1, profile file 1, calculated-curve file 1, data file 2, profile file 2,
    // calculated-curve file 2: columns 1-44 of lines 1-6, trailing blanks dropped.
    std::array<std::string, 6> names;
    FitSettings settings;
    std::vector<LayerLine> lines;  // at least one
    int fittedParameters = 0;

    int layerCount() const { return static_cast<int>(lines.size()) - 1; }  // N
    const std::string& dataFile(int spectrum) const { return names[spectrum == 1 ? 0 : 3]; }
    const std::string& profileFile(int spectrum) const { return names[spectrum == 1 ? 1 : 4]; }
    const std::string& curveFile(int spectrum) const { return names[spectrum == 1 ? 2 : 5]; }
};

// One measured spectrum after conversion and cleaning: k increasing, index 0..n−1.
struct Spectrum {
    std::string title;                  // the data file's first line, 132 characters
    int pointsRead = 0;                 // point lines of the data file
    std::vector<double> k, r, sigma;
    std::vector<double> lambda;         // wavelength of each point where the abscissa defines one
    std::vector<double> scaledR, scaledSigma;  // coef × R, coef × σ
    std::vector<double> sQz;            // σ of Qz of each point from an ORSO file (NaN: none); empty otherwise
    // Each point's resolution kernel in k from an ORSO file that holds one (abscissae in Å⁻¹,
    // weights summing to 1); empty otherwise.
    std::vector<reflectivity::TabulatedKernel> kernels;

    int size() const { return static_cast<int>(k.size()); }
    void rescale(double coef)
    {
        scaledR.resize(r.size());
        scaledSigma.resize(sigma.size());
        for (std::size_t i = 0; i < r.size(); ++i) {
            scaledR[i] = coef * r[i];
            scaledSigma[i] = coef * sigma[i];
        }
    }
};

}  // namespace sepdrin
