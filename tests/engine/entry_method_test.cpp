// The entry points of least squares and differential evolution and the progress query, called
// as the fitting program calls them: in the current directory, the progress asked from another
// thread while a call runs, a slip in "sepdrin35.cfg" stopping the call before it writes anything.
#include "engine_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

extern "C" {
void sepdrin35();
void sepdrin39();
void sepdrin40();
int sepdrin35_progress(long long* evaluations, double* bestCost, long long* stepsDone, long long* stepsTotal);
}

using enginetest::Parameters;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

namespace {

const std::string kData = "T\r\n0.1000E-01 0.1000E-03 0.1000E-04\r\n0.2000E-01 0.2000E-05 0.2000E-06\r\n"
                          "0.3000E-01 0.3000E-06 0.3000E-07\r\n";

void writeFit(const TempFolder& folder)
{
    Parameters p;
    p.layers = {{0, 0, 0.04, 0.04, 0, 0, 1, 100.0, 0, 0.0}, {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 0.0}};
    p.thickness = {50, 150, 1};
    writeFile(folder.file("sepdrin35.in"), p.text());
    writeFile(folder.file("sepdrin35.ou1"), "0\r\n");
    writeFile(folder.file("data1.dat"), kData);
}

}  // namespace

TEST(MethodEntryPoint, EachReturnsAfterAFitAndTheQuerySaysNoneRuns)
{
    for (void (*entry)() : {sepdrin39, sepdrin40}) {
        TempFolder folder;
        writeFit(folder);
        writeFile(folder.file("sepdrin35.cfg"), "max_evaluations = 3000\r\n");
        testsupport::CurrentFolder current(folder.path());
        entry();
        EXPECT_EQ(readFile(folder.file("sepdrin35.ou1")), "2\r\n");
        EXPECT_TRUE(std::filesystem::exists(folder.file("sepdrin35.ou3")));
        long long evaluations = -1, done = -1, total = -1;
        double best = -1;
        EXPECT_EQ(sepdrin35_progress(&evaluations, &best, &done, &total), 0);
        EXPECT_EQ(evaluations, 0);
        EXPECT_EQ(best, 0.0);
    }
}

TEST(MethodEntryPoint, AFolderWhereAnotherProcessFitsIsLeftAsItIs)
{
    void (*const entries[])() = {sepdrin35, sepdrin39, sepdrin40};
    for (void (*entry)() : entries) {
        TempFolder folder;
        writeFit(folder);
        // The other process's mark: a lock on the folder through a descriptor of its own.
        const int other = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        {
            testsupport::CurrentFolder current(folder.path());
            entry();
        }
        ::close(other);
        EXPECT_EQ(readFile(folder.file("sepdrin35.ou1")), "0\r\n");
        EXPECT_FALSE(std::filesystem::exists(folder.file("sepdrin35.out")));
        EXPECT_FALSE(std::filesystem::exists(folder.file("sepdrin35.ou2")));
    }
}

TEST(MethodEntryPoint, ASlipInTheSettingsStopsBeforeAnyFileButTheListingAndTheStepSearchNeverReadsThem)
{
    const struct {
        bool folderNamedSo;
        std::string text, line;
    } cases[] = {
        {false, "cost = log\r\nspeed = 2\r\n",
         " sepdrin35.cfg line 2: unknown key \"speed\"; keys: cost, smearing, resolution, max_evaluations, seed, "
         "population, walkers, steps, burn, thin, resume, start, data_file_1, data_file_2, dq"},
        {false, "max_evaluations = a\r\n",
         " sepdrin35.cfg line 1: max_evaluations must be a whole number from 1 to 1000000000, not \"a\""},
        {false, "population = 10001\r\n",
         " sepdrin35.cfg line 1: population must be a whole number from 5 to 10000, not \"10001\""},
        {true, "", " Cannot read settings file : sepdrin35.cfg (Path/File access error)"},
    };
    for (const auto& c : cases) {
        for (void (*entry)() : {sepdrin39, sepdrin40}) {
            TempFolder folder;
            writeFit(folder);
            // What an earlier call left.
            writeFile(folder.file("sepdrin35.ou2"), "earlier result\r\n");
            writeFile(folder.file("sepdrin35.ou3"), "earlier uncertainties\r\n");
            if (c.folderNamedSo)
                std::filesystem::create_directory(folder.file("sepdrin35.cfg"));
            else
                writeFile(folder.file("sepdrin35.cfg"), c.text);
            testsupport::CurrentFolder current(folder.path());
            entry();
            const bool population = c.text.rfind("population", 0) == 0;
            if (population && entry == sepdrin39) {
                // The least squares has no population: the key is the evolution's.
                EXPECT_EQ(readFile(folder.file("sepdrin35.ou1")), "2\r\n");
                continue;
            }
            EXPECT_EQ(readFile(folder.file("sepdrin35.out")), c.line + "\r\n");
            EXPECT_EQ(readFile(folder.file("sepdrin35.ou1")), "0\r\n");
            EXPECT_EQ(readFile(folder.file("sepdrin35.ou2")), "earlier result\r\n");
            EXPECT_EQ(readFile(folder.file("sepdrin35.ou3")), "earlier uncertainties\r\n");
            EXPECT_FALSE(std::filesystem::exists(folder.file("calc1.dat")));

            // The step search does not read the file.
            sepdrin35();
            EXPECT_EQ(readFile(folder.file("sepdrin35.ou1")), "2\r\n") << c.line;
        }
    }
}

TEST(MethodEntryPoint, TheProgressQueryCountsWhileAnEvolutionRunsOnAnotherThread)
{
    TempFolder folder;
    writeFit(folder);
    writeFile(folder.file("sepdrin35.cfg"), "max_evaluations = 20000\r\npopulation = 50\r\n");
    testsupport::CurrentFolder current(folder.path());
    std::atomic<bool> ended{false};
    std::thread call([&] {
        sepdrin40();
        ended = true;
    });
    bool seen = false;
    long long evaluations = 0, done = 0, total = 0;
    double best = 0;
    while (!ended && !seen) {
        seen = sepdrin35_progress(&evaluations, &best, &done, &total) == 1 && evaluations > 0 && best > 0.0;
        std::this_thread::yield();
    }
    call.join();
    EXPECT_TRUE(seen) << "the call ended before the query saw it count";
    EXPECT_EQ(sepdrin35_progress(&evaluations, &best, &done, &total), 0);
    EXPECT_EQ(readFile(folder.file("sepdrin35.ou1")), "2\r\n");
}
