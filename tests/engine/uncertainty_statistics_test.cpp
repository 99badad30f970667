// What an uncertainty means to a user: over 200 data sets drawn from one model with new noise
// each, fitted by the step search from the same start, the spread of each fitted value agrees
// with the mean standard uncertainty the engine reports for it (thickness, Nb, roughness).
//
// The film lies in line 1, so that the step search may raise its roughness (it never raises a
// roughness above half the thickness of the line above); its steps are far below σ, so that
// every fit ends at its minimum and not on the step grid. The fits run side by side in forked
// processes, each with one engine thread.
#include "uncertainty_fixture.h"

#include "engine/model/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

namespace {

using namespace enginetest;

constexpr int kSets = 200;
constexpr int kPoints = 60;
constexpr double kNoise = 0.05;  // relative uncertainty of every point

// One fit's outcome: thickness, roughness and Nb with their σ, as the uncertainty file gives them.
struct Outcome {
    double value[3];
    double sigma[3];
    int fine;  // 1 when all three are determined and none is on a bound
};

Parameters fitted(const Parameters& model, const double steps[3])
{
    Parameters p = model;
    p.layers[0].thicknessMark = p.layers[0].roughnessMark = p.layers[0].nbMark = 1;
    p.thickness = {0, 1000, steps[0]};
    p.roughness = {0, 50, steps[1]};
    p.nb = {-0.1, 0.2, steps[2]};
    p.maxIterations = 100000;  // the search ends where no step lowers the cost
    return p;
}

// The fit parameter file of `p` with its three steps written to 6 decimals: a field with a
// decimal point is read as written, whatever its column layout.
std::string parameterText(const Parameters& p)
{
    std::vector<std::string> lines = linesOf(p.text());
    const double steps[3] = {p.thickness[2], p.roughness[2], p.nb[2]};
    for (std::size_t j = 0; j < 3; ++j) lines[11 + j].replace(20, 10, fixed(steps[j], 6));
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

Outcome fitOnce(const Parameters& p, const std::string& data, const testsupport::TempFolder& folder)
{
    testsupport::writeFile(folder.file("sepdrin35.in"), parameterText(p));
    testsupport::writeFile(folder.file("data1.dat"), data);
    testsupport::writeFile(folder.file("sepdrin35.ou1"), "0\r\n");
    Outcome o{};
    if (!sepdrin::runStepSearch(folder.path())) return o;
    const UncertaintyFile u = readUncertainties(testsupport::readFile(folder.file("sepdrin35.ou3")));
    if (u.parameters.size() != 3) return o;
    o.fine = 1;
    for (std::size_t j = 0; j < 3; ++j) {
        o.value[j] = u.parameters[j].value;
        o.sigma[j] = u.parameters[j].sigma;
        if (!u.parameters[j].determined || u.parameters[j].bound) o.fine = 0;
    }
    return o;
}

TEST(UncertaintyStatistics, SpreadOfRepeatedFitsMatchesTheReportedSigma)
{
    const auto started = std::chrono::steady_clock::now();
    // One engine thread, before any engine work: the forked processes then hold no worker.
    reflectivity::setEvaluationThreads(1);
    const Parameters model = filmInLineOne();
    const std::vector<Point> curve = modelPoints(model, kPoints);

    // The steps: a twentieth of the σ of a first data set, to 6 decimals.
    double steps[3] = {1.0, 1.0, 0.001};
    testsupport::TempFolder pilotFolder;
    Parameters pilot = fitted(model, steps);
    pilot.maxIterations = 0;
    const Outcome first = fitOnce(pilot, noisyData(curve, kNoise, 1), pilotFolder);
    ASSERT_EQ(first.fine, 1);
    for (int j = 0; j < 3; ++j) {
        steps[j] = std::floor(first.sigma[j] / 20.0 * 1e6) / 1e6;
        ASSERT_GT(steps[j], 0.0) << "sigma " << first.sigma[j];
    }
    const Parameters p = fitted(model, steps);

    // The fits side by side: each process fits every workers-th set and sends its outcomes.
    cpu_set_t cpus;
    const int usable = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    const int workers = std::clamp(usable, 1, 4);
    std::vector<Outcome> outcomes(kSets);
    std::vector<std::pair<pid_t, int>> children;
    for (int w = 0; w < workers; ++w) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            int status = 0;
            {
                testsupport::TempFolder folder;
                for (int set = w; set < kSets; set += workers) {
                    const Outcome o = fitOnce(p, noisyData(curve, kNoise, 1000 + static_cast<std::uint64_t>(set)), folder);
                    const char* bytes = reinterpret_cast<const char*>(&o);
                    for (std::size_t done = 0; done < sizeof o;) {
                        const ssize_t n = write(fds[1], bytes + done, sizeof o - done);
                        if (n <= 0) {
                            status = 1;
                            break;
                        }
                        done += static_cast<std::size_t>(n);
                    }
                }
            }
            close(fds[1]);
            _exit(status);
        }
        close(fds[1]);
        children.push_back({pid, fds[0]});
    }
    for (int w = 0; w < workers; ++w) {
        const int fd = children[static_cast<std::size_t>(w)].second;
        for (int set = w; set < kSets; set += workers) {
            char* bytes = reinterpret_cast<char*>(&outcomes[static_cast<std::size_t>(set)]);
            for (std::size_t done = 0; done < sizeof(Outcome);) {
                const ssize_t n = read(fd, bytes + done, sizeof(Outcome) - done);
                ASSERT_GT(n, 0) << "worker " << w << " ended early";
                done += static_cast<std::size_t>(n);
            }
        }
        close(fd);
        int status = 0;
        waitpid(children[static_cast<std::size_t>(w)].first, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const char* names[] = {"thickness", "roughness", "Nb"};
    int fine = 0;
    for (const Outcome& o : outcomes) fine += o.fine;
    EXPECT_EQ(fine, kSets) << "fits with a value undetermined or on a bound";
    for (int j = 0; j < 3; ++j) {
        double mean = 0.0, meanSigma = 0.0;
        for (const Outcome& o : outcomes) {
            mean += o.value[j];
            meanSigma += o.sigma[j];
        }
        mean /= kSets;
        meanSigma /= kSets;
        double spread = 0.0;
        for (const Outcome& o : outcomes) spread += (o.value[j] - mean) * (o.value[j] - mean);
        spread = std::sqrt(spread / (kSets - 1));
        std::printf("%-9s mean %.6g  spread %.4g  mean sigma %.4g  ratio %.3f  step %g\n", names[j], mean, spread,
                    meanSigma, spread / meanSigma, steps[j]);
        EXPECT_NEAR(spread / meanSigma, 1.0, 0.2) << names[j];
    }
    std::printf("%d fits on %d processes in %.1f s\n", kSets, workers,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

}  // namespace
