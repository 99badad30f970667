// Resolution of the measured points and the fine k grid of one spectrum: each point's half
// width (MDK), the local fine step (MDDELTA), the grid and each point's 21-point window
// (RESPOINT) with its Gaussian weights, computed once per grid build.
#pragma once

#include "engine/model/engine_data.h"
#include "engine/model/kernel.h"
#include "engine/model/engine_lines.h"

#include <string>
#include <vector>

namespace sepdrin {

// The resolution quantities derived from the settings once the spectra are read.
struct Resolution {
    long long fixedAngle = 0;
    long long constantDl = 0;
    double halfAngularSpread = 0.0;     // Δθ (degrees)
    double halfWavelengthSpread = 0.0;  // Δλ
    double wavelength = 0.0;            // λ of line 8
    double theta = 0.0;                 // degrees; the middle of spectrum 1 in the fixed-wavelength mode
    double deltaK = 0.0;                // ΔK = Δθ·(π/180)·2π/λ
    double relativeAngularSpread = 0.0; // Δθ/θ
    double fourPiSinTheta = 0.0;        // fixed-angle mode only

    // Sets Δθ/θ and ΔK from the current Δθ and θ.
    void refreshDerived();
};

// Builds the resolution of a call: halves the spreads, replaces θ in the fixed-wavelength mode
// by the angle of the middle of spectrum 1's k range, and derives the rest.
Resolution makeResolution(const FitSettings& settings, const Spectrum& spectrum1);

// Half width at half maximum of a point of wave vector k and point wavelength lambda.
// The constant dl/l values other than 0 and 1 of the fixed-angle mode are refused beforehand.
double halfWidth(const Resolution& resolution, double k, double lambda);

// The fine grid of one spectrum.
struct FineGrid {
    std::vector<double> width;  // w of each data point
    std::vector<double> k;      // the fine k values, NF of them
    bool withResolution = false;
    // With resolution: each data point's window over k (0-based indices) and its weights.
    std::vector<reflectivity::ResolutionWindow> windows;
    // The same windows laid out to be averaged eight at once: made with them and made again where
    // their weights change; an average takes it only while it holds every window.
    reflectivity::WindowTable table;

    int size() const { return static_cast<int>(k.size()); }
    // The centre k of data point i (0-based): its own k.
    double centreK(int i) const { return withResolution ? k[windows[i].index[reflectivity::kWindowCentre]] : k[i]; }
};

// Builds the grid of one spectrum. With resolution, `gridLine` receives the listing's free line
// (NF and n); without, it is left empty. Throws EngineStop with the listing line when the grid
// cannot be built ("erreur de sens", "pas assez d écart", more than `capacity` points, a step
// that is not finite or not positive); for "pas assez d écart" the grid is complete and
// `gridLine` already holds its line, which the listing shows before the stop line.
void buildFineGrid(const Resolution& resolution, const Spectrum& spectrum, FineGrid& grid,
                   std::string& gridLine, int capacity = kMaxFinePoints);

}  // namespace sepdrin
