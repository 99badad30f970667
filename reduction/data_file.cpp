// Reading one data file of a beam: the raw count file branch and the NeXus run branch.
#include "reduction/data_file.h"
#include "platform/trim.h"

#include "common/file_note.h"
#include "common/nexus_run.h"
#include "common/numtext.h"
#include "common/raw_count_file.h"
#include "platform/paths.h"
#include "reduction/run_names.h"

#include <filesystem>
#include <system_error>

namespace reduction {

namespace {

void readRawFile(ReductionContext& ctx, const std::string& name, const std::string& path)
{
    WorkingRecord& r = ctx.record;
    common::RawCountFile file;
    common::RawReadResult result = common::readRawCountFile(path, file, common::RawRecords::AsChannelsNeed);
    if (result.error == common::RawReadError::Open) {
        warn(ctx.view, "Error at opening " + name + common::fileNoteAt(name, path, result.code));
        return;
    }
    if (!result.header.empty()) {
        r.FileHeader = result.header;
        double width = common::rawHeaderValue(result.header, common::kRawDataWidth);
        if (common::numericValue(ctx.controls.ChannelWidth) != width)
            ctx.view.showChannelWidthMismatch();
    }
    if (!result.ok()) {
        warn(ctx.view, "Error while reading " + name);
        return;
    }
    for (int i = 1; i <= common::kRawMaxChannels; ++i)
        r.FileCounts[i] = static_cast<float>(file.counts[i - 1]);
    r.FileChannelCount = static_cast<std::int16_t>(file.channelCount);
}

void readNexusFile(ReductionContext& ctx, const std::string& name, const std::string& path, int row)
{
    WorkingRecord& r = ctx.record;
    common::NexusRunCounts run;
    // The window's channel width follows the run's as soon as it is read, also when a later
    // part of the run then cannot be read.
    auto checkWidth = [&ctx](std::int32_t channelWidth) {
        double width = channelWidth / 10.0;
        if (width != common::numericValue(ctx.controls.ChannelWidth)) {
            ctx.controls.ChannelWidth = common::generalText(width);
            ctx.view.setChannelWidth(ctx.controls.ChannelWidth);
            ctx.view.showChannelWidthMismatch();
        }
    };
    common::NexusResult result = common::readNexusRunCounts(path, row, run, kMaxPoints, checkWidth);
    if (!result.ok) {
        ctx.view.showBox({"Nexus Read Error", {}, BoxIcon::None});
        return;
    }
    r.FileHeader = common::nexusRawHeader(run, name);
    for (std::size_t i = 0; i < run.counts.size(); ++i)
        r.FileCounts[i + 1] = run.counts[i];
    r.FileChannelCount = static_cast<std::int16_t>(run.channels);
}

}  // namespace

std::string pathToOpen(const std::string& lower, const std::string& typed)
{
    if (typed.empty() || typed == lower)
        return lower;
    auto exists = [](const std::string& name) {
        std::error_code ec;
        return std::filesystem::exists(platform::nativePath(name), ec);
    };
    if (exists(typed))
        return typed;
    // The folders as typed, the file's own name in lower case.
    std::size_t part = typed.find_last_of("/\\");
    part = part == std::string::npos ? 0 : part + 1;
    std::string folderAsTyped = typed.substr(0, part) + platform::lowerCaseLatin1(typed.substr(part));
    if (exists(folderAsTyped))
        return folderAsTyped;
    return lower;
}

void ReadDataFile(ReductionContext& ctx, const std::string& name, const std::string& typedName)
{
    ctx.record.FileChannelCount = 0;
    common::NexusName split = common::splitRowSuffix(name);
    std::string typedFile = typedName.empty() ? std::string() : common::splitRowSuffix(typedName).file;
    std::string path = pathToOpen(split.file, typedFile);
    ctx.record.FilesRead.push_back(path);
    if (common::isNexusFileName(split.file))
        readNexusFile(ctx, split.file, path, split.row);
    else
        readRawFile(ctx, split.file, path);
}

}  // namespace reduction
