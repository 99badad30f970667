// Whole runs of the Gaussian fit on a folder: fits, the rewritten request, and every stop.
#include "krestanf/gaussian_fit.h"
#include "krestanf/spectrum.h"

#include "fit_fixture.h"
#include "nexus_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "common/file_io.h"
#include "common/fixed_fields.h"

using krestanf::FitOutcome;
using krestanf::runGaussianFit;
using krestanftest::curveFile;
using krestanftest::GaussianLines;
using krestanftest::grid;
using krestanftest::Request;
using krestanftest::valuesOf;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

namespace {

std::vector<std::string> reportLines(const TempFolder& folder)
{
    return common::splitLines(readFile(folder.file("krestanv.OUT")));
}

}  // namespace

TEST(GaussianFit, ALineGivesTheLeastSquaresBackground)
{
    TempFolder folder;
    std::vector<double> x = grid(1, 1, 20);
    std::vector<double> y;
    for (int i = 0; i < 20; ++i) y.push_back(2 * x[i] + 1 + 0.25 * (i % 3 - 1));
    // Blank lines ending the file are not points.
    writeFile(folder.file("data.txt"), curveFile("line", x, y) + "\r\n   \r\n");
    Request r;
    r.a = "0.5";
    r.b = "1";
    writeFile(folder.file("krestanv.par"), r.text());
    FitOutcome outcome = runGaussianFit(folder.path());
    ASSERT_EQ(outcome.kind, FitOutcome::Kind::Fitted) << outcome.stopLine;

    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = 0; i < 20; ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double b = (20 * sxy - sx * sy) / (20 * sxx - sx * sx);
    const double a = (sy - b * sx) / 20;
    EXPECT_NEAR(outcome.fitted[0], a, 1e-6);
    EXPECT_NEAR(outcome.fitted[1], b, 1e-7);
    // Nine lines written back; the fitted curve holds the window's points.
    std::string par = readFile(folder.file("krestanv.par"));
    EXPECT_EQ(std::count(par.begin(), par.end(), '\n'), 9);
    EXPECT_EQ(common::splitLines(readFile(folder.file("fit.txt"))).size(), 21u);
    // n = 0: six lines, the fit, four lines and one plot line per point.
    std::vector<std::string> lines = reportLines(folder);
    ASSERT_EQ(lines.size(), 6u + 4u + 20u);
    EXPECT_EQ(lines[9], "  ");
}

TEST(GaussianFit, TwoGaussiansOnASlopeComeBack)
{
    TempFolder folder;
    std::vector<double> x = grid(0, 0.05, 201);
    auto model = [](double v) {
        return 5 + 0.2 * v + krestanftest::gaussian(v, 3, 100, 1.0) + krestanftest::gaussian(v, 7, 50, 1.5);
    };
    writeFile(folder.file("data.txt"), curveFile("two peaks", x, valuesOf(x, model)));
    Request r;
    r.a = "4";
    r.b = "0";
    r.gaussians = {GaussianLines{"3.2", "L", "80", "L", "1.2", "L"}, GaussianLines{"6.8", "L", "60", "L", "1.3", "L"}};
    writeFile(folder.file("krestanv.par"), r.text());
    FitOutcome outcome = runGaussianFit(folder.path());
    ASSERT_EQ(outcome.kind, FitOutcome::Kind::Fitted) << outcome.stopLine;
    const double expected[8] = {5, 0.2, 1.0, 100, 3, 1.5, 50, 7};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(outcome.fitted[i], expected[i], 2e-3 * std::max(1.0, std::fabs(expected[i]))) << i;
    // Written back: the fitted values in the order position, height, width, with their flags.
    std::vector<std::string> lines = common::splitLines(readFile(folder.file("krestanv.par")));
    ASSERT_EQ(lines.size(), 21u);
    const int order[8] = {4, 6, 9, 11, 13, 15, 17, 19};   // a, b, then p, h, w of each
    const int vectorIndex[8] = {0, 1, 4, 3, 2, 7, 6, 5};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(lines[order[i]], common::fortranG(outcome.fitted[vectorIndex[i]], 12, 5)) << i;
    EXPECT_EQ(lines[8], " 2");
    for (int line : {10, 12, 14, 16, 18, 20}) EXPECT_EQ(lines[line], "L");
}

TEST(GaussianFit, EveryParameterFixedEvaluatesTheStartValues)
{
    TempFolder folder;
    std::vector<double> x = grid(0, 0.5, 11);
    writeFile(folder.file("data.txt"), curveFile("t", x, valuesOf(x, [](double) { return 1.0; })));
    Request r;
    r.a = "2";
    r.aFixed = "1";
    r.b = "0.5";
    r.bFixed = "1";
    r.gaussians = {GaussianLines{"2.5", "F", "10", "F", "1", "F"}};
    writeFile(folder.file("krestanv.par"), r.text());
    FitOutcome outcome = runGaussianFit(folder.path());
    ASSERT_EQ(outcome.kind, FitOutcome::Kind::Fitted) << outcome.stopLine;
    EXPECT_FALSE(outcome.end);
    EXPECT_EQ(outcome.fitted[0], 2.0);
    EXPECT_EQ(outcome.fitted[1], 0.5);
    EXPECT_EQ(outcome.fitted[3], 10.0);
    EXPECT_EQ(outcome.fitted[4], 2.5);
    // The curve is the model at the start values: at x = 2.5, 2 + 1.25 + 10.
    std::vector<std::string> curve = common::splitLines(readFile(folder.file("fit.txt")));
    EXPECT_EQ(curve[6], ".25000E+01 .13250E+02 .00000E+00");
}

TEST(GaussianFit, AFixedParameterComesBackAsItWent)
{
    TempFolder folder;
    std::vector<double> x = grid(0, 0.1, 61);
    writeFile(folder.file("data.txt"),
              curveFile("t", x, valuesOf(x, [](double v) { return 2 + krestanftest::gaussian(v, 3, 10, 1); })));
    Request r;
    r.gaussians = {GaussianLines{"2.9", "F", "8", "L", "1.2", "L"}};
    writeFile(folder.file("krestanv.par"), r.text());
    FitOutcome outcome = runGaussianFit(folder.path());
    ASSERT_EQ(outcome.kind, FitOutcome::Kind::Fitted) << outcome.stopLine;
    EXPECT_EQ(outcome.fitted[4], static_cast<double>(2.9f));
}

TEST(GaussianFit, RewriteKeepsFlagLettersAndMakesWidthsPositive)
{
    TempFolder folder;
    std::vector<double> x = grid(0, 0.1, 61);
    writeFile(folder.file("data.txt"),
              curveFile("t", x, valuesOf(x, [](double v) { return krestanftest::gaussian(v, 3, 10, 1); })));
    Request r;
    r.gaussians = {GaussianLines{"3", "F", "10", "f", "-1", "F"}};
    writeFile(folder.file("krestanv.par"), r.text());
    FitOutcome outcome = runGaussianFit(folder.path());
    ASSERT_EQ(outcome.kind, FitOutcome::Kind::Fitted) << outcome.stopLine;
    std::vector<std::string> lines = common::splitLines(readFile(folder.file("krestanv.par")));
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[9], "  3.0000    ");
    EXPECT_EQ(lines[10], "F");
    EXPECT_EQ(lines[12], "f");
    EXPECT_EQ(lines[13], "  1.0000    ");   // -1 fixed comes back positive
    EXPECT_EQ(lines[14], "F");
}

TEST(GaussianFit, UpperBelowLowerWritesNothing)
{
    TempFolder folder;
    Request r;
    r.lower = "5";
    r.upper = "4.99";
    writeFile(folder.file("krestanv.par"), r.text());
    EXPECT_EQ(runGaussianFit(folder.path()).kind, FitOutcome::Kind::LimitsReversed);
    EXPECT_EQ(readFile(folder.file("krestanv.par")), r.text());
    EXPECT_FALSE(std::filesystem::exists(folder.file("krestanv.OUT")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("fit.txt")));
}

TEST(GaussianFit, TheFirstNexusRowWithABlankTitle)
{
    TempFolder folder;
    testfixture::RunSpec nexusRun;
    nexusRun.rows = 3;
    nexusRun.channels = 8;   // row 1: value = channel, x_axis = channel / 2: y = 2 x
    testfixture::writeRun(folder.file("run.nxs"), nexusRun);
    Request r;
    r.data = "run.nxs";
    r.upper = "100";
    writeFile(folder.file("krestanv.par"), r.text());
    FitOutcome outcome = runGaussianFit(folder.path());
    ASSERT_EQ(outcome.kind, FitOutcome::Kind::Fitted) << outcome.stopLine;
    EXPECT_NEAR(outcome.fitted[0], 0.0, 1e-6);
    EXPECT_NEAR(outcome.fitted[1], 2.0, 1e-6);
    EXPECT_EQ(reportLines(folder)[2], std::string(132, ' '));
    EXPECT_EQ(common::splitLines(readFile(folder.file("fit.txt")))[0], std::string(132, ' '));
}

TEST(GaussianFit, NamesContainingANexusMarkAnywhereAreNexus)
{
    for (const char* name : {"run.nxs", "RUN.NEX", "a.nexus", "x.NXS.txt"})
        EXPECT_TRUE(krestanf::isNexusName(name)) << name;
    for (const char* name : {"run.Nxs", "run.nx", "tv4525.03"}) EXPECT_FALSE(krestanf::isNexusName(name)) << name;
}

// Each stop: its line ends the report, no fitted curve, krestanv.par as the window wrote it.
TEST(GaussianFit, Stops)
{
    struct Case {
        const char* what;
        std::function<void(const TempFolder&, Request&)> setUp;
        std::string line;
    };
    const std::vector<double> x10 = grid(1, 1, 10);
    const std::string tenPoints = curveFile("t", x10, x10);
    auto data = [](const TempFolder& f, const std::string& bytes) { writeFile(f.file("data.txt"), bytes); };
    const Case cases[] = {
        {"no parameter file", [](const TempFolder&, Request&) {},
         " ARRET : fichier illisible (File not found) : krestanv.par (<folder>/krestanv.par: file not found)"},
        {"a number that is not one", [&](const TempFolder& f, Request& r) { data(f, tenPoints), r.b = "x1.5"; },
         " ARRET : nombre illisible : krestanv.par, ligne 7"},
        {"a flag of a that is not an integer",
         [&](const TempFolder& f, Request& r) { data(f, tenPoints), r.aFixed = "1.0"; },
         " ARRET : entier illisible : krestanv.par, ligne 6"},
        {"six Gaussians", [&](const TempFolder& f, Request& r) { data(f, tenPoints), r.count = "6"; },
         " ARRET : nombre de gaussiennes hors de 0 a 5 (6) : krestanv.par, ligne 9"},
        {"a request cut short", [&](const TempFolder& f, Request& r) { data(f, tenPoints), r.count = "1"; },
         " ARRET : fin de fichier : krestanv.par, ligne 10"},
        {"no data file", [](const TempFolder&, Request&) {},
         " ARRET : fichier illisible (File not found) : data.txt (<folder>/data.txt: file not found)"},
        {"too many points",
         [&](const TempFolder& f, Request&) {
             std::vector<double> x = grid(1, 1, 3201);
             data(f, curveFile("t", x, x));
         },
         " ARRET : plus de 3200 points (3201) : data.txt"},
        {"a row that cannot be read",
         [&](const TempFolder& f, Request&) {
             data(f, "t\r\n .1000E+01  .2000E+01  .0000E+00\r\n .2000E+01        abc .0000E+00\r\n");
         },
         " ARRET : ligne illisible : data.txt, ligne 3"},
        {"more than 500 window points",
         [&](const TempFolder& f, Request& r) {
             std::vector<double> x = grid(1, 1, 600);
             data(f, curveFile("t", x, x));
             r.upper = "1000";
         },
         " ARRET : plus de 500 points dans la fenetre de fit (600) : data.txt"},
        {"no more window points than parameters",
         [&](const TempFolder& f, Request& r) {
             data(f, tenPoints);
             r.lower = "2.5";
             r.upper = "2.5";
         },
         " ARRET : pas plus de points dans la fenetre de fit (2) que de parametres (2) : data.txt"},
        {"a reversed window",
         [&](const TempFolder& f, Request& r) {
             std::vector<double> x = grid(10, -1, 10);
             data(f, curveFile("t", x, x));
             r.lower = "3";
             r.upper = "6";
         },
         " ARRET : pas plus de points dans la fenetre de fit (0) que de parametres (2) : data.txt"},
        {"a NeXus name on a text file",
         [&](const TempFolder& f, Request& r) {
             writeFile(f.file("run.nxs"), tenPoints);
             r.data = "run.nxs";
         },
         " ARRET : lecture NeXus impossible (ouverture du fichier) : run.nxs (<folder>/run.nxs)"},
        {"a NeXus file without nxentry",
         [&](const TempFolder& f, Request& r) {
             {
                 testfixture::NexusWriter w(f.file("run.nxs"));
                 w.group("entry", "NXentry");
             }
             r.data = "run.nxs";
         },
         " ARRET : lecture NeXus impossible (groupe nxentry) : run.nxs"},
        {"an x_axis shorter than the channels",
         [&](const TempFolder& f, Request& r) {
             testfixture::RunSpec nexusRun;
             nexusRun.xAxisLength = 3;
             testfixture::writeRun(f.file("run.nxs"), nexusRun);
             r.data = "run.nxs";
         },
         " ARRET : x_axis plus court que les canaux (3 < 5) : run.nxs"},
        {"a width of 0",
         [&](const TempFolder& f, Request& r) {
             data(f, tenPoints);
             r.gaussians = {GaussianLines{"5", "L", "1", "L", "0", "L"}};
         },
         " ARRET : cout ou parametre non fini apres le fit : data.txt"},
        {"a result file that cannot be written",
         [&](const TempFolder& f, Request& r) {
             data(f, tenPoints);
             r.result = "no/such/folder/fit.txt";
         },
         " ARRET : ecriture impossible (Path not found) : no/such/folder/fit.txt (<folder>/no/such/folder/fit.txt: "
         "folder not found)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        Request r;
        c.setUp(folder, r);
        const bool withPar = std::string(c.what) != "no parameter file";
        if (withPar) writeFile(folder.file("krestanv.par"), r.text());
        FitOutcome outcome = runGaussianFit(folder.path());
        std::string line = c.line;
        if (std::size_t at = line.find("<folder>"); at != std::string::npos) line.replace(at, 8, folder.path());
        EXPECT_EQ(outcome.kind, FitOutcome::Kind::Stopped);
        EXPECT_EQ(outcome.stopLine, line);
        std::vector<std::string> lines = reportLines(folder);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), line);
        EXPECT_FALSE(std::filesystem::exists(folder.file("fit.txt")));
        if (withPar) {
            EXPECT_EQ(readFile(folder.file("krestanv.par")), r.text());
        }
    }
}

// A result named in Windows form, into a folder the drive lacks: the stop names the folder the
// name stands for.
TEST(GaussianFit, AResultIntoAMissingFolderNamesTheFolderItStandsFor)
{
    TempFolder folder, drive;
    testsupport::ScopedEnv c("SUITE_DRIVE_C", drive.path().c_str());
    std::vector<double> x = grid(1, 1, 10);
    writeFile(folder.file("data.txt"), curveFile("t", x, x));
    Request r;
    r.result = "c:\\data\\tv4525.04";
    writeFile(folder.file("krestanv.par"), r.text());
    FitOutcome outcome = runGaussianFit(folder.path());
    EXPECT_EQ(outcome.kind, FitOutcome::Kind::Stopped);
    EXPECT_EQ(reportLines(folder).back(), " ARRET : ecriture impossible (Path not found) : c:\\data\\tv4525.04 (" +
                                              drive.path() + "/data/tv4525.04: folder not found)");
}

// A result name that stands for the spectrum read stops the run before anything is written:
// the spectrum and krestanv.par stay as they were, and the report says why. A name that only
// looks alike (another letter case is another file here) is fitted.
TEST(GaussianFit, AResultNamedAsTheSpectrumStopsTheRun)
{
    TempFolder folder, drive;
    testsupport::ScopedEnv c("SUITE_DRIVE_C", drive.path().c_str());
    std::filesystem::create_directory(drive.file("spectra"));
    const std::vector<double> x = grid(1, 1, 10);
    const std::string spectrum = curveFile("t", x, x);
    struct Case {
        const char* what;
        std::string data, result;   // the file `data` of the folder (or of the drive: c:\...)
        bool stops;
    } cases[] = {
        {"the same name", "data.txt", "data.txt", true},
        {"the name with trailing blanks", "data.txt", "data.txt   ", true},
        {"a path to it", "data.txt", "./sub/../data.txt", true},
        {"its full path", "data.txt", folder.file("data.txt"), true},
        {"Windows form and Linux form", "c:\\spectra\\tv1234.05", drive.file("spectra/tv1234.05"), true},
        {"a NeXus run", "run.nxs", "run.nxs", true},
        {"another letter case", "data.txt", "DATA.TXT", false},
    };
    std::filesystem::create_directory(folder.file("sub"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool nexus = c.data == "run.nxs";
        const std::string dataPath = common::pathInFolder(folder.path(), c.data);
        if (nexus)
            testfixture::writeRun(dataPath, testfixture::RunSpec{});
        else
            writeFile(dataPath, spectrum);
        const std::string before = readFile(dataPath);
        Request r;
        r.data = c.data;
        r.result = c.result;
        writeFile(folder.file("krestanv.par"), r.text());
        FitOutcome outcome = runGaussianFit(folder.path());
        if (c.stops) {
            const std::string line = " ARRET : le resultat remplacerait les donnees : " +
                                     c.result.substr(0, c.result.find_last_not_of(' ') + 1);
            EXPECT_EQ(outcome.kind, FitOutcome::Kind::Stopped);
            EXPECT_EQ(outcome.stopLine, line);
            EXPECT_EQ(reportLines(folder), std::vector<std::string>{line});
            EXPECT_EQ(readFile(folder.file("krestanv.par")), r.text());
        } else {
            EXPECT_EQ(outcome.kind, FitOutcome::Kind::Fitted) << outcome.stopLine;
            std::filesystem::remove(folder.file(c.result));
        }
        EXPECT_EQ(readFile(dataPath), before);
        std::filesystem::remove(dataPath);
    }
}

// A report that cannot be written (a folder of its name) stops the fit: no fitted curve,
// krestanv.par as it was, and the run returns. Also when the run stops on its own.
TEST(GaussianFit, AReportThatCannotBeWrittenStopsTheFit)
{
    std::vector<double> x = grid(1, 1, 10);
    struct Case {
        const char* what;
        std::string data;   // of data.txt; empty: none
    } cases[] = {
        {"a fit that would succeed", curveFile("t", x, x)},
        {"a fit that stops", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        if (!c.data.empty()) writeFile(folder.file("data.txt"), c.data);
        Request r;
        writeFile(folder.file("krestanv.par"), r.text());
        std::filesystem::create_directory(folder.file("krestanv.OUT"));
        FitOutcome outcome = runGaussianFit(folder.path());
        EXPECT_EQ(outcome.kind, FitOutcome::Kind::ReportNotWritten);
        EXPECT_EQ(outcome.stopLine, " ARRET : ecriture impossible (Path/File access error) : krestanv.OUT (" +
                                        folder.path() + "/krestanv.OUT: is a folder)");
        EXPECT_FALSE(std::filesystem::exists(folder.file("fit.txt")));
        EXPECT_EQ(readFile(folder.file("krestanv.par")), r.text());
        EXPECT_TRUE(std::filesystem::is_empty(folder.file("krestanv.OUT")));
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

// The report of an earlier run never stands for this one's.
TEST(GaussianFit, TheEarlierReportIsRemovedFirst)
{
    TempFolder folder;
    Request r;
    r.lower = "5";
    r.upper = "4.99";
    writeFile(folder.file("krestanv.par"), r.text());
    writeFile(folder.file("krestanv.OUT"), " Programme ZORVA  an earlier report\r\n");
    EXPECT_EQ(runGaussianFit(folder.path()).kind, FitOutcome::Kind::LimitsReversed);
    EXPECT_FALSE(std::filesystem::exists(folder.file("krestanv.OUT")));
}

TEST(GaussianFit, AStopAfterTheHeadKeepsTheHead)
{
    TempFolder folder;
    std::vector<double> x = grid(1, 1, 10);
    writeFile(folder.file("data.txt"), curveFile("t", x, x));
    Request r;
    r.gaussians = {GaussianLines{"5", "L", "1", "L", "0", "L"}};
    writeFile(folder.file("krestanv.par"), r.text());
    runGaussianFit(folder.path());
    std::vector<std::string> lines = reportLines(folder);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], " Programme ZORVA  Fit de courbes par 5 gaussiennes ou moins.");
}
