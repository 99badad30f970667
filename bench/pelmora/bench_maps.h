// Large map files the benchmarks read, written once into a temporary folder.
#pragma once

#include "common/nexus_fixture.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace pelmorabench {

// The folder and its maps are removed when the benchmark program ends.
inline std::string benchFolder()
{
    struct Folder {
        std::string path;
        Folder()
        {
            char templ[] = "/tmp/pelmora-bench-XXXXXX";
            path = mkdtemp(templ);
        }
        ~Folder()
        {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Folder folder;
    return folder.path;
}

// A 2048 × 2048 NeXus map stored as NX_FLOAT32 or NX_INT32.
inline std::string nexusMap(int type)
{
    const std::string path = benchFolder() + (type == NX_FLOAT32 ? "/map-float32.nxs" : "/map-int32.nxs");
    if (::access(path.c_str(), F_OK) != 0) {
        testfixture::NexusWriter w(path);
        w.group("nxentry", "NXentry");
        w.text("title", "bench");
        w.group("nxdata", "NXdata");
        std::vector<float> reals(2048 * 2048);
        std::vector<std::int32_t> whole(2048 * 2048);
        for (std::size_t i = 0; i < reals.size(); ++i) {
            reals[i] = static_cast<float>((i * 2654435761u) % 100000) * 0.5f;
            whole[i] = static_cast<std::int32_t>((i * 2654435761u) % 100000);
        }
        if (type == NX_FLOAT32)
            w.data("nxdata", NX_FLOAT32, {2048, 2048}, reals);
        else
            w.data("nxdata", NX_INT32, {2048, 2048}, whole);
        w.up();
        w.up();
    }
    return path;
}

}  // namespace pelmorabench
