// A whole call of the step-search entry point with max iterations 0, and every stop: its
// listing line, the status file as it was, and the caller still running.
#include "engine/calls/fit_call.h"
#include "engine/methods/fit_methods.h"

#include "common/curve_file.h"
#include "common/fixed_fields.h"
#include "engine_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

using namespace sepdrin;
using enginetest::Parameters;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

namespace {

const std::vector<enginetest::Point> kPoints{{0.01, 0.1000E-03, 0.1E-04}, {0.02, 0.2000E-05, 0.2E-06},
                                             {0.03, 0.3000E-06, 0.3E-07}};

double fresnel(double k)
{
    double kc2 = 0.0002 * 6.283185307179586 * 0.0207;
    std::complex<double> kz = std::sqrt(std::complex<double>(k * k - kc2, 0.0));
    return std::norm((k - kz) / (k + kz));
}

std::vector<std::string> listingLines(const TempFolder& folder)
{
    std::string text = readFile(folder.file("sepdrin35.out"));
    std::vector<std::string> lines;
    std::size_t start = 0, end;
    while ((end = text.find("\r\n", start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

struct CallFolder {
    TempFolder folder;
    explicit CallFolder(const Parameters& p, const std::vector<enginetest::Point>& points = kPoints)
    {
        writeFile(folder.file("sepdrin35.in"), p.text());
        writeFile(folder.file("data1.dat"), enginetest::curveFile("TV9999.99 glass", points));
        writeFile(folder.file("sepdrin35.ou1"), "0\r\n");
    }
};

}  // namespace

TEST(StepSearchCall, MaxIterationsZeroWritesEveryOutputFromTheStartingValues)
{
    Parameters p;
    p.errorFlag = 1;
    p.names[2] = "tv1234.05";
    p.highQWeight = 1;  // not in the final cost
    CallFolder run(p);
    ASSERT_TRUE(runStepSearch(run.folder.path()));

    EXPECT_EQ(readFile(run.folder.file("sepdrin35.ou1")), "2\r\n");
    double cost = 0;
    for (const auto& pt : kPoints) {
        double t = (std::log(fresnel(pt.x)) - std::log(pt.y)) * 10.0;
        cost += t * t;
    }
    EXPECT_EQ(readFile(run.folder.file("sepdrin35.ou2")),
              "  0.000000  1.000000" + common::fortranE(cost / 4, 12, 5) + "         0\r\n" +
                  "  0.020700  0.020700 0.000E+00 0.000E+00     0.000     0.000\r\n");

    std::string curve = readFile(run.folder.file("tv1234.05"));
    std::string title = "TV1234.05 glass";
    title.resize(132, ' ');
    std::string rows;
    for (const auto& pt : kPoints)
        rows += common::fortranE(pt.x, 10, 4) + " " + common::fortranE(fresnel(pt.x), 10, 4) + " 0.0000E+00\r\n";
    EXPECT_EQ(curve, title + "\r\n" + rows);

    const double theta = std::asin(0.02 * 5.0 / 6.283185307179586) / 0.017453292519943295;
    std::vector<std::string> expected{
        " Number of points read :     3",
        "  OK  for sigma:type error:    1",
        " Number of points used :     3    0",
        " Number of points calculated :     3    0",
        "  NEUTRON BEAM/SURFACE" + common::fortranF(theta, 7, 3) + " DEG.          SPREAD   0.00000 DEG.",
        "  THERE ARE    1 REFLECTING COEFFICIENTS FROM SURFACE",
        " Sepdrin35 : INPUT LAYER PARAMETERS",
        " NUCL. R   NUCL.I    MAGN. P   MAGN. N    THICKNESS  ROUGHNESS",
        " 0.0207000 0.000E+00 0.000E+00 0.000E+00     0.000     0.000     0.000",
        "  CALCULATED WITH A MESH OF  0.000000 ANGSTROMS",
        "  Maximum number of iterations    :  0 0",
        "  Total max. thickness of layers  :  1000",
        "  Total min. thickness of layers  :  0",
        "  Step in thickness for fit       :  1",
        "  Step in roughness for fit       :  1",
        "  Fit from a Kmin value of        :  0",
        "  Fit to   a Kmax value of        :  1",
        "  b/v min, b/v max  , b/v step ",
        "   -0.0100    0.1000    0.0010",
        "  Number of iterations:         0          chi**2=" + common::fortranE(cost / 2, 15, 6),
    };
    EXPECT_EQ(listingLines(run.folder), expected);
}

TEST(StepSearchCall, ResolutionProfilesAndASecondSpectrum)
{
    Parameters p;
    p.names = {"data1.dat", "prof1.dat", "c:calc1.dat", "data2.dat", "prof2.dat", "calc2.dat"};
    p.profileWanted = 1;
    p.doubleFit = 1;
    p.angularSpreadWave = 0.01;
    p.wavelengthSpread = 0.05;
    p.layers = {{0, 0, 0.0, 0.0, 0, 0, 0, 0, 0, 0}, {0, 1, 0.04, 0.05, 0.001, 0, 1, 150, 1, 4},
                {0, 0, 0.0207, 0.0207, 0, 0, 0, 0, 0, 3}};
    CallFolder run(p);
    std::vector<enginetest::Point> second;
    for (int i = 0; i < 30; ++i) second.push_back({0.008 + 0.002 * i, 1e-3, 1e-4});
    writeFile(run.folder.file("data2.dat"), enginetest::curveFile("TV0001.00 d2o", second));
    testsupport::ScopedEnv drive("SUITE_DRIVE_C", run.folder.path().c_str());
    ASSERT_TRUE(runStepSearch(run.folder.path()));

    EXPECT_EQ(readFile(run.folder.file("sepdrin35.ou1")), "2\r\n");
    std::vector<std::string> lines = listingLines(run.folder);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], " Number of points read :     3");
    EXPECT_EQ(lines[1], " Number of points read :    30");
    // The two grid lines: NF and n.
    EXPECT_EQ(lines[2].substr(lines[2].size() - 2), " 3");
    EXPECT_EQ(lines[3].substr(lines[3].size() - 3), " 30");
    EXPECT_EQ(lines[5], " Number of points used :     3   30");
    EXPECT_EQ(readFile(run.folder.file("calc2.dat")).substr(0, 13), "TV0001.00 d2o");
    std::string calc1 = readFile(run.folder.file("calc1.dat"));
    EXPECT_EQ(std::count(calc1.begin(), calc1.end(), '\n'), 4);
    std::string profile2 = readFile(run.folder.file("prof2.dat"));
    EXPECT_NE(profile2.find("0.5000E-01"), std::string::npos);  // Nb of spectrum 2
    EXPECT_NE(readFile(run.folder.file("prof1.dat")).find("0.4000E-01"), std::string::npos);
    std::string result = readFile(run.folder.file("sepdrin35.ou2"));
    EXPECT_EQ(result.substr(0, 20), "  0.010000  1.000000");
    // 3 + 30 points, 3 fitted parameters (Nb counted twice, thickness, roughness): divisor 30.
    EXPECT_EQ(result.find("NaN"), std::string::npos);
}

TEST(StepSearchCall, EveryStopWritesItsLineAndLeavesTheStatus)
{
    struct Case {
        const char* what;
        std::function<void(Parameters&, TempFolder&)> setUp;
        std::string lastLine;
    };
    const std::vector<Case> cases{
        {"no parameter file", [](Parameters&, TempFolder& f) { std::remove(f.file("sepdrin35.in").c_str()); },
         " Cannot open fit parameter file sepdrin35.in"},
        {"unreadable line 9",
         [](Parameters&, TempFolder& f) {
             std::string text = readFile(f.file("sepdrin35.in"));
             std::size_t at = 0;
             for (int i = 0; i < 8; ++i) at = text.find('\n', at) + 1;
             text.replace(at, 10, "  one.two ");
             writeFile(f.file("sepdrin35.in"), text);
         },
         " Cannot read line 9 of sepdrin35.in"},
        {"no data file", [](Parameters& p, TempFolder&) { p.names[0] = "missing.dat"; },
         " Cannot open data file : missing.dat"},
        {"unreadable data line",
         [](Parameters&, TempFolder& f) { writeFile(f.file("data1.dat"), "T\r\n0.1000E-01 0.1000E-03 0.1000E-04\r\nxyz\r\n"); },
         " Cannot read line 3 of data file : data1.dat"},
        {"501 points",
         [](Parameters&, TempFolder& f) {
             std::vector<enginetest::Point> many;
             for (int i = 0; i < 501; ++i) many.push_back({0.01 + 1e-4 * i, 1e-3, 1e-4});
             writeFile(f.file("data1.dat"), enginetest::curveFile("T", many));
         },
         " Too many points (max=500) :  501"},
        {"erreur de sens",
         [](Parameters& p, TempFolder& f) {
             p.fixedAngle = 1;
             p.constantDl = 1;
             p.angularSpreadAngle = 0.04;
             writeFile(f.file("data1.dat"),
                       enginetest::curveFile("T", {{0.01, 1e-3, 1e-4}, {0.02, 1e-3, 1e-4}, {0.015, 1e-3, 1e-4},
                                                   {0.03, 1e-3, 1e-4}}));
         },
         "   erreur de sens :  -100 3"},
        {"fine grid too large",
         [](Parameters& p, TempFolder& f) {
             p.fixedAngle = 1;
             p.constantDl = 1;
             p.angularSpreadAngle = 2;
             writeFile(f.file("data1.dat"), enginetest::curveFile("T", {{1e-6, 1e-3, 1e-4}, {0.1, 1e-3, 1e-4}}));
         },
         " Too many fine points (max=1000000) at point : 1"},
        {"no point in range", [](Parameters& p, TempFolder&) { p.kMin = 0.025; p.kMax = 0.005; },
         " No point left in the fit range of spectrum 1"},
        {"coef 0", [](Parameters& p, TempFolder&) { p.coef = 0; }, " Coefficient must be positive : 0"},
        {"fixed angle 3", [](Parameters& p, TempFolder&) { p.fixedAngle = 3; },
         " Fixed angle must be 0 or 1 in sepdrin35.in : 3"},
        {"calculated curve cannot be created", [](Parameters& p, TempFolder&) { p.names[2] = "no/such/folder/c.dat"; },
         " Cannot create file : no/such/folder/c.dat"},
        {"second data file missing", [](Parameters& p, TempFolder&) { p.doubleFit = 1; p.names[3] = "d2.dat"; },
         " Cannot open data file : d2.dat"},
        // Two blank names are no file, not one file written over the other.
        {"blank data and calculated-curve names of a double fit",
         [](Parameters& p, TempFolder&) { p.doubleFit = 1, p.names[3] = "", p.names[5] = ""; },
         " Cannot open data file : "},
        {"a reflectivity beyond single precision",
         [](Parameters&, TempFolder& f) {
             writeFile(f.file("data1.dat"), "T\r\n0.1000E-01 0.1000E-03 0.1000E-04\r\n0.1100E-01 0.1000E+41 0.1000E-04\r\n");
         },
         " Number out of range (max=3.4028235E+38) in line 3 of data file : data1.dat"},
        {"an error beyond single precision",
         [](Parameters&, TempFolder& f) {
             writeFile(f.file("data1.dat"), "T\r\n0.1000E-01 0.1000E-03 -.1000E+40\r\n");
         },
         " Number out of range (max=3.4028235E+38) in line 2 of data file : data1.dat"},
    };
    for (const Case& c : cases) {
        for (const char* status : {"0\r\n", "1\r\n"}) {
            TempFolder folder;
            Parameters p;
            writeFile(folder.file("data1.dat"), enginetest::curveFile("T", kPoints));
            writeFile(folder.file("sepdrin35.ou1"), status);
            writeFile(folder.file("sepdrin35.in"), p.text());
            c.setUp(p, folder);
            if (std::string(c.what) != "no parameter file" && std::string(c.what) != "unreadable line 9")
                writeFile(folder.file("sepdrin35.in"), p.text());
            EXPECT_FALSE(runStepSearch(folder.path())) << c.what;
            std::vector<std::string> lines = listingLines(folder);
            ASSERT_FALSE(lines.empty()) << c.what;
            EXPECT_EQ(lines.back(), c.lastLine) << c.what;
            EXPECT_EQ(readFile(folder.file("sepdrin35.ou1")), status) << c.what;
        }
    }
}

// A calculated curve or a density profile that the call would write over a data file it reads
// stops the call before anything is read or written: the data files as they were, the listing
// with the stop line alone, the status as it was. A profile only stops the methods that write
// profiles, and only when they are wanted.
TEST(StepSearchCall, AnOutputNamedAsADataFileStopsTheCall)
{
    struct Case {
        const char* what;
        bool (*run)(const std::string&);
        std::function<void(Parameters&)> setUp;
        std::string lastLine;   // empty: the call runs to its end
    };
    const std::string stop = " Cannot write over data file : ";
    auto twoSpectra = [](Parameters& p) {
        p.doubleFit = 1;
        p.names[3] = "data2.dat";
        p.names[5] = "calc2.dat";
    };
    auto marked = [](Parameters& p) {
        p.maxIterations = 1;
        p.layers = {{0, 0, 0.0, 0.0, 0, 0, 0, 0, 0, 0}, {0, 0, 0.0207, 0.0207, 0, 0, 1, 100, 0, 0}};
        p.thickness = {100, 101, 1};
    };
    const std::vector<Case> cases{
        {"calculated curve 1 named as data file 1", runStepSearch, [](Parameters& p) { p.names[2] = "data1.dat"; },
         stop + "data1.dat"},
        {"by another path", runStepSearch, [](Parameters& p) { p.names[2] = "./sub/../data1.dat"; },
         stop + "./sub/../data1.dat"},
        {"calculated curve 2 named as data file 1", runStepSearch,
         [&](Parameters& p) { twoSpectra(p), p.names[5] = "data1.dat"; }, stop + "data1.dat"},
        {"calculated curve 1 named as data file 2", runStepSearch,
         [&](Parameters& p) { twoSpectra(p), p.names[2] = "data2.dat"; }, stop + "data2.dat"},
        {"profile 1 named as data file 1", runStepSearch,
         [](Parameters& p) { p.profileWanted = 1, p.names[1] = "data1.dat"; }, stop + "data1.dat"},
        {"profile 2 named as data file 2", runStepSearch,
         [&](Parameters& p) { twoSpectra(p), p.profileWanted = 1, p.names[4] = "data2.dat"; }, stop + "data2.dat"},
        {"Monte Carlo", runMonteCarlo, [&](Parameters& p) { marked(p), p.names[2] = "data1.dat"; },
         stop + "data1.dat"},
        {"random sampling", runRandomSampling, [&](Parameters& p) { marked(p), p.names[2] = "data1.dat"; },
         stop + "data1.dat"},
        {"brute force", runBruteForce, [&](Parameters& p) { marked(p), p.names[2] = "data1.dat"; },
         stop + "data1.dat"},
        {"a profile not wanted", runStepSearch, [](Parameters& p) { p.names[1] = "data1.dat"; }, ""},
        {"a profile of the brute force, which writes none", runBruteForce,
         [&](Parameters& p) { marked(p), p.profileWanted = 1, p.names[1] = "data1.dat"; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        std::filesystem::create_directory(folder.file("sub"));
        Parameters p;
        c.setUp(p);
        const std::string data = enginetest::curveFile("T", kPoints);
        writeFile(folder.file("sepdrin35.in"), p.text());
        writeFile(folder.file("data1.dat"), data);
        writeFile(folder.file("data2.dat"), data);
        writeFile(folder.file("sepdrin35.ou1"), "0\r\n");
        EXPECT_EQ(c.run(folder.path()), c.lastLine.empty());
        EXPECT_EQ(readFile(folder.file("data1.dat")), data);
        EXPECT_EQ(readFile(folder.file("data2.dat")), data);
        if (c.lastLine.empty()) {
            EXPECT_EQ(readFile(folder.file("sepdrin35.ou1")), "2\r\n");
            continue;
        }
        EXPECT_EQ(listingLines(folder), std::vector<std::string>{c.lastLine});
        EXPECT_EQ(readFile(folder.file("sepdrin35.ou1")), "0\r\n");
        EXPECT_FALSE(std::filesystem::exists(folder.file("sepdrin35.ou2")));
    }
}

// A data file, calculated curve or density profile named as one of the engine's own files in its
// folder stops the call before anything is removed or written: that file as it was (the listing,
// which takes the stop line, aside), the earlier uncertainties kept, no result.
TEST(StepSearchCall, AnEngineFileNamedAsDataCurveOrProfileStopsTheCall)
{
    const char* engineFiles[] = {"sepdrin35.in",  "sepdrin35.out", "sepdrin35.ou1", "sepdrin35.ou2", "sepdrin35.ou3",
                                 "sepdrin35.ou4", "sepdrin35.cfg", "sepdrin35.chn", "sepdrin35.stp"};
    struct Role {
        const char* what;
        std::function<void(Parameters&, const std::string&)> name;
        const char* stop;
    };
    const Role roles[] = {
        {"data file 1", [](Parameters& p, const std::string& n) { p.names[0] = n; },
         " Cannot read a file of the engine as data file : "},
        {"data file 2",
         [](Parameters& p, const std::string& n) { p.doubleFit = 1, p.names[3] = n, p.names[5] = "calc2.dat"; },
         " Cannot read a file of the engine as data file : "},
        {"calculated curve 1", [](Parameters& p, const std::string& n) { p.names[2] = n; },
         " Cannot write over a file of the engine : "},
        {"calculated curve 2",
         [](Parameters& p, const std::string& n) { p.doubleFit = 1, p.names[3] = "data1.dat", p.names[5] = n; },
         " Cannot write over a file of the engine : "},
        {"profile 1", [](Parameters& p, const std::string& n) { p.profileWanted = 1, p.names[1] = n; },
         " Cannot write over a file of the engine : "},
    };
    for (const char* engineFile : engineFiles) {
        std::string capitals = engineFile;
        for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string& spelling : {std::string(engineFile), "./SUB/../" + std::string(engineFile), capitals}) {
            for (const Role& role : roles) {
                SCOPED_TRACE(std::string(role.what) + " " + spelling);
                TempFolder folder;
                std::filesystem::create_directory(folder.file("SUB"));
                Parameters p;
                role.name(p, spelling);
                const std::string data = enginetest::curveFile("T", kPoints);
                writeFile(folder.file("data1.dat"), data);
                writeFile(folder.file("sepdrin35.ou1"), "0\r\n");
                writeFile(folder.file("sepdrin35.ou3"), "an earlier call\r\n");
                const std::string own = readFile(folder.file("sepdrin35.ou1"));
                if (std::string(engineFile) != "sepdrin35.ou1" && std::string(engineFile) != "sepdrin35.ou3")
                    writeFile(folder.file(engineFile), data);
                writeFile(folder.file("sepdrin35.in"), p.text());
                const std::string before = readFile(folder.file(engineFile));
                EXPECT_FALSE(runStepSearch(folder.path()));
                ASSERT_FALSE(listingLines(folder).empty());
                EXPECT_EQ(listingLines(folder).back(), role.stop + spelling);
                const std::string file = engineFile;
                if (file != "sepdrin35.out") {
                    EXPECT_EQ(readFile(folder.file(engineFile)), before);
                }
                EXPECT_EQ(readFile(folder.file("sepdrin35.ou1")), file == "sepdrin35.ou1" ? before : own);
                if (file != "sepdrin35.ou3") {
                    EXPECT_EQ(readFile(folder.file("sepdrin35.ou3")), "an earlier call\r\n");
                }
                if (file != "sepdrin35.ou2") {
                    EXPECT_FALSE(std::filesystem::exists(folder.file("sepdrin35.ou2")));
                }
            }
        }
    }
}

// The earlier uncertainty file is removed at the start of a call only when it is a file: a folder
// of that name stays, empty or not.
TEST(StepSearchCall, AFolderInTheUncertaintyFilesPlaceIsNotRemoved)
{
    TempFolder folder;
    Parameters p;
    p.names[0] = "missing.dat";
    writeFile(folder.file("sepdrin35.in"), p.text());
    std::filesystem::create_directory(folder.file("sepdrin35.ou3"));
    EXPECT_FALSE(runStepSearch(folder.path()));
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("sepdrin35.ou3")));
}

TEST(StepSearchCall, UndefinedValuesBecomeAsterisksWithAListingLine)
{
    Parameters p;
    p.layers = {{0, 0, 0.04, 0.04, 0, 0, 0, 100, 0, 0}, {0, 0, 0.0207, 0.0207, 0, 0, 0, 0, 0, 0}};
    CallFolder run(p);
    // A roughness of 1E200 makes the roughness factor undefined.
    std::string text = readFile(run.folder.file("sepdrin35.in"));
    std::size_t last = text.rfind("\r\n", text.size() - 3) + 2;
    text.replace(last + 90, 10, "     1E200");
    writeFile(run.folder.file("sepdrin35.in"), text);
    ASSERT_TRUE(runStepSearch(run.folder.path()));
    std::string curve = readFile(run.folder.file("calc1.dat"));
    EXPECT_NE(curve.find("**********"), std::string::npos);
    EXPECT_EQ(curve.find("nan"), std::string::npos);
    std::vector<std::string> lines = listingLines(run.folder);
    EXPECT_NE(std::find(lines.begin(), lines.end(), " Undefined value written as asterisks in file : calc1.dat"),
              lines.end());
    EXPECT_EQ(readFile(run.folder.file("sepdrin35.ou1")), "2\r\n");
}

TEST(StepSearchCall, ListingLinesOfTheWorkedExamples)
{
    Parameters p;
    p.fixedAngle = 1;
    p.constantDl = 1;
    p.theta = 1.25;
    p.angularSpreadAngle = 0.006;
    p.layers = {{0, 0, 0.0, 0.0, 0, 0, 0, 0, 0, 0}, {0, 0, 0.0207, 0.0207, 0, 0, 0, 100, 0, 5},
                {0, 0, 0.0207, 0.0207, 0, 0, 0, 0, 0, 0}};
    CallFolder run(p);
    FitCall call(run.folder.path());
    call.prepare(" Sepdrin35 : INPUT LAYER PARAMETERS");
    // A block as the search methods write it: iteration 3 with best/(n1 − 1) = 1.5.
    call.writeIterationBlock(3, 1.5 * (call.spectrum(1).size() - 1));
    call.listing().close();
    std::vector<std::string> lines = listingLines(run.folder);
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("  NEUTRON BEAM/SURFACE  1.250 DEG.          SPREAD   0.00600 DEG."));
    EXPECT_TRUE(has("  THERE ARE    3 REFLECTING COEFFICIENTS FROM SURFACE"));
    EXPECT_TRUE(has(" 0.0207000 0.000E+00 0.000E+00 0.000E+00   100.000     5.000     0.000"));
    EXPECT_TRUE(has("  Number of iterations:         3          chi**2=   0.150000E+01"));
    EXPECT_TRUE(has(" Resol.:  0.006000    Coef.:  1.000000"));
    // The grid line of the resolution: NF and n.
    EXPECT_TRUE(has(" " + std::to_string(call.grid(1).size()) + " 3"));
}

TEST(StepSearchCall, TimeOfFlightCurveInWavelength)
{
    // Fixed angle, dl/l from the spreads: the wavelength of each point enters the resolution.
    Parameters p;
    p.fixedAngle = 1;
    p.constantDl = 0;
    p.abscissaType = 1;
    p.theta = 1.2;
    p.angularSpreadAngle = 0.04;
    p.wavelengthSpread = 0.2;
    p.layers = {{0, 0, 0.04, 0.04, 0, 0.3, 0, 80, 0, 4}, {0, 0, 0.0207, 0.0207, 0, 0, 0, 0, 0, 3}};
    std::vector<enginetest::Point> points;
    for (int i = 0; i < 25; ++i) points.push_back({5.6 + 0.6 * i, 1e-3 * (1 + i), 1e-4});  // short to long: k decreases
    CallFolder run(p, points);
    ASSERT_TRUE(runStepSearch(run.folder.path()));
    EXPECT_EQ(readFile(run.folder.file("sepdrin35.ou1")), "2\r\n");
    std::vector<std::string> lines = listingLines(run.folder);
    EXPECT_EQ(lines[3], " Number of points used :    25    0");
    EXPECT_EQ(lines[5], "  NEUTRON BEAM/SURFACE  1.200 DEG.          SPREAD   0.04000 DEG.");
    // k increases in the calculated curve, whatever the order of the wavelengths.
    std::string curve = readFile(run.folder.file("calc1.dat"));
    EXPECT_EQ(curve.find('*'), std::string::npos);
    double previous = 0;
    for (std::size_t at = curve.find("\r\n") + 2; at < curve.size(); at = curve.find("\r\n", at) + 2) {
        double k = std::stod(curve.substr(at, 10));
        EXPECT_GT(k, previous);
        previous = k;
    }
}

// A rough substrate at large k: the calculated reflectivity falls below 1E-100. The file keeps
// its columns and every reader of curve files reads it back: the plot viewer, the window
// programs and the engine's own data reading.
TEST(StepSearchCall, CalculatedCurveBelowTheTwoDigitExponentsReadsBack)
{
    Parameters p;
    p.layers = {{0, 0, 0.0207, 0.0207, 0, 0, 0, 0, 0, 20}};
    CallFolder run(p, {{0.01, 0.1, 0.01}, {0.1, 1e-5, 1e-6}, {0.4, 1e-5, 1e-6}});
    ASSERT_TRUE(runStepSearch(run.folder.path()));
    const std::string path = run.folder.file("calc1.dat");
    const std::string curve = readFile(path);
    const std::size_t last = curve.rfind("\r\n", curve.size() - 3) + 2;
    const std::string row = curve.substr(last);
    ASSERT_EQ(row.size(), 34u) << row;
    EXPECT_EQ(row.substr(0, 11), "0.4000E+00 ");
    EXPECT_EQ(row[11], '.') << row;
    EXPECT_EQ(row.substr(16, 2), "E-") << row;
    EXPECT_LT(std::stod(row.substr(11, 10)), 1e-100) << row;

    std::string message;
    common::CurveData viewed, items;
    ASSERT_TRUE(common::readCurveFileForViewer(path, viewed, message)) << message;
    ASSERT_TRUE(common::readCurveFileItems(path, items, 100, 3, common::CurveRows::OnePointPerLine).ok());
    ASSERT_EQ(viewed.size(), 3u);
    EXPECT_EQ(viewed.y[2], 0.0f);
    EXPECT_EQ(items.y[2], 0.0f);
    const auto fixed = common::readCurveFileFixedColumns(path, 5);
    ASSERT_TRUE(fixed && fixed->rows.size() == 3 && fixed->rows[2].valid);
    EXPECT_EQ(fixed->rows[2].y, std::stod(row.substr(11, 10)));
}

TEST(FitListingStop, AppendsToThisCallsListingAndReplacesAnOlderOne)
{
    TempFolder folder;
    const std::string path = folder.file("sepdrin35.out");
    writeFile(path, "listing of the call before\r\n");
    {
        // A stop before the listing was created: the older listing is replaced.
        FitListing listing(path);
        listing.writeStop(" stop");
        EXPECT_EQ(readFile(path), " stop\r\n");
    }
    {
        // A stop after this call's listing was closed (the status "2" that cannot be written):
        // the stop line comes after everything the call wrote.
        FitListing listing(path);
        ASSERT_TRUE(listing.create());
        listing.line(" first");
        listing.close();
        listing.writeStop(" stop");
        EXPECT_EQ(readFile(path), " first\r\n stop\r\n");
    }
}
