// Joint folders for the tests: members made of fit parameter files and data the engine computed,
// the joint file and the method settings written by the test.
#pragma once

#include "engine_fixture.h"
#include "method_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace enginetest {

namespace fs = std::filesystem;

inline void writeText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline std::vector<std::string> textLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A scratch folder removed at the end of the test.
class ScratchFolder {
public:
    ScratchFolder()
    {
        char pattern[] = "/tmp/joint-test-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~ScratchFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A member folder: its fit parameter file and its data (the engine's curve of `truth`, with
// relative noise `noise` from `seed`).
inline void writeMember(const fs::path& folder, Parameters p, const Parameters& truth, int points, double k0, double dk,
                        double noise, std::uint64_t seed)
{
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.doubleFit = 0;
    writeText(folder / "sepdrin35.in", p.text());
    writeText(folder / "data1.dat", measured(engineCurve(truth, points, k0, dk), noise, seed));
    writeText(folder / "sepdrin35.ou1", "0\r\n");
}

// The values of an uncertainty file by name ("<member>.<name>" in a joint one, "<name>_<line>"
// in a member's): value and σ (NaN when undetermined).
struct FileValue {
    double value = 0.0, sigma = 0.0;
};
inline std::map<std::string, FileValue> uncertaintyValues(const std::string& text)
{
    std::map<std::string, FileValue> values;
    const std::vector<std::string> lines = textLines(text);
    if (lines.empty()) return values;
    const int p = std::stoi(lines[0].substr(6, 6));
    for (int i = 1; i <= p && i < static_cast<int>(lines.size()); ++i) {
        std::istringstream in(lines[static_cast<std::size_t>(i)]);
        int line = 0;
        std::string name, sigma;
        FileValue v;
        in >> line >> name >> v.value >> sigma;
        v.sigma = sigma == "undetermined" ? NAN : std::stod(sigma);
        values[line > 0 ? name + "_" + std::to_string(line) : name] = v;
    }
    return values;
}

// The k and R columns of a calculated curve file.
inline std::vector<double> curveValues(const std::string& text)
{
    std::vector<double> r;
    const std::vector<std::string> lines = textLines(text);
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i].size() >= 21) r.push_back(std::stod(lines[i].substr(11, 10)));
    return r;
}

}  // namespace enginetest
