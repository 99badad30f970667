// Raw count files, curve files and a reduction context for the reduction tests.
#pragma once

#include "reduction/reduction_context.h"
#include "temp_folder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testfixture {

// The fields of a raw header; every text is written over its columns (blank-padded).
struct RawSpec {
    std::string file = "TV1234";
    std::string title = "title ";
    std::string sample = "sample      ";
    std::string duration = "003600";
    std::string monitor = "00100000";
    std::string date = "2009-03-02";
    std::string hour = "14:05:33";
    std::string width = "00064";
    std::string channels = "256";
    std::string delay = "001500";
    int records = -1;                   // count records written; -1: as the channels need
    std::vector<std::uint16_t> counts;  // channel 1 first; missing channels are 0
};

inline std::string rawHeaderText(const RawSpec& s)
{
    std::string h(256, ' ');
    auto put = [&h](std::size_t column, std::size_t width, const std::string& text) {
        h.replace(column - 1, std::min(width, text.size()), text.substr(0, width));
    };
    put(1, 6, s.file);
    put(7, 6, s.title);
    put(13, 12, s.sample);
    put(25, 6, s.duration);
    put(31, 8, s.monitor);
    put(39, 10, s.date);
    put(49, 8, s.hour);
    put(57, 5, s.width);
    put(62, 3, s.channels);
    put(65, 6, s.delay);
    return h;
}

inline void writeRaw(const std::string& path, const RawSpec& s)
{
    std::string bytes = rawHeaderText(s);
    int records = s.records;
    if (records < 0)
        records = std::atoi(s.channels.c_str()) > 128 ? 2 : 1;
    for (int i = 0; i < records * 128; ++i) {
        std::uint16_t c = i < static_cast<int>(s.counts.size()) ? s.counts[i] : 0;
        bytes += static_cast<char>(c >> 8);
        bytes += static_cast<char>(c & 0xFF);
    }
    testsupport::writeFile(path, bytes);
}

// A context over its own record, controls and recording view.
struct Context {
    reduction::WorkingRecord record;
    reduction::ReductionControls controls;
    reduction::RecordedView view;
    reduction::ReductionContext ctx{record, controls, view};

    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& b : view.boxes)
            texts.push_back(b.text);
        return texts;
    }
};

}  // namespace testfixture

#include "common/nexus_fixture.h"

namespace testfixture {

// A NeXus run for the reduction: rows of counts (each row one spectrum) and its conditions.
struct ReductionRun {
    std::vector<std::vector<float>> rows{{1, 2, 3}};
    int monitor = 100000, duration = 3600, channelWidth = 640, delay = 1500;
    std::string title = "TV1234.00 reflected beam";
    std::string startTime = "2009-03-02 14:05:33";
    bool withMonitorGroup = true;
};

inline void writeReductionRun(const std::string& path, const ReductionRun& run)
{
    NexusWriter w(path);
    w.group("nxentry", "NXentry");
    w.text("title", run.title);
    w.text("start_time", run.startTime);
    if (run.withMonitorGroup) {
        w.group("nxmonitor", "NXmonitor");
        w.data("monitor", NX_INT32, {1}, std::vector<int>{run.monitor});
        w.data("effective_count_duration", NX_INT32, {1}, std::vector<int>{run.duration});
        w.data("channel_width", NX_INT32, {1}, std::vector<int>{run.channelWidth});
        w.data("delay", NX_INT32, {1}, std::vector<int>{run.delay});
        w.up();
    }
    w.group("nxdata", "NXdata");
    std::vector<float> values;
    for (const auto& row : run.rows)
        values.insert(values.end(), row.begin(), row.end());
    int channels = run.rows.empty() ? 0 : static_cast<int>(run.rows[0].size());
    w.data("nxdata", NX_FLOAT32, {static_cast<int>(run.rows.size()), channels}, values);
    w.up();
    w.up();
}

}  // namespace testfixture
