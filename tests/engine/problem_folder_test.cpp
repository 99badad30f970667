// The reading of a fit folder into a problem, with no call: the problem, the listing lines and
// the stops of the call's own reading, and not a file of the folder written, removed or changed.
#include "engine/problem/problem_folder.h"

#include "engine/calls/fit_call.h"
#include "engine/calls/method_end.h"
#include "engine/fitting/ties.h"
#include "oxide_film_fixture.h"
#include "method_core_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace enginetest;
namespace fs = std::filesystem;

// Every file of a folder with its bytes.
std::vector<std::string> fileLines(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The reading of the methods past the step search with the settings of `fit`.
sepdrin::FolderReading methodReading(const OxideFilmFit& fit)
{
    sepdrin::FolderReading reading;
    reading.keepWeakPoints = fit.settings.cost == sepdrin::CostKind::Chi2;
    reading.checkStart = sepdrin::refuseInvalidStartTies;
    reading.data = {true, fit.settings.dq == sepdrin::DqKind::Sigma, sepdrin::kMaxMethodPoints};
    return reading;
}

TEST(ProblemFolder, ReadsTheProblemAndListingLinesOfTheCallAndWritesNothing)
{
    const OxideFilmFit fit(oxideFilmData());
    // Files of an earlier call, which a call replaces or removes.
    std::ofstream(fit.file("sepdrin35.ou3"), std::ios::binary) << "earlier\r\n";
    std::ofstream(fit.file("sepdrin35.out"), std::ios::binary) << "earlier\r\n";
    const auto before = folderBytes(fit.folder);

    sepdrin::CollectedLines lines;
    const sepdrin::FitProblem problem = sepdrin::readFolderProblem(fit.path(), lines, methodReading(fit));
    EXPECT_EQ(folderBytes(fit.folder), before);

    const std::unique_ptr<sepdrin::FitCall> call = fit.call();
    call->listing().close();
    EXPECT_EQ(problem.parameters().names, call->parameters().names);
    EXPECT_EQ(problem.settings().errorFlag, call->settings().errorFlag);
    for (int number = 1; number <= 2; ++number) {
        EXPECT_EQ(problem.spectrum(number).k, call->spectrum(number).k);
        EXPECT_EQ(problem.spectrum(number).r, call->spectrum(number).r);
        EXPECT_EQ(problem.spectrum(number).sigma, call->spectrum(number).sigma);
        EXPECT_EQ(problem.grid(number).k, call->grid(number).k);
        EXPECT_EQ(problem.grid(number).width, call->grid(number).width);
    }
    EXPECT_EQ(problem.resolution().halfAngularSpread, call->resolution().halfAngularSpread);
    EXPECT_EQ(problem.additions().bounds.size(), call->additions().bounds.size());
    EXPECT_EQ(problem.weakPointsLeftOut(), call->weakPointsLeftOut());
    const sepdrin::FittedVector ofProblem(problem, sepdrin::currentValues(problem));
    const sepdrin::FittedVector ofCall(*call, sepdrin::currentValues(*call));
    EXPECT_EQ(ofProblem.low, ofCall.low);
    EXPECT_EQ(ofProblem.high, ofCall.high);
    EXPECT_EQ(ofProblem.start(), ofCall.start());

    // The reading's lines open the call's listing.
    const std::vector<std::string> listing = fileLines(fit.file("sepdrin35.out"));
    ASSERT_FALSE(lines.lines.empty());
    ASSERT_LT(lines.lines.size(), listing.size());
    EXPECT_EQ(lines.lines, std::vector<std::string>(listing.begin(), listing.begin() + lines.lines.size()));
}

// Each slip of a folder stops the reading with the line the call's listing ends with, before
// anything is written.
TEST(ProblemFolder, StopsWithTheCallsLineAndWritesNothing)
{
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;  // written over the oxide film's folder
        const char* stop;                          // a part of the stop line
    };
    const Case cases[] = {
        {"joint folder", {{"sepdrin35.jnt", "member = a\r\n"}}, "A joint folder is fitted by"},
        {"data file missing", {{"data1.dat", ""}}, "Cannot open data file"},
        {"data file an engine file", {{"sepdrin35.in", oxideFilm(10.0, 3.0).text()}}, "Cannot read a file of the engine"},
        {"curve over data", {{"calc1.dat", ""}}, "Cannot write over data file"},
        {"model additions slip", {{"sepdrin35.mdl", "bounds = depth_2 1 2\r\n"}}, "sepdrin35.mdl line 1"},
        {"tie outside its range at the start", {{"sepdrin35.mdl", "tie = thickness_1 = 3000\r\n"}}, "at the start"},
        {"data file unreadable", {{"data1.dat", "0.01 0.5 0.01\r\nnot a number\r\n"}}, "data1.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OxideFilmFit fit(oxideFilmData());
        for (const auto& [name, text] : c.files) {
            if (name == "data1.dat" && text.empty()) {
                fs::remove(fit.folder / name);
            } else if (name == "sepdrin35.in") {
                Parameters p = oxideFilm(10.0, 3.0);
                p.names[0] = "sepdrin35.cfg";
                std::ofstream(fit.file("sepdrin35.in"), std::ios::binary) << p.text();
            } else if (name == "calc1.dat") {
                Parameters p = oxideFilm(10.0, 3.0);
                p.names[2] = "data1.dat";
                std::ofstream(fit.file("sepdrin35.in"), std::ios::binary) << p.text();
            } else {
                std::ofstream(fit.file(name.c_str()), std::ios::binary) << text;
            }
        }
        std::ofstream(fit.file("sepdrin35.ou3"), std::ios::binary) << "earlier\r\n";
        const auto before = folderBytes(fit.folder);
        sepdrin::CollectedLines lines;
        std::string stop;
        try {
            sepdrin::readFolderProblem(fit.path(), lines, methodReading(fit));
        } catch (const sepdrin::EngineStop& s) {
            stop = s.line;
        }
        EXPECT_NE(stop.find(c.stop), std::string::npos) << stop;
        EXPECT_EQ(folderBytes(fit.folder), before);

        sepdrin::FitCall call(fit.path());
        EXPECT_FALSE(call.guarded([&](sepdrin::FitCall& f) {
            f.readParameters();
            sepdrin::readAdditions(f, fit.settings);
            f.prepareData(" oxide film");
        }));
        const std::vector<std::string> listing = fileLines(fit.file("sepdrin35.out"));
        ASSERT_FALSE(listing.empty());
        EXPECT_EQ(listing.back(), stop);
        // The reading's lines before the stop are the listing's.
        EXPECT_EQ(lines.lines, std::vector<std::string>(listing.begin(), listing.end() - 1));
    }
}

}  // namespace
