// The stretch move, several steps at once, each move when the moves it reads are done.
#include "engine/fitting/ensemble_sampler.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include <immintrin.h>

namespace sepdrin {

namespace {

// The finaliser of SplitMix64: a bijection of 64-bit words that spreads every input bit.
std::uint64_t mix(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15ULL;

}  // namespace

StreamRandom::StreamRandom(std::uint64_t seed, long long step, int walker)
    : state_(mix(mix(mix(seed + kGolden) + static_cast<std::uint64_t>(step)) + static_cast<std::uint64_t>(walker)))
{
}

std::uint64_t StreamRandom::nextBits()
{
    state_ += kGolden;
    return mix(state_);
}

double StreamRandom::uniform()
{
    return static_cast<double>(nextBits() >> 11) * 0x1p-53;
}

EnsembleSampler::EnsembleSampler(int walkers, int dims, std::uint64_t seed, LogProbability logProbability,
                                 ForEach forEach, double stretch)
    : walkers_(walkers), dims_(dims), seed_(seed), logProbability_(std::move(logProbability)),
      forEach_(std::move(forEach)), stretch_(stretch)
{
    if (dims < 1 || walkers < 2 * dims || walkers % 2 != 0)
        throw std::invalid_argument("the walkers must be even and at least twice the values");
    if (!forEach_) {
        forEach_ = [](int count, const std::function<void(int, int)>& work) {
            for (int k = 0; k < count; ++k) work(k, 0);
        };
    }
}

void EnsembleSampler::start(std::vector<double> positions)
{
    if (positions.size() != static_cast<std::size_t>(walkers_) * dims_)
        throw std::invalid_argument("one position per walker");
    positions_ = std::move(positions);
    logp_.assign(static_cast<std::size_t>(walkers_), 0.0);
    forEach_(walkers_, [&](int k, int slot) {
        logp_[static_cast<std::size_t>(k)] = logProbability_(&positions_[static_cast<std::size_t>(k) * dims_], slot);
    });
    steps_ = 0;
    accepted_ = 0;
}

void EnsembleSampler::resume(std::vector<double> positions, std::vector<double> logp, long long stepsDone)
{
    if (positions.size() != static_cast<std::size_t>(walkers_) * dims_ ||
        logp.size() != static_cast<std::size_t>(walkers_))
        throw std::invalid_argument("one position per walker");
    positions_ = std::move(positions);
    logp_ = std::move(logp);
    steps_ = stepsDone;
    accepted_ = 0;
}

namespace {

// Moves a thread takes at once.
constexpr int kTaken = 4;
// How long a thread looks for a move that can go on before it sleeps: some tens of moves' time,
// long beyond the waits of threads that all run, short beside the time the system puts a thread
// aside for another program.
constexpr auto kLookBeforeSleep = std::chrono::microseconds(50);

}  // namespace

// The state of a run of steps: each walker's moves done and the moves still to read its
// position, the partners and readers of every step, and the next move to take.
struct EnsembleSampler::Run {
    // On a cache line of its own: the threads of the run change them at once.
    struct alignas(64) Walker {
        std::atomic<long long> done{0};  // steps moved
        std::atomic<int> readers{0};     // moves still to read its position as it stands
        long long accepted = 0;          // changed only by its own moves, one after the other
    };
    long long first = 0;  // steps done before the run
    long long count = 0;
    const int* partners = nullptr;  // step i of the run, walker w: partners[i * walkers + w]
    const int* readers = nullptr;   // moves of step i of the run that read walker w
    std::vector<long long> keptAt;  // step i of the run: its place among the kept steps, or −1
    std::unique_ptr<Walker[]> walkers;
    double* kept = nullptr;
    double* keptLogp = nullptr;
    const KeptSample* sample = nullptr;
    // Taken by every thread in turn: on a cache line of its own, apart from the tables above that
    // every move reads.
    alignas(64) std::atomic<long long> next{0};
    alignas(64) std::atomic<bool> stopped{false};  // a move has thrown: the others stop waiting
    // Moves carried on so far, and the threads asleep until that changes: a thread none of whose
    // moves can go on waits a move's time or so, then sleeps and leaves its core to the thread
    // whose move it waits for (the system may have put that one aside for another program).
    alignas(64) std::atomic<unsigned> progress{0};
    alignas(64) std::atomic<int> sleeping{0};
    // After a thread has carried moves on: the sleepers woken, if there are any. The fence orders
    // the moves' writes before the look at the sleepers, as a sleeper is counted before it looks
    // at the moves again.
    void carriedOn()
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (sleeping.load() == 0) return;
        progress.fetch_add(1);
        progress.notify_all();
    }
    // The walkers' positions and log probabilities while the run lasts: a walker's row (its
    // values, then its log probability) on cache lines of its own, as the threads write the rows
    // of neighbouring walkers at once.
    struct alignas(64) Line {
        double v[8];
    };
    std::size_t lines = 1;  // a row's lines
    std::vector<Line> rows;
    double* row(int walker) { return rows[static_cast<std::size_t>(walker) * lines].v; }
};

void EnsembleSampler::step()
{
    std::vector<double> none, noneLogp;
    steps(1, {}, none, noneLogp);
}

int EnsembleSampler::partner(long long step, int walker) const
{
    const int half = walkers_ / 2;
    StreamRandom random(seed_, step, walker);
    int partner = static_cast<int>(random.uniform() * half);
    if (partner >= half) partner = half - 1;
    return partner + (walker < half ? half : 0);
}

void EnsembleSampler::steps(long long count, const std::function<bool(long long)>& keep, std::vector<double>& kept,
                            std::vector<double>& keptLogp, const KeptSample& sample)
{
    if (count < 1) return;
    std::size_t keptSteps = 0;
    if (keep)
        for (long long s = steps_ + 1; s <= steps_ + count; ++s) keptSteps += keep(s) ? 1 : 0;
    const std::size_t keptFrom = kept.size(), keptLogpFrom = keptLogp.size();
    kept.resize(keptFrom + keptSteps * static_cast<std::size_t>(walkers_) * static_cast<std::size_t>(dims_));
    keptLogp.resize(keptLogpFrom + keptSteps * static_cast<std::size_t>(walkers_));
    steps(count, keep, kept.data() + keptFrom, keptLogp.data() + keptLogpFrom, sample);
}

void EnsembleSampler::steps(long long count, const std::function<bool(long long)>& keep, double* kept,
                            double* keptLogp, const KeptSample& sample)
{
    if (count < 1) return;
    const std::size_t walkers = static_cast<std::size_t>(walkers_);
    const std::size_t dims = static_cast<std::size_t>(dims_);
    const int half = walkers_ / 2;
    Run run;
    run.first = steps_;
    run.count = count;
    const std::size_t rows = static_cast<std::size_t>(count);
    // The tables stay with the sampler from run to run: given back to the system at the end of
    // each run, their pages would have to be faulted in again at the next.
    if (partners_.size() < rows * walkers) {
        partners_.resize(rows * walkers);
        readers_.resize(rows * walkers);
    }
    run.partners = partners_.data();
    run.readers = readers_.data();
    run.keptAt.assign(rows, -1);
    long long keptSteps = 0;
    for (std::size_t i = 0; i < rows; ++i)
        if (keep && keep(run.first + 1 + static_cast<long long>(i))) run.keptAt[i] = keptSteps++;
    // The partners of every step, and how many moves of each step read each walker: a step's
    // rows on its own, the steps on every thread.
    const int blocks = static_cast<int>(std::min<std::size_t>(rows, 64));
    forEach_(blocks, [&](int block, int) {
        for (std::size_t i = rows * static_cast<std::size_t>(block) / static_cast<std::size_t>(blocks);
             i < rows * static_cast<std::size_t>(block + 1) / static_cast<std::size_t>(blocks); ++i) {
            const long long step = run.first + 1 + static_cast<long long>(i);
            int* const readers = &readers_[i * walkers];
            std::fill_n(readers, walkers, 0);
            for (int w = 0; w < walkers_; ++w) {
                const int p = partner(step, w);
                partners_[i * walkers + static_cast<std::size_t>(w)] = p;
                ++readers[p];
            }
        }
    });
    run.kept = kept;
    run.keptLogp = keptLogp;
    run.sample = sample ? &sample : nullptr;
    run.walkers = std::make_unique<Run::Walker[]>(walkers);
    for (int w = 0; w < walkers_; ++w) {
        run.walkers[static_cast<std::size_t>(w)].done.store(run.first, std::memory_order_relaxed);
        // The first half's positions were read by the last step's second half, already done;
        // the second half's are read by the first half of the run's first step.
        run.walkers[static_cast<std::size_t>(w)].readers.store(w < half ? 0 : run.readers[static_cast<std::size_t>(w)],
                                                               std::memory_order_relaxed);
    }
    run.lines = (dims + 1 + 7) / 8;
    run.rows.resize(walkers * run.lines);
    for (int w = 0; w < walkers_; ++w) {
        std::copy_n(&positions_[static_cast<std::size_t>(w) * dims], dims, run.row(w));
        run.row(w)[dims] = logp_[static_cast<std::size_t>(w)];
    }
    const long long moves = count * walkers_;
    forEach_(half, [&](int, int slot) {
        // Moves are taken a few at a time, in their order (fewer turns at the shared counter),
        // and each is carried on as soon as what it waits for is there, so that a thread waits
        // only when none of its moves can go on. Their proposals stay in a place of the thread's
        // own, in its cache.
        Move taken[kTaken];
        std::vector<double> proposals(static_cast<std::size_t>(kTaken) * dims);
        for (long long first = run.next.fetch_add(kTaken); first < moves; first = run.next.fetch_add(kTaken)) {
            int left = 0;
            for (long long task = first; task < std::min(moves, first + kTaken); ++task, ++left)
                taken[left] = Move{task, &proposals[static_cast<std::size_t>(left) * dims]};
            std::chrono::steady_clock::time_point idleSince;
            bool counted = false;  // among the sleepers, its moves tried once more before it sleeps
            unsigned seen = 0;
            for (int spins = 0; left > 0;) {
                bool moved = false;
                for (int k = 0; k < left;) {
                    bool done = false;
                    try {
                        moved = advance(run, taken[k], slot, done) || moved;
                    } catch (...) {
                        run.stopped.store(true);
                        run.progress.fetch_add(1);
                        run.progress.notify_all();
                        throw;
                    }
                    if (done)
                        taken[k] = taken[--left];
                    else
                        ++k;
                }
                if (run.stopped.load(std::memory_order_relaxed)) return;
                if (moved) {
                    if (counted) run.sleeping.fetch_sub(1);
                    counted = false;
                    run.carriedOn();
                    spins = 0;
                } else if (counted) {
                    run.progress.wait(seen);
                    run.sleeping.fetch_sub(1);
                    counted = false;
                    spins = 0;
                } else if (spins++ == 0) {
                    idleSince = std::chrono::steady_clock::now();
                } else if (spins % 64 != 0 || std::chrono::steady_clock::now() - idleSince < kLookBeforeSleep) {
                    _mm_pause();
                } else {
                    // Counted first, then the moves tried again: a move carried on before this
                    // thread was counted is found there, one after wakes it.
                    run.sleeping.fetch_add(1);
                    seen = run.progress.load();
                    counted = true;
                }
            }
            if (counted) run.sleeping.fetch_sub(1);
        }
    });
    for (int w = 0; w < walkers_; ++w) {
        std::copy_n(run.row(w), dims, &positions_[static_cast<std::size_t>(w) * dims]);
        logp_[static_cast<std::size_t>(w)] = run.row(w)[dims];
    }
    steps_ += count;
    for (int w = 0; w < walkers_; ++w) accepted_ += run.walkers[static_cast<std::size_t>(w)].accepted;
}

// The move of walker w at step s (task i · walkers + w, i = s − first − 1):
// - after w's own move at step s − 1;
// - against its partner p once p stands as the half-by-half order has it: after its move at
//   step s − 1 when w is of the first half, at step s when of the second;
// - w's new position is written once every move that reads w's position of step s − 1 has
//   read it; the moves that read the new one are counted in before they may start.
// Each call carries the move on as far as it can go now: true when it went on; `done` once it
// has ended.
bool EnsembleSampler::advance(Run& run, Move& m, int slot, bool& done)
{
    const int half = walkers_ / 2;
    const std::size_t walkers = static_cast<std::size_t>(walkers_);
    const std::size_t n = static_cast<std::size_t>(dims_);
    const std::size_t i = static_cast<std::size_t>(m.task / walkers_);
    const int w = static_cast<int>(m.task % walkers_);
    const long long step = run.first + 1 + static_cast<long long>(i);
    const bool firstHalf = w < half;
    Run::Walker& self = run.walkers[static_cast<std::size_t>(w)];
    double* x = run.row(w);
    double* proposal = m.proposal;
    double& current = x[n];
    bool evaluatedNow = false;
    if (!m.evaluated) {
        const int p = run.partners[i * walkers + static_cast<std::size_t>(w)];
        Run::Walker& partner = run.walkers[static_cast<std::size_t>(p)];
        if (self.done.load(std::memory_order_acquire) != step - 1 ||
            partner.done.load(std::memory_order_acquire) < (firstHalf ? step - 1 : step))
            return false;
        StreamRandom random(seed_, step, w);
        random.uniform();  // the partner's draw
        // z from g(z) ∝ 1/√z on [1/a, a].
        const double u = random.uniform();
        const double root = (stretch_ - 1.0) * u + 1.0;
        const double z = root * root / stretch_;
        const double acceptU = random.uniform();
        const double* y = run.row(p);
        for (std::size_t d = 0; d < n; ++d) proposal[d] = y[d] + z * (x[d] - y[d]);
        partner.readers.fetch_sub(1, std::memory_order_release);
        m.logp = logProbability_(proposal, slot);
        if (m.logp > -std::numeric_limits<double>::infinity()) {  // not excluded, not NaN
            const double logAccept = static_cast<double>(dims_ - 1) * std::log(z) + m.logp - current;
            m.taken = logAccept >= 0.0 || std::log(acceptU) < logAccept;
        }
        m.evaluated = true;
        evaluatedNow = true;
    }
    if (m.taken) {
        if (self.readers.load(std::memory_order_acquire) != 0) return evaluatedNow;
        for (std::size_t d = 0; d < n; ++d) x[d] = proposal[d];
        current = m.logp;
        ++self.accepted;
    }
    if (const long long k = run.keptAt[i]; k >= 0) {
        const std::size_t row = static_cast<std::size_t>(k) * walkers + static_cast<std::size_t>(w);
        std::copy(x, x + n, run.kept + row * n);
        run.keptLogp[row] = current;
        if (run.sample) (*run.sample)(step, w, x, current);
    }
    // Those that read the new position: the second half of this step (w of the first half), or
    // the first half of the next step within the run (w of the second half). A position not
    // taken stays as it stood, so moves still to read it may read it after.
    int readers = 0;
    if (firstHalf)
        readers = run.readers[i * walkers + static_cast<std::size_t>(w)];
    else if (i + 1 < static_cast<std::size_t>(run.count))
        readers = run.readers[(i + 1) * walkers + static_cast<std::size_t>(w)];
    if (readers > 0) self.readers.fetch_add(readers, std::memory_order_relaxed);
    self.done.store(step, std::memory_order_release);
    done = true;
    return true;
}

}  // namespace sepdrin
