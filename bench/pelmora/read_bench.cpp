// Reading large count maps: a 2048 × 2048 NeXus map of 4-byte reals and a 1023 × 1023 binary
// map file, each with its statistics.
#include "common/nexus_fixture.h"
#include "pelmora/core/read_map_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace {

class NoMessages : public pelmora::MessageSink {
public:
    void message(const std::string&, const std::string&, platform::Icon) override {}
};

std::string benchFolder()
{
    static std::string folder = [] {
        char templ[] = "/tmp/pelmora-bench-XXXXXX";
        return std::string(mkdtemp(templ));
    }();
    return folder;
}

void read(const std::string& path, benchmark::State& state)
{
    pelmora::MapRecord record;
    pelmora::MainTexts texts;
    pelmora::OpenOptions options;
    NoMessages sink;
    record.mapPath = path;
    for (auto _ : state) {
        pelmora::readMapFile(record, texts, options, sink);
        benchmark::DoNotOptimize(record.maxCount);
    }
    if (record.nx() == 0)
        state.SkipWithError("nothing read");
}

void BM_ReadNexus2048(benchmark::State& state)
{
    const std::string path = benchFolder() + "/map.nxs";
    if (::access(path.c_str(), F_OK) != 0) {
        testfixture::NexusWriter w(path);
        w.group("nxentry", "NXentry");
        w.text("title", "bench");
        w.group("nxdata", "NXdata");
        std::vector<float> values(2048 * 2048);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<float>((i * 2654435761u) % 100000) * 0.5f;
        w.data("nxdata", NX_FLOAT32, {2048, 2048}, values);
        w.up();
        w.up();
    }
    read(path, state);
}
BENCHMARK(BM_ReadNexus2048)->Unit(benchmark::kMillisecond);

void BM_ReadBinary1023(benchmark::State& state)
{
    const std::string path = benchFolder() + "/map.2d";
    if (::access(path.c_str(), F_OK) != 0) {
        std::string bytes(16, 'T');
        auto put = [&](double v) {
            char b[8];
            std::memcpy(b, &v, 8);
            bytes.append(b, 8);
        };
        for (int i = 0; i < 1023; ++i)
            put(i);
        put(0);
        for (int i = 1; i < 1023; ++i)
            put(i);
        put(0);
        for (std::size_t i = 0; i < 1023u * 1023u; ++i)
            put(static_cast<double>((i * 2654435761u) % 100000) * 0.25);
        std::ofstream(path, std::ios::binary) << bytes;
    }
    read(path, state);
}
BENCHMARK(BM_ReadBinary1023)->Unit(benchmark::kMillisecond);

}  // namespace
