// ORSO files of the reduction program.
#include "reduction/orso_output.h"

#include "reduction/resolution_kernel.h"

#include "common/file_note.h"
#include "common/nexus_run.h"
#include "common/number_reading.h"
#include "common/orso_file.h"
#include "common/orso_text.h"
#include "common/raw_count_file.h"
#include "common/number_display.h"
#include "platform/system.h"
#include "platform/trim.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace reduction {

namespace {

// Used where the angle is converted in orsoOutput and writeOrsoBeside; resolutionWidths uses its
// own value of pi.
constexpr double kDegree = 0.0174533;   // the reduction's degrees to radians
constexpr double kFwhmPerSigma = 2.3548200450309493;  // 2 sqrt(2 ln 2)

// What the header takes from one run file.
struct RunInfo {
    std::string title, sample, instrument, timestamp;
};

std::string trimmed(const std::string& text) { return platform::trimBlanks(text); }

// The instrument's name of a NeXus run: nxentry/instrument (NXinstrument)/name, when it holds one.
std::string nexusInstrument(const std::string& path)
{
    // Any missing group or dataset along the path gives an empty name instead of a failure.
    std::unique_ptr<common::NexusFile> file = common::NexusFile::open(path);
    if (!file || !file->openGroup("nxentry", "NXentry") || !file->openGroup("instrument", "NXinstrument") ||
        !file->openData("name"))
        return {};
    return trimmed(file->readText(256).value_or(std::string()));
}

// The run's title, sample and start, read again from its file (empty where it holds none or
// cannot be read). A file that is neither a raw count file nor a NeXus run (a curve file used as
// a background) gives its last modification.
RunInfo runInfo(const std::string& path)
{
    RunInfo info;
    // Only the raw-count branch uses the lower-cased path, so ".DAT" matches like ".dat".
    const std::string lower = platform::lowerCaseLatin1(path);
    if (common::isNexusFileName(path)) {
        common::NexusRunCounts run;
        // A NeXus run that cannot be read leaves all four fields empty; a NeXus run supplies no
        // sample here.
        if (common::readNexusRunCounts(path, 1, run).ok) {
            info.title = trimmed(run.title);
            // Start texts shorter than 19 characters are dropped; otherwise the first ten
            // characters are passed as the date and the eight from index 11 as the time.
            const std::string start = run.startTime.size() >= 19 ? run.startTime : std::string();
            info.timestamp = common::orsoDateTime(start.substr(0, std::min<std::size_t>(10, start.size())),
                                                  start.size() >= 19 ? start.substr(11, 8) : std::string());
            info.instrument = nexusInstrument(path);
        }
    } else if (lower.size() > 4 && lower.substr(lower.size() - 4) == ".dat") {
        common::RawCountFile raw;
        const common::RawReadResult read = common::readRawCountFile(path, raw, common::RawRecords::AsChannelsNeed);
        // An empty header means the file gave nothing, and the fields stay empty.
        if (!read.header.empty()) {
            info.title = trimmed(common::rawHeaderField(read.header, common::kRawTitle));
            info.sample = trimmed(common::rawHeaderField(read.header, common::kRawSample));
            info.timestamp = common::orsoDateTime(common::rawHeaderField(read.header, common::kRawDate),
                                                  common::rawHeaderField(read.header, common::kRawHour));
        }
    } else {
        // Neither kind of run: only the file's modification time is taken.
        info.timestamp = common::orsoFileTime(path);
    }
    return info;
}

bool hasText(const std::string& box) { return !trimmed(box).empty(); }

// The ORSO list of corrections, in a fixed order whose first entry always names the normalisation
// used.
std::vector<std::string> corrections(const ReductionControls& c)
{
    std::vector<std::string> list;
    list.push_back(c.TimeNormalisation ? "normalisation by counting time" : "normalisation by monitor");
    if (c.Saturation)
        list.push_back("count rate");
    // A non-blank text in either background box counts as a background correction; the suppression
    // entry is only listed with it.
    const bool background = hasText(c.ReflectedBackground) || hasText(c.DirectBackground);
    if (background)
        list.push_back("background");
    if (background && c.SuppressInBackground)
        list.push_back("points within the background level suppressed");
    list.push_back("normalisation by the direct beam");
    if (c.GravityAngle)
        list.push_back("gravity");
    if (c.NormFactor)
        list.push_back("footprint");
    if (c.SuppressNull)
        list.push_back("points of zero reflectivity suppressed");
    const std::optional<double> norm = common::typedNumber(c.Norm);
    // A Norm that is 1 or is not a number adds no scaling entry.
    if (norm && *norm != 1)
        list.push_back("scaling by Norm. = " + platform::trimBlanks(common::generalText(*norm)));
    return list;
}

// A file once in a list of files, at its first place.
void addOnce(std::vector<common::OrsoSourceFile>& files, common::OrsoSourceFile file)
{
    // Linear scan on the path; a repeated file keeps the timestamp it was first added with.
    for (const common::OrsoSourceFile& f : files)
        if (f.file == file.file)
            return;
    files.push_back(std::move(file));
}

std::optional<double> positive(const std::string& box)
{
    std::optional<double> value = common::typedNumber(box);
    // The !(> 0) test also turns away NaN.
    if (!value || !(*value > 0) || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// The header entry of the kernel's column of abscissa j (from 0) or of its weight: kKernelNodes
// abscissae (1/angstrom), then as many weights.
std::string kernelColumnEntry(std::size_t j, bool abscissa)
{
    // Columns are numbered from 1, so j = 0 gives the name followed by "1".
    const std::string number = std::to_string(j + 1);
    return abscissa ? "{name: " + std::string(common::kOrsoKernelAbscissa) + number +
                          ", unit: 1/angstrom, physical_quantity: resolution kernel abscissa}"
                    : "{name: " + std::string(common::kOrsoKernelWeight) + number +
                          ", unit: '1', physical_quantity: resolution kernel weight}";
}

}  // namespace

// Returns nothing when any box is not a number, the channel width or slit distance is not
// positive, or the result is unusable.
std::optional<ResolutionWidths> resolutionWidths(const ReductionControls& c)
{
    const std::optional<double> angle = common::typedNumber(c.Angle);
    const std::optional<double> width = positive(c.ChannelWidth), tof = common::typedNumber(c.TofLength);
    const std::optional<double> lsd = common::typedNumber(c.SampleDetector), l12 = positive(c.Slits12);
    const std::optional<double> s1 = common::typedNumber(c.Slit1Aperture), s2 = common::typedNumber(c.Slit2Aperture);
    if (!angle || !width || !tof || !lsd || !l12 || !s1 || !s2)
        return std::nullopt;
    const double theta = c.AngleInDegrees ? *angle * 3.1415926 / 180 : *angle;
    // The time-of-flight length grows by lsd(1/cos θ − 1); with multidisc choppers half the disc
    // distance is taken off.
    double path = *tof + (1 / std::cos(theta) - 1) * *lsd;
    if (c.Multidiscs) {
        const std::optional<double> discs = common::typedNumber(c.DiscDistance);
        if (!discs)
            return std::nullopt;
        path -= *discs / 2;
    }
    ResolutionWidths widths;
    // Channel width over 252.77 times the path gives the wavelength width.
    widths.lambda = *width / (252.77 * path);            // the channel width, Å
    // Mean aperture in mm over a distance in m times 1000, in radians: apertures of 1 and 1 mm
    // 3.98 m apart give about 2.51e-4.
    widths.theta = (*s1 + *s2) / 2 / (*l12 * 1000);      // mm over m, radians
    widths.angle = theta;
    // A zero angle is refused because relativeQzResolution divides by it.
    if (!(path > 0) || !(theta != 0) || !std::isfinite(widths.lambda) || !std::isfinite(widths.theta))
        return std::nullopt;
    return widths;
}

std::optional<double> relativeQzResolution(const ReductionControls& c, double lambda)
{
    const std::optional<ResolutionWidths> widths = resolutionWidths(c);
    if (!widths || !(lambda > 0))
        return std::nullopt;
    // Relative wavelength and angle widths added in quadrature and turned into a σ. Example: the
    // angle part 2.51e-4 over 0.5° (0.00873 rad) is 0.0288, so the relative σ is at least 0.0122.
    const double relative = std::hypot(widths->lambda / lambda, widths->theta / widths->angle) / kFwhmPerSigma;
    if (!std::isfinite(relative))
        return std::nullopt;
    return relative;
}

// The environment's texts are UTF-8; the suite keeps Latin-1.
std::string instrumentSetting() { return common::orsoToLatin1(platform::getEnv("SUITE_INSTRUMENT")); }
std::string facilitySetting() { return common::orsoToLatin1(platform::getEnv("SUITE_FACILITY")); }
// Only the exact text "1" asks for kernel columns.
bool kernelSetting() { return platform::getEnv("SUITE_RESOLUTION_KERNEL") == "1"; }

OrsoOutput orsoOutput(ReductionContext& ctx, double angleDegrees)
{
    const WorkingRecord& r = ctx.record;
    const ReductionControls& c = ctx.controls;
    OrsoOutput out;
    // A curve in channel numbers has no wavelength, so no ORSO data is built.
    if (c.ChannelNumbers) {
        out.failure = "Curve in channel numbers, no ORSO file";
        return out;
    }
    common::OrsoHeader& h = out.set.header;
    common::setReductionOfThisRun(h, "tovrel");
    // The first ReflectedFilesRead files are data files and the rest additional ones; the min
    // keeps a larger count within the list.
    const std::size_t reflected = std::min(r.ReflectedFilesRead, r.FilesRead.size());
    for (std::size_t i = 0; i < r.FilesRead.size(); ++i) {
        const RunInfo info = runInfo(r.FilesRead[i]);
        // The header's title, sample, instrument and start come from the first file alone.
        if (i == 0) {
            h.title = info.title;
            h.sample = info.sample;
            h.instrument = info.instrument;
            h.startDate = info.timestamp;
        }
        common::OrsoSourceFile file;
        file.file = r.FilesRead[i];
        file.timestamp = info.timestamp;
        addOnce(i < reflected ? h.dataFiles : h.additionalFiles, std::move(file));
    }
    // The setting names the instrument where the run does not; the facility is the setting's.
    if (h.instrument.empty())
        h.instrument = instrumentSetting();
    h.facility = facilitySetting();
    h.incidentAngle = angleDegrees;
    h.polarization = "unpolarized";
    h.scheme = "energy-dispersive";
    // Without usable widths both resolution entries are left unset.
    if (const std::optional<ResolutionWidths> widths = resolutionWidths(c)) {
        h.incidentAngleResolution = common::OrsoResolution{widths->theta * 180 / 3.1415926};
        h.wavelengthResolution = common::OrsoResolution{widths->lambda};
    }
    h.corrections = corrections(c);
    // The angle box is read in radians, converted when it is typed in degrees.
    double theta = common::numericValue(c.Angle);
    if (c.AngleInDegrees)
        theta *= kDegree;
    const double norm = common::numericValue(c.Norm);
    common::OrsoPoints& p = out.set.points;
    // Each point's kernel, when asked and the geometry gives one: its abscissae, then its weights.
    const std::optional<KernelGeometry> geometry = kernelSetting() ? kernelGeometry(c) : std::nullopt;
    std::vector<QzKernel> kernels;
    for (int k = 1; k <= r.NbPoints; ++k) {
        const double lambda = r.XData[k];
        // A zero wavelength fails the whole output; nothing partial is returned as valid.
        if (lambda == 0) {
            out.failure = "Division by zero";
            return out;
        }
        // Qz = 4π sin θ / λ, with 6.2831854 as 2π.
        const double qz = 2 * (6.2831854 * std::sin(theta) / lambda);
        // Norm scales both the reflectivity and its error.
        const double y = r.YData[k] * norm, dy = r.ZData[k] * norm;
        if (!std::isfinite(qz) || !std::isfinite(y) || !std::isfinite(dy)) {
            out.failure = "Overflow";
            return out;
        }
        const std::optional<double> resolution = relativeQzResolution(c, lambda);
        p.qz.push_back(qz);
        p.r.push_back(y);
        p.sR.push_back(dy);
        // Points without a resolution carry NaN for sQz rather than being left out, so all four
        // columns keep the same length.
        p.sQz.push_back(resolution ? std::fabs(qz) * *resolution : std::nan(""));
        if (geometry)
            kernels.push_back(qzKernel(*geometry, lambda, qz));
        // Running range of the wavelengths; the first point seeds both ends.
        h.wavelengthMin = std::min(h.wavelengthMin.value_or(lambda), lambda);
        h.wavelengthMax = std::max(h.wavelengthMax.value_or(lambda), lambda);
    }
    // Qz increasing, as readers expect: the points come in increasing wavelength.
    std::vector<std::size_t> order(p.qz.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&p](std::size_t a, std::size_t b) { return p.qz[a] < p.qz[b]; });
    common::OrsoPoints sorted;
    for (std::size_t i : order) {
        sorted.qz.push_back(p.qz[i]);
        sorted.r.push_back(p.r[i]);
        sorted.sR.push_back(p.sR[i]);
        sorted.sQz.push_back(p.sQz[i]);
    }
    // kernels was filled point by point like p, so index i matches; every row appends one value to
    // each abscissa column and each weight column.
    if (geometry) {
        std::vector<common::OrsoColumn>& extra = out.set.extra;
        for (std::size_t j = 0; j < kKernelNodes; ++j)
            extra.push_back({kernelColumnEntry(j, true), {}});
        for (std::size_t j = 0; j < kKernelNodes; ++j)
            extra.push_back({kernelColumnEntry(j, false), {}});
        for (std::size_t i : order)
            for (std::size_t j = 0; j < kKernelNodes; ++j) {
                extra[j].values.push_back(kernels[i].qz[j]);
                extra[kKernelNodes + j].values.push_back(kernels[i].weight[j]);
            }
    }
    // The unsorted points are replaced only now, after the kernel columns have been read through
    // order.
    p = std::move(sorted);
    return out;
}

bool writeOrsoBeside(ReductionContext& ctx, const std::string& curveName)
{
    // With no reflected run read there is nothing to describe; this counts as success and no file
    // is written.
    if (ctx.record.ReflectedFilesRead == 0)
        return true;
    const std::string name = common::orsoNameBeside(curveName);
    const std::optional<double> angle = typedValue(ctx, "Angle", ctx.controls.Angle);
    if (!angle)
        return false;
    // orsoOutput takes degrees, so an angle typed in radians is converted by dividing by kDegree.
    OrsoOutput output = orsoOutput(ctx, ctx.controls.AngleInDegrees ? *angle : *angle / kDegree);
    if (!output.failure.empty()) {
        // Failures are shown with the file name in angle brackets, and the file is not written.
        ctx.view.showBox({output.failure + "<" + name + ">", {}, BoxIcon::None});
        return false;
    }
    common::FileFailure failure;
    // A write failure adds a note chosen by the failure code to the same message.
    if (!common::writeOrsoFile(name, {output.set}, failure)) {
        ctx.view.showBox({failure.text + "<" + name + ">" + common::fileNote(name, failure.code), {}, BoxIcon::None});
        return false;
    }
    return true;
}

}  // namespace reduction
