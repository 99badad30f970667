// The reading of a fit folder into a fit problem.
#include "engine/problem/problem_folder.h"

#include "engine/problem/leaflet_tables.h"

#include "common/file_io.h"
#include "common/same_file.h"
#include "engine/files/fit_parameters.h"
#include "engine/files/measured_curves.h"
#include "platform/paths.h"

#include <sys/stat.h>

namespace sepdrin {

namespace {

// The engine's own files in its folder: none of them is a data file, a calculated curve or a
// density profile.
constexpr const char* kEngineFileNames[] = {"sepdrin35.in",  "sepdrin35.out", "sepdrin35.ou1",
                                            "sepdrin35.ou2", "sepdrin35.ou3", "sepdrin35.ou4",
                                            "sepdrin35.cfg", "sepdrin35.chn", "sepdrin35.stp"};

// Stops the reading when a data file, calculated curve or wanted profile is one of the engine's
// own files ("sepdrin35.in", ".out", ".ou1" to ".ou4", ".cfg", ".chn", ".stp").
void refuseEngineFileNames(const std::string& folder, const FitParameterFile& parameters)
{
    const FitSettings& s = parameters.settings;
    const int spectra = s.isDoubleFit() ? 2 : 1;
    auto engineFile = [&](const std::string& name) {
        if (name.empty()) return false;
        for (const char* own : kEngineFileNames)
            if (common::sameFile(common::pathInFolder(folder, name), common::pathInFolder(folder, own))) return true;
        return false;
    };
    for (int number = 1; number <= spectra; ++number)
        if (engineFile(parameters.dataFile(number)))
            throw EngineStop{stopLine(" Cannot read a file of the engine as data file :", {parameters.dataFile(number)})};
    for (int number = 1; number <= spectra; ++number) {
        std::vector<std::string> outputs{parameters.curveFile(number)};
        if (s.profileWanted == 1) outputs.push_back(parameters.profileFile(number));
        for (const std::string& output : outputs)
            if (engineFile(output)) throw EngineStop{stopLine(" Cannot write over a file of the engine :", {output})};
    }
}

// Stops the reading when a file a call writes would replace a data file it reads.
void refuseOutputsOverData(const std::string& folder, const FitParameterFile& parameters, bool profiles)
{
    const FitSettings& s = parameters.settings;
    const int spectra = s.isDoubleFit() ? 2 : 1;
    std::vector<std::string> outputs;
    for (int number = 1; number <= spectra; ++number) {
        outputs.push_back(parameters.curveFile(number));
        if (profiles && s.profileWanted == 1) outputs.push_back(parameters.profileFile(number));
    }
    // A blank name stands for no file: the data file's own reading then says it cannot be opened.
    for (const std::string& output : outputs) {
        for (int number = 1; number <= spectra; ++number) {
            const std::string& data = parameters.dataFile(number);
            if (output.empty() || data.empty()) continue;
            if (common::sameExistingFile(common::pathInFolder(folder, output), common::pathInFolder(folder, data)))
                throw EngineStop{stopLine(" Cannot write over data file :", {output})};
        }
    }
}

}  // namespace

void readProblemParameters(const std::string& folder, FitProblem& problem)
{
    // Several data sets fitted as one go to the methods past the step search alone.
    struct stat joint {};
    if (::stat(platform::nativePath(common::pathInFolder(folder, kJointFileName)).c_str(), &joint) == 0)
        throw EngineStop{stopLine(" A joint folder is fitted by sepdrin39, sepdrin40 or sepdrin41 only :", {kJointFileName})};
    problem.parameters() = readFitParameters(folder);
    refuseEngineFileNames(folder, problem.parameters());
}

void readProblemAdditions(const std::string& folder, FitProblem& problem, bool keepWeakPoints)
{
    problem.additions() = readModelAdditions(folder, problem.parameters());
    resolveLeaflets(problem.additions());
    problem.keepWeakPoints(keepWeakPoints);
}

bool readProblemData(const std::string& folder, FitProblem& problem, ListingLines& listing,
                     const FolderReading& reading)
{
    FitParameterFile& parameters = problem.parameters_;
    FitSettings& s = parameters.settings;
    // The methods past the step search read a data file by the full name its folder's settings
    // give, where the fit parameter file holds 44 columns.
    if (!problem.additions_.dataFile[0].empty() || !problem.additions_.dataFile[1].empty()) {
        for (int number = 1; number <= 2; ++number) parameters.names[number == 1 ? 0 : 3] = problem.dataFile(number);
        refuseEngineFileNames(folder, parameters);
    }
    checkSupportedSettings(s);
    if (reading.checkStart) reading.checkStart(problem);
    refuseOutputsOverData(folder, parameters, reading.profiles);
    problem.weakPointsLeftOut_ = 0;
    const bool sigmaMessage = readMeasuredCurves(folder, parameters, s, listing, problem.spectrum1_, problem.spectrum2_,
                                                 problem.keepWeakPoints_, &problem.weakPointsLeftOut_, problem.dataReading_);
    problem.prepareModel([&listing](const std::string& line) { listing.line(line); });
    return sigmaMessage;
}

FitProblem readFolderProblem(const std::string& folder, ListingLines& listing, const FolderReading& reading)
{
    FitProblem problem;
    readProblemParameters(folder, problem);
    if (reading.additions) readProblemAdditions(folder, problem, reading.keepWeakPoints);
    problem.readDataAs(reading.data);
    readProblemData(folder, problem, listing, reading);
    return problem;
}

}  // namespace sepdrin
