/*
 * Tests the ORSO reflectivity reader and writer: splitting a name into a file and a data-set
 * suffix, reading text into an OrsoCurve with k as half of Qz, choosing a data set by label or
 * position, and refusing damaged input with a message that names the file and line. Most tests
 * build file text in memory from kFirst, header() and kRows and pass it to readOrsoText with the
 * display name "run.ort", so messages can be compared word for word. Tests that need real files
 * write them into a TempFolder. Writer tests check that orsoWriteRefusal and writeOrsoFile agree,
 * that testsupport::orsoRuleFaults finds no fault in written text, and that the text reads back to
 * the same values.
 */
#include "common/orso_file.h"
#include "common/orso_writer.h"
#include "common/same_file.h"

#include "orso_rules.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace common;
using testsupport::TempFolder;
using testsupport::writeFile;

namespace {

// The first line every test file begins with; the damaged-file cases show that the reader refuses
// text whose first line does not begin "# # ORSO reflectivity data file".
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

// Two rows. The first has Qz 0.02, so k is 0.01. The second has nan in both error columns, which
// the reader turns into sR 0 while sQz stays nan.
const std::string kRows = "2.0000000000000000e-02 5.0e-01 1.0e-02 2.0e-04\n"
                          "4.0e-02 2.5e-01 nan nan\n";

}  // namespace

// A name counts as ORSO only where the part before an optional ';' ends in ".ort" in any case.
// Spaces around either part are trimmed, and a ';' inside a directory name, as in "a;b/run.ort",
// does not split the name.
TEST(OrsoFile, NamesEndingInOrtWithOrWithoutADataSet)
{
    // file and set are compared only for names whose orso is true.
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
        // ASSERT ends the test on a wrong answer here, so the lines below never read an empty
        // optional.
        ASSERT_EQ(name.has_value(), c.orso) << c.name;
        if (!name)
            continue;
        EXPECT_EQ(name->file, c.file) << c.name;
        EXPECT_EQ(name->dataSet, c.set) << c.name;
    }
}

// Qz 0.02 and 0.04 become k 0.01 and 0.02, half of each.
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
    // A missing resolution stays nan rather than becoming 0, unlike sR above.
    EXPECT_TRUE(std::isnan(curve.sQz[1]));
    EXPECT_TRUE(curve.hasUncertainty);
    EXPECT_TRUE(curve.hasResolution);
    // The title is the experiment title, then " | ", then the sample name.
    EXPECT_EQ(curve.title, "Interdiffusion: Fe | fe-457-2");
}

// Qz given in 1/nm is divided by ten: 0.2/nm is 0.02/angstrom, so k is 0.01. With no error
// columns, sR is 0 for each point.
TEST(OrsoFile, QzInInverseNanometresAndFilesWithoutErrorColumns)
{
    OrsoCurve curve;
    const std::string columns = "# columns:\n"
                                "#   - name: Qz\n"
                                "#     unit: 1/nm\n"
                                "#   - name: R\n";
    // Rows end in "\r\n", which the reader accepts as line ends.
    OrsoReadResult r = readOrsoText(header(columns) + "0.2 0.5\r\n0.4 0.25\r\n", "run.ort", "", curve);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_DOUBLE_EQ(curve.k[0], 0.01);
    EXPECT_EQ(curve.sR[0], 0.0);   // as a curve file without uncertainties
    EXPECT_FALSE(curve.hasUncertainty);
    // orsoCurveData gives float columns. dy is all zero without uncertainties, and x[1] is k for
    // Qz 0.4/nm: 0.04/angstrom halved, 0.02.
    CurveData data = orsoCurveData(curve);
    EXPECT_EQ(data.dy, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(data.x[1], 0.02f);
}

// A set is chosen by its "data_set:" label first; a whole number takes the set at that
// position, counting from 0, where the set has no label of its own.
TEST(OrsoFile, DataSetsChosenByLabelThenPositionFromZero)
{
    // The second set has its own sample, which replaces the main header's sample in the title,
    // while the experiment title carries over. Its Qz 0.1 gives k 0.05.
    const std::string labelled = header() + kRows + "\n# data_set: spin_down\n# data_source:\n#   sample: {name: other}\n" +
                                 "1.0e-1 3.0e-3 1.0e-4 1.0e-3\n";
    // As the suite and other writers number sets: labels of digits, the first set unlabelled.
    const std::string numbered = header() + kRows + "# data_set: 1\n1.0e-1 3.0e-3 1.0e-4 1.0e-3\n" +
                                 "# data_set: 2\n# data_source: {sample: {name: two}}\n2.0e-1 3.0e-3 1.0e-4 1.0e-3\n";
    // Labels of digits that are not the sets' positions, and a name written in UTF-8.
    const std::string digits = kFirst + "# data_set: 7\n# columns: [{name: Qz, unit: 1/angstrom}, {name: R}]\n" +
                               "0.02 0.5\n# data_set: 0\n0.04 0.5\n# data_set: \"\xc3\xa9t\xc3\xa9\"\n0.06 0.5\n";
    // The first set named at the end of the main header, after its columns, as orsopy writes.
    const std::string namedLast = header() + "# data_set: spin_up\n" + kRows +
                                  "# data_set: spin_down\n# data_source: {sample: {name: down}}\n" +
                                  "1.0e-1 3.0e-3 1.0e-4 1.0e-3\n1.2e-1 2.0e-3 1.0e-4 1.0e-3\n";
    // k 0 marks a refusal, and result then holds the expected message instead of a title.
    const struct {
        const std::string* text;
        const char* suffix;
        double k;  // 0: refused
        const char* result;  // the title, or the refusal
        // Left as nullptr, the set's name and point count are not checked.
        const char* name = nullptr;  // the set's name as read and its points, where they matter
        std::size_t points = 0;
    } cases[] = {
        {&labelled, "", 0.01, "Interdiffusion: Fe | fe-457-2"},
        {&labelled, "0", 0.01, "Interdiffusion: Fe | fe-457-2"},
        {&labelled, "spin_down", 0.05, "Interdiffusion: Fe | other"},
        {&labelled, "1", 0, "run.ort: no data set \"1\", the file holds 0, \"spin_down\""},
        {&labelled, "2", 0, "run.ort: no data set \"2\", the file holds 0, \"spin_down\""},
        {&numbered, "0", 0.01, "Interdiffusion: Fe | fe-457-2"},
        {&numbered, "1", 0.05, "Interdiffusion: Fe | fe-457-2"},
        {&numbered, "01", 0.05, "Interdiffusion: Fe | fe-457-2"},
        {&numbered, "2", 0.1, "Interdiffusion: Fe | two"},
        {&numbered, "3", 0, "run.ort: no data set \"3\", the file holds 0, \"1\", \"2\""},
        {&digits, "", 0.01, ""},
        {&digits, "7", 0.01, ""},
        {&digits, "0", 0.02, ""},
        {&digits, "\xe9t\xe9", 0.03, ""},
        {&digits, "1", 0, "run.ort: no data set \"1\", the file holds \"7\", \"0\", \"\xe9t\xe9\""},
        {&namedLast, "", 0.01, "Interdiffusion: Fe | fe-457-2", "spin_up", 2},
        {&namedLast, "spin_up", 0.01, "Interdiffusion: Fe | fe-457-2", "spin_up", 2},
        {&namedLast, "spin_down", 0.05, "Interdiffusion: Fe | down", "spin_down", 2},
        {&namedLast, "0", 0, "run.ort: no data set \"0\", the file holds \"spin_up\", \"spin_down\""},
    };
    for (const auto& c : cases) {
        OrsoCurve curve;
        OrsoReadResult r = readOrsoText(*c.text, "run.ort", c.suffix, curve);
        // For a refused case only the message is compared; the curve is not read.
        if (c.k == 0) {
            EXPECT_EQ(r.message, c.result) << c.suffix;
            continue;
        }
        // Cases from "digits" expect an empty title because that text has no data_source block.
        ASSERT_TRUE(r.ok()) << c.suffix << ": " << r.message;
        EXPECT_DOUBLE_EQ(curve.k[0], c.k) << c.suffix;
        EXPECT_EQ(curve.title, c.result) << c.suffix;
        if (c.name) {
            EXPECT_EQ(curve.dataSetName, c.name) << c.suffix;
            EXPECT_EQ(curve.size(), c.points) << c.suffix;
        }
    }
}

// Each damaged file gets the reader's message naming the file and the line, and no curve.
TEST(OrsoFile, DamagedFilesAreRefusedNamingFileAndLine)
{
    const std::string sixColumns = "# columns:\n# - {name: Qz, unit: 1/angstrom}\n# - {name: R}\n";
    // An empty message means a YAML failure whose wording comes from the parser, so only its
    // opening and its fixed phrase are checked.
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
        {"only nan rows", kFirst + sixColumns + "nan 0.2\n0.1 nan\n", "", 100,
         "run.ort, line 5: every row of the data set is nan in Qz or R, no point to read"},
        {"beyond single", kFirst + sixColumns + "0.1 1e39\n", "", 100, "run.ort, line 5: 1e39 is beyond single precision"},
        {"beyond double", kFirst + sixColumns + "0.1 1e400\n", "", 100,
         "run.ort, line 5: 1e400 is beyond single precision"},
        {"capacity", kFirst + sixColumns + "0.1 0.2\n0.2 0.3\n0.3 0.4\n", "", 2, "run.ort, line 7: more than 2 points"},
        {"no set 3", kFirst + sixColumns + "0.1 0.2\n# data_set: b\n0.2 0.3\n", "3", 100,
         "run.ort: no data set \"3\", the file holds 0, \"b\""},
        {"no set named", kFirst + sixColumns + "0.1 0.2\n# data_set: b\n0.2 0.3\n", "c", 100,
         "run.ort: no data set \"c\", the file holds 0, \"b\""},
        {"no point", kFirst + sixColumns, "", 100, "run.ort, line 4: the data set holds no point"},
        // The first set named after its columns: what its header and rows say is refused as in any other.
        {"named set without point", kFirst + sixColumns + "# data_set: a\n", "", 100,
         "run.ort, line 5: the data set holds no point"},
        {"named set, a letter", kFirst + sixColumns + "# data_set: a\n0.1 0.2x\n", "", 100,
         "run.ort, line 6: \"0.2x\" is not a number"},
        {"named set, no R", kFirst + "# columns: [{name: Qz, unit: 1/angstrom}]\n# data_set: a\n0.1\n", "", 100,
         "run.ort, line 2: the columns hold no R"},
        {"named set, no such set", kFirst + sixColumns + "# data_set: a\n0.1 0.2\n# data_set: b\n0.2 0.3\n", "0", 100,
         "run.ort: no data set \"0\", the file holds \"a\", \"b\""},
    };
    // Each curve starts with title "kept", so a refusal is shown to leave the curve as it was,
    // with no points.
    for (const auto& c : cases) {
        OrsoCurve curve;
        curve.title = "kept";
        OrsoReadOptions options;
        options.capacity = c.capacity;
        OrsoReadResult r = readOrsoText(c.text, "run.ort", c.set, curve, options);
        // Every case here is a Format error, never an Open error, because the text is given
        // directly.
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

// The file's second set is labelled "1" and has Qz 0.1, so reading "run.ort;1" gives k 0.05.
TEST(OrsoFile, ReadsTheFileOfANameWithItsSuffix)
{
    TempFolder folder;
    writeFile(folder.file("run.ort"), header() + kRows + "# data_set: 1\n0.1 0.2 0.3 0.4\n");
    OrsoCurve curve;
    ASSERT_TRUE(readOrsoFile(folder.file("run.ort") + ";1", curve).ok());
    EXPECT_DOUBLE_EQ(curve.k[0], 0.05);
    // A data set's name stands for its file: no save may replace it through that name.
    EXPECT_TRUE(sameExistingFile(folder.file("run.ort"), folder.file("run.ort") + ";1"));
    // The differently cased name, with a suffix that names no set in this file, is still treated
    // as the same file.
    EXPECT_TRUE(sameFile(folder.file("RUN.ort;spin_down"), folder.file("run.ort")));
    // A missing file is an Open error whose description is the text shown, not a Format message.
    OrsoReadResult missing = readOrsoFile(folder.file("none.ort"), curve);
    EXPECT_EQ(missing.error, OrsoReadError::Open);
    EXPECT_EQ(missing.description, "File not found");
}

// What the writer makes reads back to the same doubles, titles in Latin-1 included.
TEST(OrsoFile, WrittenFileReadsBackPointForPoint)
{
    // The title holds a high byte and quotes, and the sample holds a colon and a '#', so the
    // writer must quote both for them to read back.
    OrsoDataSet set;
    set.header.title = "Caf\xe9 \"film\"";
    set.header.sample = "Ni: 500 A # on Si";
    set.header.software = "tovrel";
    // Points are given as four columns in the order Qz, R, sR, sQz, as the checks below confirm.
    set.points = {{0.0123456789, 0.02}, {0.987654321, 1e-7}, {0.001, 3e-9}, {1e-5, std::nan("")}};
    // The copy keeps the same Qz values and the same header, and differs only in its label and its
    // R.
    OrsoDataSet second = set;
    second.header.dataSet = "spin down";
    second.points.r = {0.5, 0.25};
    std::string text = orsoFileText({set, second});
    // An empty list of faults means the written text passes every rule the checker knows.
    EXPECT_EQ(testsupport::orsoRuleFaults(text), std::vector<std::string>{});
    OrsoCurve curve;
    ASSERT_TRUE(readOrsoText(text, "x.ort", "", curve).ok());
    // EXPECT_EQ rather than EXPECT_DOUBLE_EQ: the writer writes enough digits for the double to
    // come back exactly.
    EXPECT_EQ(curve.k[0], 0.0123456789 / 2);
    EXPECT_EQ(curve.r[1], 1e-7);
    EXPECT_EQ(curve.sR[1], 3e-9);
    EXPECT_EQ(curve.sQz[0], 1e-5);
    EXPECT_TRUE(std::isnan(curve.sQz[1]));
    EXPECT_EQ(curve.title, "Caf\xe9 \"film\" | Ni: 500 A # on Si");
    // The same curve is read a second time; the read of "spin down" replaces the values of the
    // first read.
    ASSERT_TRUE(readOrsoText(text, "x.ort", "spin down", curve).ok());
    EXPECT_EQ(curve.r[0], 0.5);
}

// How the rows and header blocks of a file make its data sets: rows of nan skipped and counted,
// comment lines among the rows skipped, only "data_set:" beginning a set, and a header that
// says what the rows cannot be.
TEST(OrsoFile, RowsAndHeadersAsTheFormatDefinesThem)
{
    // Three columns, Qz, R and sR, with no sQz.
    const std::string columns = "# columns: [{name: Qz, unit: 1/angstrom}, {name: R}, {name: sR}]\n";
    const std::string head = kFirst + columns;  // rows from line 3
    const struct {
        const char* what;
        std::string text;
        const char* set;
        // points 0 marks a refusal; the other cases check the point count, the nan rows skipped
        // and the last k.
        std::size_t points;  // 0: refused with `message`
        std::size_t skipped;
        double lastK;
        std::string message;
    } cases[] = {
        {"nan rows skipped", head + "0.02 0.5 0.1\nnan nan nan\n0.04 nan nan\n0.06 0.25 nan\n", "", 2, 2, 0.03, ""},
        {"comment lines among the rows", head + "0.02 0.5 0.1\n# a remark\n0.04 0.5 0.1\n# # Qz R sR\n0.06 0.5 0.1\n",
         "", 3, 0, 0.03, ""},
        {"header among the rows", head + "0.02 0.5 0.1\n# data_source:\n#   sample: {name: x}\n0.04 0.5 0.1\n", "", 0, 0,
         0, "run.ort, line 4: header entries among the rows of a data set (a data set begins with \"# data_set:\")"},
        {"empty set keeps its own header", head + "0.02 0.5 0.1\n# data_set: 1\n# data_set: 2\n0.08 0.5 0.1\n", "2", 1,
         0, 0.04, ""},
        {"empty set refused", head + "0.02 0.5 0.1\n# data_set: 1\n# data_set: 2\n0.08 0.5 0.1\n", "1", 0, 0, 0,
         "run.ort, line 4: the data set holds no point"},
        {"no R column", kFirst + "# columns: [{name: Qz, unit: 1/angstrom}]\n0.02\n", "", 0, 0, 0,
         "run.ort, line 2: the columns hold no R"},
        {"second column not R", kFirst + "# columns:\n# - {name: Qz, unit: 1/angstrom}\n# - {name: I}\n0.02 3\n", "", 0,
         0, 0, "run.ort, line 4: second column is \"I\", not R"},
        {"key given twice", kFirst + "# data_source:\n#   sample: {name: a}\n#   sample: {name: b}\n" + columns +
                                "0.02 0.5 0.1\n", "", 0, 0, 0, "run.ort, line 4: \"sample\" is given twice"},
        {"negative Qz", head + "0.02 0.5 0.1\n-0.04 0.5 0.1\n", "", 0, 0, 0, "run.ort, line 4: Qz is -0.04, below 0"},
        // A background subtracted may leave R below 0: read as it stands.
        {"negative R", head + "0.02 -1e-6 0.1\n", "", 1, 0, 0.01, ""},
        {"negative sR", head + "0.02 0.5 -0.1\n", "", 0, 0, 0, "run.ort, line 3: sR is -0.1, below 0"},
        {"YAML fault on the last line", kFirst + "# data_source: {owner: [\n0.1 0.2\n", "", 0, 0, 0, "line 2"},
        {"YAML fault past blank lines", kFirst + "\n# columns:\n\n#  - [\n", "", 0, 0, 0, "line 5"},
    };
    // A message beginning "line " stands for a YAML failure and is matched as a prefix; any other
    // message must match exactly.
    for (const auto& c : cases) {
        OrsoCurve curve;
        OrsoReadResult r = readOrsoText(c.text, "run.ort", c.set, curve);
        if (c.points == 0) {
            EXPECT_FALSE(r.ok()) << c.what;
            if (c.message.starts_with("line "))
                EXPECT_TRUE(r.message.starts_with("run.ort, " + c.message + ": header is not valid YAML"))
                    << c.what << ": " << r.message;
            else
                EXPECT_EQ(r.message, c.message) << c.what;
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.message;
        EXPECT_EQ(curve.size(), c.points) << c.what;
        EXPECT_EQ(curve.skippedRows, c.skipped) << c.what;
        // lastK is the last point's Qz halved; for example, the nan case keeps Qz 0.02 and 0.06,
        // so the last k is 0.03.
        EXPECT_DOUBLE_EQ(curve.k.back(), c.lastK) << c.what;
    }
    // Reads the first case again to check the wording of the skipped-rows count: two rows had nan
    // in R.
    OrsoCurve curve;
    ASSERT_TRUE(readOrsoText(cases[0].text, "run.ort", "", curve).ok());
    EXPECT_EQ(orsoSkippedRowsText(curve), "2 rows of nan skipped");
}

// Two names of one data set resolve to one position; a name the file cannot answer to none.
TEST(OrsoFile, NamesOfOneDataSetResolveToOnePosition)
{
    // Sets in this file: one at position 0 with no label, "film", and "2". A number matches a
    // label before it matches a position, so ";1" finds nothing, since position 1 is labelled,
    // while ";02" finds the set labelled "2".
    TempFolder folder;
    writeFile(folder.file("run.ort"), header() + kRows + "# data_set: film\n0.1 0.2 0.3 0.4\n# data_set: 2\n0.1 0.2 0.3 0.4\n");
    const std::string run = folder.file("run.ort");
    const struct {
        std::string name;
        std::optional<std::size_t> index;
    } cases[] = {
        {run, 0}, {run + ";0", 0}, {run + "; 00", 0}, {run + ";film", 1}, {run + ";2", 2}, {run + ";02", 2},
        {run + ";1", std::nullopt}, {folder.file("none.ort"), std::nullopt},
    };
    // A file that does not exist gives no index, the same as a set the file lacks.
    for (const auto& c : cases)
        EXPECT_EQ(orsoDataSetIndex(c.name), c.index) << c.name;
}

// The writer writes only what the reader reads back: each value the reader would refuse is
// refused at write time, naming it, and nothing is written.
TEST(OrsoFile, WriterRefusesWhatTheReaderWouldRefuse)
{
    // HUGE_VAL is positive infinity for double.
    const double nan = std::nan(""), inf = HUGE_VAL;
    const struct {
        OrsoPoints points;
        const char* refusal;
    } cases[] = {
        {{}, "data set 0: no point to write"},
        {{{0.01, nan}, {1, 1}, {0, 0}, {0, 0}}, "data set 0, point 2: Qz = nan is not a number"},
        {{{0.01}, {nan}, {0}, {0}}, "data set 0, point 1: R = nan is not a number"},
        {{{0.01}, {inf}, {0}, {0}}, "data set 0, point 1: R = inf is beyond single precision"},
        {{{0.01}, {1e39}, {0}, {0}}, "data set 0, point 1: R = 1e+39 is beyond single precision"},
        {{{0.01}, {1}, {-0.5}, {0}}, "data set 0, point 1: sR = -0.5 is below 0"},
        {{{-0.01}, {1}, {0}, {0}}, "data set 0, point 1: Qz = -0.01 is below 0"},
        {{{0.01}, {1}, {0}, {-1e-4}}, "data set 0, point 1: sQz = -1e-04 is below 0"},
        {{{0.01}, {-1e-6}, {nan}, {nan}}, ""},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        OrsoDataSet set;
        set.points = c.points;
        // The refusal from orsoWriteRefusal alone must equal what writeOrsoFile reports. Points
        // are counted from 1 and sets from 0.
        EXPECT_EQ(orsoWriteRefusal({set}), c.refusal);
        FileFailure failure;
        // writeOrsoFile must succeed exactly where no refusal is expected; the last case shows
        // that a negative R with nan errors is written, as the reader accepts it.
        const bool written = writeOrsoFile(folder.file("x.ort"), {set}, failure);
        EXPECT_EQ(written, std::string(c.refusal).empty()) << c.refusal;
        if (!written) {
            EXPECT_EQ(failure.text, c.refusal);
        }
        // The file is removed after each case so the next case does not start with one already
        // there.
        std::filesystem::remove(folder.file("x.ort"));
    }
    // An empty list of sets gets its own refusal, separate from a set with no points.
    EXPECT_EQ(orsoWriteRefusal({}), "no data set to write");
}

// Titles with the C1 controls (a Windows-1252 quote kept as a Latin-1 byte) are escaped, and the
// sets the writer names by default are the sets the reader's numbers choose.
TEST(OrsoFile, WrittenNamesAndTitlesReadBackAsWritten)
{
    OrsoDataSet first;
    // The first two bytes are C1 controls that the writer escapes in the YAML header. The byte
    // after "caf" is written as a two-byte UTF-8 sequence.
    first.header.title = "\x93quoted\x94 caf\xe9";
    first.header.sample = "Ni";
    first.header.startDate = "2026-12-15T10:00:00";
    first.points = {{0.01}, {0.5}, {0.01}, {std::nan("")}};
    // first and second have no label, so they take positions 0 and 1. third is labelled "up".
    OrsoDataSet second = first, third = first;
    second.points.qz = {0.02};
    third.points.qz = {0.03};
    third.header.dataSet = "up";
    const std::string text = orsoFileText({first, second, third});
    EXPECT_NE(text.find("title: \"\\x93quoted\\x94 caf\xc3\xa9\""), std::string::npos) << text;
    // The second line of the text is the one-line summary: the title with the control bytes
    // written as spaces, the date part of startDate, the sample, and "R(Qz)".
    const std::size_t line2 = text.find('\n') + 1;
    EXPECT_EQ(text.substr(line2, text.find('\n', line2) + 1 - line2), "# #  quoted  caf\xc3\xa9 | 2026-12-15 | Ni | R(Qz)\n");
    // Each suffix gives k as half that set's single Qz: 0.01, 0.02 and 0.03 become 0.005, 0.01 and
    // 0.015. An empty suffix gives the first set.
    for (auto [suffix, k] : {std::pair{"", 0.005}, std::pair{"0", 0.005}, std::pair{"1", 0.01}, std::pair{"up", 0.015}}) {
        OrsoCurve curve;
        ASSERT_TRUE(readOrsoText(text, "x.ort", suffix, curve).ok()) << suffix;
        EXPECT_DOUBLE_EQ(curve.k[0], k) << suffix;
        // experimentTitle must come back as the original bytes, so the reader undoes both the
        // escapes and the UTF-8 form.
        EXPECT_EQ(curve.experimentTitle, first.header.title) << suffix;
    }
    // One set without a name is written without a label, as the format allows.
    EXPECT_EQ(orsoFileText({first}).find("data_set"), std::string::npos);
}

// The check of the format's rules that the writers' tests apply finds each kind of fault.
TEST(OrsoFile, RuleCheckFindsWhatTheFormatForbids)
{
    OrsoDataSet set;
    // Two points with sQz nan, enough for the written text to have every part the checker looks
    // at.
    set.points = {{0.01, 0.02}, {0.5, 0.25}, {0.01, 0.01}, {std::nan(""), std::nan("")}};
    const std::string good = orsoFileText({set});
    ASSERT_EQ(testsupport::orsoRuleFaults(good), std::vector<std::string>{});
    // Changes the first occurrence of from. Each from is expected to appear in good, since
    // std::string::replace throws std::out_of_range when find returns npos.
    auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        std::string text;
        std::string fault;
    } cases[] = {
        {replaced("# # ORSO", "# ORSO"), "line 1 is not the format's first line"},
        {replaced("probe: neutron", "probe: neutrons"), "probe is neither neutron nor x-ray"},
        {replaced("name: Qz, unit: 1/angstrom", "name: Qz, unit: 1/A"), "first column is not Qz in 1/angstrom or 1/nm"},
        {replaced("value_is: sigma}", "value_is: sd}"), "column 3: a word the schema does not know"},
        {replaced("\n1.0", "\n 1.0"), "line 31: a leading space or a tab"},
        {good + "# data_source: {}\n1 2 3 4\n", "line 33: a new data set without \"# data_set:\" first"},
        {replaced("  sample:\n", "  samples:\n"), "header has no data_source.sample.name"},
    };
    // The checker may report more than one fault for a case; each case requires only that its own
    // fault be among them.
    for (const auto& c : cases) {
        const std::vector<std::string> faults = testsupport::orsoRuleFaults(c.text);
        EXPECT_NE(std::find(faults.begin(), faults.end(), c.fault), faults.end()) << c.fault << "\n" << c.text;
    }
}

// Columns after the four: described in the header and written on the same rows, kept by a
// reader that asks for them and skipped by the others; a set whose columns differ from the
// first's, or an infinite value, is refused.
TEST(OrsoFile, FurtherColumnsReadByThoseWhoAskSkippedByTheOthers)
{
    OrsoDataSet set;
    // Two points of the four standard columns, with two further columns added below.
    set.points = {{0.01, 0.02}, {0.5, 0.25}, {0.01, 0.01}, {1e-4, 2e-4}};
    // Each extra column pairs the header text written for it with one value per point; the second
    // column has a nan.
    set.extra = {{"{name: a, unit: '1', physical_quantity: first}", {1.5, 2.5}},
                 {"{name: b, unit: '1', physical_quantity: second}", {std::nan(""), 3.5}}};
    const std::string text = orsoFileText({set});
    EXPECT_EQ(testsupport::orsoRuleFaults(text), std::vector<std::string>{});
    // The column's description appears in the header exactly as given.
    EXPECT_NE(text.find("# - {name: b, unit: '1', physical_quantity: second}\n"), std::string::npos) << text;
    OrsoCurve plain, kept;
    ASSERT_TRUE(readOrsoText(text, "x.ort", "", plain).ok());
    OrsoReadOptions options;
    options.extraColumns = true;
    // Only a reader with extraColumns set keeps the further columns; the four standard columns
    // read the same either way.
    ASSERT_TRUE(readOrsoText(text, "x.ort", "", kept, options).ok());
    EXPECT_TRUE(plain.extraNames.empty());
    EXPECT_EQ(plain.k, kept.k);
    EXPECT_EQ(plain.sQz, kept.sQz);
    // The names come from the name fields of the descriptions.
    EXPECT_EQ(kept.extraNames, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(kept.extra.size(), 2u);
    EXPECT_EQ(kept.extra[0], (std::vector<double>{1.5, 2.5}));
    // A nan in a further column is kept, not skipped or refused.
    EXPECT_TRUE(std::isnan(kept.extra[1][0]));
    EXPECT_EQ(kept.extra[1][1], 3.5);

    OrsoDataSet other = set;
    other.extra.pop_back();
    // Every set must have the same further columns as set 0; here set 1 lacks one.
    EXPECT_EQ(orsoWriteRefusal({set, other}), "data set 1: other columns than the first data set's");
    other = set;
    // Infinity is refused in a further column. Column 6 is "b", after the four standard columns
    // and "a", and point 2 is counted from 1.
    other.extra[1].values[1] = INFINITY;
    EXPECT_EQ(orsoWriteRefusal({other}), "data set 0, point 2: column 6 = inf is not finite");
}
