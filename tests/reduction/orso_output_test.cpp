// The ORSO file written beside every reflectivity curve file: read back by the viewer to the
// curve file's digits, its header as the format's schema requires it, and the saves that get one.
#include "reduction/orso_output.h"

#include "common/number_display.h"
#include "gandrix/core/read_set_file.h"
#include "reduction/beam_view.h"
#include "reduction/curve_output.h"
#include "reduction/reduction_chain.h"
#include "reduction_fixture.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <cmath>
#include <filesystem>
#include <regex>

using namespace reduction;
using testfixture::Context;
using testfixture::RawSpec;

namespace {

class ScriptedDialog : public OutputNameDialog {
public:
    std::optional<std::string> chooseOutputName(const std::string&, const std::string&) override { return answer; }
    std::optional<std::string> answer;
};

class OrsoSaves : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<std::uint16_t> counts;
        for (int i = 0; i < 40; ++i)
            counts.push_back(static_cast<std::uint16_t>(200 + 37 * i % 300));
        testfixture::writeRaw(folder.file("tv01000.dat"), RawSpec{.channels = "040", .counts = counts});
        testfixture::writeRaw(folder.file("tv01001.dat"),
                              RawSpec{.date = "15/12/2026", .hour = "10:00:00", .channels = "040", .counts = counts});
        testfixture::writeRaw(folder.file("direct.dat"),
                              RawSpec{.channels = "040", .counts = std::vector<std::uint16_t>(40, 5000)});
        testfixture::writeRaw(folder.file("bkg.dat"), RawSpec{.channels = "040", .counts = std::vector<std::uint16_t>(40, 3)});
        auto& c = t.controls;
        c.Reflected = folder.file("tv01000.dat") + "\r\n" + folder.file("tv01001.dat");
        c.DirectLow = folder.file("direct.dat");
        c.ReflectedBackground = folder.file("bkg.dat");
        c.TimeNormalisation = true;
        c.Angle = "0.5";
        c.Delay = "1371.25";
        c.ChannelWidth = "64";
        c.TofLength = "6.25";
        c.Slits12 = "2";
        c.Slit1Aperture = "1";
        c.Slit2Aperture = "0.5";
        c.Norm = "1";
    }

    std::string save(CurveMode mode, const std::string& name)
    {
        dialog.answer = folder.file(name);
        saveCurve(t.ctx, dialog, mode, true);
        return folder.file(name);
    }

    testsupport::TempFolder folder;
    Context t;
    ScriptedDialog dialog;
};

// What the viewer reads of a file, each value as the curve file prints it.
std::vector<std::string> viewerRows(const std::string& name, std::string* title = nullptr)
{
    gandrix::SetPoints points;
    std::string firstLine;
    gandrix::RecordedMessages messages;
    EXPECT_TRUE(gandrix::ReadSetFile(name, points, firstLine, messages)) << name;
    if (title)
        *title = firstLine;
    std::vector<std::string> rows;
    for (int i = 1; i <= points.PointCount; ++i)
        rows.push_back(common::curveField(points.RawX[i]) + common::curveField(points.RawY[i]) +
                       common::curveField(points.RawDY[i]));
    return rows;
}

YAML::Node headerOf(const std::string& path)
{
    std::string yaml;
    for (const std::string& line : common::splitLines(testsupport::readFile(path))) {
        if (line.empty() || line[0] != '#')
            break;
        yaml += line.substr(line.size() > 1 ? 2 : 1) + "\n";
    }
    return YAML::Load(yaml);
}

}  // namespace

// A Q save and its ORSO file give the viewer the same points to the curve file's printed digits.
TEST_F(OrsoSaves, ViewerReadsTheOrsoFileAsTheQCurveFile)
{
    const std::string curve = save(CurveMode::Q, "q.00");
    ASSERT_TRUE(t.view.boxes.empty());
    ASSERT_TRUE(std::filesystem::exists(curve + ".ort"));
    std::vector<std::string> fromCurve = viewerRows(curve);
    ASSERT_EQ(fromCurve.size(), 40u);
    std::string title;
    EXPECT_EQ(viewerRows(curve + ".ort", &title), fromCurve);
    EXPECT_EQ(title, "title | sample");
    // The W. save writes its own ORSO file with the same points.
    const std::string w = save(CurveMode::Wavelength, "w.00");
    EXPECT_EQ(viewerRows(w + ".ort"), fromCurve);
}

// Every entry the schema of the format requires, with its kind and unit, and what tovrel knows.
TEST_F(OrsoSaves, HeaderHoldsEveryRequiredEntry)
{
    const std::string curve = save(CurveMode::Q, "q.00");
    const YAML::Node h = headerOf(curve + ".ort");
    enum Kind { Text, TextOrNull, Number, DateTime, List };
    const struct {
        std::vector<const char*> path;
        Kind kind;
    } required[] = {
        {{"data_source", "owner", "name"}, TextOrNull},
        {{"data_source", "owner", "affiliation"}, TextOrNull},
        {{"data_source", "experiment", "title"}, Text},
        {{"data_source", "experiment", "instrument"}, TextOrNull},
        {{"data_source", "experiment", "start_date"}, DateTime},
        {{"data_source", "experiment", "probe"}, Text},
        {{"data_source", "sample", "name"}, Text},
        {{"data_source", "measurement", "instrument_settings", "incident_angle", "magnitude"}, Number},
        {{"data_source", "measurement", "instrument_settings", "wavelength", "min"}, Number},
        {{"data_source", "measurement", "instrument_settings", "wavelength", "max"}, Number},
        {{"data_source", "measurement", "data_files"}, List},
        {{"reduction", "software", "name"}, Text},
        {{"reduction", "timestamp"}, DateTime},
        {{"columns"}, List},
    };
    const std::regex dateTime(R"(\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}:\d{2})?)");
    for (const auto& r : required) {
        YAML::Node node = h;
        std::string where;
        for (const char* key : r.path) {
            where += std::string("/") + key;
            ASSERT_TRUE(node.IsMap()) << where;
            node.reset(node[key]);
            ASSERT_TRUE(node.IsDefined()) << where;
        }
        switch (r.kind) {
        case Text:
            EXPECT_TRUE(node.IsScalar() && !node.Scalar().empty()) << where;
            break;
        case TextOrNull:
            EXPECT_TRUE(node.IsScalar() || node.IsNull()) << where;
            break;
        case Number:
            EXPECT_TRUE(std::isfinite(node.as<double>())) << where;
            break;
        case DateTime:
            EXPECT_TRUE(std::regex_match(node.Scalar(), dateTime)) << where << " " << node.Scalar();
            break;
        case List:
            EXPECT_TRUE(node.IsSequence()) << where;
            break;
        }
    }
    const YAML::Node source = h["data_source"];
    EXPECT_EQ(source["experiment"]["probe"].Scalar(), "neutron");
    EXPECT_TRUE(source["experiment"]["instrument"].IsNull());   // a raw count file names none
    EXPECT_EQ(source["experiment"]["start_date"].Scalar(), "2009-03-02T14:05:33");
    const YAML::Node settings = source["measurement"]["instrument_settings"];
    EXPECT_EQ(settings["incident_angle"]["magnitude"].as<double>(), 0.5);
    EXPECT_EQ(settings["incident_angle"]["unit"].Scalar(), "deg");
    EXPECT_EQ(settings["wavelength"]["unit"].Scalar(), "angstrom");
    EXPECT_LT(settings["wavelength"]["min"].as<double>(), settings["wavelength"]["max"].as<double>());
    const YAML::Node files = source["measurement"]["data_files"];
    ASSERT_EQ(files.size(), 2u);   // the two runs summed
    EXPECT_EQ(files[0]["file"].Scalar(), folder.file("tv01000.dat"));
    EXPECT_EQ(files[1]["timestamp"].Scalar(), "2026-12-15T10:00:00");
    const YAML::Node additional = source["measurement"]["additional_files"];
    ASSERT_EQ(additional.size(), 2u);   // the background and the direct beam
    EXPECT_EQ(additional[1]["file"].Scalar(), folder.file("direct.dat"));
    EXPECT_EQ(h["reduction"]["software"]["name"].Scalar(), "tovrel");
    EXPECT_EQ(h["reduction"]["corrections"].as<std::vector<std::string>>(),
              (std::vector<std::string>{"normalisation by counting time", "background",
                                        "normalisation by the direct beam"}));
    const YAML::Node columns = h["columns"];
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0]["name"].Scalar(), "Qz");
    EXPECT_EQ(columns[0]["unit"].Scalar(), "1/angstrom");
    EXPECT_EQ(columns[1]["name"].Scalar(), "R");
    EXPECT_EQ(columns[2]["error_of"].Scalar(), "R");
    EXPECT_EQ(columns[3]["error_of"].Scalar(), "Qz");
    EXPECT_EQ(columns[3]["error_type"].Scalar(), "resolution");
}

// The resolution of a point: the channel width as a spread of wavelength and the slits'
// divergence, added in quadrature, as a standard deviation.
TEST(OrsoResolution, ChannelWidthAndSlitsInQuadrature)
{
    ReductionControls c;
    c.Angle = "1";
    c.ChannelWidth = "64";
    c.TofLength = "10";
    c.SampleDetector = "0";
    c.Slits12 = "2";
    c.Slit1Aperture = "1";
    c.Slit2Aperture = "1";
    // dλ = 64 / (252.77 × 10) Å, dθ = 1 mm / 2 m; at 5 Å and 1°.
    const double expected = std::hypot(64 / 2527.7 / 5, 0.0005 / (3.1415926 / 180)) / 2.3548200450309493;
    EXPECT_NEAR(*relativeQzResolution(c, 5.0), expected, 1e-12);
    EXPECT_NEAR(*relativeQzResolution(c, 5.0), 0.012354, 1e-6);
    c.Slits12 = "0";
    EXPECT_FALSE(relativeQzResolution(c, 5.0));
}

// A beam viewed and saved is no reflectivity: no ORSO file. Nor in channel numbers.
TEST_F(OrsoSaves, OnlyReducedReflectivitiesGetOne)
{
    ASSERT_EQ(readBeam(t.ctx, t.controls.DirectLow, "Direct low flux"), BeamRead::Read);
    ASSERT_TRUE(WriteCurveFile(t.ctx, folder.file("beam.dat"), CurveMode::Wavelength));
    EXPECT_FALSE(std::filesystem::exists(folder.file("beam.dat.ort")));
    t.controls.ChannelNumbers = true;
    save(CurveMode::Wavelength, "channels.dat");
    EXPECT_TRUE(std::filesystem::exists(folder.file("channels.dat")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("channels.dat.ort")));
    ASSERT_EQ(t.view.boxes.size(), 1u);
    EXPECT_EQ(t.view.boxes[0].text, "Curve in channel numbers, no ORSO file<" + folder.file("channels.dat.ort") + ">");
}

// Each step of a repeated reduction gets its own ORSO file.
TEST_F(OrsoSaves, EachStepOfARepeat)
{
    t.controls.Reflected = folder.file("tv01000.dat");
    RepeatControls rc;
    rc.RefRep = "2";
    rc.RefStep = "1";
    RepeatState state;
    dialog.answer = folder.file("out.05");
    runRepeat(t.ctx, dialog, rc, state, RepeatKind::Reflectivity);
    EXPECT_TRUE(std::filesystem::exists(folder.file("tv01000.05.ort")));
    EXPECT_TRUE(std::filesystem::exists(folder.file("tv01001.05.ort")));
}

// The ORSO file never replaces a file the curve was read from; the curve file is still written.
TEST_F(OrsoSaves, NeverReplacesAFileTheCurveCameFrom)
{
    std::filesystem::rename(folder.file("direct.dat"), folder.file("d.dat.ort"));
    t.controls.DirectLow = folder.file("d.dat.ort");
    const std::string before = testsupport::readFile(folder.file("d.dat.ort"));
    const std::string curve = save(CurveMode::Q, "d.dat");
    EXPECT_TRUE(std::filesystem::exists(curve));
    EXPECT_EQ(testsupport::readFile(folder.file("d.dat.ort")), before);
    ASSERT_EQ(t.view.boxes.size(), 1u);
    EXPECT_EQ(t.view.boxes[0].text, "File read for this curve, not replaced : " + folder.file("d.dat.ort"));
}
