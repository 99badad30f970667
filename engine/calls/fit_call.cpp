// Reading, preparation, outputs and the end of one engine call.
#include "engine/calls/fit_call.h"
#include "engine/calls/method_end.h"

#include "engine/model/kernel.h"
#include "engine/model/worker_pool.h"

#include "common/same_file.h"
#include "common/file_io.h"
#include "common/fixed_fields.h"
#include "engine/files/fit_parameters.h"
#include "engine/files/measured_curves.h"
#include "engine/fitting/constraints.h"
#include "engine/fitting/least_squares.h"
#include "engine/fitting/ties.h"
#include "engine/fitting/uncertainties.h"
#include "engine/problem/problem_folder.h"
#include "platform/paths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace sepdrin {

namespace {

// Set on a thread while its fit calls hold their progress files (ProgressFilesHeld).
thread_local bool t_progressHeld = false;

}  // namespace

ProgressFilesHeld::ProgressFilesHeld() : outer_(t_progressHeld) { t_progressHeld = true; }

ProgressFilesHeld::~ProgressFilesHeld() { t_progressHeld = outer_; }

bool ProgressFilesHeld::onThisThread() { return t_progressHeld; }

FitCall::FitCall(std::string folder)
    : folder_(std::move(folder)), listing_(platform::joinPath(folder_, "sepdrin35.out")),
      progressHeld_(ProgressFilesHeld::onThisThread())
{
}

std::string FitCall::path(const std::string& name) const
{
    return common::pathInFolder(folder_, name);
}

void FitCall::prepare(const std::string& headerLine, const std::string& iterationsLabel)
{
    readParameters();
    prepareData(headerLine, iterationsLabel);
}

void FitCall::readParameters()
{
    readProblemParameters(folder_, *this);
    removeEarlierUncertainties();
}

void FitCall::removeEarlierUncertainties()
{
    // A call that stops before its end leaves no uncertainties of an earlier call behind: the
    // file goes once no name of this call can stand for it, and only when it is a file.
    const std::string uncertainties = platform::nativePath(path(kUncertaintyFileName));
    struct stat info {};
    if (::lstat(uncertainties.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
        ::unlink(uncertainties.c_str());
}

void FitCall::prepareData(const std::string& headerLine, const std::string& iterationsLabel, bool profiles)
{
    FolderReading reading;
    reading.profiles = profiles;
    reading.checkStart = refuseInvalidStartTies;
    sigmaMessage_ = readProblemData(folder_, *this, listing_, reading);
    writeOpening(headerLine, iterationsLabel);
}

void FitCall::takeProblem(const FitProblem& problem, bool sigmaMessage, const std::string& headerLine)
{
    static_cast<FitProblem&>(*this) = problem;
    sigmaMessage_ = sigmaMessage;
    writeOpening(headerLine, kMaxIterationsLabel);
}

void FitCall::writeOpening(const std::string& headerLine, const std::string& iterationsLabel)
{
    const FitSettings& s = parameters_.settings;
    const bool twoSpectra = s.isDoubleFit();
    if (!sigmaMessage_) listing_.line("  OK  for sigma:type error:" + common::fortranI(s.errorFlag, 5));
    listing_.line(" Number of points used : " + pointCountField(spectrum1_.size()) +
                  pointCountField(twoSpectra ? spectrum2_.size() : 0));
    listing_.line(" Number of points calculated : " + common::fortranI(grid1_.size(), 5) +
                  common::fortranI(twoSpectra ? grid2_.size() : 0, 5));
    FieldWriter fields;
    listing_.line("  NEUTRON BEAM/SURFACE" + fields.f(resolution_.theta, 7, 3) + " DEG.          SPREAD" +
                  fields.f(2.0 * resolution_.halfAngularSpread, 10, 5) + " DEG.");
    listing_.line("  THERE ARE" + common::fortranI(static_cast<long long>(parameters_.lines.size()), 5) +
                  " REFLECTING COEFFICIENTS FROM SURFACE");
    listing_.line(headerLine);
    listing_.line(" NUCL. R   NUCL.I    MAGN. P   MAGN. N    THICKNESS  ROUGHNESS");
    refreshAllDensities();
    writeLayerRows();
    listing_.line("  CALCULATED WITH A MESH OF" + common::fortranF(0.0, 10, 6) + " ANGSTROMS");
    listing_.line(freeLine({iterationsLabel, freeItem(s.maxIterations), freeItem(s.profileWanted)}));
    listing_.line(freeLine({" Total max. thickness of layers  : ", freeItem(s.thicknessMax)}));
    listing_.line(freeLine({" Total min. thickness of layers  : ", freeItem(s.thicknessMin)}));
    listing_.line(freeLine({" Step in thickness for fit       : ", freeItem(s.thicknessStep)}));
    listing_.line(freeLine({" Step in roughness for fit       : ", freeItem(s.roughnessStep)}));
    listing_.line(freeLine({" Fit from a Kmin value of        : ", freeItem(s.kMin)}));
    listing_.line(freeLine({" Fit to   a Kmax value of        : ", freeItem(s.kMax)}));
    listing_.line(freeLine({" b/v min, b/v max  , b/v step "}));
    listing_.line(fields.f(s.nbMin, 10, 4) + fields.f(s.nbMax, 10, 4) + fields.f(s.nbStep, 10, 4));
}

namespace {

std::string layerRow(const LayerLine& l, FieldWriter& fields)
{
    return fields.f(l.nb1, 10, 7) + fields.e(l.absorption, 10, 3) + fields.e(l.incoherent, 10, 3) +
           fields.e(0.0, 10, 3) + fields.f(l.thickness, 10, 3) + fields.f(l.roughness, 10, 3) + fields.f(0.0, 10, 3);
}

std::string undefinedLine(const std::string& name)
{
    return stopLine(" Undefined value written as asterisks in file :", {name});
}

}  // namespace

void FitCall::writeLayerRows()
{
    FieldWriter fields;
    for (const LayerLine& l : parameters_.lines) listing_.line(layerRow(l, fields));
}

void FitCall::rebuildGrids()
{
    FitProblem::rebuildGrids([this](const std::string& line) { listing_.line(line); });
}

void FitCall::watchEvaluations(std::function<void(FitCall&, double)> watcher)
{
    if (!watcher) {
        evaluation_.watch(nullptr);
        return;
    }
    evaluation_.watch([this, watcher = std::move(watcher)](double cost) { watcher(*this, cost); });
}

void FitCall::beginIteration()
{
    if (!listing_.reopen()) throw EngineStop{stopLine(" Cannot open file :", {"sepdrin35.out"})};
}

void FitCall::beginTrial()
{
    // Four times a second: the listing a reader follows lags a quarter of a second at most.
    constexpr auto kInterval = std::chrono::milliseconds(250);
    const auto now = std::chrono::steady_clock::now();
    if (trialsBegun_ && now - listingReopened_ < kInterval) return;
    beginIteration();
    trialsBegun_ = true;
    listingReopened_ = now;
}

void FitCall::noteUndefined(const std::string& name)
{
    listing_.line(undefinedLine(name));
}

void FitCall::replaceOrStop(const std::string& name, const std::string& text) const
{
    if (!common::replaceFile(path(name), text)) throw EngineStop{stopLine(" Cannot create file :", {name})};
}

void FitCall::writeFile(const std::string& name, const std::string& text, FieldWriter& fields,
                        const std::function<void(const std::string&)>& note, bool onDisk) const
{
    if (onDisk) replaceOrStop(name, text);
    if (fields.undefinedWritten()) {
        note(name);
        fields.reset();
    }
}

void FitCall::writeStatus(char status)
{
    settleProgress();
    replaceOrStop(kStatusFileName, std::string(1, status) + "\r\n");
}

FitCall::ProgressModel FitCall::progressModel(long long counter, double cost) const
{
    ProgressModel m;
    m.counter = counter;
    m.cost = cost;
    m.halfAngularSpread = resolution_.halfAngularSpread;
    m.coef = parameters_.settings.coef;
    m.lines = parameters_.lines;
    m.curve1 = evaluation_.model(1).modelReflectivity();
    if (parameters_.settings.isDoubleFit()) m.curve2 = evaluation_.model(2).modelReflectivity();
    return m;
}

// Reads only what stays the same while a fit runs (names, spectra's k and titles, counts), so
// that it may run on a worker while the fit goes on.
void FitCall::writeProgressFiles(const ProgressModel& m, const std::function<void(const std::string&)>& note,
                                 bool onDisk) const
{
    const int spectra = parameters_.settings.isDoubleFit() ? 2 : 1;
    FieldWriter fields;
    double reduced =
        reducedCost(m.cost, spectrum1_.size(), spectra == 2 ? spectrum2_.size() : 0, parameters_.fittedParameters);
    writeFile(kResultFileName, resultFileText(2.0 * m.halfAngularSpread, m.coef, reduced, m.counter, m.lines, fields),
              fields, note, onDisk);
    for (int number = 1; number <= spectra; ++number) {
        const std::string& name = parameters_.curveFile(number);
        const Spectrum& sp = spectrum(number);
        writeFile(name, calculatedCurveText(runTagTitle(name, sp.title), sp.k, number == 1 ? m.curve1 : m.curve2, fields),
                  fields, note, onDisk);
    }
    if (onDisk) replaceOrStop(kStatusFileName, "1\r\n");
}

void FitCall::writeProgress(long long counter, double cost)
{
    settleProgress();
    writeProgressFiles(progressModel(counter, cost), [this](const std::string& name) { noteUndefined(name); });
}

void FitCall::postProgress(ProgressModel model, bool iterationBlock)
{
    if (progressHeld_ || reflectivity::evaluationThreads() <= 1) {
        settleProgress();
        if (iterationBlock) {
            for (const std::string& line :
                 this->iterationBlock(model.counter, model.cost, model.halfAngularSpread, model.coef, model.lines))
                listing_.line(line);
        }
        // Held files: only their notes, the end writes them.
        writeProgressFiles(model, [this](const std::string& name) { noteUndefined(name); }, !progressHeld_);
        return;
    }
    if (listing_.holding())
        heldAtWrite_.push_back(listing_.heldCount());
    else
        listing_.hold();
    progress_.post([this, iterationBlock, model = std::move(model)](std::vector<std::string>& lines) {
        if (iterationBlock)
            lines = this->iterationBlock(model.counter, model.cost, model.halfAngularSpread, model.coef, model.lines);
        writeProgressFiles(model, [&lines](const std::string& name) { lines.push_back(undefinedLine(name)); });
    });
}

void FitCall::improved(const Values& v, long long counter, double cost, const Residuals& curves)
{
    const ProgressModel model = progressModelAt(*this, v, counter, cost, &curves);
    postProgress(model);
    writeImprovement(*this, v, model.counter, model.cost);
}

void FitCall::settleProgress()
{
    std::vector<std::vector<std::string>> written;
    std::exception_ptr failure;
    try {
        progress_.settle(written);
    } catch (...) {
        failure = std::current_exception();
    }
    // Each write's lines come where a call writing in turn writes them, before the lines held
    // after it was handed over; after a failed write such a call has written nothing more.
    const std::vector<std::string> held = listing_.takeHeld();
    std::vector<std::size_t> ends = std::move(heldAtWrite_);
    heldAtWrite_.clear();
    ends.push_back(held.size());
    std::size_t from = 0;
    for (std::size_t write = 0; write < written.size(); ++write) {
        for (const std::string& line : written[write]) listing_.line(line);
        if (failure && write + 1 == written.size()) {
            failedProgressWrite_ = write;
            std::rethrow_exception(failure);
        }
        const std::size_t to = write < ends.size() ? ends[write] : held.size();
        for (; from < to; ++from) listing_.line(held[from]);
    }
    if (failure) {
        failedProgressWrite_ = 0;
        std::rethrow_exception(failure);
    }
    for (; from < held.size(); ++from) listing_.line(held[from]);
}

std::string FitCall::iterationsLine(long long counter, double value)
{
    FieldWriter fields;
    return "  Number of iterations:" + common::fortranI(counter, 10) + std::string(10, ' ') + "chi**2=" +
           fields.e(value, 15, 6);
}

std::vector<std::string> FitCall::iterationBlock(long long counter, double cost, double halfAngularSpread, double coef,
                                                 const std::vector<LayerLine>& lines) const
{
    FieldWriter fields;
    std::vector<std::string> block{iterationsLine(counter, cost / static_cast<double>(spectrum1_.size() - 1)),
                                   " Resol.:" + fields.f(2.0 * halfAngularSpread, 10, 6) + "    Coef.:" +
                                       fields.f(coef, 10, 6)};
    for (const LayerLine& l : lines) block.push_back(layerRow(l, fields));
    return block;
}

void FitCall::writeIterationBlock(long long counter, double cost)
{
    for (const std::string& line :
         iterationBlock(counter, cost, resolution_.halfAngularSpread, parameters_.settings.coef, parameters_.lines))
        listing_.line(line);
}

void FitCall::finish(long long counter)
{
    cost_.highQWeight = 0;
    cost_.constraint = 0.0;
    double cost = totalCost();
    writeProgress(counter, cost);
    writeProfiles();
    listing_.line(iterationsLine(counter, cost / static_cast<double>(spectrum1_.size() - 1)));
    writeUncertainties();
    endCall();
}

void FitCall::writeProfiles()
{
    const FitSettings& s = parameters_.settings;
    if (s.profileWanted == 1) {
        const int spectra = s.isDoubleFit() ? 2 : 1;
        for (int number = 1; number <= spectra; ++number) {
            const std::vector<LayerLine>& lines = profileLines_.empty() ? parameters_.lines : profileLines_;
            std::vector<double> nb;
            for (const LayerLine& l : lines) nb.push_back(number == 1 ? l.nb1 : l.nb2);
            FieldWriter fields;
            const std::string& name = parameters_.profileFile(number);
            writeFile(name, densityProfileText(runTagTitle(name, spectrum(number).title), lines, nb, fields),
                      fields, [this](const std::string& written) { noteUndefined(written); });
        }
    }
}

void FitCall::finishWith(const ProgressModel& model, const std::string& uncertainties)
{
    settleProgress();
    Values values = currentValues(*this);
    values.lines = model.lines;
    values.coef = model.coef;
    values.fullAngularSpread = 2.0 * model.halfAngularSpread;
    for (const std::string& line : tiesAtLimitLines(additions_.ties, values)) listing_.line(line);
    parameters_.lines = model.lines;
    parameters_.settings.coef = model.coef;
    rescale();
    resolution_.halfAngularSpread = model.halfAngularSpread;
    resolution_.refreshDerived();
    refreshAllDensities();
    writeProgressFiles(model, [this](const std::string& name) { noteUndefined(name); });
    writeProfiles();
    listing_.line(iterationsLine(model.counter, model.cost / static_cast<double>(spectrum1_.size() - 1)));
    replaceOrStop(kUncertaintyFileName, uncertainties);
    endCall();
}

void FitCall::writeUncertainties()
{
    replaceOrStop(kUncertaintyFileName, uncertaintyFileText(computeUncertainties(*this)));
}

void FitCall::endCall()
{
    listing_.close();
    writeStatus('2');
}

}  // namespace sepdrin
