// The engine's layers run one way, from the bottom: the model (stack, kernel, resolution), the
// engine's files (readers and writers), the problem, the fit methods, the calls (entry points,
// joint and series folders). No file of a lower layer includes a header of a higher one, save
// the includes listed below as still to be moved, each of which must still be there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each folder of the engine (relative to engine/) and its layer, from the bottom.
const std::vector<std::pair<std::string, int>> kLayers = {
    {"model", 0},                                                // the stack, kernel, resolution
    {"files", 1},                                                // the engine's files
    {"components", 1},                                           // the tables of sample components
    {"problem", 2},                                              // measured curves, model, residuals
    {"fitting", 3},                                              // the methods on a problem
    {"calls", 4}, {"methods", 4}, {"joint", 4}, {"series", 4}};  // the calls

// The includes of a lower layer's file on a higher layer's header that are still to be moved:
// (including file, included header), relative to engine/.
const std::vector<std::pair<std::string, std::string>> kStillUpward = {
};

struct Include {
    std::string from, to;  // relative to engine/
    int line = 0;
    bool operator==(const Include& o) const { return from == o.from && to == o.to; }
};

// The layer of a file relative to engine/, or -1 when its folder has none.
int layerOf(const std::string& file)
{
    const std::size_t slash = file.find('/');
    const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash);
    for (const auto& [name, layer] : kLayers)
        if (name == folder) return layer;
    return -1;
}

// Every source file under `engine` (relative to it), sorted.
std::vector<std::string> engineFiles(const fs::path& engine)
{
    std::vector<std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(engine)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".h" || ext == ".cpp"))
            files.push_back(fs::relative(e.path(), engine).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The engine headers each file of `engine` includes: "engine/…" from the top of the source, a
// plain name beside the including file.
std::vector<Include> engineIncludes(const fs::path& engine)
{
    static const std::regex directive(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Include> includes;
    for (const std::string& file : engineFiles(engine)) {
        std::ifstream in(engine / file);
        std::string text;
        for (int line = 1; std::getline(in, text); ++line) {
            std::smatch m;
            if (!std::regex_search(text, m, directive)) continue;
            const std::string name = m[1];
            std::string target;
            if (name.rfind("engine/", 0) == 0)
                target = name.substr(7);
            else if (fs::exists(engine / fs::path(file).parent_path() / name))
                target = fs::relative(engine / fs::path(file).parent_path() / name, engine).lexically_normal().generic_string();
            else
                continue;  // common/, platform/ and the libraries: below every layer
            includes.push_back({file, target, line});
        }
    }
    return includes;
}

// The includes of `engine` on a header of a higher layer.
std::vector<Include> upwardIncludes(const fs::path& engine)
{
    std::vector<Include> upward;
    for (const Include& i : engineIncludes(engine))
        if (layerOf(i.to) > layerOf(i.from)) upward.push_back(i);
    return upward;
}

bool stillUpward(const Include& i)
{
    return std::find(kStillUpward.begin(), kStillUpward.end(), std::make_pair(i.from, i.to)) != kStillUpward.end();
}

TEST(EngineLayers, EveryEngineFileHasALayer)
{
    for (const std::string& file : engineFiles(SUITE_SOURCE_DIR "/engine"))
        EXPECT_GE(layerOf(file), 0) << file << " lies in a folder of no layer";
}

TEST(EngineLayers, NoFileIncludesAHigherLayer)
{
    for (const Include& i : upwardIncludes(SUITE_SOURCE_DIR "/engine"))
        EXPECT_TRUE(stillUpward(i)) << "engine/" << i.from << ":" << i.line << " includes engine/" << i.to
                                    << ", of a higher layer";
}

TEST(EngineLayers, EveryIncludeStillToMoveIsStillThere)
{
    const std::vector<Include> upward = upwardIncludes(SUITE_SOURCE_DIR "/engine");
    for (const auto& [from, to] : kStillUpward)
        EXPECT_NE(std::find(upward.begin(), upward.end(), Include{from, to}), upward.end())
            << "engine/" << from << " no longer includes engine/" << to << ": take it off the list";
}

// The check itself, on a small tree of its own: an include upward by name from the top, one
// beside the file and one downward.
TEST(EngineLayers, AnUpwardIncludeIsFound)
{
    char pattern[] = "/tmp/engine-layers-XXXXXX";
    const fs::path engine = mkdtemp(pattern);
    fs::create_directories(engine / "model");
    fs::create_directories(engine / "fitting");
    std::ofstream(engine / "model" / "kernel.h") << "#pragma once\n";
    std::ofstream(engine / "model" / "stack.h") << "#include \"kernel.h\"\n#include <vector>\n"
                                                   "  #  include \"engine/fitting/fit.h\"\n";
    std::ofstream(engine / "fitting" / "fit.h") << "#include \"engine/model/kernel.h\"\n#include \"common/text.h\"\n";
    const std::vector<Include> upward = upwardIncludes(engine);
    fs::remove_all(engine);
    ASSERT_EQ(upward.size(), 1u);
    EXPECT_EQ(upward[0].from, "model/stack.h");
    EXPECT_EQ(upward[0].to, "fitting/fit.h");
    EXPECT_EQ(upward[0].line, 3);
}

}  // namespace
