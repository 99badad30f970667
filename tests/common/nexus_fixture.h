// Writes small NeXus files for the tests (HDF5 through the NeXus C library).
#pragma once

#include "common/nexus_writer.h"

#include <napi.h>

#include <string>
#include <vector>

namespace testfixture {

using common::NexusWriter;

// A run of `rows` spectra of `channels` channels: value(row r, channel c) = 100 r + c (r, c
// from 0), x_axis = 0.5 c, the counting conditions of nxmonitor and a start time.
struct RunSpec {
    int rows = 3;
    int channels = 5;
    std::string title = "TV1234.00 reflected beam";
    int xAxisLength = -1;   // -1: as many as channels
    bool rank3 = false;
    bool doubles = false;
    int monitor = 123456, duration = 3600, channelWidth = 640, delay = 1500;
    std::string startTime = "2009-03-02 14:05:33";
};

inline void writeRun(const std::string& path, const RunSpec& spec)
{
    NexusWriter w(path);
    w.group("nxentry", "NXentry");
    w.text("title", spec.title);
    w.text("start_time", spec.startTime);
    w.data("start_time_seconds_since_01012000", NX_INT32, {1}, std::vector<int>{1000});
    w.group("nxmonitor", "NXmonitor");
    w.data("monitor", NX_INT32, {1}, std::vector<int>{spec.monitor});
    w.data("effective_count_duration", NX_INT32, {1}, std::vector<int>{spec.duration});
    w.data("channel_width", NX_INT32, {1}, std::vector<int>{spec.channelWidth});
    w.data("delay", NX_INT32, {1}, std::vector<int>{spec.delay});
    w.up();
    w.group("nxdata", "NXdata");
    std::vector<float> values;
    for (int r = 0; r < spec.rows; ++r)
        for (int c = 0; c < spec.channels; ++c)
            values.push_back(static_cast<float>(r == 1 && c == 0 ? -16 : 100 * r + c));
    if (spec.rank3) {
        w.data("nxdata", NX_FLOAT32, {1, spec.rows, spec.channels}, values);
    } else if (spec.doubles) {
        w.data("nxdata", NX_FLOAT64, {spec.rows, spec.channels}, std::vector<double>(values.begin(), values.end()));
    } else {
        w.data("nxdata", NX_FLOAT32, {spec.rows, spec.channels}, values);
    }
    int xLength = spec.xAxisLength < 0 ? spec.channels : spec.xAxisLength;
    std::vector<float> x;
    for (int c = 0; c < xLength; ++c)
        x.push_back(0.5f * c);
    w.data("x_axis", NX_FLOAT32, {xLength}, x);
    w.up();
    w.group("temperature", "NXlog");
    w.data("value", NX_FLOAT32, {2, 4}, std::vector<float>{1.5f, 2.5f, 3.5f, 4.5f, 9, 9, 9, 9});
    w.data("time_log", NX_INT32, {4}, std::vector<int>{1010, 1020, 1030, 1040});
    w.up();
    w.up();
}

}  // namespace testfixture
