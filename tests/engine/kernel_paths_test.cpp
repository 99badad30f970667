// The reflectivity kernel's paths and threads: every vector path the processor has gives the
// scalar path's reflectivity to 10⁻¹² relative on stacks of up to 100 layers (the vector
// exponential, sine and cosine are a few units in the last place from the scalar ones, and a
// deep stack adds them up: 1.8·10⁻¹² was the largest seen at 300 layers); a split
// evaluation gives the same bits as one on a single thread; SUITE_THREADS values.
#include "engine/model/kernel.h"
#include "engine/model/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using reflectivity::KernelPath;
using reflectivity::LayerStack;
using reflectivity::StackKernel;
using cd = std::complex<double>;

namespace {

// A stack of `layers` layers between vacuum and a substrate of Nb 0.0207 (critical edge near
// k = 0.0051 Å⁻¹), alternating Nb 0.06 and 0.01, with or without absorption and roughness.
struct Stack {
    std::vector<cd> density;
    std::vector<double> thickness, roughness;
    LayerStack view;
    Stack(int layers, bool absorbing, bool rough)
    {
        for (int i = 0; i <= layers; ++i) {
            const bool last = i == layers;
            const double nb = last ? 0.0207 : (i % 2 ? 0.01 : 0.06);
            density.emplace_back(nb, absorbing ? -(i % 3 + 1) * 2e-5 : 0.0);
            thickness.push_back(last ? 0.0 : 30.0 + 7 * (i % 5));
            roughness.push_back(rough ? 2.0 + i % 4 : 0.0);
        }
        view.layers = layers;
        view.density = density.data();
        view.thickness = thickness.data();
        view.roughness = roughness.data();
    }
};

// Fine points from below the substrate's critical edge (k² − kc² < 0) to far above it, not a
// multiple of any vector width.
std::vector<double> fineK(int count)
{
    std::vector<double> k;
    for (int j = 0; j < count; ++j) k.push_back(0.0008 + 0.2 * j / count);
    return k;
}

}  // namespace

TEST(KernelPaths, EveryPathGivesTheScalarReflectivity)
{
    const std::vector<double> k = fineK(1203);
    for (KernelPath path : {KernelPath::Avx2, KernelPath::Avx512}) {
        if (!reflectivity::kernelPathAvailable(path)) {
            std::printf("[   SKIP   ] this processor has no %s path\n", reflectivity::kernelPathName(path));
            continue;
        }
        for (int layers : {0, 1, 2, 5, 11, 50, 300})
            for (bool absorbing : {false, true})
                for (bool rough : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << reflectivity::kernelPathName(path) << ", " << layers
                                                      << " layers, absorbing " << absorbing << ", rough " << rough);
                    Stack s(layers, absorbing, rough);
                    StackKernel kernel(s.view);
                    std::vector<double> scalar(k.size()), vector(k.size());
                    kernel.reflectivity(k.data(), k.size(), scalar.data(), KernelPath::Scalar);
                    kernel.reflectivity(k.data(), k.size(), vector.data(), path);
                    const double relative = 1e-12 * std::max(1.0, layers / 100.0);
                    int below = 0;
                    for (std::size_t j = 0; j < k.size(); ++j) {
                        below += k[j] * k[j] < s.view.densityFactor * 0.0207;
                        ASSERT_LE(std::fabs(vector[j] - scalar[j]), relative * scalar[j]) << "k = " << k[j];
                    }
                    EXPECT_GT(below, 0);
                }
    }
}

TEST(KernelPaths, TheAvx512PathGivesTheAvx2PathsBits)
{
    // The same operations lane for lane, rounded alike (no fused multiply-add on either path):
    // a processor with AVX-512 gives the values one with AVX2 only gives.
    if (!reflectivity::kernelPathAvailable(KernelPath::Avx512)) {
        std::printf("[   SKIP   ] this processor has no AVX-512 path\n");
        return;
    }
    const std::vector<double> k = fineK(6301);
    for (int layers : {0, 1, 2, 5, 11, 50, 300})
        for (bool absorbing : {false, true})
            for (bool rough : {false, true}) {
                Stack s(layers, absorbing, rough);
                StackKernel kernel(s.view);
                std::vector<double> avx2(k.size()), avx512(k.size());
                kernel.reflectivity(k.data(), k.size(), avx2.data(), KernelPath::Avx2);
                kernel.reflectivity(k.data(), k.size(), avx512.data(), KernelPath::Avx512);
                std::size_t differing = 0;
                for (std::size_t j = 0; j < k.size(); ++j) differing += avx512[j] != avx2[j];
                EXPECT_EQ(differing, 0u) << layers << " layers, absorbing " << absorbing << ", rough " << rough;
            }
}

TEST(KernelPaths, APointsValueDoesNotHangOnTheOtherPointsOfItsVector)
{
    // Where every lane of a vector is above the critical edges, the vector recursion leaves out
    // calls whose values there are exactly 0 and 1; a vector that mixes points below and above
    // an edge makes them. A point gives the same bits either way: alone (its vector filled with
    // itself) and among its neighbours, across the edges of a lossless stack.
    const std::vector<double> k = fineK(203);
    for (KernelPath path : {KernelPath::Avx2, KernelPath::Avx512}) {
        if (!reflectivity::kernelPathAvailable(path)) continue;
        for (int layers : {0, 2, 11})
            for (bool rough : {false, true}) {
                Stack s(layers, false, rough);
                StackKernel kernel(s.view);
                std::vector<double> together(k.size());
                kernel.reflectivity(k.data(), k.size(), together.data(), path);
                std::size_t differing = 0;
                for (std::size_t j = 0; j < k.size(); ++j) {
                    double alone = 0.0;
                    kernel.reflectivity(&k[j], 1, &alone, path);
                    differing += std::memcmp(&alone, &together[j], sizeof alone) != 0;
                }
                EXPECT_EQ(differing, 0u) << reflectivity::kernelPathName(path) << ", " << layers << " layers, rough "
                                         << rough;
            }
    }
}

TEST(KernelPaths, LinesSharedBetweenStacksGiveTheBitsOfStacksAlone)
{
    // Stacks evaluated one after another with their lines shared: each gives what it gives
    // alone, whichever lines it has the same as the stack before (all, some, none, the layers
    // but not the substrate, the densities alone, the same lines at other k values, a line count
    // of its own).
    const std::vector<double> k = fineK(203), other = fineK(211);
    Stack base(3, true, true);
    Stack substrate(3, true, true);
    substrate.density.back() = {0.0635, -1e-5};
    Stack thicker(3, true, true);
    thicker.thickness[1] += 5.0;
    Stack rougher(3, true, true);
    rougher.roughness[2] += 1.0;
    Stack denser(3, true, true);
    denser.density[0] = {0.03, -2e-5};
    Stack lossless(3, false, true), deeper(6, true, true), bare(0, false, false);
    Stack reshaped(3, true, true);  // the densities alone the same: only normal wave vectors to take
    for (double& t : reshaped.thickness) t += 1.5;
    for (double& r : reshaped.roughness) r += 0.5;
    std::vector<double> slope(4, 0.0);
    Stack sloped(3, true, true);
    slope[2] = 1e-5;
    sloped.view.densitySlope = slope.data();
    const struct {
        const Stack* stack;
        const std::vector<double>* k;
    } sequence[] = {{&base, &k},     {&substrate, &k}, {&thicker, &k},   {&rougher, &k}, {&base, &k},
                    {&denser, &k},   {&base, &other},  {&base, &k},      {&lossless, &k}, {&sloped, &k},
                    {&base, &k},     {&deeper, &k},    {&base, &k},      {&bare, &k},    {&base, &k},
                    {&base, &k},     {&reshaped, &k},  {&base, &k}};
    for (KernelPath path : {KernelPath::Avx2, KernelPath::Avx512}) {
        if (!reflectivity::kernelPathAvailable(path)) continue;
        ASSERT_TRUE(reflectivity::useKernelPath(path));
        for (std::size_t i = 0; i < std::size(sequence); ++i) {
            const StackKernel kernel(sequence[i].stack->view);
            const std::vector<double>& ks = *sequence[i].k;
            std::vector<double> alone(ks.size()), shared(ks.size());
            kernel.reflectivity(ks.data(), ks.size(), alone.data(), path);
            {
                const reflectivity::LinesShared lines;
                kernel.reflectivity(ks.data(), ks.size(), shared.data());
            }
            EXPECT_EQ(std::memcmp(alone.data(), shared.data(), alone.size() * sizeof(double)), 0)
                << reflectivity::kernelPathName(path) << ", stack " << i;
        }
    }
    reflectivity::useBestKernelPath();
}

TEST(KernelPaths, TheWindowTableGivesEachWindowsAverageBitForBit)
{
    // Windows of 21 increasing fine indices with steps of 1 to 3 and weights of every size, a
    // NaN among the fine values and none outside a window's own slots: counts that fill whole
    // groups of eight and counts that leave part of one.
    std::vector<double> fine(400);
    for (std::size_t i = 0; i < fine.size(); ++i) fine[i] = std::exp(-0.05 * static_cast<double>(i)) * (1.0 + 0.3 * std::sin(1.7 * i));
    fine[123] = NAN;
    for (const std::size_t count : {1u, 7u, 8u, 9u, 16u, 21u}) {
        std::vector<reflectivity::ResolutionWindow> windows(count);
        for (std::size_t i = 0; i < count; ++i) {
            int at = static_cast<int>(6 * i);
            double total = 0.0;
            for (int m = 0; m < reflectivity::kWindowPoints; ++m) {
                windows[i].index[m] = at;
                at += 1 + static_cast<int>((i + static_cast<std::size_t>(m)) % 3);
                windows[i].weight[m] = std::exp(-0.02 * (m - 10) * (m - 10)) * (1.0 + 1e-3 * static_cast<double>(i));
                total += windows[i].weight[m];
            }
            windows[i].total = total;
        }
        reflectivity::WindowTable table;
        table.build(windows.data(), count);
        for (KernelPath path : {KernelPath::Scalar, KernelPath::Avx2, KernelPath::Avx512}) {
            if (!reflectivity::useKernelPath(path)) continue;
            std::vector<double> out(count + 1, -7.0);
            reflectivity::averageOverWindows(table, fine.data(), out.data());
            for (std::size_t i = 0; i < count; ++i) {
                const double alone = reflectivity::averageOverWindow(windows[i], fine.data());
                EXPECT_EQ(std::memcmp(&alone, &out[i], sizeof alone), 0)
                    << reflectivity::kernelPathName(path) << ", " << count << " windows, window " << i;
            }
            EXPECT_EQ(out[count], -7.0) << "written past the windows";
        }
    }
    reflectivity::useBestKernelPath();
}

TEST(KernelPaths, TheBestPathIsChosenAndAnotherCanBeUsed)
{
    EXPECT_TRUE(reflectivity::kernelPathAvailable(KernelPath::Scalar));
    EXPECT_TRUE(reflectivity::kernelPathAvailable(reflectivity::bestKernelPath()));
    EXPECT_EQ(reflectivity::kernelPathInUse(), reflectivity::bestKernelPath());
    if (reflectivity::kernelPathAvailable(KernelPath::Avx512)) {
        EXPECT_EQ(reflectivity::bestKernelPath(), KernelPath::Avx512);
    }
    Stack s(11, true, true);
    StackKernel kernel(s.view);
    const std::vector<double> k = fineK(301);
    std::vector<double> chosen(k.size()), scalar(k.size());
    ASSERT_TRUE(reflectivity::useKernelPath(KernelPath::Scalar));
    kernel.reflectivity(k.data(), k.size(), chosen.data());
    reflectivity::useBestKernelPath();
    kernel.reflectivity(k.data(), k.size(), scalar.data(), KernelPath::Scalar);
    EXPECT_EQ(chosen, scalar);
    EXPECT_EQ(reflectivity::kernelPathInUse(), reflectivity::bestKernelPath());
}

TEST(KernelThreads, ASplitEvaluationGivesTheSameBitsAsOneThread)
{
    // Block boundaries fall anywhere in the grid; every k is computed as on one thread.
    for (int layers : {3, 50, 300}) {
        Stack s(layers, true, true);
        StackKernel kernel(s.view);
        for (int count : {100, 1000, 6301}) {
            const std::vector<double> k = fineK(count);
            reflectivity::setEvaluationThreads(1);
            std::vector<double> one(k.size());
            kernel.reflectivity(k.data(), k.size(), one.data());
            for (int threads : {2, 3, 4, 8}) {
                reflectivity::setEvaluationThreads(threads);
                const long long before = reflectivity::splitRuns();
                std::vector<double> many(k.size());
                kernel.reflectivity(k.data(), k.size(), many.data());
                EXPECT_EQ(many, one) << layers << " layers, " << count << " points, " << threads << " threads";
                // Large evaluations are split; small ones stay on the calling thread.
                const bool large = static_cast<std::size_t>(count) * (layers + 1) >= reflectivity::kSplitWork &&
                                   static_cast<std::size_t>(count) >= 2 * reflectivity::kMinBlockPoints;
                EXPECT_EQ(reflectivity::splitRuns() > before, large) << layers << " layers, " << count << " points";
            }
        }
    }
    reflectivity::setEvaluationThreads(0);
}

TEST(KernelThreads, EvaluationsFromSeveralHostThreadsAtOnce)
{
    // A host that evaluates on two threads of its own: each gets its values.
    Stack a(50, true, true), b(80, false, true);
    StackKernel ka(a.view), kb(b.view);
    const std::vector<double> k = fineK(4000);
    std::vector<double> expectA(k.size()), expectB(k.size());
    ka.reflectivity(k.data(), k.size(), expectA.data(), reflectivity::bestKernelPath());
    kb.reflectivity(k.data(), k.size(), expectB.data(), reflectivity::bestKernelPath());
    reflectivity::setEvaluationThreads(4);
    std::vector<double> gotA(k.size()), gotB(k.size());
    bool sameA = true, sameB = true;
    std::thread other([&] {
        for (int i = 0; i < 20; ++i) {
            kb.reflectivity(k.data(), k.size(), gotB.data());
            sameB = sameB && gotB == expectB;
        }
    });
    for (int i = 0; i < 20; ++i) {
        ka.reflectivity(k.data(), k.size(), gotA.data());
        sameA = sameA && gotA == expectA;
    }
    other.join();
    reflectivity::setEvaluationThreads(0);
    EXPECT_TRUE(sameA);
    EXPECT_TRUE(sameB);
}

TEST(KernelThreads, ThreadCountFromTheEnvironmentText)
{
    const struct {
        const char* text;
        int threads;
    } cases[] = {
        {nullptr, 8}, {"", 8},   {"1", 1},    {"4", 4},     {"256", 256}, {"0", 8},     {"abc", 8},
        {"1000", 8},  {"257", 8}, {"-2", 8},   {" 4", 8},    {"4 ", 8},    {"4x", 8},    {"99999999999999999999", 8},
    };
    for (const auto& c : cases) EXPECT_EQ(reflectivity::threadCountFrom(c.text, 8), c.threads) << (c.text ? c.text : "unset");
    EXPECT_EQ(reflectivity::threadCountFrom("abc", 0), 1);  // no core count known: one thread
}

TEST(KernelThreads, SuiteThreadsIsReadAtTheFirstEvaluation)
{
    // Each value in a fresh process: the count in use, and an evaluation that runs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const struct {
        const char* value;
        int threads;
    } cases[] = {{"1", 1}, {"0", cores}, {"abc", cores}, {"1000", cores}, {"3", 3}};
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                setenv("SUITE_THREADS", c.value, 1);
                Stack s(60, true, true);
                StackKernel kernel(s.view);
                const std::vector<double> k = fineK(2000);
                std::vector<double> r(k.size());
                kernel.reflectivity(k.data(), k.size(), r.data());
                std::_Exit(reflectivity::evaluationThreads() == c.threads && r[100] > 0 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << "SUITE_THREADS=" << c.value;
    }
}
