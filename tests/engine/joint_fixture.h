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

// Three contrasts of one film measured through silicon: an oxide of 15 Å and a polymer film of
// 250 Å against D₂O, a water matched to silicon and H₂O, each data set with a background of its
// own and 5 % noise. Fitted: the thicknesses and the roughnesses (shared), and each member's
// solvent Nb, coef and background.
struct Contrast {
    const char* name;
    double solventNb, background;
};
inline const std::vector<Contrast>& threeContrastSet()
{
    static const std::vector<Contrast> set{{"d2o", 0.0635, 2e-6}, {"cmw", 0.0207, 1e-6}, {"h2o", -0.0056, 3e-6}};
    return set;
}
inline constexpr double kSiliconNb = 0.0207, kOxideNb = 0.0347, kPolymerNb = 0.0141;

// The fit parameter file of one contrast (Nb as the file gives them, the fronting medium's
// included), at the truth or at the fit's start.
inline Parameters contrastFilm(double solventNb, bool truth)
{
    Parameters p = nickelFilm();
    const double solvent = truth ? solventNb : solventNb + 0.003;
    p.layers = {{0, 0, kOxideNb, kOxideNb, 0, 0, 1, truth ? 15.0 : 13.0, 1, truth ? 3.0 : 3.5},
                {0, 0, kPolymerNb, kPolymerNb, 0, 0, 1, truth ? 250.0 : 243.0, 1, truth ? 5.0 : 6.0},
                {0, 1, solvent, solvent, 0, 0, 0, 0.0, 1, truth ? 4.0 : 5.0}};
    p.thickness = {5.0, 400.0, 0.01};
    p.nb = {-0.01, 0.1, 0.00001};
    p.fitCoef = 1;
    return p;
}

// The joint folder of the three contrasts, `points` points each from 0.006 Å⁻¹ by 0.0012 Å⁻¹.
inline void writeThreeContrasts(const fs::path& joint, int points = 100)
{
    std::string file;
    int seed = 10;
    for (const Contrast& c : threeContrastSet()) {
        // The truth's curve seen through silicon: every Nb less silicon's, the background added.
        Parameters shifted = contrastFilm(c.solventNb, true);
        shifted.fitCoef = 0;
        for (Layer& l : shifted.layers) l.nb1 = l.nb2 = l.nb1 - kSiliconNb;
        std::vector<Point> curve = engineCurve(shifted, points, 0.006, 0.0012);
        for (Point& point : curve) point.y += c.background;
        Parameters start = contrastFilm(c.solventNb, false);
        start.names = {"data1.dat", "", "calc1.dat", "", "", ""};
        writeText(joint / c.name / "sepdrin35.in", start.text());
        writeText(joint / c.name / "data1.dat", measured(curve, 0.05, static_cast<std::uint64_t>(seed++)));
        writeText(joint / c.name / "sepdrin35.mdl", "fronting = 0.0207\nbackground = 1.5E-6 1E-7 1E-5\n");
        writeText(joint / c.name / "sepdrin35.ou1", "0\r\n");
        file += std::string("member = ") + c.name + "\n";
    }
    writeText(joint / "sepdrin35.jnt", file + "share = thickness_1 thickness_2 roughness_1 roughness_2 roughness_3\n");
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
