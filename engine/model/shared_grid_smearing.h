// Each data point's exact Gaussian resolution average from one fine grid shared by the whole
// data set.
//
// The grid is made of panels of a few Gauss–Legendre nodes each. A panel is as narrow as the
// narrowest Gaussian over it and the shortest fringe the stack can make require, and the panels
// shrink geometrically towards each critical wave vector of the stack, where the reflectivity
// turns sharply (a true corner at the substrate's). Every point takes the nodes within its own
// reach (±r σ, r such that the neglected tails stay under the accuracy asked), so points whose
// Gaussians overlap share nodes. A point's weights are its Gaussian at the nodes times the
// nodes' quadrature weights, renormalised to 1 over the range used; below k = 0 the
// reflectivity is even in k, so a node's weight also takes the Gaussian at its mirror.
//
// The smeared curve is the reflectivity computed once at the nodes with the stack's kernel, then
// each point's weighted sum, eight nodes at a time where the processor has AVX2 (the kernel's
// vector path), as the window table's average is (kernel.h). Each point's sum runs in the same
// order on every path, so the average is the same bits on any path, and the curve the same bits
// with any number of threads.
//
// No Qt. Everything is double precision.
#pragma once

#include "engine/model/kernel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace reflectivity {

// What the grid of a data set is made for: the stack's fringes and where it turns sharply.
struct SmearingDesign {
    // The lines above the substrate that share a density: their total thickness (Å) and k² of
    // their critical wave vector (densityFactor·Re ρ, zero or negative where they have none).
    struct Lines {
        double thickness;
        double criticalSquare;
        bool operator==(const Lines&) const = default;
    };
    std::vector<Lines> lines;
    // The lines of the other stacks the grid serves (joint members on the same points), each
    // stack's apart: the optical thickness is the largest of any stack's.
    std::vector<std::vector<Lines>> others;
    // The critical wave vectors (Å⁻¹) of the stack's lines and substrate, where the reflectivity
    // turns sharply: a true corner at the substrate's, which `corners` holds too.
    std::vector<double> edges;
    std::vector<double> corners;
    // The relative accuracy asked of each smeared point.
    double accuracy = 1e-5;
    // The fraction by which each σ may grow, or shrink, before the grid must be rebuilt: the
    // grid is made wide and dense enough for σ·(1 + headroom) and σ/(1 + headroom).
    double headroom = 0.1;

    // The stack's optical thickness at k (Å), which the panels follow: the total thickness far
    // above the critical wave vectors (the shortest fringe period there is π over it). Near each,
    // the phase of the fringes turns faster (d·k/|kz| a line: half its derivative in k) and
    // their shape sharpens as the interfaces reflect nearly all, so a line counts
    // d·(k/|kz|)·max(1, k/|kz|).
    double opticalThickness(double k) const;
    // The largest total thickness of a stack's lines (Å).
    double thickness() const;
    // The stacks, edges and corners of `other` served too: a grid of both serves each.
    void include(const SmearingDesign& other);

    bool operator==(const SmearingDesign&) const = default;
};

// The design of a stack: its lines above the substrate (lines 1..N) grouped by density, and the
// critical wave vector of each line of positive density (k² = densityFactor·Re ρ).
SmearingDesign smearingDesignOf(const LayerStack& stack, double accuracy = 1e-5);

// The design a grid is made for that serves every design which rounds to the same: each critical
// wave vector other than a corner on a lattice of ratio 1 + GaussianSmearing::kEdgeMove (within
// half a step of its own), each line's k² with it, each line's thickness up to a lattice of ratio
// kThicknessStep, and the corners as they are. A fit whose steps move an Nb or a thickness past
// what the grid of its start serves takes one grid for all the steps that round alike, and the
// grid depends on the values alone, never on the values evaluated before.
SmearingDesign roundedDesign(const SmearingDesign& design);
inline constexpr double kThicknessStep = 1.05;

// Every point's weights laid out for the vector path. A point's nodes are consecutive, so its
// average is one dot product of its weights with the reflectivities from its first node on:
// the weights of point i start at at[i], `length[i]` of them (a whole number of vector steps of
// kStep, made whole with weight 0, the first node moved back where the last step would pass the
// grid's end), and are summed kStep lanes side by side, the lanes added in a fixed order.
struct SmearingTable {
    static constexpr std::size_t kStep = 8;
    std::size_t count = 0;           // points
    std::vector<std::size_t> first;  // each point's first node
    std::vector<std::size_t> at;     // where its weights start
    std::vector<std::size_t> length;
    std::vector<double> weight;
};

// A point's own resolution kernel as a table (the instrument's, from the reduction): abscissae
// in k (Å⁻¹), increasing, and weights summing to 1, each the kernel's probability over its cell
// (half the spacing either side, within the ends). Its density is taken piecewise linear through
// each weight over its cell's width, and 0 outside the first and last abscissae.
struct TabulatedKernel {
    std::vector<double> k, weight;
};

class GaussianSmearing {
public:
    // Designs the grid for the points k[0..count) (Å⁻¹, any order) of Gaussian σ sigma[i]
    // (Å⁻¹) and computes their weights. Throws std::invalid_argument naming the point (from 1)
    // whose k is not a finite number or whose σ is not finite and positive (or below 1e-9 of
    // its k), or when the design
    // is not (a thickness, a k² or an edge that is not finite, a thickness below 0, an accuracy
    // not between 0 and 1).
    void build(const double* k, const double* sigma, std::size_t count, const SmearingDesign& design);
    // The same for a constant dQ/Q: σ = relative·k at every point.
    void build(const double* k, double relative, std::size_t count, const SmearingDesign& design);

    // Designs the grid for points each averaged over its own kernel, kernels[0..count), and
    // computes their weights: a node's weight is the integral of the kernel's density (the
    // mirror's added below k = 0) times the node's interpolating polynomial among its panel's
    // nodes, exact for the straight pieces of the density and its ends, renormalised to 1. The
    // grid is as dense as the stack's fringes and each table's narrowest spacing ask. Throws
    // std::invalid_argument naming the point (from 1) whose kernel has fewer than two
    // abscissae, abscissae or weights that are not finite, abscissae out of order, a weight
    // below 0 or weights that do not sum to 1 within 1e-6; or when the design is not (as above).
    void build(const TabulatedKernel* kernels, std::size_t count, const SmearingDesign& design);

    // New σ for every point, on the same grid: true when the grid reaches every new Gaussian
    // (wide and dense enough), and the weights are then those of the new σ. False when it does
    // not, or a σ is not finite and positive: nothing changes, and the grid must be built again.
    bool reweigh(const double* sigma);
    // The panels serve the stack of `design`, as they serve the one they were made for: no corner
    // of it inside a panel (a corner that moved off the panel edge made for it), every other
    // critical wave vector within the grid no more than kEdgeMove of its own from one the grid
    // was made for, and the stack no thicker than the headroom allows. False: build again.
    bool serves(const SmearingDesign& design) const;
    static constexpr double kEdgeMove = 0.02;
    // A σ below this fraction of its k is refused: its panels would be lost in the rounding of k.
    static constexpr double kSmallestSigma = 1e-9;

    // The fine k values, increasing and not negative: the reflectivity is wanted there.
    const std::vector<double>& nodes() const { return nodes_; }
    std::size_t points() const { return k_.size(); }
    const SmearingTable& table() const { return table_; }
    // Point i's first node and number of nodes, and its weight at each (tests, the listing).
    std::size_t firstNode(std::size_t i) const { return first_[i]; }
    std::size_t nodeCount(std::size_t i) const { return counts_[i]; }
    double weight(std::size_t i, std::size_t node) const;

    // The smeared curve from the reflectivity at the nodes, fineR[0..nodes().size()), into
    // out[0..points()).
    void average(const double* fineR, double* out) const;
    // The whole curve: the stack's reflectivity at the nodes into `fine` (with the kernel's own
    // evaluation, split over the worker threads when large), then each point's average.
    void curve(const StackKernel& kernel, std::vector<double>& fine, double* out) const;

private:
    struct Panel {
        double from, to;
        double narrowest;  // the narrowest Gaussian it serves
    };
    double reachOf(double sigma) const { return reach_ * sigma; }
    // The widest panel a Gaussian of `sigma` takes where the optical thickness is `thickness`.
    double panelWidthFor(double sigma, double thickness) const;
    bool reaches(std::size_t i, double sigma) const;
    void weigh(std::size_t i, double sigma, std::vector<double>& weights);
    // Room for the exponents of a point's nodes and of their mirrors (count each).
    double* exponents(std::size_t count);
    void layOut();

    SmearingDesign design_;
    double reach_ = 0.0;  // r
    std::vector<double> k_, sigma_;
    std::vector<Panel> panels_;
    std::vector<double> nodes_, quadrature_;  // the nodes and their Gauss–Legendre weights
    // The covered stretch of k around each point: the panels that touch without a gap.
    std::vector<double> coverFrom_, coverTo_;
    std::vector<std::size_t> first_, counts_;
    std::vector<double> weights_;             // each point's, one after the other
    std::vector<std::size_t> weightAt_;       // where each point's start in weights_
    SmearingTable table_;
    std::vector<double> scratch_;
    bool kernels_ = false;  // built for tabulated kernels
};

}  // namespace reflectivity
