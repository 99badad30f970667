// Reading the spectrum from a curve file or a NeXus run.
#include "krestanf/spectrum.h"

#include "krestanf/constants.h"
#include "krestanf/stop.h"

#include <algorithm>

#include "common/curve_file.h"
#include "common/file_io.h"
#include "common/nexus_run.h"

namespace krestanf {
namespace {

constexpr std::size_t kTitleLength = 132;
constexpr int kCurveDecimals = 5;

FitStop tooManyPoints(const std::string& name, long long count)
{
    return stopAt("plus de 3200 points (" + std::to_string(count) + ")", name);
}

Spectrum readCurveFile(const std::string& folder, const std::string& name)
{
    const std::string path = common::pathInFolder(folder, name);
    common::FileFailure failure;
    std::optional<common::FixedColumnCurve> curve = common::readCurveFileFixedColumns(
        path, kCurveDecimals, kTitleLength, failure, common::Precision::Single);
    if (!curve) throw stopAtFile("fichier illisible (" + failure.text + ")", name, folder, failure.code);
    if (curve->rows.size() > static_cast<std::size_t>(kMaxSpectrumPoints))
        throw tooManyPoints(name, static_cast<long long>(curve->rows.size()));
    Spectrum spectrum;
    spectrum.title = curve->title;
    for (std::size_t i = 0; i < curve->rows.size(); ++i) {
        const common::FixedCurveRow& row = curve->rows[i];
        if (!row.valid) throw stopAt("ligne illisible", name, static_cast<long long>(i) + 2);
        spectrum.x.push_back(static_cast<float>(row.x));
        spectrum.y.push_back(static_cast<float>(row.y));
        spectrum.dy.push_back(static_cast<float>(row.dy));
    }
    return spectrum;
}

// The first row of the open data set: the whole set when it has rank 1.
bool readFirstRow(common::NexusFile& file, const common::NexusInfo& info, std::vector<float>& values)
{
    if (info.rank == 1) return file.readAll(values);
    return file.readRows(0, 1, values);
}

Spectrum readNexusRun(const std::string& folder, const std::string& name)
{
    const std::string path = common::pathInFolder(folder, name);
    auto failed = [&name](const std::string& step) { return stopAt("lecture NeXus impossible (" + step + ")", name); };
    std::unique_ptr<common::NexusFile> file = common::NexusFile::open(path);
    if (!file) throw stopAtFile("lecture NeXus impossible (ouverture du fichier)", name, folder, 0);
    if (!file->openGroup("nxentry", "NXentry")) throw failed("groupe nxentry");
    if (!file->openGroup("nxdata", "NXdata")) throw failed("groupe nxdata");

    if (!file->openData("nxdata")) throw failed("donnees nxdata");
    std::optional<common::NexusInfo> info = file->info();
    if (!info || info->rank < 1) throw failed("dimensions de nxdata");
    const std::int64_t channels = info->dims.back();   // the fastest-varying dimension
    if (channels > kMaxSpectrumPoints) throw tooManyPoints(name, channels);
    Spectrum spectrum;
    std::vector<float> values;
    if (!readFirstRow(*file, *info, values) || values.size() < static_cast<std::size_t>(channels))
        throw failed("lecture de nxdata");
    spectrum.y.assign(values.begin(), values.begin() + channels);
    if (!file->closeData()) throw failed("fermeture de nxdata");

    if (!file->openData("x_axis")) throw failed("donnees x_axis");
    info = file->info();
    if (!info || info->rank < 1) throw failed("dimensions de x_axis");
    if (!readFirstRow(*file, *info, values)) throw failed("lecture de x_axis");
    if (values.size() < static_cast<std::size_t>(channels))
        throw stopAt("x_axis plus court que les canaux (" + std::to_string(values.size()) + " < " +
                         std::to_string(channels) + ")",
                     name);
    spectrum.x.assign(values.begin(), values.begin() + channels);
    if (!file->closeData()) throw failed("fermeture de x_axis");
    if (!file->closeGroup() || !file->closeGroup()) throw failed("fermeture des groupes");
    if (!file->close()) throw failed("fermeture du fichier");

    spectrum.title.assign(kTitleLength, ' ');
    spectrum.dy.assign(spectrum.x.size(), 0.0f);
    return spectrum;
}

}  // namespace

bool isNexusName(const std::string& name)
{
    for (const char* mark : {".NEX", ".nex", ".NXS", ".nxs"})
        if (name.find(mark) != std::string::npos) return true;
    return false;
}

Spectrum readSpectrum(const std::string& folder, const std::string& name)
{
    return isNexusName(name) ? readNexusRun(folder, name) : readCurveFile(folder, name);
}

}  // namespace krestanf
