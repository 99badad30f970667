#include "common/orso_file.h"
#include "common/orso_writer.h"
#include "common/same_file.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace common;
using testsupport::TempFolder;
using testsupport::writeFile;

namespace {

const std::string kFirst = "# # ORSO reflectivity data file | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n";

// A header in the style other packages write: flow and block style, quoting, comments.
std::string header(const std::string& columns =
                       "# columns:\n"
                       "# - {name: Qz, unit: 1/angstrom, physical_quantity: normal momentum transfer}\n"
                       "# - {name: R}\n"
                       "# - {error_of: R, error_type: uncertainty, value_is: sigma}\n"
                       "# - {error_of: Qz, error_type: resolution, value_is: sigma}\n")
{
    return kFirst +
           "# data_source:\n"
           "#   owner: {name: 'A. User', affiliation: null}\n"
           "#   experiment:\n"
           "#     title: \"Interdiffusion: Fe\"   # a comment\n"
           "#     instrument: null\n"
           "#     start_date: 2020-12-24\n"
           "#     probe: neutron\n"
           "#   sample:\n"
           "#     name: fe-457-2\n"
           "# reduction:\n"
           "#   software: {name: other}\n" +
           columns + "# # Qz R sR sQz\n";
}

const std::string kRows = "2.0000000000000000e-02 5.0e-01 1.0e-02 2.0e-04\n"
                          "4.0e-02 2.5e-01 nan nan\n";

}  // namespace

TEST(OrsoFile, NamesEndingInOrtWithOrWithoutADataSet)
{
    const struct {
        const char* name;
        bool orso;
        const char* file;
        const char* set;
    } cases[] = {
        {"run.ort", true, "run.ort", ""},
        {"C:\\DATA\\RUN.ORT", true, "C:\\DATA\\RUN.ORT", ""},
        {"run.Ort;2", true, "run.Ort", "2"},
        {" run.ort ; spin_down ", true, "run.ort", "spin_down"},
        {"run.ort.txt", false, "", ""},
        {"run.nxs;2", false, "", ""},
        {"ort", false, "", ""},
        {"a;b/run.ort", true, "a;b/run.ort", ""},
    };
    for (const auto& c : cases) {
        std::optional<OrsoName> name = parseOrsoName(c.name);
        ASSERT_EQ(name.has_value(), c.orso) << c.name;
        if (!name)
            continue;
        EXPECT_EQ(name->file, c.file) << c.name;
        EXPECT_EQ(name->dataSet, c.set) << c.name;
    }
}

TEST(OrsoFile, ReadsKAsHalfQzWithUncertaintiesAndResolution)
{
    OrsoCurve curve;
    OrsoReadResult r = readOrsoText(header() + kRows, "run.ort", "", curve);
    ASSERT_TRUE(r.ok()) << r.message;
    ASSERT_EQ(curve.size(), 2u);
    EXPECT_DOUBLE_EQ(curve.k[0], 0.01);
    EXPECT_DOUBLE_EQ(curve.k[1], 0.02);
    EXPECT_DOUBLE_EQ(curve.r[0], 0.5);
    EXPECT_DOUBLE_EQ(curve.sR[0], 0.01);
    EXPECT_EQ(curve.sR[1], 0.0);   // "nan": no uncertainty
    EXPECT_DOUBLE_EQ(curve.sQz[0], 2e-4);
    EXPECT_TRUE(std::isnan(curve.sQz[1]));
    EXPECT_TRUE(curve.hasUncertainty);
    EXPECT_TRUE(curve.hasResolution);
    EXPECT_EQ(curve.title, "Interdiffusion: Fe | fe-457-2");
}

TEST(OrsoFile, QzInInverseNanometresAndFilesWithoutErrorColumns)
{
    OrsoCurve curve;
    const std::string columns = "# columns:\n"
                                "#   - name: Qz\n"
                                "#     unit: 1/nm\n"
                                "#   - name: R\n";
    OrsoReadResult r = readOrsoText(header(columns) + "0.2 0.5\r\n0.4 0.25\r\n", "run.ort", "", curve);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_DOUBLE_EQ(curve.k[0], 0.01);
    EXPECT_EQ(curve.sR[0], 0.0);   // as a curve file without uncertainties
    EXPECT_FALSE(curve.hasUncertainty);
    CurveData data = orsoCurveData(curve);
    EXPECT_EQ(data.dy, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(data.x[1], 0.02f);
}

TEST(OrsoFile, DataSetsChosenByPositionOrName)
{
    const std::string text = header() + kRows + "\n# data_set: spin_down\n# data_source:\n#   sample: {name: other}\n" +
                             "1.0e-1 3.0e-3 1.0e-4 1.0e-3\n";
    const struct {
        const char* suffix;
        double k;
        const char* title;
    } cases[] = {
        {"", 0.01, "Interdiffusion: Fe | fe-457-2"},
        {"1", 0.01, "Interdiffusion: Fe | fe-457-2"},
        {"2", 0.05, "Interdiffusion: Fe | other"},
        {"spin_down", 0.05, "Interdiffusion: Fe | other"},
    };
    for (const auto& c : cases) {
        OrsoCurve curve;
        OrsoReadResult r = readOrsoText(text, "run.ort", c.suffix, curve);
        ASSERT_TRUE(r.ok()) << c.suffix << ": " << r.message;
        EXPECT_DOUBLE_EQ(curve.k[0], c.k) << c.suffix;
        EXPECT_EQ(curve.title, c.title) << c.suffix;
    }
}

// Each damaged file gets the reader's message naming the file and the line, and no curve.
TEST(OrsoFile, DamagedFilesAreRefusedNamingFileAndLine)
{
    const std::string sixColumns = "# columns:\n# - {name: Qz, unit: 1/angstrom}\n# - {name: R}\n";
    const struct {
        const char* what;
        std::string text;
        std::string set;
        std::size_t capacity;
        std::string message;
    } cases[] = {
        {"first line", "# ORSO file\n0.1 0.2\n", "", 100,
         "run.ort, line 1: not an ORSO reflectivity file (the first line does not begin \"# # ORSO reflectivity data "
         "file\")"},
        {"empty file", "", "", 100, "run.ort, line 1: not an ORSO reflectivity file (the file is empty)"},
        {"not YAML", kFirst + "# data_source: {owner: [\n# columns: x\n0.1 0.2\n", "", 100, ""},
        {"no columns", kFirst + "# data_source: {}\n0.1 0.2\n", "", 100, "run.ort, line 2: header has no \"columns\""},
        {"columns not a list", kFirst + "# columns: Qz\n0.1 0.2\n", "", 100,
         "run.ort, line 2: \"columns\" is not a list of columns"},
        {"first column not Qz", kFirst + "# columns:\n# - {name: q, unit: 1/angstrom}\n# - {name: R}\n0.1 0.2\n", "",
         100, "run.ort, line 3: first column is \"q\", not Qz"},
        {"unit", kFirst + "# columns:\n# - name: Qz\n#   unit: 1/A\n# - {name: R}\n0.1 0.2\n", "", 100,
         "run.ort, line 4: unit of Qz is \"1/A\", neither 1/angstrom nor 1/nm"},
        {"short line", header() + "0.1 0.2 0.3\n", "", 100, "run.ort, line 19: 3 numbers where the columns need 4"},
        {"letter", kFirst + sixColumns + "0.1 0.2\n0.2 0.3x\n", "", 100, "run.ort, line 6: \"0.3x\" is not a number"},
        {"nan Qz", kFirst + sixColumns + "nan 0.2\n", "", 100, "run.ort, line 5: Qz is \"nan\", not a number"},
        {"beyond single", kFirst + sixColumns + "0.1 1e39\n", "", 100, "run.ort, line 5: 1e39 is beyond single precision"},
        {"beyond double", kFirst + sixColumns + "0.1 1e400\n", "", 100,
         "run.ort, line 5: 1e400 is beyond single precision"},
        {"capacity", kFirst + sixColumns + "0.1 0.2\n0.2 0.3\n0.3 0.4\n", "", 2, "run.ort, line 7: more than 2 points"},
        {"no set 3", kFirst + sixColumns + "0.1 0.2\n# data_set: b\n0.2 0.3\n", "3", 100,
         "run.ort: no data set 3, the file holds 2"},
        {"no set named", kFirst + sixColumns + "0.1 0.2\n# data_set: b\n0.2 0.3\n", "c", 100,
         "run.ort: no data set \"c\""},
        {"no point", kFirst + sixColumns, "", 100, "run.ort, line 4: the data set holds no point"},
    };
    for (const auto& c : cases) {
        OrsoCurve curve;
        curve.title = "kept";
        OrsoReadOptions options;
        options.capacity = c.capacity;
        OrsoReadResult r = readOrsoText(c.text, "run.ort", c.set, curve, options);
        EXPECT_EQ(r.error, OrsoReadError::Format) << c.what;
        if (c.message.empty())
            EXPECT_TRUE(r.message.starts_with("run.ort, line ") &&
                        r.message.find(": header is not valid YAML (") != std::string::npos)
                << c.what << ": " << r.message;
        else
            EXPECT_EQ(r.message, c.message) << c.what;
        EXPECT_EQ(curve.title, "kept") << c.what;
        EXPECT_TRUE(curve.k.empty()) << c.what;
    }
}

TEST(OrsoFile, ReadsTheFileOfANameWithItsSuffix)
{
    TempFolder folder;
    writeFile(folder.file("run.ort"), header() + kRows + "# data_set: 1\n0.1 0.2 0.3 0.4\n");
    OrsoCurve curve;
    ASSERT_TRUE(readOrsoFile(folder.file("run.ort") + ";2", curve).ok());
    EXPECT_DOUBLE_EQ(curve.k[0], 0.05);
    // A data set's name stands for its file: no save may replace it through that name.
    EXPECT_TRUE(sameExistingFile(folder.file("run.ort"), folder.file("run.ort") + ";2"));
    EXPECT_TRUE(sameFile(folder.file("RUN.ort;spin_down"), folder.file("run.ort")));
    OrsoReadResult missing = readOrsoFile(folder.file("none.ort"), curve);
    EXPECT_EQ(missing.error, OrsoReadError::Open);
    EXPECT_EQ(missing.description, "File not found");
}

// What the writer makes reads back to the same doubles, titles in Latin-1 included.
TEST(OrsoFile, WrittenFileReadsBackPointForPoint)
{
    OrsoDataSet set;
    set.header.title = "Caf\xe9 \"film\"";
    set.header.sample = "Ni: 500 A # on Si";
    set.header.software = "tovrel";
    set.points = {{0.0123456789, 0.02}, {0.987654321, 1e-7}, {0.001, 3e-9}, {1e-5, std::nan("")}};
    OrsoDataSet second = set;
    second.header.dataSet = "spin down";
    second.points.r = {0.5, 0.25};
    std::string text = orsoFileText({set, second});
    OrsoCurve curve;
    ASSERT_TRUE(readOrsoText(text, "x.ort", "", curve).ok());
    EXPECT_EQ(curve.k[0], 0.0123456789 / 2);
    EXPECT_EQ(curve.r[1], 1e-7);
    EXPECT_EQ(curve.sR[1], 3e-9);
    EXPECT_EQ(curve.sQz[0], 1e-5);
    EXPECT_TRUE(std::isnan(curve.sQz[1]));
    EXPECT_EQ(curve.title, "Caf\xe9 \"film\" | Ni: 500 A # on Si");
    ASSERT_TRUE(readOrsoText(text, "x.ort", "spin down", curve).ok());
    EXPECT_EQ(curve.r[0], 0.5);
}
