// Plain Q R dR [dQ] data files of the methods past the step search: which files are read as
// plain columns, what is read from them, every slip refused naming its line, and the fit of a
// plain file against the fit of the same numbers in an ORSO file.
#include "engine/calls/fit_call.h"
#include "engine/calls/method_calls.h"
#include "engine/files/plain_columns.h"
#include "engine/calls/method_end.h"

#include "case_name.h"
#include "fit_fixture.h"
#include "joint_fixture.h"
#include "method_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

using namespace enginetest;
using sepdrin::DataFileKind;

// 2√(2 ln 2): a Gaussian's full width at half maximum over its σ.
const double kFwhmPerSigma = 2.0 * std::sqrt(2.0 * std::log(2.0));

std::string plainStop(const std::string& text, std::size_t capacity = sepdrin::kMaxMethodPoints)
{
    try {
        sepdrin::plainColumnsText(text, "film.txt", false, capacity);
    } catch (const sepdrin::EngineStop& stop) {
        return stop.line;
    }
    return "";
}

// One case of dataFileKind: a file name, the bytes that file begins with, and the kind it must be
// taken as.
struct KindCase {
    std::string name, bytes;
    DataFileKind kind;
};

// Both the name and the first line decide the kind. A name ending in .ort, in either case and even
// with a ";set" suffix, is ORSO whatever its bytes. The ORSO header line makes even film.txt ORSO.
// For film.txt, a first line that is a comment (after blanks or a UTF-8 byte order mark) or a row
// of numbers gives plain columns. The data1.dat cases with a title line, an empty first line or no
// bytes at all stay curve files.
TEST(PlainColumns, TheFirstLineTellsPlainColumnsFromACurveFileAndAnOrsoFileIsKnownByItsHeader)
{
    const std::string orsoFirst = "# # ORSO reflectivity data file | 1.0 standard | YAML encoding\n";
    const std::vector<KindCase> cases{
        {"film.txt", "# Q R dR dQ\n0.01 1 0.1 0.001\n", DataFileKind::PlainColumns},
        {"film.txt", "   # written by refnx\r\n0.01 1 0.1\r\n", DataFileKind::PlainColumns},
        {"film.txt", "#\n", DataFileKind::PlainColumns},
        {"film.txt", "0.01 1 0.1\n0.02 0.5 0.05\n", DataFileKind::PlainColumns},
        {"film.txt", "1.0E-02,\t1.0,0.1\n", DataFileKind::PlainColumns},
        {"film.txt", "\xEF\xBB\xBF# Q R dR\n0.01 1 0.1\n", DataFileKind::PlainColumns},
        {"film.txt", "1234\n0.01 1 0.1\n", DataFileKind::PlainColumns},
        {"data1.dat", "TV0100.00 film\r\n0.1000E-01 0.1000E+01 0.1000E+00\r\n", DataFileKind::Curve},
        {"data1.dat", "0.01 film\r\n0.1000E-01 0.1000E+01 0.1000E+00\r\n", DataFileKind::Curve},
        {"data1.dat", "\r\n0.1000E-01 0.1000E+01 0.1000E+00\r\n", DataFileKind::Curve},
        {"data1.dat", "", DataFileKind::Curve},
        {"film.txt", orsoFirst + "# columns: [{name: Qz}, {name: R}]\n0.01 1\n", DataFileKind::Orso},
        {"run.ort", "0.01 1 0.1\n", DataFileKind::Orso},
        {"run.ORT;d2o", "TV0100.00\n", DataFileKind::Orso},
    };
    // Name and bytes are streamed on failure so the failing row of the table can be found.
    for (const KindCase& c : cases)
        EXPECT_EQ(sepdrin::dataFileKind(c.name, c.bytes), c.kind) << c.name << ": " << c.bytes;
}

TEST(PlainColumns, BlanksTabsAndCommasSeparateCommentsAreSkippedAndDqIsAFullWidthUnlessSigma)
{
    // Every accepted form in one text: a byte order mark before a comment header, CRLF and LF
    // endings, a blank line, an indented comment, tabs, commas with and without blanks, E, e and
    // Fortran D exponents, a leading +, a negative R, a dQ of 0 and no final newline.
    const std::string text = "\xEF\xBB\xBF# Q (1/A)  R  dR  dQ\r\n"
                             "0.01 1.0 0.1 0.002\r\n"
                             "\r\n"
                             "  # a comment among the rows\r\n"
                             "2E-2\t0.5\t0.05\t0.004\n"
                             "0.03, 2.5e-1 ,0.025,  0.006\n"
                             "+4.0D-2 , -1e-3, 1e-3, 0";
    // The two dQ conventions must give the same Q, R and dR; only sQz differs.
    for (bool sigma : {false, true}) {
        const sepdrin::CurveText t = sepdrin::plainColumnsText(text, "film.txt", sigma, 100);
        EXPECT_EQ(t.x, (std::vector<double>{0.01, 0.02, 0.03, 0.04}));
        EXPECT_EQ(t.r, (std::vector<double>{1.0, 0.5, 0.25, -1e-3}));
        EXPECT_EQ(t.sigma, (std::vector<double>{0.1, 0.05, 0.025, 1e-3}));
        const std::vector<double> dq{0.002, 0.004, 0.006, 0.0};
        ASSERT_EQ(t.sQz.size(), dq.size());
        // Without `sigma`, dQ is a full width and is divided by kFwhmPerSigma (about 2.3548), so
        // 0.002 becomes about 0.000849; with `sigma` it is kept as written. A dQ of 0 stays 0
        // either way.
        for (std::size_t i = 0; i < dq.size(); ++i) EXPECT_EQ(t.sQz[i], sigma ? dq[i] : dq[i] / kFwhmPerSigma) << i;
        // Every dR here is above 0, so no point is flagged as having no error.
        EXPECT_FALSE(t.zeroSigma);
        // The title begins with the file name and a blank; only that prefix is checked, because
        // the rest is padding.
        EXPECT_EQ(t.title.substr(0, 9), "film.txt ");
    }
    // Three columns: no resolution of its own.
    const sepdrin::CurveText three = sepdrin::plainColumnsText("0.01 1 0.1\n0.02 0.5 0.05\n", "film.txt", false, 100);
    // A three-column file still gets one sQz entry per point, each nan, as the mark that the point
    // has no resolution of its own.
    ASSERT_EQ(three.sQz.size(), 2u);
    EXPECT_TRUE(std::isnan(three.sQz[0]) && std::isnan(three.sQz[1]));
}

// One refused text and the stop line expected for it; an empty line means the text must read.
struct Slip {
    std::string text;
    std::string line;
};

class PlainColumnsSlip : public testing::TestWithParam<Slip> {};

// A capacity of 3 lets the table reach the point limit with four short rows.
TEST_P(PlainColumnsSlip, IsRefusedNamingTheLine)
{
    EXPECT_EQ(plainStop(GetParam().text, 3), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlainColumnsSlip,
    testing::Values(
        Slip{"# Q R dR\n0.01 1 0.1\n0.02 0.5x 0.05\n", " film.txt line 3: \"0.5x\" is not a number"},
        Slip{"0.01 1 nan\n", " film.txt line 1: \"nan\" is not a number"},
        Slip{"0.01 1\n", " film.txt line 1: 2 numbers where the columns Q R dR [dQ] need 3 or 4"},
        Slip{"0.01 1 0.1 0.001 7\n", " film.txt line 1: 5 numbers where the columns Q R dR [dQ] need 3 or 4"},
        Slip{"0.01 1 0.1 0.001\n0.02 0.5 0.05\n", " film.txt line 2: 3 numbers where line 1 has 4"},
        Slip{"# Q R dR\n0.01 1 0.1\n\n0.02 0.5 0.05 0.001\n", " film.txt line 4: 4 numbers where line 2 has 3"},
        Slip{"0.01,,1,0.1\n", " film.txt line 1: a comma without a number beside it"},
        Slip{"0.01 1 0.1,\n", " film.txt line 1: a comma without a number beside it"},
        Slip{"0.01 1 0.1\n0.02 0.5 0\n", " film.txt line 2: dR must be above 0, not 0"},
        Slip{"0.01 1 -0.1\n", " film.txt line 1: dR must be above 0, not -0.1"},
        Slip{"0.01 1 0.1 -1e-4\n", " film.txt line 1: dQ must be 0 or above, not -1e-4"},
        Slip{"0.01 1 0.1\n0.01 0.5 0.05\n", " film.txt line 2: Q 0.01 does not rise above the Q of the row before"},
        Slip{"0.02 1 0.1\r\n0.01 0.5 0.05\r\n", " film.txt line 2: Q 0.01 does not rise above the Q of the row before"},
        Slip{"0.01 1 0.1\n0.02 1 0.1\n0.03 1 0.1\n0.04 1 0.1\n", " film.txt line 4: more than 3 points"},
        Slip{"# Q R dR\n\n# nothing measured\n", " film.txt: no row of Q R dR [dQ] to read"},
        Slip{"0.01 1 0.1\n0.02 1 0.1\n0.03 1 0.1\n", ""}),
    [](const testing::TestParamInfo<Slip>& info) { return testsupport::caseName(info.index, info.param.text); });

// The full capacity reads; one row more stops the call, so the limit is exact at kMaxMethodPoints.
TEST(PlainColumns, TheMethodsPastTheStepSearchReadAHundredThousandPointsADataSet)
{
    std::string text = "# Q R dR\n";
    char row[64];
    for (int i = 0; i < sepdrin::kMaxMethodPoints; ++i) {
        // Q runs 1, 2, 3 and so on, so every row rises above the one before and only the count can
        // stop the read.
        std::snprintf(row, sizeof row, "%d 1 0.1\n", i + 1);
        text += row;
    }
    EXPECT_EQ(sepdrin::plainColumnsText(text, "film.txt", false, sepdrin::kMaxMethodPoints).x.size(),
              static_cast<std::size_t>(sepdrin::kMaxMethodPoints));
    text += "100001 1 0.1\n";
    EXPECT_EQ(plainStop(text), " film.txt line 100002: more than 100000 points");
}

// A film of 100 Å (Nb 0.04, roughness 3 Å) on silicon with its thickness and roughness fitted
// from 92 Å and 5 Å, its data in Q.
Parameters plainFilm(const std::string& dataName)
{
    // Abscissa type 3 is the one plain columns in Q are read with. Marking layer 1's thickness and
    // roughness fits them from their starts of 92 Å and 5 Å.
    Parameters p;
    p.names = {dataName, "", "calc1.dat", "", "", ""};
    p.abscissaType = 3;
    p.layers = film(92.0, 5.0);
    p.layers[1].thicknessMark = 1;
    p.layers[1].roughnessMark = 1;
    return p;
}

// The engine's curve of the true film, as Q, R, dR = R/10 and a σ of Q from 1 % to 4 % of Q.
struct FilmData {
    std::vector<double> q, r, dR, sQ;
};
// The model points come in k and are doubled to Q. The σ of Q grows linearly with the index: with
// 40 points the first is 1 % of Q and the last is 0.01 + 0.03 × 39/40, which is 3.925 % of Q.
FilmData filmData(int points)
{
    Parameters truth;
    truth.layers = film(100.0, 3.0);
    FilmData d;
    const std::vector<Point> curve = modelPoints(truth, points);
    for (std::size_t i = 0; i < curve.size(); ++i) {
        d.q.push_back(2.0 * curve[i].x);
        d.r.push_back(curve[i].y);
        d.dR.push_back(curve[i].dy);
        d.sQ.push_back(d.q.back() * (0.01 + 0.03 * double(i) / double(curve.size())));
    }
    return d;
}

// %.17g writes each double so that it reads back to the same value. The separator goes only
// between values, and every row ends in a newline.
std::string row(std::initializer_list<double> values, const char* separator)
{
    std::string out;
    char field[40];
    for (double v : values) {
        std::snprintf(field, sizeof field, "%.17g", v);
        out += (out.empty() ? "" : separator) + std::string(field);
    }
    return out + "\n";
}

// Writes dQ as a full width (σ × kFwhmPerSigma) when `fwhm` is set, else as σ. The test pairs the
// σ form with "dq = sigma" in the configuration.
std::string plainFile(const FilmData& d, bool fwhm)
{
    std::string text = "# Q R dR dQ\n";
    for (std::size_t i = 0; i < d.q.size(); ++i)
        text += row({d.q[i], d.r[i], d.dR[i], fwhm ? d.sQ[i] * kFwhmPerSigma : d.sQ[i]}, ", ");
    return text;
}

// The same numbers as an ORSO file in Qz of 1/angstrom, whose sQz column holds σ as it is.
std::string orsoFile(const FilmData& d)
{
    std::string text = "# # ORSO reflectivity data file | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n"
                       "# data_source: {experiment: {title: Film}, sample: {name: Ni}}\n"
                       "# columns: [{name: Qz, unit: 1/angstrom}, {name: R}, {error_of: R}, {error_of: Qz}]\n";
    for (std::size_t i = 0; i < d.q.size(); ++i) text += row({d.q[i], d.r[i], d.dR[i], d.sQ[i]}, " ");
    return text;
}

// The least squares of the folder: the layer table it ends on, or none when the call stopped.
std::optional<std::vector<sepdrin::LayerLine>> leastSquaresLines(const std::string& folder)
{
    std::vector<sepdrin::LayerLine> lines;
    // The lambda copies the layer table out while the call still exists; when runMethod reports
    // that the call stopped, nothing is returned.
    const bool ran = sepdrin::runMethod(folder, sepdrin::FitMethod::LeastSquares,
                                        [&](sepdrin::FitCall& call, const sepdrin::MethodSettings& settings) {
                                            sepdrin::leastSquaresCall(call, settings);
                                            lines = call.lines();
                                        });
    if (!ran) return std::nullopt;
    return lines;
}

// "resolution = file" makes both fits use each point's own dQ, so the plain file must give the
// same fit as the ORSO reference under either dQ convention.
TEST(PlainColumns, AFourColumnFileGivesTheFitOfTheSameNumbersInAnOrsoFileWithFwhmAndWithSigma)
{
    const FilmData d = filmData(40);
    FitFolder orso(plainFilm("film.ort"), "");
    testsupport::writeFile(orso.folder.file("film.ort"), orsoFile(d));
    testsupport::writeFile(orso.folder.file("sepdrin35.cfg"), "resolution = file\r\ncost = chi2\r\n");
    const auto fromOrso = leastSquaresLines(orso.folder.path());
    ASSERT_TRUE(fromOrso) << orso.read("sepdrin35.out");
    // The fit moved from its start to the film.
    EXPECT_NEAR((*fromOrso)[1].thickness, 100.0, 5.0);
    for (bool fwhm : {true, false}) {
        SCOPED_TRACE(fwhm ? "FWHM" : "sigma");
        FitFolder plain(plainFilm("film.txt"), "");
        testsupport::writeFile(plain.folder.file("film.txt"), plainFile(d, fwhm));
        testsupport::writeFile(plain.folder.file("sepdrin35.cfg"),
                               std::string("resolution = file\r\ncost = chi2\r\n") + (fwhm ? "" : "dq = sigma\r\n"));
        const auto fromPlain = leastSquaresLines(plain.folder.path());
        ASSERT_TRUE(fromPlain) << plain.read("sepdrin35.out");
        ASSERT_EQ(fromPlain->size(), fromOrso->size());
        for (std::size_t i = 0; i < fromOrso->size(); ++i) {
            // The tolerances are 1e-12 of the true thickness and roughness, leaving room only for
            // the rounding of σ multiplied by kFwhmPerSigma and divided back.
            EXPECT_NEAR((*fromPlain)[i].thickness, (*fromOrso)[i].thickness, 1e-12 * 100.0) << i;
            EXPECT_NEAR((*fromPlain)[i].roughness, (*fromOrso)[i].roughness, 1e-12 * 3.0) << i;
        }
        const std::vector<std::string> listing = plain.listing();
        // The listing must name the convention the dQ column was read with.
        const std::string kind = std::string(" Data file 1 read : plain columns Q R dR dQ, dQ as ") + (fwhm ? "FWHM" : "sigma");
        EXPECT_NE(std::find(listing.begin(), listing.end(), kind), listing.end()) << plain.read("sepdrin35.out");
    }
}

TEST(PlainColumns, AJointMemberAndTheRunsOfASeriesReadPlainColumns)
{
    const FilmData d = filmData(40);
    ScratchFolder scratch;
    const fs::path single = scratch.path() / "single", joint = scratch.path() / "joint";
    // The same model, plain file and status are written to the single folder and to member "a" of
    // the joint folder.
    for (const fs::path& folder : {single, joint / "a"}) {
        writeText(folder / "sepdrin35.in", plainFilm("film.txt").text());
        writeText(folder / "film.txt", plainFile(d, true));
        writeText(folder / "sepdrin35.ou1", "0\r\n");
    }
    for (const fs::path& folder : {single, joint})
        writeText(folder / "sepdrin35.cfg", "resolution = file\r\ncost = chi2\r\n");
    writeText(joint / "sepdrin35.jnt", "member = a\n");
    ASSERT_TRUE(sepdrin::runLeastSquares(single.string())) << readText(single / "sepdrin35.out");
    ASSERT_TRUE(sepdrin::runLeastSquares(joint.string())) << readText(joint / "sepdrin35.out");
    const auto s = uncertaintyValues(readText(single / "sepdrin35.ou3"));
    const auto j = uncertaintyValues(readText(joint / "sepdrin35.ou3"));
    // The roughness of these data ends on its bound of 0, which the joint fit holds there.
    ASSERT_TRUE(s.count("thickness_2") && j.count("a.thickness_2")) << readText(joint / "sepdrin35.ou3");
    // The joint fit of its only member must match the single fit to 1e-4 of the value and to 1e-3
    // of its uncertainty.
    EXPECT_NEAR(j.at("a.thickness_2").value, s.at("thickness_2").value, 1e-4 * s.at("thickness_2").value);
    EXPECT_NEAR(j.at("a.thickness_2").sigma, s.at("thickness_2").sigma, 1e-3 * s.at("thickness_2").sigma);
    const std::vector<std::string> member = textLines(readText(joint / "a" / "sepdrin35.out"));
    EXPECT_NE(std::find(member.begin(), member.end(), " Data file 1 read : plain columns Q R dR dQ, dQ as FWHM"),
              member.end());

    // A series of two runs, each a plain file beside the series file.
    const fs::path series = scratch.path() / "series";
    // The model names data1.dat, but each run of the series is a plain file beside the series
    // file, and each run's listing is written into a folder named by its number.
    writeText(series / "model" / "sepdrin35.in", plainFilm("data1.dat").text());
    writeText(series / "model" / "sepdrin35.cfg", "cost = chi2\r\n");
    writeText(series / "run0001.txt", plainFile(d, true));
    writeText(series / "run0002.txt", plainFile(d, true));
    writeText(series / "sepdrin35.ser", "model = model\r\nfirst = run0001.txt\r\ncount = 2\r\n");
    ASSERT_TRUE(sepdrin::runLeastSquares(series.string())) << readText(series / "sepdrin35.out");
    EXPECT_NE(readText(series / "sepdrin35.out").find(" Series ended: 2 runs of 2 fitted, 0 failed"), std::string::npos)
        << readText(series / "sepdrin35.out");
    const std::vector<std::string> run = textLines(readText(series / "0002" / "sepdrin35.out"));
    EXPECT_NE(std::find(run.begin(), run.end(), " Data file 1 read : plain columns Q R dR dQ, dQ as FWHM"), run.end());
}

TEST(PlainColumns, TheListingNamesTheKindAndColumnsOfEveryFileTheMethodsRead)
{
    const FilmData d = filmData(20);
    struct Case {
        std::string name, bytes;
        long long abscissaType;
        std::string line;
    };
    // No header line and tab-separated, so the file's first line is already a row of numbers.
    std::string plain;  // its first line a row of numbers
    for (std::size_t i = 0; i < d.q.size(); ++i) plain += row({d.q[i], d.r[i], d.dR[i]}, "\t");
    std::vector<Point> points;
    // Halving Q gives k, so the curve file is read with abscissa type 2.
    for (std::size_t i = 0; i < d.q.size(); ++i) points.push_back({d.q[i] / 2, d.r[i], d.dR[i]});
    const std::vector<Case> cases{
        {"film.txt", plain, 3, " Data file 1 read : plain columns Q R dR"},
        {"film.ort", orsoFile(d), 3, " Data file 1 read : ORSO file, columns Qz R sR sQz"},
        // Known by its header whatever its name.
        {"film.dat", orsoFile(d), 3, " Data file 1 read : ORSO file, columns Qz R sR sQz"},
        {"film.dat", curveFile("TV0100.00 film", points), 2,
         " Data file 1 read : curve file, a title line, columns x R dR, x in k"},
    };
    for (const Case& c : cases) {
        Parameters p = plainFilm(c.name);
        p.abscissaType = c.abscissaType;
        FitFolder f(p, "");
        testsupport::writeFile(f.folder.file(c.name), c.bytes);
        ASSERT_TRUE(sepdrin::runLeastSquares(f.folder.path())) << f.read("sepdrin35.out");
        const std::vector<std::string> listing = f.listing();
        // The kind line must follow directly after the point count; rfind from position 0 is a
        // prefix test.
        const auto read = std::find_if(listing.begin(), listing.end(),
                                       [](const std::string& l) { return l.rfind(" Number of points read", 0) == 0; });
        ASSERT_NE(read, listing.end());
        ASSERT_NE(read + 1, listing.end());
        EXPECT_EQ(*(read + 1), c.line);
    }
}

TEST(PlainColumns, PlainColumnsWithAnotherAbscissaTypeOrASlipStopTheCallNamingBoth)
{
    struct Case {
        long long abscissaType;
        std::string bytes, line;
    };
    const std::vector<Case> cases{
        {2, "0.02 1 0.1\n0.03 0.5 0.05\n",
         " Data file film.txt holds plain columns in Q, sepdrin35.in gives abscissa type 2 (k)"},
        {1, "# Q R dR\n0.02 1 0.1\n", " Data file film.txt holds plain columns in Q, sepdrin35.in gives abscissa type 1 (wavelength)"},
        {4, "# Q R dR\n0.02 1 0.1\n", " Data file film.txt holds plain columns in Q, sepdrin35.in gives abscissa type 4 (angle)"},
        {3, "# Q R dR\n0.02 1 0.1\n0.03 0.5 0.05\n0.025 0.6 0.06\n",
         " film.txt line 4: Q 0.025 does not rise above the Q of the row before"},
    };
    // Every case is run under each method past the step search, with each method's own runner.
    for (const auto& [method, run] : methodsPastTheStepSearch()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(method) + ": " + c.line);
            Parameters p = plainFilm("film.txt");
            p.abscissaType = c.abscissaType;
            FitFolder f(p, "");
            testsupport::writeFile(f.folder.file("film.txt"), c.bytes);
            EXPECT_FALSE(run(f.folder.path()));
            ASSERT_FALSE(f.listing().empty());
            EXPECT_EQ(f.listing().back(), c.line);
            // After the stop, the status reported by the folder must still read "0\r\n".
            EXPECT_EQ(f.status(), "0\r\n");
        }
    }
}

TEST(PlainColumns, TheStepSearchReadsACurveFileAsBeforeWhereTheNewMethodsTellTheKindByTheFirstLine)
{
    std::vector<Point> points;
    const FilmData d = filmData(20);
    // x is kept in Q, matching the abscissa type 3 of plainFilm.
    for (std::size_t i = 0; i < d.q.size(); ++i) points.push_back({d.q[i], d.r[i], d.dR[i]});
    Parameters p = plainFilm("data1.dat");
    // Three iterations keep the step search short, since only how it reads the file is checked.
    p.maxIterations = 3;
    // A title of numbers alone: a curve file to the step search, a slip of plain columns to the
    // new methods. A title beginning with "#": a comment to the new methods, whose rows are then
    // read as plain columns.
    const std::string numbers = curveFile("1234", points);
    FitFolder stepSearch(p, numbers);
    ASSERT_TRUE(sepdrin::runStepSearch(stepSearch.folder.path())) << stepSearch.read("sepdrin35.out");
    // The step search writes no line naming the kind of data file.
    for (const std::string& line : stepSearch.listing()) EXPECT_EQ(line.find("Data file 1 read"), std::string::npos) << line;
    FitFolder numbersRefused(p, numbers);
    EXPECT_FALSE(sepdrin::runLeastSquares(numbersRefused.folder.path()));
    EXPECT_EQ(numbersRefused.listing().back(), " data1.dat line 1: 1 number where the columns Q R dR [dQ] need 3 or 4");

    // A title beginning with "#" is a comment to the new methods, which then read the rows below
    // it as three plain columns.
    FitFolder comment(p, curveFile("# film in Q", points));
    ASSERT_TRUE(sepdrin::runLeastSquares(comment.folder.path())) << comment.read("sepdrin35.out");
    const std::vector<std::string> listing = comment.listing();
    EXPECT_NE(std::find(listing.begin(), listing.end(), " Data file 1 read : plain columns Q R dR"), listing.end());
}

TEST(PlainColumns, TheNewMethodsFitMoreThanFiveHundredPointsWhereTheStepSearchKeepsItsLimit)
{
    // 600 points of the film's curve, two interleaved curves of 300 the engine computed.
    Parameters truth;
    truth.layers = film(100.0, 3.0);
    // The second curve starts 0.00015 later, so after sorting its points fall between those of the
    // first, giving 600 points.
    std::vector<Point> points = engineCurve(truth, 300, 0.01, 0.0003);
    const std::vector<Point> between = engineCurve(truth, 300, 0.01015, 0.0003);
    points.insert(points.end(), between.begin(), between.end());
    // Sorting is needed because plain columns refuse any Q that does not rise above the Q of the
    // row before.
    std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
    ASSERT_EQ(points.size(), 600u);
    std::string text = "# Q R dR\n";
    for (Point& point : points) {
        // Doubling turns k into Q, and dR is set to a tenth of R.
        point.x *= 2.0;
        point.dy = point.y / 10.0;
        text += row({point.x, point.y, point.dy}, " ");
    }
    FitFolder plain(plainFilm("film.txt"), "");
    testsupport::writeFile(plain.folder.file("film.txt"), text);
    ASSERT_TRUE(sepdrin::runLeastSquares(plain.folder.path())) << plain.read("sepdrin35.out");
    const std::vector<std::string> listing = plain.listing();
    // The point count is right-aligned in a field of five characters, hence the spaces before 600.
    EXPECT_NE(std::find(listing.begin(), listing.end(), " Number of points read :   600"), listing.end());

    // The same points in a curve file: the new methods read them, the step search keeps to 500.
    FitFolder curve(plainFilm("data1.dat"), curveFile("TV0100.00 film", points));
    EXPECT_TRUE(sepdrin::runLeastSquares(curve.folder.path())) << curve.read("sepdrin35.out");
    FitFolder stepSearch(plainFilm("data1.dat"), curveFile("TV0100.00 film", points));
    // The step search keeps its limit of 500 points and refuses the same 600 points that the new
    // methods fit.
    EXPECT_FALSE(sepdrin::runStepSearch(stepSearch.folder.path()));
    EXPECT_EQ(stepSearch.listing().back(), " Too many points (max=500) :  600");
}

}  // namespace
