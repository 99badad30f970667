// Reading, converting and cleaning the measured curves.
#include "engine/files/measured_curves.h"

#include "common/file_io.h"
#include "common/numtext.h"
#include "engine/files/fit_parameters.h"
#include "engine/files/orso_curve.h"
#include "engine/files/plain_columns.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>

namespace sepdrin {

namespace {

// Single-precision constants of the conversion, widened to double.
constexpr double kTwoPiSingle = 6.2831854820251465;
constexpr double kDegreeSingle = 0.017453299835324287;
constexpr double kWeakReflectivity = 1.0000000116860974e-7;

std::string padTitle(std::string title)
{
    title.resize(kTitleLength, ' ');
    return title;
}

// One field of a point line: a number with a decimal point or an exponent is taken as written,
// a number of digits alone has 5 implied decimals.
std::optional<double> pointField(const std::string& line, std::size_t column)
{
    const std::string field = common::fixedField(line, column, 10);
    std::optional<double> value = common::readFortranReal(field, 5);
    if (!value || field.find('.') != std::string::npos) return value;
    std::string s;
    for (char c : field)
        if (c != ' ' && c != '\t') s += c;
    const std::size_t digits = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (s.find_first_not_of("0123456789", digits) == std::string::npos) return value;
    return common::readFortranReal(field, 0);
}

}  // namespace

CurveText parseCurveText(const std::string& bytes, const std::string& name)
{
    std::vector<std::string> lines = splitLines(bytes);
    if (lines.empty()) throw EngineStop{stopLine(" Cannot read title of data file :", {name})};
    CurveText text;
    text.title = padTitle(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        double value[3];
        const std::size_t column[3] = {1, 12, 23};
        for (int f = 0; f < 3; ++f) {
            std::optional<double> v = pointField(line, column[f]);
            if (!v)
                throw EngineStop{stopLine(" Cannot read line", {freeItem(static_cast<long long>(i + 1)),
                                                                "of data file :", name})};
            // A curve file holds single-precision numbers: a value beyond them is no measurement.
            if (!common::fitsSingle(*v))
                throw EngineStop{stopLine(" Number out of range (max=3.4028235E+38) in line",
                                          {freeItem(static_cast<long long>(i + 1)), "of data file :", name})};
            value[f] = *v;
        }
        text.x.push_back(value[0]);
        text.r.push_back(value[1]);
        text.sigma.push_back(value[2]);
        if (value[2] == 0.0) text.zeroSigma = true;
    }
    return text;
}

void convertAndClean(Spectrum& sp, const FitSettings& s, int number, bool keepWeak, int* leftOut)
{
    const std::size_t n = sp.k.size();
    sp.lambda.assign(n, 0.0);
    const double pointFactor = kTwoPiSingle * std::sin(s.theta * kDegreeSingle);
    for (std::size_t i = 0; i < n; ++i) {
        double x = sp.k[i];
        switch (s.abscissaType) {
        case 1:
            sp.k[i] = pointFactor / x;
            sp.lambda[i] = x;
            break;
        case 2:
            sp.k[i] = x;
            if (s.fixedAngle == 1) sp.lambda[i] = pointFactor / sp.k[i];
            break;
        case 3:
            sp.k[i] = x / 2.0;
            if (s.fixedAngle == 1) sp.lambda[i] = pointFactor / sp.k[i];
            break;
        case 4:
            sp.k[i] = kTwoPiSingle * std::sin(x * kDegreeSingle) / s.wavelength;
            break;
        default:
            break;
        }
    }
    if (n > 0 && sp.k[n - 1] < sp.k[0]) {
        std::reverse(sp.k.begin(), sp.k.end());
        std::reverse(sp.r.begin(), sp.r.end());
        std::reverse(sp.sigma.begin(), sp.sigma.end());
        std::reverse(sp.lambda.begin(), sp.lambda.end());
        std::reverse(sp.sQz.begin(), sp.sQz.end());
        std::reverse(sp.kernels.begin(), sp.kernels.end());
    }
    for (std::size_t i = 0; i < n; ++i) {
        double tenth = sp.r[i] / 10.0;
        if (s.errorFlag == 1 || (s.errorFlag == 3 && sp.sigma[i] < tenth)) sp.sigma[i] = tenth;
    }
    // The kept range holds the point at or just below Kmin and the one at or just above Kmax.
    std::size_t first = 0, last = n == 0 ? 0 : n - 1;
    for (std::size_t i = 0; i < n; ++i)
        if (sp.k[i] <= s.kMin) first = i;
    for (std::size_t i = 0; i < n; ++i) {
        if (sp.k[i] >= s.kMax) {
            last = i;
            break;
        }
    }
    Spectrum kept;
    kept.title = sp.title;
    kept.pointsRead = sp.pointsRead;
    if (n > 0 && first <= last) {
        for (std::size_t i = first; i <= last; ++i) {
            const bool weak = keepWeak ? !(sp.sigma[i] > 0.0) || !std::isfinite(sp.r[i]) : sp.r[i] <= kWeakReflectivity;
            if (weak) {
                if (leftOut) ++*leftOut;
                continue;
            }
            kept.k.push_back(sp.k[i]);
            kept.r.push_back(sp.r[i]);
            kept.sigma.push_back(sp.sigma[i]);
            kept.lambda.push_back(sp.lambda[i]);
            if (i < sp.sQz.size()) kept.sQz.push_back(sp.sQz[i]);
            if (i < sp.kernels.size()) kept.kernels.push_back(sp.kernels[i]);
        }
    }
    if (kept.k.empty())
        throw EngineStop{stopLine(" No point left in the fit range of spectrum", {freeItem(static_cast<long long>(number))})};
    kept.rescale(s.coef);
    sp = std::move(kept);
}

namespace {

const char* abscissaName(int type)
{
    switch (type) {
    case 1: return "wavelength";
    case 2: return "k";
    case 3: return "Q";
    case 4: return "angle";
    default: return "unknown";
    }
}

// The listing line of a method past the step search that names the kind of data file read and
// its columns.
std::string kindLine(int number, DataFileKind kind, const CurveText& text, const FitSettings& settings,
                     const DataReading& reading)
{
    const bool resolution = !text.sQz.empty() && !std::isnan(text.sQz.front());
    std::string what;
    switch (kind) {
    case DataFileKind::PlainColumns:
        what = std::string("plain columns Q R dR") +
               (resolution ? std::string(" dQ, dQ as ") + (reading.dqSigma ? "sigma" : "FWHM") : std::string());
        break;
    case DataFileKind::Orso: what = std::string("ORSO file, columns Qz R sR") + (resolution ? " sQz" : ""); break;
    case DataFileKind::Curve:
        what = std::string("curve file, a title line, columns x R dR, x in ") + abscissaName(settings.abscissaType);
        break;
    }
    return " Data file " + std::to_string(number) + " read : " + what;
}

}  // namespace

std::string pointCountField(long long count)
{
    return count > 99999 ? " " + std::to_string(count) : common::fortranI(count, 5);
}

bool readMeasuredCurves(const std::string& folder, const FitParameterFile& parameters, FitSettings& settings,
                        ListingLines& listing, Spectrum& spectrum1, Spectrum& spectrum2, bool keepWeak,
                        int* leftOut, const DataReading& reading)
{
    bool sigmaMessage = false;
    const int spectra = settings.isDoubleFit() ? 2 : 1;
    spectrum2 = Spectrum{};
    for (int number = 1; number <= spectra; ++number) {
        Spectrum& sp = number == 1 ? spectrum1 : spectrum2;
        const std::string& name = parameters.dataFile(number);
        std::optional<common::OrsoName> orso = common::parseOrsoName(name);
        std::string bytes;
        if (!common::readWholeFile(common::pathInFolder(folder, orso ? orso->file : name), bytes))
            throw EngineStop{stopLine(" Cannot open data file :", {name})};
        if (number == 1 && !listing.start())
            throw EngineStop{stopLine(" Cannot create the fit listing sepdrin35.out", {})};
        const DataFileKind kind =
            reading.plainColumns ? dataFileKind(name, bytes) : orso ? DataFileKind::Orso : DataFileKind::Curve;
        if (kind == DataFileKind::Orso && !orso) orso = common::OrsoName{name, ""};
        if (kind == DataFileKind::PlainColumns && settings.abscissaType != 3)
            throw EngineStop{" Data file " + name + " holds plain columns in Q, sepdrin35.in gives abscissa type " +
                             std::to_string(settings.abscissaType) + " (" + abscissaName(settings.abscissaType) + ")"};
        CurveText text = kind == DataFileKind::Orso           ? orsoCurveText(bytes, *orso, reading.capacity)
                         : kind == DataFileKind::PlainColumns ? plainColumnsText(bytes, name, reading.dqSigma,
                                                                                 static_cast<std::size_t>(reading.capacity))
                                                              : parseCurveText(bytes, name);
        if (text.zeroSigma) {
            if (!sigmaMessage)
                listing.line(freeLine({number == 1 ? "  No sigma in data file, I guess 1% error"
                                                   : "  No sigma in data file2, I guess 1% error"}));
            sigmaMessage = true;
            settings.errorFlag = 1;
        }
        const long long count = static_cast<long long>(text.x.size());
        if (count > reading.capacity) {
            if (reading.capacity != kMaxPoints)
                throw EngineStop{" Too many points (max=" + std::to_string(reading.capacity) +
                                 ") : " + std::to_string(count)};
            throw EngineStop{(number == 1 ? std::string(" Too many points (max=500) :")
                                          : std::string(" Too points for 2nd spc(max=500) for :")) +
                             common::fortranI(count, 5)};
        }
        listing.line(" Number of points read : " + pointCountField(count));
        if (reading.plainColumns) listing.line(kindLine(number, kind, text, settings, reading));
        if (!text.skippedNote.empty())
            listing.line(" ORSO file: " + text.skippedNote);
        if (orso && settings.abscissaType != 2)
            listing.line(orsoAbscissaLine(settings));
        sp = Spectrum{};
        sp.title = text.title;
        sp.pointsRead = static_cast<int>(count);
        sp.k = std::move(text.x);
        sp.r = std::move(text.r);
        sp.sigma = std::move(text.sigma);
        sp.sQz = std::move(text.sQz);
        sp.kernels = std::move(text.kernels);
        convertAndClean(sp, orso ? orsoSettings(settings) : settings, number, keepWeak, leftOut);
    }
    return sigmaMessage;
}

}  // namespace sepdrin
