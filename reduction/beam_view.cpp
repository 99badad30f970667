// Beam views and listings.
#include "reduction/beam_view.h"

#include "common/number_display.h"
#include "common/raw_count_file.h"
#include "reduction/beam_input.h"
#include "reduction/plot_ranges.h"
#include "reduction/wavelengths.h"

#include <cmath>

namespace reduction {

// Each call starts afresh: the lists of files read are cleared and the caption is stored for
// ReadBeam's refusals. The current file name and header are taken even when no point was read, so
// they always match the box just read.
BeamRead readBeam(ReductionContext& ctx, const std::string& boxText, const std::string& caption)
{
    WorkingRecord& r = ctx.record;
    r.DeltaTheta = 0;
    r.BeamText = boxText;
    r.BeamBox = caption;
    r.FilesRead.clear();
    r.ReflectedFilesRead = 0;
    ReadBeam(ctx);
    r.CurrentFileName = r.BeamFileName;
    r.CurrentHeader = r.BeamHeader;
    if (r.NbPoints == 0)
        return BeamRead::NoPoint;
    for (int i = 1; i <= r.NbPoints; ++i)
        r.ZData[i] = r.ConstantBeam ? 0.0f : static_cast<float>(std::sqrt(static_cast<double>(r.YData[i])));
    // When the wavelength scale is refused, the points are dropped so that no beam is kept without
    // its scale.
    if (!ComputeWavelengths(ctx)) {
        r.NbPoints = 0;
        return BeamRead::Refused;
    }
    ComputeXRange(r);
    return BeamRead::Read;
}

std::array<std::pair<std::string, std::string>, 10> listingHeaderFields(const std::string& header)
{
    using namespace common;
    // The order of this table is the order of the listing's lines, each label paired with the raw
    // header field it shows.
    const std::array<std::pair<const char*, RawHeaderField>, 10> fields{{{"File", kRawFile},
                                                                         {"Title", kRawTitle},
                                                                         {"Sample", kRawSample},
                                                                         {"Duration", kRawDuration},
                                                                         {"Monit.", kRawMonitor},
                                                                         {"Date", kRawDate},
                                                                         {"Hour", kRawHour},
                                                                         {"Data width", kRawDataWidth},
                                                                         {"Nb data", kRawNbData},
                                                                         {"Delay", kRawDelay}}};
    std::array<std::pair<std::string, std::string>, 10> out;
    for (std::size_t i = 0; i < fields.size(); ++i)
        out[i] = {fields[i].first, rawHeaderField(header, fields[i].second)};
    return out;
}

std::string listingHeading(int points)
{
    return "       X          Y           Z    (" + common::generalText(points) + " p.)";
}

std::string listingRows(const WorkingRecord& r)
{
    std::string rows;
    // Rows run from 1 to NbPoints, matching the 1-based arrays; with NbPoints 0 the text is empty.
    for (int i = 1; i <= r.NbPoints; ++i) {
        rows += common::formatPattern(r.XData[i], "##0.000");
        rows += "   ";
        rows += common::formatPattern(r.YData[i], "0.000E+0");
        rows += "   ";
        rows += common::formatPattern(r.ZData[i], "0.00E+00");
        rows += "\r\n";
    }
    return rows;
}

}  // namespace reduction
