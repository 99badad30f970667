// The settings of the fit methods past the step search (least squares, differential evolution,
// posterior sampling), read from the optional file "sepdrin35.cfg" of the call's folder: one
// "key = value" a line, "#" starts a comment, blank lines allowed, CR LF or LF, a UTF-8
// byte-order mark allowed.
#pragma once

#include <string>

namespace sepdrin {

inline constexpr const char* kMethodSettingsFileName = "sepdrin35.cfg";

// The method a call runs: each reads and checks its own keys, and refuses a key no method knows.
enum class FitMethod { LeastSquares, Evolution, Sampler };

// What is minimised or sampled: "log" the engine's cost Σ((ln Rc − ln R)·R/σ)², "chi2" the plain
// χ² on R, Σ((Rc − R)/σ)².
enum class CostKind { Log, Chi2 };
// How a calculated point is smeared: "part" the engine's 21-point resolution window (the step
// search's curve), "gaussian", the default, the exact Gaussian of the same width, every point's
// averaged from one fine grid of the data set, "kernel" each point's own resolution kernel that
// its ORSO data file holds (the instrument's, from the reduction), from such a grid.
enum class Smearing { Part, Gaussian, Kernel };
// Where each point's resolution comes from: "boxes" the fit parameter file, "file" the σ of Qz
// that an ORSO data file gives for each point (smeared by the exact Gaussian).
enum class ResolutionSource { Boxes, File };

// What the dQ column of a plain data file holds: the full width at half maximum of each point's
// Gaussian resolution in Q, or its σ.
enum class DqKind { Fwhm, Sigma };

// Where the sampler's walkers start: around the least-squares minimum of the values of the fit
// parameter file, or around the minimum the differential evolution finds within the bounds.
enum class SamplerStart { LeastSquares, Evolution };

struct MethodSettings {
    CostKind cost = CostKind::Log;
    Smearing smearing = Smearing::Gaussian;
    // Whether the file names the smearing: without, a data file that holds each point's kernel
    // is smeared by it (with resolution = boxes).
    bool smearingNamed = false;
    ResolutionSource resolution = ResolutionSource::Boxes;
    long long maxEvaluations = 0;      // least squares, differential evolution
    unsigned long long seed = 1;       // differential evolution, sampler
    long long population = 0;          // differential evolution, per island; 0: from the fitted values
    long long walkers = 0;             // sampler; 0: from the fitted values
    long long steps = 1000;
    long long burn = 0;
    long long thin = 1;
    bool resume = false;
    SamplerStart start = SamplerStart::LeastSquares;
    // Data files 1 and 2 by their full names, any length (data_file_1, data_file_2), in place of
    // the 44 columns of lines 1 and 4 of "sepdrin35.in"; empty: the fit parameter file's. Every
    // method reads them, a joint member and a series run from their own folder's file.
    std::string dataFile[2];
    DqKind dq = DqKind::Fwhm;
};

// Defaults and ranges.
inline constexpr long long kLeastSquaresEvaluations = 10000;
inline constexpr long long kEvolutionEvaluations = 400000;
inline constexpr long long kMaxEvaluationsLimit = 1000000000;
inline constexpr unsigned long long kMaxSeed = 4294967295ULL;
inline constexpr long long kMinPopulation = 5, kMaxPopulation = 10000;
inline constexpr long long kMaxWalkers = 100000;
inline constexpr long long kMaxSteps = 1000000000;

// The defaults of `method`.
MethodSettings defaultMethodSettings(FitMethod method);

// The settings `text` (the file's bytes) gives `method`. A slip throws EngineStop with the one
// listing line that names the key and its range: a line that is not key = value, a key no method
// knows or given twice, a value of a key the method reads that is not one of its words or not a
// whole number in its range. Keys of the other methods are left unchecked.
MethodSettings parseMethodSettings(const std::string& text, FitMethod method);

// The settings of the folder's "sepdrin35.cfg", the defaults when there is none. A file that
// cannot be read (a folder of that name, no permission) throws EngineStop naming it.
MethodSettings readMethodSettings(const std::string& folder, FitMethod method);

// The words of the settings, as the file writes them.
const char* costName(CostKind cost);
const char* smearingName(Smearing smearing);
const char* resolutionName(ResolutionSource resolution);

}  // namespace sepdrin
