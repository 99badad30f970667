// The example files: made again by the generator exactly as committed, and each read without a
// message by the reader of the program it is for.
#include "common/curve_file.h"
#include "common/nexus_run.h"
#include "common/orso_file.h"
#include "common/raw_count_file.h"
#include "joining/join.h"
#include "krestanf/spectrum.h"
#include "pelmora/core/read_map_file.h"
#include "pelmora/core/xml_map_file.h"
#include "orso_rules.h"
#include "temp_folder.h"
#include "yestral/operand_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

const std::string kExamples = SUITE_EXAMPLES_DIR;

const char* const kRuns[] = {"tv0100", "tv0101", "tv0102", "tv0103"};
const char* const kMaps[] = {"xy0001.2d", "xy0002.xml", "xy0003.nxs", "xy0004.dat"};

bool isNexus(const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".nxs"; }

std::set<std::string> filesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A map read through ReadMapFile as the open dialog's "Lit/Plot" does it (automatic ranges).
struct MapReading {
    pelmora::MapRecord record;
    pelmora::MainTexts texts;
    pelmora::OpenOptions options;
    pelmora::RecordedMessages sink;
    explicit MapReading(const std::string& path, bool duni)
    {
        options.Option_duni = duni;
        record.resizeMap(duni ? 64 : 128, duni ? 64 : 128);
        record.mapPath = path;
        pelmora::readMapFile(record, texts, options, sink, pelmora::xmlMapReaders());
    }
};

}  // namespace

TEST(Examples, GeneratorMakesTheCommittedFilesAgain)
{
    testsupport::TempFolder made;
    const std::string command = std::string("'") + MAKE_EXAMPLES + "' '" + made.path() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::set<std::string> committed = filesIn(kExamples);
    committed.erase("make_examples.cpp");
    committed.erase("CMakeLists.txt");
    committed.erase(".gitattributes");
    committed.erase("python");  // the scripts of the Python module's examples
    EXPECT_EQ(filesIn(made.path()), committed);

    std::uintmax_t total = 0;
    for (const std::string& name : committed) {
        SCOPED_TRACE(name);
        total += std::filesystem::file_size(kExamples + "/" + name);
        if (!isNexus(name)) {
            EXPECT_TRUE(testsupport::readFile(made.file(name)) == testsupport::readFile(kExamples + "/" + name));
        }
    }
    EXPECT_LT(total, 1000000u);

    // NeXus files carry their creation time: their content is compared through the readers.
    for (const char* run : kRuns) {
        SCOPED_TRACE(run);
        common::NexusRunCounts again, shipped;
        ASSERT_TRUE(common::readNexusRunCounts(made.file(std::string(run) + ".nxs"), 1, again).ok);
        ASSERT_TRUE(common::readNexusRunCounts(kExamples + "/" + run + ".nxs", 1, shipped).ok);
        EXPECT_EQ(again.counts, shipped.counts);
        EXPECT_EQ(again.title, shipped.title);
        EXPECT_EQ(again.monitor, shipped.monitor);
        EXPECT_EQ(again.duration, shipped.duration);
    }
    MapReading again(made.file("xy0003.nxs"), false), shipped(kExamples + "/xy0003.nxs", false);
    for (int x = 1; x <= 64; ++x)
        for (int y = 1; y <= 64; ++y)
            ASSERT_EQ(again.record.map.at(x, y), shipped.record.map.at(x, y)) << x << "," << y;
}

TEST(Examples, RunSetReadsAsRawCountFilesAndNexusRunsAlike)
{
    for (const char* run : kRuns) {
        SCOPED_TRACE(run);
        common::RawCountFile raw;
        ASSERT_TRUE(common::readRawCountFile(kExamples + "/" + run + ".dat", raw, common::RawRecords::AsChannelsNeed).ok());
        EXPECT_EQ(raw.channelCount, 256);
        EXPECT_EQ(common::rawHeaderValue(raw.header, common::kRawDataWidth), 64);
        EXPECT_EQ(common::rawHeaderField(raw.header, common::kRawFile), run);

        common::NexusRunCounts nexus;
        ASSERT_TRUE(common::readNexusRunCounts(kExamples + "/" + run + ".nxs", 1, nexus).ok);
        EXPECT_EQ(nexus.channels, 256);
        EXPECT_EQ(nexus.channelWidth, 640);
        // The NeXus run's header reads as the raw count file's: the same counting conditions.
        const std::string header = common::nexusRawHeader(nexus, std::string(run) + ".nxs");
        for (common::RawHeaderField field : {common::kRawDuration, common::kRawMonitor, common::kRawDataWidth,
                                             common::kRawNbData})
            EXPECT_EQ(common::rawHeaderValue(header, field), common::rawHeaderValue(raw.header, field));
        for (int c = 0; c < 256; ++c)
            ASSERT_EQ(nexus.counts[c], raw.counts[c]) << "channel " << c + 1;

        // The plot viewer and the calculator read them too.
        common::CurveData curve;
        std::string message;
        EXPECT_TRUE(common::readRawCountFileForViewer(kExamples + "/" + run + ".dat", curve, message)) << message;
        EXPECT_TRUE(common::readNexusFileForViewer(kExamples + "/" + run + ".nxs", curve, message)) << message;
        EXPECT_EQ(yestral::readOperandFile(kExamples + "/" + run + ".dat").status, yestral::OperandRead::Ok);
    }
}

TEST(Examples, CurvesReadByTheViewerTheCalculatorAndTheGaussianFit)
{
    for (const char* name : {"reflectivity.txt", "substrate.txt", "gaussian_peak.txt", "tv0101.01", "tv0102.01"}) {
        SCOPED_TRACE(name);
        const std::string path = kExamples + "/" + name;
        common::CurveData curve;
        std::string message;
        EXPECT_TRUE(common::readCurveFileForViewer(path, curve, message)) << message;
        const yestral::OperandFile operand = yestral::readOperandFile(path);
        EXPECT_EQ(operand.status, yestral::OperandRead::Ok) << operand.message;
        EXPECT_EQ(operand.curve.size(), curve.size());
    }
    const krestanf::Spectrum peak = krestanf::readSpectrum(kExamples, "gaussian_peak.txt");
    EXPECT_EQ(peak.size(), 121);
    // The calculator's two example curves share their abscissae.
    EXPECT_EQ(yestral::readOperandFile(kExamples + "/reflectivity.txt").curve.x,
              yestral::readOperandFile(kExamples + "/substrate.txt").curve.x);
}

// The ORSO example's two data sets give the points of the two curve files.
TEST(Examples, OrsoFileHoldsTheTwoCurves)
{
    const struct {
        const char* suffix;
        const char* curve;
    } sets[] = {{"", "reflectivity.txt"}, {";film", "reflectivity.txt"}, {";substrate", "substrate.txt"}};
    for (const auto& s : sets) {
        SCOPED_TRACE(s.suffix);
        common::OrsoCurve orso;
        const common::OrsoReadResult read = common::readOrsoFile(kExamples + "/reflectivity.ort" + s.suffix, orso);
        ASSERT_TRUE(read.ok()) << read.message;
        const yestral::OperandFile curve = yestral::readOperandFile(kExamples + "/" + s.curve);
        const common::CurveData fromOrso = common::orsoCurveData(orso);
        EXPECT_EQ(fromOrso.x, curve.curve.x);
        EXPECT_EQ(fromOrso.y, curve.curve.y);
        EXPECT_EQ(fromOrso.dy, curve.curve.dy);
    }
    // Its sets are named: a number chooses none of them, and the refusal lists their names.
    common::OrsoCurve orso;
    EXPECT_EQ(common::readOrsoFile(kExamples + "/reflectivity.ort;1", orso).message,
              kExamples + "/reflectivity.ort: no data set \"1\", the file holds \"film\", \"substrate\"");
    // The file follows the format's rules.
    EXPECT_EQ(testsupport::orsoRuleFaults(testsupport::readFile(kExamples + "/reflectivity.ort")),
              std::vector<std::string>{});
}

TEST(Examples, ContrastsAreThreeNamedSetsWithTheirResolution)
{
    for (const char* set : {"d2o", "cmw", "h2o"}) {
        SCOPED_TRACE(set);
        common::OrsoCurve orso;
        const common::OrsoReadResult read = common::readOrsoFile(kExamples + "/contrasts.ort;" + set, orso);
        ASSERT_TRUE(read.ok()) << read.message;
        EXPECT_EQ(orso.dataSetName, set);
        ASSERT_EQ(orso.size(), 100u);
        EXPECT_TRUE(orso.hasUncertainty && orso.hasResolution);
        EXPECT_NEAR(2 * orso.k.front(), 0.01, 1e-12);
        EXPECT_NEAR(2 * orso.k.back(), 0.3, 1e-12);
        for (std::size_t i = 0; i < orso.size(); ++i) {
            EXPECT_GT(orso.r[i], 0.0) << i;
            EXPECT_NEAR(orso.sQz[i], 0.03 * 2 * orso.k[i], 1e-12) << i;
        }
    }
    EXPECT_EQ(testsupport::orsoRuleFaults(testsupport::readFile(kExamples + "/contrasts.ort")), std::vector<std::string>{});
}

TEST(Examples, MultilayerHasEachPointsOwnResolution)
{
    common::OrsoCurve orso;
    const common::OrsoReadResult read = common::readOrsoFile(kExamples + "/multilayer.ort", orso);
    ASSERT_TRUE(read.ok()) << read.message;
    ASSERT_EQ(orso.size(), 200u);
    EXPECT_TRUE(orso.hasUncertainty && orso.hasResolution);
    EXPECT_NEAR(2 * orso.k.front(), 0.01, 1e-12);
    EXPECT_NEAR(2 * orso.k.back(), 0.25, 1e-12);
    // sQz from 1 % of Qz to 2.5 %: a σ of its own at every point.
    for (std::size_t i = 0; i < orso.size(); ++i) {
        EXPECT_GT(orso.r[i], 0.0) << i;
        EXPECT_NEAR(orso.sQz[i] / (2 * orso.k[i]), 0.01 + 0.015 * double(i) / 199.0, 1e-9) << i;
    }
    EXPECT_EQ(testsupport::orsoRuleFaults(testsupport::readFile(kExamples + "/multilayer.ort")), std::vector<std::string>{});
}

TEST(Examples, TwoSpectraJoinedInK)
{
    darnoch::JoinSettings settings;
    settings.count = 2;
    settings.spectra[1] = {kExamples + "/tv0101.01", "0.005", "0.03", "1", "0.5", "0", 0};
    settings.spectra[2] = {kExamples + "/tv0102.01", "0.02", "0.1", "1", "1.5", "0", 0};
    darnoch::Joiner joiner;
    const std::optional<std::string> refused = joiner.join(settings);
    ASSERT_FALSE(refused) << *refused;
    // The two ranges overlap from k = 0.02 to 0.03.
    const darnoch::WorkCurve& r = joiner.result();
    int overlap = 0;
    for (int i = 1; i <= r.m; ++i)
        overlap += r.x[i] >= 0.02f && r.x[i] <= 0.03f;
    EXPECT_GT(overlap, 20);
}

TEST(Examples, MapsShowTheSpotInEveryFormat)
{
    for (const char* name : kMaps) {
        SCOPED_TRACE(name);
        const bool detectorFile = std::string(name).ends_with(".dat");
        MapReading read(kExamples + "/" + name, detectorFile);
        EXPECT_TRUE(read.sink.shown.empty());
        EXPECT_EQ(read.record.nx(), 64);
        EXPECT_EQ(read.record.ny(), 64);
        EXPECT_NE(read.texts.Text2.find("   en  X= 40  et Y= 24"), std::string::npos) << read.texts.Text2;
        EXPECT_NE(read.texts.Text2.find("XY000"), std::string::npos) << read.texts.Text2;
        // The background far from the spot: a few counts.
        EXPECT_LT(read.record.map.at(5, 60), 20);
    }
}
