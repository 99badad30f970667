// The steps of one Gaussian fit run.
#include "krestanf/gaussian_fit.h"

#include "krestanf/fit_report.h"
#include "krestanf/fit_request.h"
#include "krestanf/fit_window.h"
#include "krestanf/spectrum.h"
#include "krestanf/stop.h"

#include <cmath>
#include <unistd.h>

#include "common/same_file.h"
#include "common/file_io.h"
#include "common/file_note.h"
#include "platform/paths.h"

namespace krestanf {
namespace {

// The stop for a file that could not be written.
FitStop notWritten(const std::string& folder, const std::string& name, const common::FileFailure& failure)
{
    return stopAtFile("ecriture impossible (" + failure.text + ")", name, folder, failure.code);
}

void writeOrStop(const std::string& folder, const std::string& name, const std::string& bytes)
{
    common::FileFailure failure;
    if (!common::replaceFile(common::pathInFolder(folder, name), bytes, failure)) throw notWritten(folder, name, failure);
}

// True when the names `a` and `b` of `folder` stand for one existing file.
bool sameFile(const std::string& folder, const std::string& a, const std::string& b)
{
    return common::sameExistingFile(common::pathInFolder(folder, a), common::pathInFolder(folder, b));
}

// Removes the report of an earlier run, so that a report that cannot be written now is never
// taken for this run's. A folder of the report's name stays.
void removeEarlierReport(const std::string& folder)
{
    ::unlink(platform::nativePath(platform::joinPath(folder, kReportFileName)).c_str());
}

}  // namespace

FitOutcome runGaussianFit(const std::string& folder)
{
    FitOutcome outcome;
    std::string report;
    bool reportWritten = false;
    // False when the report cannot be written: the stop can then be told nowhere else, and the
    // caller finds no report.
    auto writeReport = [&] {
        common::FileFailure failure;
        if (common::replaceFile(platform::joinPath(folder, kReportFileName), report, failure)) return true;
        outcome.kind = FitOutcome::Kind::ReportNotWritten;
        outcome.stopLine = notWritten(folder, kReportFileName, failure).line;
        return false;
    };
    removeEarlierReport(folder);
    try {
        std::string bytes;
        common::FileFailure failure;
        if (!common::readWholeFile(platform::joinPath(folder, kParameterFileName), bytes, failure))
            throw stopAtFile("fichier illisible (" + failure.text + ")", kParameterFileName, folder, failure.code);
        std::optional<FitRequest> read = readFitRequest(bytes);
        if (!read) {
            outcome.kind = FitOutcome::Kind::LimitsReversed;
            return outcome;
        }
        const FitRequest& request = *read;
        const int N = request.parameterCount();
        const std::string dataName = request.dataName();
        // The fitted curve never replaces the spectrum it comes from.
        if (sameFile(folder, request.resultName(), dataName))
            throw stopAt("le resultat remplacerait les donnees", request.resultName());
        const Spectrum spectrum = readSpectrum(folder, dataName);

        // The parameter vector from the start values.
        std::array<double, kMaxParameters> X{};
        for (int i = 0; i < N; ++i) X[static_cast<std::size_t>(i)] = request.start[static_cast<std::size_t>(i)];

        // The fit window.
        const WindowRange range = findWindow(spectrum.x, request.lower, request.upper);
        if (range.count() > kMaxWindowPoints)
            throw stopAt("plus de 500 points dans la fenetre de fit (" + std::to_string(range.count()) + ")",
                         dataName);
        if (range.count() <= N)
            throw stopAt("pas plus de points dans la fenetre de fit (" + std::to_string(std::max(range.count(), 0)) +
                             ") que de parametres (" + std::to_string(N) + ")",
                         dataName);
        const int fixed = request.fixedCount();
        report += reportHead(spectrum.title, request, range);

        // Widths to exponent coefficients.
        for (int i = 1; i <= request.gaussians; ++i) {
            double& width = X[static_cast<std::size_t>(3 * i - 1)];
            width = kLn2 / ((width / 2.0) * (width / 2.0));
        }
        FitWindow window;
        window.count = range.count();
        for (int j = 0; j < window.count; ++j) {
            const std::size_t p = static_cast<std::size_t>(range.first - 1 + j);
            window.x[static_cast<std::size_t>(j)] = spectrum.x[p];
            window.y[static_cast<std::size_t>(j)] = spectrum.y[p];
        }

        // The fit; with every parameter fixed, only the model at the start values.
        double cost = 0.0;
        if (fixed < N) {
            std::array<double, kMatrixCapacity> H{};
            std::array<double, kMaxParameters> G{}, W{};
            if (fixed != 0) MHINIT(request.flags.data(), N, X.data(), H.data());
            Objective objective = [&window](int n, const double* x, double& f, double* g) {
                FONC(window, n, x, f, g);
            };
            outcome.end = DMINHE(N, objective, X.data(), cost, kTolerance, kIterationLimit, H.data(), G.data(),
                                 W.data(), fixed);
        }
        // The model, report and curve at the returned parameters.
        std::array<double, kMaxParameters> gradient{};
        FONC(window, N, X.data(), cost, gradient.data());
        auto allFinite = [&X, N] {
            for (int i = 0; i < N; ++i)
                if (!std::isfinite(X[static_cast<std::size_t>(i)])) return false;
            return true;
        };
        const FitStop notFinite = stopAt("cout ou parametre non fini apres le fit", dataName);
        if (!std::isfinite(cost) || !allFinite()) throw notFinite;
        const PlotRange plot = plotRange(window);
        for (int i = 1; i <= request.gaussians; ++i) {
            double& width = X[static_cast<std::size_t>(3 * i - 1)];
            width = 2.0 * std::sqrt(std::fabs(kLn2 / width));
        }
        if (!allFinite()) throw notFinite;   // a coefficient of 0

        report += reportFit(spectrum.title, request, range, X.data(), window, plot);
        // The report first: a fit whose report cannot be written writes nothing else.
        if (!writeReport()) return outcome;
        reportWritten = true;
        writeOrStop(folder, request.resultName(), fittedCurveText(spectrum.title, window));
        writeOrStop(folder, kParameterFileName, rewrittenParameterFile(request, X.data()));
        outcome.kind = FitOutcome::Kind::Fitted;
        outcome.fitted = X;
        outcome.cost = cost;
    } catch (const FitStop& stop) {
        outcome.kind = FitOutcome::Kind::Stopped;
        outcome.stopLine = stop.line;
        report += stop.line + "\r\n";
        reportWritten = false;
    }
    if (!reportWritten) writeReport();
    return outcome;
}

}  // namespace krestanf
