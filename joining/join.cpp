// The join algorithm of the joining program.
#include "joining/join.h"

#include "common/same_file.h"
#include "common/curve_file.h"
#include "common/file_note.h"
#include "common/numtext.h"
#include "common/orso_file.h"
#include "joining/join_orso.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace darnoch {

std::string proposedOutputName(const std::string& fileBox)
{
    if (fileBox.size() < 2) return "01";
    const long long counter = static_cast<long long>(common::numericValue(fileBox.substr(fileBox.size() - 2))) + 1;
    std::string digits = std::to_string(counter);
    if (digits.size() == 1) digits = "0" + digits;
    return fileBox.substr(0, fileBox.size() - 2) + digits;
}

std::string outputTitle(const std::string& outputName, const std::string& firstTitle)
{
    const std::string tag = outputName.size() > 9 ? outputName.substr(outputName.size() - 9) : outputName;
    return tag + (firstTitle.size() > 9 ? firstTitle.substr(9) : std::string());
}

namespace {

std::string spectrumName(int i) { return "Spectre " + common::generalText(i); }

std::string notANumber(const std::string& caption, const std::string& text)
{
    return caption + " \xab " + text + " \xbb n'est pas un nombre.";
}

// The numbers of the boxes, as the join uses them; the boxes hold one whole number each
// (typedNumberRefusal).
double number(const std::string& text) { return *common::typedNumber(text); }
float single(const std::string& text) { return *common::typedSingle(text); }

// The first box of a spectrum, in the window's order, that does not hold one whole number; its
// caption follows `spectrum` in the message.
std::optional<std::string> slotRefusal(const SpectrumSlot& s, const std::string& spectrum)
{
    if (!s.fileInK && !common::isOrsoName(s.file) && !common::typedNumber(s.angle)) return notANumber(spectrum + "Angle:", s.angle);
    if (!common::typedSingle(s.kmin)) return notANumber(spectrum + "Used from Kmin =", s.kmin);
    if (!common::typedSingle(s.kmax)) return notANumber(spectrum + "up to Kmax =", s.kmax);
    if (!common::typedSingle(s.normalisation)) return notANumber(spectrum + "Normalisation :", s.normalisation);
    if (!common::typedNumber(s.kshift)) return notANumber(spectrum + "K shift :", s.kshift);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> typedNumberRefusal(const JoinSettings& settings)
{
    const int n = std::min(settings.count, kMaxSpectra);
    for (int i = 1; i <= n; ++i)
        if (auto refused = slotRefusal(settings.spectra[static_cast<std::size_t>(i)], spectrumName(i) + ", "))
            return refused;
    if (!settings.saveInK && !common::typedNumber(settings.outputAngle))
        return notANumber("Angle:", settings.outputAngle);
    return std::nullopt;
}

std::optional<std::string> Joiner::prepare(const SpectrumSlot& slot, WorkCurve& into, std::string* title)
{
    if (auto refused = slotRefusal(slot, {})) return refused;
    const std::string& name = slot.file;
    common::CurveData curve;
    // An ORSO file holds its points in k, whatever the File-in-K box says.
    const bool orso = common::isOrsoName(name);
    const common::CurveReadResult read =
        orso ? common::CurveReadResult{}
             : common::readCurveFileItems(name, curve, std::numeric_limits<std::size_t>::max(), 3,
                                          common::CurveRows::OnePointPerLine);
    if (orso)
        if (auto problem = readOrsoSpectrum(name, curve)) return problem;
    switch (read.error) {
    case common::CurveReadError::None:
        break;
    case common::CurveReadError::Open:
        return name + ": " + read.description + common::fileNote(name, read.code);
    case common::CurveReadError::Read:
        if (read.line == 0) return name + ": " + read.description;
        return name + ": ligne" + common::generalText(read.line) + ": " + read.description;
    case common::CurveReadError::ShortLine:
        return name + ": ligne" + common::generalText(read.line) + " sans trois nombres";
    case common::CurveReadError::TooManyPoints:
        return name + ": trop de points";
    }
    // Points whose x is not above 0 are dropped before anything else.
    int m = 0;
    for (std::size_t i = 0; i < curve.size(); ++i) {
        if (!(curve.x[i] > 0)) continue;
        if (m == kSpectrumCapacity) return name + ": plus de 500 points";
        ++m;
        into.x[static_cast<std::size_t>(m)] = curve.x[i];
        into.y[static_cast<std::size_t>(m)] = curve.y[i];
        into.dy[static_cast<std::size_t>(m)] = curve.dy[i];
    }
    if (title) *title = curve.title;
    auto at = [](std::array<float, kResultCapacity + 1>& v, int i) -> float& { return v[static_cast<std::size_t>(i)]; };
    if (!slot.fileInK && !orso) {
        // k = 2 pi sin(theta) / lambda
        const double s = std::sin(number(slot.angle) / 57.2958);
        for (int i = 1; i <= m; ++i) at(into.x, i) = static_cast<float>(s * (6.28318 / at(into.x, i)));
    }
    // The shift is added in double precision, the sum then stored as a single-precision k.
    const double shift = number(slot.kshift);
    if (shift != 0)
        for (int i = 1; i <= m; ++i) at(into.x, i) = static_cast<float>(at(into.x, i) + shift);
    if (m > 0 && at(into.x, 1) > at(into.x, m)) {
        for (int j = 1; j <= m / 2; ++j) {
            std::swap(at(into.x, j), at(into.x, m + 1 - j));
            std::swap(at(into.y, j), at(into.y, m + 1 - j));
            std::swap(at(into.dy, j), at(into.dy, m + 1 - j));
        }
    }
    const float kmin = single(slot.kmin);
    const float kmax = single(slot.kmax);
    int i1 = 1, i2 = m;
    for (int j = 1; j <= m; ++j)
        if (at(into.x, j) < kmin) i1 = j + 1;
    for (int j = m; j >= 1; --j)
        if (at(into.x, j) > kmax) i2 = j - 1;
    if (i2 < i1) return name + ": aucun point entre Kmin et Kmax";
    const float f = single(slot.normalisation);
    for (int j = i1; j <= i2; ++j) {
        const int k = j - i1 + 1;
        at(into.x, k) = at(into.x, j);
        at(into.y, k) = at(into.y, j) * f;
        at(into.dy, k) = at(into.dy, j) * f;
    }
    into.m = i2 - i1 + 1;
    return std::nullopt;
}

void Joiner::merge()
{
    auto at = [](const std::array<float, kResultCapacity + 1>& v, int i) { return v[static_cast<std::size_t>(i)]; };
    // B is the curve that ends later; at the same end the newly prepared spectrum becomes A.
    if (at(a_.x, a_.m) >= at(b_.x, b_.m)) std::swap(a_, b_);
    int j = 0, b = 1;
    auto put = [&](const WorkCurve& c, int i) {
        ++j;
        r_.x[static_cast<std::size_t>(j)] = at(c.x, i);
        r_.y[static_cast<std::size_t>(j)] = at(c.y, i);
        r_.dy[static_cast<std::size_t>(j)] = at(c.dy, i);
    };
    for (int a = 1; a <= a_.m; ++a) {
        while (b <= b_.m && at(a_.x, a) > at(b_.x, b)) put(b_, b++);
        if (b <= b_.m && at(a_.x, a) == at(b_.x, b)) {
            ++j;
            r_.x[static_cast<std::size_t>(j)] = at(b_.x, b);
            r_.y[static_cast<std::size_t>(j)] = (at(b_.y, b) + at(a_.y, a)) / 2;
            const double da = at(a_.dy, a), db = at(b_.dy, b);
            r_.dy[static_cast<std::size_t>(j)] = static_cast<float>(std::sqrt(db * db + da * da));
            ++b;
        } else {
            put(a_, a);
        }
    }
    while (b <= b_.m) put(b_, b++);
    r_.m = j;
}

std::optional<std::string> Joiner::join(const JoinSettings& settings)
{
    const int n = std::min(settings.count, kMaxSpectra);
    files_.clear();
    if (n < 2) return std::string("Il faut au moins 2 spectres");
    if (auto refused = typedNumberRefusal(settings)) return refused;
    // A file box left empty names its spectrum, as no file name can.
    for (int i = 1; i <= n; ++i) {
        const std::string& file = settings.spectra[static_cast<std::size_t>(i)].file;
        if (file.find_first_not_of(' ') == std::string::npos)
            return spectrumName(i) + ", File : \xab " + file + " \xbb: File not found";
    }
    for (int i = 1; i <= n; ++i) files_.push_back(settings.spectra[static_cast<std::size_t>(i)].file);
    if (auto problem = prepare(settings.spectra[1], a_, &firstTitle_)) return problem;
    for (int i = 2; i <= n; ++i) {
        if (auto problem = prepare(settings.spectra[static_cast<std::size_t>(i)], b_)) return problem;
        merge();
        if (i < n) {
            if (r_.m > kSpectrumCapacity)
                return "Plus de 500 points joints avant le spectre" + common::generalText(i + 1);
            a_ = r_;
        }
    }
    k_.assign(r_.x.begin() + 1, r_.x.begin() + 1 + r_.m);
    if (!settings.saveInK) {
        // Back to wavelength: lambda = 2 pi sin(theta) / k.
        const double c = std::sin(number(settings.outputAngle) * 0.0174533) * 6.283185;
        for (int i = 1; i <= r_.m; ++i)
            if (r_.x[static_cast<std::size_t>(i)] == 0)
                return "k = 0 au point" + common::generalText(i) + " : pas de longueur d'onde";
        for (int i = 1; i <= r_.m; ++i)
            r_.x[static_cast<std::size_t>(i)] = static_cast<float>(c / r_.x[static_cast<std::size_t>(i)]);
    }
    return std::nullopt;
}

bool Joiner::write(const std::string& outputName, bool inK, std::string* message) const
{
    // The proposal, or a typed name, may be one of the spectra joined (a spectrum ending .02).
    for (std::size_t i = 0; i < files_.size(); ++i) {
        if (common::sameExistingFile(outputName, files_[i])) {
            if (message)
                *message = outputName + ": fichier du " + spectrumName(static_cast<int>(i) + 1) + ", rien n'est \xe9" "crit";
            return false;
        }
    }
    std::vector<float> x, y, dy;
    x.reserve(static_cast<std::size_t>(r_.m));
    y.reserve(static_cast<std::size_t>(r_.m));
    dy.reserve(static_cast<std::size_t>(r_.m));
    for (int k = 1; k <= r_.m; ++k) {
        const auto i = static_cast<std::size_t>(inK ? k : r_.m + 1 - k);
        x.push_back(r_.x[i]);
        y.push_back(r_.y[i]);
        dy.push_back(r_.dy[i]);
    }
    common::FileFailure failure;
    const std::string title = outputTitle(outputName, firstTitle_);
    if (common::writeCurveFile(outputName, title, x, y, dy, failure))
        return writeJoinedOrso(outputName, title, k_, r_, files_, message);
    if (message) *message = failure.text + ": " + outputName + common::fileNote(outputName, failure.code);
    return false;
}

}  // namespace darnoch
