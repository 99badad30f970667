// One call of an engine entry point: the reading of its folder into the fit problem and the
// preparation every fit method shares, the total cost, the progress outputs, the fit listing's
// opening and closing parts and the end of the call. A fit method drives it between prepare()
// and finish() (the brute force: endCall()).
#pragma once

#include "engine/model/engine_data.h"
#include "engine/files/listing.h"
#include "engine/model/model.h"
#include "engine/files/progress_writer.h"
#include "engine/model/resolution.h"
#include "engine/files/result_files.h"
#include "engine/files/model_additions.h"
#include "engine/fitting/method_host.h"
#include "engine/problem/fit_problem.h"
#include "engine/problem/problem_evaluation.h"

#include <chrono>
#include <exception>
#include <functional>
#include <new>
#include <string>

namespace sepdrin {

class FitCall : public FitProblem, public MethodHost {
public:
    explicit FitCall(std::string folder);

    // Reads the fit parameter file and the measured curves, builds the fine grids and writes the
    // opening part of the fit listing with the method's header line and the label of the line
    // of max iterations. Throws EngineStop.
    void prepare(const std::string& headerLine,
                 const std::string& iterationsLabel = kMaxIterationsLabel);
    // The two halves of prepare(): the fit parameter file alone, then everything after it.
    // A data file, calculated curve or wanted profile named as one of the engine's own files
    // stops the call as the parameters are read, before the earlier uncertainties are removed.
    // Before the data files are read, a calculated curve, or a density profile when the method
    // writes them (`profiles`) and they are wanted, that stands for a data file stops the call.
    void readParameters();
    void prepareData(const std::string& headerLine, const std::string& iterationsLabel = kMaxIterationsLabel,
                     bool profiles = true);

    static constexpr const char* kMaxIterationsLabel = " Maximum number of iterations    : ";

    // A call on a problem read elsewhere (a joint call's member, read with its listing lines
    // already in the listing): the problem made the call's, then the rest of prepareData's
    // listing. `sigmaMessage`: whether the reading's lines hold the zero-σ line.
    void takeProblem(const FitProblem& problem, bool sigmaMessage, const std::string& headerLine);
    // The uncertainties of an earlier call removed, as readParameters() removes them.
    void removeEarlierUncertainties();

    // The total cost at the current values, and what goes with it: see ProblemEvaluation.
    double totalCost() { return evaluation_.totalCost(); }
    using EvaluationState = ProblemEvaluation::State;
    EvaluationState currentState() const { return evaluation_.currentState(); }
    double costOf(EvaluationState& state) const { return evaluation_.costOf(state); }
    void countEvaluation(double cost) override { evaluation_.countEvaluation(cost); }
    // An improvement of a method: posted as the progress model at `v` and written as the
    // listing's iteration block, as the step search writes one.
    void improved(const Values& v, long long counter, double cost, const Residuals& curves) override;
    void countEvaluations(long long count) { evaluation_.countEvaluations(count); }
    void refreshDensities(std::size_t line) { evaluation_.refreshDensities(line); }
    void refreshAllDensities() { evaluation_.refreshAllDensities(); }
    long long evaluations() const { return evaluation_.evaluations(); }
    // Calls `watcher` after every evaluation of the total cost with the call and the cost.
    void watchEvaluations(std::function<void(FitCall&, double)> watcher);
    bool watched() const { return evaluation_.watched(); }
    ProblemEvaluation& evaluation() { return evaluation_; }
    // Rebuilds the fine grids after a change of the half angular spread (with their listing lines).
    void rebuildGrids();

    // The start of an iteration: the fit listing closed and opened again for appending.
    void beginIteration();
    // The start of a trial of the Monte Carlo and random sampling: as beginIteration() at the
    // first trial, then at most a few times a second (the listing's lines reach the file there,
    // and a listing that can no longer be opened stops the call), never once per trial.
    void beginTrial();

    // MSRES: fit result file, calculated curves, status "1", for the cost just computed, after
    // the writes handed over before it.
    void writeProgress(long long counter, double cost);

    // What one progress write shows: the model and its curves at the data points.
    struct ProgressModel {
        long long counter = 0;
        double cost = 0.0;
        double halfAngularSpread = 0.0, coef = 0.0;
        std::vector<LayerLine> lines;
        std::vector<double> curve1, curve2;
    };
    ProgressModel progressModel(long long counter, double cost) const;
    // The progress write of `model` handed to a worker while the caller goes on, after the
    // writes handed over before it (with one thread: written here and now); with
    // `iterationBlock`, the listing's iteration block of `model` comes first, made there too.
    // Until the writes handed over are settled, the listing lines the caller writes are held:
    // each write's own lines, then the lines held after it was handed over and before the next
    // one, once the writes have succeeded. From a write that failed on, only its own lines
    // remain, so that the listing is the one of a call that wrote in turn.
    void postProgress(ProgressModel model, bool iterationBlock = false);
    // A handed-over write has failed: the caller stops with settleProgress().
    bool progressFailed() const { return progress_.failed(); }
    // A handed-over write runs or waits.
    bool progressRunning() const { return progress_.running(); }
    // Handed-over writes are not settled yet, and have all ended or one has failed: settling
    // them now does not wait (or only for the failed write's end).
    bool progressToSettle() const
    {
        return listing_.holding() && (progress_.failed() || !progress_.running());
    }
    // Waits for the handed-over writes; their listing lines and the lines held meanwhile follow
    // in their order, or, when a write has failed, those up to its own and the failure is thrown.
    void settleProgress();
    // After settleProgress() has thrown: which write failed, counted from 0 among those handed
    // over since the settling before.
    std::size_t failedProgressWrite() const { return failedProgressWrite_; }
    // The end of the step search, Monte Carlo and random sampling: high-q weight and constraint
    // 0, final cost, MSRES, density profiles when profile wanted is 1, closing line, status "2".
    void finish(long long counter);
    // The end of a method that computed its final model itself, on a cost or smearing of its
    // own: the values of `model` become the call's, then its MSRES (result file with its cost,
    // its curves), density profiles when profile wanted is 1, the closing line, `uncertainties`
    // (the text of "sepdrin35.ou3"), status "2".
    void finishWith(const ProgressModel& model, const std::string& uncertainties);
    // The lines the density profiles of finishWith show, where they differ from the model's (the
    // Nb the components of the model additions give); none: the model's own.
    void profileWith(std::vector<LayerLine> lines) { profileLines_ = std::move(lines); }
    // The last step of every call: the fit listing closed, status "2".
    void endCall();
    // Before the final status of a call that wrote its result: the uncertainties of the fitted
    // values at the current (best) values into "sepdrin35.ou3".
    void writeUncertainties();

    // The listing's iteration block: iterations line, resolution line, layer rows.
    void writeIterationBlock(long long counter, double cost);
    FitListing& listing() { return listing_; }
    const std::string& folder() const { return folder_; }

    // The problem read (its settings, layer table, spectra, grids and model additions: see
    // FitProblem; prepareData makes the fit parameter file's data names the full ones), and the
    // models of the two spectra that the total cost evaluates.
    const FitProblem& problem() const { return *this; }
    const SpectrumModel& model(int number) const { return evaluation_.model(number); }

    // Runs a whole call, `body`, with every stop caught: the stop line goes to the listing,
    // every file is closed, the status file is left as it was. True when the call ran to its end.
    template <class Body>
    bool guarded(Body&& body);

private:
    std::string path(const std::string& name) const;
    // Replaces a file of the folder; one that cannot be created stops the call.
    void replaceOrStop(const std::string& name, const std::string& text) const;
    // The same for a file of fixed-width fields; `note` gets its name when it holds asterisks.
    // Not `onDisk`: the text is only looked at, for `note`.
    void writeFile(const std::string& name, const std::string& text, FieldWriter& fields,
                   const std::function<void(const std::string&)>& note, bool onDisk = true) const;
    // The progress files of `model`; `note` gets each file written with asterisks, as it ends.
    // Not `onDisk`: the files are made and looked at for `note`, not written.
    void writeProgressFiles(const ProgressModel& model, const std::function<void(const std::string&)>& note,
                            bool onDisk = true) const;
    void noteUndefined(const std::string& name);
    void writeStatus(char status);
    // The opening part of the listing after the reading's lines.
    void writeOpening(const std::string& headerLine, const std::string& iterationsLabel);
    void writeLayerRows();
    // The lines of the listing's iteration block.
    std::vector<std::string> iterationBlock(long long counter, double cost, double halfAngularSpread, double coef,
                                            const std::vector<LayerLine>& lines) const;
    // The density profiles of the current lines, when profile wanted is 1.
    void writeProfiles();
    static std::string iterationsLine(long long counter, double value);

    std::string folder_;
    FitListing listing_;
    ProblemEvaluation evaluation_{*this};
    bool sigmaMessage_ = false;
    bool trialsBegun_ = false;
    std::chrono::steady_clock::time_point listingReopened_{};
    // The held lines of the listing at each write handed over after the first one not settled.
    std::vector<std::size_t> heldAtWrite_;
    std::vector<LayerLine> profileLines_;
    std::size_t failedProgressWrite_ = 0;
    // Made on a thread that holds its calls' progress files (ProgressFilesHeld).
    const bool progressHeld_;
    // Last: its writes, which read the spectra and names above, end before they go.
    ProgressWriter progress_;
};

// While it lives, the fit calls made on the calling thread write the progress files of their
// iterations only once, at their end (the runs of a series, whose progress is the runs done, each
// beside the others on the disk): every file then stands as the call writing them at each
// iteration leaves it, and the listing is the same line for line.
class ProgressFilesHeld {
public:
    ProgressFilesHeld();
    ~ProgressFilesHeld();
    ProgressFilesHeld(const ProgressFilesHeld&) = delete;
    ProgressFilesHeld& operator=(const ProgressFilesHeld&) = delete;
    static bool onThisThread();

private:
    bool outer_;
};

template <class Body>
bool FitCall::guarded(Body&& body)
{
    const bool ran = runWritingStop(listing_, [&] {
        // A write still running or waiting ends first; when it failed, its stop is the one
        // reported, as it came first.
        try {
            body(*this);
        } catch (...) {
            settleProgress();
            throw;
        }
        settleProgress();
    });
    if (!ran) listing_.close();
    return ran;
}

}  // namespace sepdrin
