// A simulation window over a temporary working folder holding a simulation parameter file,
// with a stand-in calculation library that records its calls.
#pragma once

#include "platform/flex_grid.h"
#include "platform/system.h"
#include "quillan/quillan1.h"
#include "temp_folder.h"
#include "wait_for.h"

#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quillantest {

using quillan::Quillan1;

inline std::string header(const std::string& name, const std::string& points, const std::string& count)
{
    return name + "\r\nMY SIMULATION\r\n0.5\r\n0.05\r\n2.5\r\n20\r\n0.1\r\n" + points + "\r\n \r\n \r\n" + count + "\r\n";
}
inline const std::string kNi = "  000009.4000  000000.0000  000200.0000  000005.0000  000000.0000\r\n";
inline const std::string kTi = " -000001.9500  000000.0000  000100.0000  000005.0000  000000.0000\r\n";
inline const std::string kSi = "  000002.0700  000000.0000  000000.0000  000003.0000  000000.0000\r\n";

struct WindowFixture {
    explicit WindowFixture(const std::string& parameters, const std::string& library = QUILLAN_TEST_VOSTANE)
    {
        if (!parameters.empty()) testsupport::writeFile(folder.file("quillan.par"), parameters);
        window = std::make_unique<Quillan1>(folder.path(), library);
        window->endProgram = [this] { ++ended; };
    }
    ~WindowFixture() { platform::changeDirectory(previous); }
    std::vector<std::string> calls() const
    {
        if (!std::filesystem::exists(folder.file("vostane_calls.txt"))) return {};
        std::vector<std::string> lines;
        std::string all = testsupport::readFile(folder.file("vostane_calls.txt"));
        for (std::size_t a = 0, b; (b = all.find('\n', a)) != std::string::npos; a = b + 1) lines.push_back(all.substr(a, b - a));
        return lines;
    }
    std::string previous = platform::currentDirectory();
    testsupport::TempFolder folder;
    std::unique_ptr<Quillan1> window;
    int ended = 0;
};

inline std::string cell(Quillan1& w, int r, int c) { return w.MSFlexGrid1->textMatrix(r, c); }

inline void pressEnter(QLineEdit* box) { QTest::keyClick(box, Qt::Key_Return); }

using testsupport::waitFor;

}  // namespace quillantest

namespace quillantest {

// Rows of values in the file's form: one line per layer, the substrate last.
inline std::string rowLine(double nb, double thickness, double roughness)
{
    auto field = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, v < 0 ? " -%011.4f" : "  %011.4f", v < 0 ? -v : v);
        return std::string(buf);
    };
    return field(nb) + field(0) + field(thickness) + field(roughness) + field(0) + "\r\n";
}

// A parameter file of `layers` layers of Nb 1, 2, 3 ... and thickness 10, 20, 30 ... on Si.
inline std::string layersFile(int layers)
{
    std::string bytes = header("x", "250", std::to_string(layers));
    for (int i = 1; i <= layers; ++i) bytes += rowLine(i, 10 * i, 5);
    return bytes + kSi;
}

// Selects rows r1 to r2 (either order) and columns c1 to c2 of a grid.
inline void select(platform::FlexGrid& g, int r1, int c1, int r2, int c2)
{
    g.setRow(r1);
    g.setCol(c1);
    g.setRowSel(r2);
    g.setColSel(c2);
}

}  // namespace quillantest
