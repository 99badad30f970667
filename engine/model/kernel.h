// The reflectivity kernel: specular neutron reflectivity of a layer stack by the recursive
// method with interface roughness factors, and its Gaussian resolution average over a fine k grid.
//
// Shared by the reflectivity engine (sepdrin35) and the multilayer library (vostane); no Qt.
// Everything is double precision. Nothing here checks for undefined values: a NaN or an infinity
// in the input comes out as a NaN or an infinity, never as an ordinary number.
//
// Stable interface:
//   LayerStack              the stack as plain arrays (lines 1..N+1 at [0..N])
//   StackKernel             prepares a stack once, then gives |r|² at any k
//   reflectivityAt          one-shot |r|² at one k
//   LinesShared             lines a stack has the same as the one before taken, not computed
//   WeightRule / LastCell   how the 21 Gaussian cell weights of a window are made
//   ResolutionWindow        21 fine indices with their weights and the sum of the weights
//   setWindowWeights        fills a window's weights from the fine grid (once per grid build)
//   averageOverWindow       Σ g·R / Σ g over one window
//   WindowTable             the windows laid out to be averaged eight at a time
//   averageOverWindows      averageOverWindow of a table's windows, bit for bit
#pragma once

#include "engine/model/kernel_lines.h"

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace reflectivity {

inline constexpr double kTwoPi = 6.283185307179586;
// kz² = k² − factor·ρ with ρ in 10⁻⁴ Å⁻²: 4π·10⁻⁴, computed as 0.0002 × 2π.
inline constexpr double kDensityFactor = 0.0002 * kTwoPi;

// A layer stack: vacuum above line 1, lines 1..N of finite thickness, line N+1 the substrate.
// Line i is stored at index i−1 of every array; each array has N+1 entries.
struct LayerStack {
    int layers = 0;                               // N (0: line 1 is the substrate)
    const std::complex<double>* density = nullptr;  // ρ of each line (imaginary part ≤ 0 absorbs)
    // Optional, may be null: a k-proportional loss. At wave vector k the imaginary part of
    // ρ(i) is Im ρ(i) − densitySlope(i)·k.
    const double* densitySlope = nullptr;
    const double* thickness = nullptr;            // Å; the substrate's is never used
    const double* roughness = nullptr;            // Å; roughness(i) belongs to the interface above line i
    double densityFactor = kDensityFactor;        // kz² = k² − densityFactor·ρ
};

// The roughness factor of an interface between media of normal wave vectors a and b:
// exp(−2·a·b·σ²) for σ > 0, exactly 1 otherwise.
std::complex<double> roughnessFactor(std::complex<double> a, std::complex<double> b, double sigma);

// The ways the recursion can be computed: one k at a time, four (AVX2) or eight (AVX-512) at a
// time with the system's vector exponential and trigonometric functions (within a few units in
// the last place of the scalar ones). The best one the processor has is chosen at run time.
enum class KernelPath { Scalar, Avx2, Avx512 };
bool kernelPathAvailable(KernelPath path);
KernelPath bestKernelPath();
const char* kernelPathName(KernelPath path);
// The path evaluations take: the best one, unless tests or benchmarks chose another that the
// processor has (useKernelPath returns false and changes nothing for one it lacks).
KernelPath kernelPathInUse();
bool useKernelPath(KernelPath path);
void useBestKernelPath();

// An evaluation of at least this many fine points times lines is split over the worker
// threads (worker_pool.h); a smaller one stays on the calling thread, where splitting does not pay.
inline constexpr std::size_t kSplitWork = 32768;
// A split evaluation has up to this many blocks a thread, each of at least kMinBlockPoints; and
// more, smaller ones down to one vector step of eight points, while each still holds
// kMinBlockWork points times lines (some 30 µs): a thread that the system runs slower, or late,
// then leaves its share to the others instead of holding the evaluation.
inline constexpr std::size_t kBlocksPerThread = 4;
inline constexpr std::size_t kMinBlockPoints = 64;
inline constexpr std::size_t kMinBlockWork = 4096;

// The reflectivity of a stack, prepared once per stack (the arrays are copied, so the stack may
// change afterwards; call prepare again to take the change). Not thread-safe per object.
// Every k is computed on the best path whatever the count, so one k gives the same |r|² alone,
// in any block and with any number of threads.
class StackKernel {
public:
    StackKernel() = default;
    explicit StackKernel(const LayerStack& stack) { prepare(stack); }
    void prepare(const LayerStack& stack);

    // |r|² at wave vector k (Å⁻¹).
    double reflectivity(double k) const;
    // The complex reflection amplitude r at k.
    std::complex<double> amplitude(double k) const;
    // |r|² at count wave vectors k[0..count) into out[0..count), split over the worker threads
    // when the evaluation is large.
    void reflectivity(const double* k, std::size_t count, double* out) const;
    // The same on a chosen path (one the processor has), on the calling thread only.
    void reflectivity(const double* k, std::size_t count, double* out, KernelPath path) const;

private:
    using Line = detail::KernelLine;
    std::vector<Line> lines_;  // N+1 entries
    int layers_ = 0;
    bool sloped_ = false;
};

// While it lives, the stacks evaluated on the calling thread on a vector path keep what each of
// their lines gives at each k (its normal wave vector, its phase, the coefficient of the
// interface above it) for the next stack evaluated there, which takes it for each line it has the
// same at the same k values instead of computing it: the members of a joint fit, whose layers are
// shared, evaluated one after the other. What is taken is what would be computed, bit for bit.
// With `shared` false the stacks keep and take nothing while it lives, whatever an outer one says.
class LinesShared {
public:
    explicit LinesShared(bool shared = true);
    ~LinesShared();
    LinesShared(const LinesShared&) = delete;
    LinesShared& operator=(const LinesShared&) = delete;

private:
    bool outer_;
};

// |r|² of a stack at one k (prepares the stack each call; use StackKernel for many k).
double reflectivityAt(const LayerStack& stack, double k);

// Number of fine points of one resolution window: 10 intervals on each side of the centre.
inline constexpr int kWindowPoints = 21;
inline constexpr int kWindowCentre = 10;  // 0-based slot of the data point itself

// Where the cell of the last fine point of a window ends.
enum class LastCell {
    PreviousStep,  // K21 + (K20 − K19)/2: half the step between the 19th and 20th points
    OwnStep,       // K21 + (K21 − K20)/2: half the step between the 20th and 21st points
};

struct WeightRule {
    LastCell lastCell = LastCell::PreviousStep;
    double ln2 = 0.6931471824645996;  // ln 2 as used in the Gaussian exp(−ln2·Δk²/w²)
};

// The engine's rule: last cell by the previous step, ln 2 as a single-precision value.
inline constexpr WeightRule kEngineWeightRule{LastCell::PreviousStep, 0.6931471824645996};

// One data point's resolution window over the fine grid: 21 fine indices (0-based, increasing,
// index[kWindowCentre] the point's own k), the weight g of each and Σ g in slot order.
struct ResolutionWindow {
    std::int32_t index[kWindowPoints];
    double weight[kWindowPoints];
    double total;
};

// Fills window.weight and window.total from the fine grid k values and the point's half width
// at half maximum w (> 0): g_m = cell width × exp(−ln2·(K_m − K_centre)²/w²), the cells bounded
// by the mid-points between neighbouring window points.
void setWindowWeights(const double* fineK, double halfWidth, WeightRule rule, ResolutionWindow& window);

// Σ g_m·R(index_m) / Σ g_m over one window, R the fine reflectivities.
inline double averageOverWindow(const ResolutionWindow& window, const double* fineR)
{
    double sum = 0.0;
    for (int m = 0; m < kWindowPoints; ++m) sum += window.weight[m] * fineR[window.index[m]];
    return sum / window.total;
}

// A grid's windows laid out to be averaged eight at once: in groups of eight windows, each
// slot's fine indices and weights of the group side by side (the last group made whole with
// windows of weight 0 at index 0). Made again whenever the windows change.
struct WindowTable {
    static constexpr std::size_t kGroup = 8;
    std::size_t count = 0;            // windows
    std::vector<std::int32_t> index;  // [(group · kWindowPoints + slot) · kGroup + window of the group]
    std::vector<double> weight;       // the same
    std::vector<double> total;        // [group · kGroup + window of the group]

    void build(const ResolutionWindow* windows, std::size_t count);
};

// averageOverWindow of the table's windows into out[0..table.count), bit for bit: each window
// is summed in its own slot order, eight side by side where the processor has AVX2.
void averageOverWindows(const WindowTable& table, const double* fineR, double* out);

}  // namespace reflectivity
