#include "common/curve_file.h"
#include "common/number_reading.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>

using namespace common;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

namespace {
std::string rows(int n, bool threeValues)
{
    std::string text = "title\r\n";
    for (int i = 1; i <= n; ++i) {
        text += threeValues ? curveRow(static_cast<float>(i), 2.0f * i, 0.5f) : " .1000E+01 .2000E+01\r\n";
    }
    return text;
}
}  // namespace

TEST(CurveFile, RowLayoutByteForByte)
{
    EXPECT_EQ(curveRow(1234.4f, -0.00123f, 0.0f), " .1234E+04 -.1230E-02  .0000E+00\r\n");
    EXPECT_EQ(curveRow(1.5f, 0.03f, -1.0f), " .1500E+01  .3000E-01 -.1000E+01\r\n");
    EXPECT_EQ(curveRow(-1.0f, -1.0f, -1.0f).size(), 34u);
}

// Rows whose error is an 8-byte real (the cut profiles' root of |I|): the same 32 characters,
// the error rounded from its own digits, not from a 4-byte copy.
TEST(CurveFile, RowsWithAnEightByteError)
{
    const struct {
        float x, y;
        double dy;
        const char* row;
    } cases[] = {
        {1.f, 2.25f, 1.5, " .1000E+01  .2250E+01  .1500E+01\r\n"},
        {128.f, -4.f, 2.0, " .1280E+03 -.4000E+01  .2000E+01\r\n"},
        {128.f, 288.f, 16.970562748477143, " .1280E+03  .2880E+03  .1697E+02\r\n"},
        {3.f, 0.f, 0.0, " .3000E+01  .0000E+00  .0000E+00\r\n"},
        {4.f, 99.999f, 9.99995, " .4000E+01  .1000E+03  .1000E+02\r\n"},   // carries into the exponent
        {5.f, 1.f, 0.000123449, " .5000E+01  .1000E+01  .1234E-03\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(curveRowDoubleError(c.x, c.y, c.dy), c.row) << c.dy;

    TempFolder folder;
    std::string path = folder.file("cut.00");
    std::vector<float> x{1.f, 2.f}, y{2.25f, -4.f};
    std::vector<double> dy{1.5, 2.0};
    std::string error;
    ASSERT_TRUE(writeCurveFile(path, "cut.00 title", x, y, std::span<const double>(dy), &error)) << error;
    EXPECT_EQ(readFile(path), "cut.00 title\r\n"
                              " .1000E+01  .2250E+01  .1500E+01\r\n"
                              " .2000E+01 -.4000E+01  .2000E+01\r\n");
    EXPECT_FALSE(writeCurveFile(folder.file("missing/x.00"), "t", x, y, std::span<const double>(dy), &error));
    EXPECT_EQ(readFile(path).substr(0, 12), "cut.00 title") << "the old file stays whole";
}

TEST(CurveFile, WriterWritesTitleAndRowsWithCrLf)
{
    TempFolder folder;
    std::string path = folder.file("tv1234.00");
    writeFile(path, "old content");
    std::vector<float> x{0.01f, 0.02f}, y{1.0f, 0.5f}, dy{0.1f, 0.05f};
    std::string error;
    ASSERT_TRUE(writeCurveFile(path, "TV1234.00 test", x, y, dy, &error)) << error;
    EXPECT_EQ(readFile(path), "TV1234.00 test\r\n"
                              " .1000E-01  .1000E+01  .1000E+00\r\n"
                              " .2000E-01  .5000E+00  .5000E-01\r\n");
    EXPECT_FALSE(writeCurveFile(folder.file("missing/x.00"), "t", x, y, dy, &error));
    EXPECT_EQ(error, "Path not found");
}

TEST(CurveFile, ViewerReadsThreeAndTwoValueRows)
{
    TempFolder folder;
    struct Case {
        std::string content;
        std::vector<float> x, y, dy;
    } cases[] = {
        {"t\r\n .1000E+01  .2000E+01  .3000E+00\r\n .4000E+01  .5000E+01  .6000E+00\r\n", {1, 4}, {2, 5}, {0.3f, 0.6f}},
        // 21 characters: two values per point
        {"t\r\n .1000E+01 .2000E+01\r\n .3000E+01 .4000E+01\r\n", {1, 3}, {2, 4}, {0, 0}},
        // 22 characters: three values
        {"t\r\n .1000E+01 .2000E+01 3\r\n", {1}, {2}, {3}},
        // a short first row: two-value mode, values paired across rows
        {"t\r\n1 2 3\r\n4 5 6\r\n", {1, 3, 5}, {2, 4, 6}, {0, 0, 0}},
        // commas, LF line ends, trailing blank lines
        {"t\n1.5,2.5,0.1,                 \n2,3,4\n\n  \r\n", {1.5f, 2}, {2.5f, 3}, {0.1f, 4}},
        // empty title
        {"\r\n .1000E+01  .2000E+01  .3000E+00\r\n", {1}, {2}, {0.3f}},
    };
    for (const Case& c : cases) {
        std::string path = folder.file("c.00");
        writeFile(path, c.content);
        CurveData curve;
        std::string message;
        ASSERT_TRUE(readCurveFileForViewer(path, curve, message)) << message;
        EXPECT_EQ(curve.x, c.x) << c.content;
        EXPECT_EQ(curve.y, c.y) << c.content;
        EXPECT_EQ(curve.dy, c.dy) << c.content;
    }
}

TEST(CurveFile, ViewerCapacityIs2500Points)
{
    TempFolder folder;
    std::string path = folder.file("big.00");
    writeFile(path, rows(2500, true));
    CurveData curve;
    std::string message;
    ASSERT_TRUE(readCurveFileForViewer(path, curve, message)) << message;
    EXPECT_EQ(curve.size(), 2500u);
    EXPECT_EQ(curve.title, "title");

    writeFile(path, rows(2501, true));
    CurveData kept;
    kept.title = "previous";
    EXPECT_FALSE(readCurveFileForViewer(path, kept, message));
    EXPECT_EQ(message, path + ": number of data point >  2500");
    EXPECT_EQ(kept.title, "previous");
    EXPECT_TRUE(kept.x.empty());
}

TEST(CurveFile, ViewerMessages)
{
    TempFolder folder;
    struct Case {
        const char* content;   // nullptr: no file
        const char* suffix;
    } cases[] = {
        {nullptr, "File not found"},
        {"title only\r\n", ": Read error : Input past end of file"},
        {"title and blank lines\r\n\r\n   \r\n", ": Read error : Input past end of file"},
        {"", ": Read error : Input past end of file"},
        {"t\r\n .1000E+01  .2000E+01  .3000E+00\r\n .1000E+01  .2000E+01\r\n", ": Read error : Input past end of file"},
        {"t\r\n .1000E+01  garbage!!  .3000E+00\r\n", ": Read error : Type mismatch"},
        // beyond single precision: refused, not read as an infinity
        {"t\r\n .4000E-02  .9997E+40  .2999E-01\r\n", ": Read error : Overflow"},
        {"t\r\n .1000E+01  .5000E+00  -.3000E+81\r\n", ": Read error : Overflow"},
        {"t\r\n .1000E+01  .5000E+00  .1000E+400\r\n", ": Read error : Overflow"},
    };
    for (const Case& c : cases) {
        std::string path = folder.file("m.00");
        std::remove(path.c_str());
        if (c.content)
            writeFile(path, c.content);
        CurveData curve;
        curve.x = {7};
        std::string message;
        EXPECT_FALSE(readCurveFileForViewer(path, curve, message));
        EXPECT_EQ(message, path + c.suffix);
        EXPECT_EQ(curve.x, std::vector<float>{7});
    }
}

TEST(CurveFile, WindowProgramsReadThreeItemsPerPoint)
{
    TempFolder folder;
    std::string path = folder.file("a.00");
    writeFile(path, "TV1234.00 title, with comma\r\n" + curveRow(1, 2, 3) + curveRow(4, 5, 6) + "\r\n");
    CurveData curve;
    CurveReadResult r = readCurveFileItems(path, curve, 1000);
    ASSERT_TRUE(r.ok()) << r.description;
    EXPECT_EQ(curve.title, "TV1234.00 title, with comma");
    EXPECT_EQ(curve.x, (std::vector<float>{1, 4}));
    EXPECT_EQ(curve.dy, (std::vector<float>{3, 6}));
    EXPECT_EQ(readCurveFileItems(path, curve, 1).error, CurveReadError::TooManyPoints);
    EXPECT_EQ(readCurveFileItems(folder.file("none"), curve, 10).error, CurveReadError::Open);
    writeFile(path, "t\r\n1 2\r\n");
    EXPECT_EQ(readCurveFileItems(path, curve, 10).error, CurveReadError::Read);
    EXPECT_EQ(curve.x, (std::vector<float>{1, 4}));
}

TEST(CurveFile, OnePointPerLineNamesTheLineAtFault)
{
    TempFolder folder;
    std::string path = folder.file("l.00");
    CurveData curve;
    writeFile(path, "title\r\n1 2 3\r\n\r\n4,5,6 extra\r\n\t7\t8\t9\r\n\r\n");
    CurveReadResult r = readCurveFileItems(path, curve, 3, 3, CurveRows::OnePointPerLine);
    ASSERT_TRUE(r.ok()) << r.description;
    EXPECT_EQ(curve.x, (std::vector<float>{1, 4, 7}));
    EXPECT_EQ(curve.dy, (std::vector<float>{3, 6, 9}));
    EXPECT_EQ(readCurveFileItems(path, curve, 2, 3, CurveRows::OnePointPerLine).error, CurveReadError::TooManyPoints);

    struct Case {
        const char* text;
        CurveReadError error;
        std::size_t line;
    };
    const Case cases[] = {
        {"t\r\n1 2 3\r\n4 5\r\n6 7 8\r\n", CurveReadError::ShortLine, 3},  // free items would take 4 5 6
        {"t\n1 2 3\n\n1 x 3\n", CurveReadError::Read, 4},
        {"t\r\n7\r\n", CurveReadError::ShortLine, 2},
        {"t\r\n1 2 3\r\n1 .3E+81 3\r\n", CurveReadError::Read, 3},
    };
    for (const Case& c : cases) {
        writeFile(path, c.text);
        CurveReadResult bad = readCurveFileItems(path, curve, 10, 3, CurveRows::OnePointPerLine);
        EXPECT_EQ(bad.error, c.error) << c.text;
        EXPECT_EQ(bad.line, c.line) << c.text;
        EXPECT_EQ(curve.x, (std::vector<float>{1, 4, 7})) << "left as it was";
    }
}

// A file written with decimal commas, as a spreadsheet in a French locale writes it, is six
// numbers a line: refused at its first such line by every reading, instead of being read as
// other points. A fourth item that is no number is not read, as before.
TEST(CurveFile, DecimalCommasAreRefusedNamingTheLine)
{
    TempFolder folder;
    std::string path = folder.file("c.00");
    const std::string comma = "title\r\n1 2 3\r\n0,88820\t-4,50000\t3,81100\r\n0,9\t-4,1\t3,8\r\n";
    for (const std::string& text : {comma, std::string("title\r\n1 2 3\r\n1 2 3 4\r\n"),
                                   std::string("title\r\n1 2 3\r\n1,5\t2,5\r\n")}) {
        writeFile(path, text);
        for (CurveRows rows : {CurveRows::OnePointPerLine, CurveRows::FreeItems}) {
            CurveData curve;
            curve.x = {42};
            const CurveReadResult r = readCurveFileItems(path, curve, 100, 3, rows);
            EXPECT_EQ(r.error, CurveReadError::Read) << text;
            EXPECT_EQ(r.description, "More than 3 numbers (decimal commas?)");
            EXPECT_EQ(r.line, 3u);
            EXPECT_EQ(curve.x, std::vector<float>{42}) << "left as it was";
        }
        CurveData curve;
        std::string message;
        EXPECT_FALSE(readCurveFileForViewer(path, curve, message));
        EXPECT_EQ(message, path + ": Read error : More than 3 numbers (decimal commas?) in line 3");
    }
    // Commas between three numbers, and text after them, are rows as ever.
    writeFile(path, "title\r\n1,2,3,\r\n4, 5, 6 comment\r\n");
    CurveData curve;
    ASSERT_TRUE(readCurveFileItems(path, curve, 100, 3, CurveRows::OnePointPerLine).ok());
    EXPECT_EQ(curve.x, (std::vector<float>{1, 4}));
}

// Every value the writers write reads back as the single its text gives, at the edges of
// single precision: the largest single and its neighbours (no longer written .3403E+39, which
// no single holds), the smallest normal and subnormal, and 8-byte errors whose text would need
// three exponent digits (no longer cut to 10 characters).
TEST(CurveFile, EveryRowWrittenReadsBackAtTheEdges)
{
    const float top = std::numeric_limits<float>::max();
    const float below = std::nextafter(top, 0.0f);
    EXPECT_EQ(curveRow(top, -top, below), " .3402E+39 -.3402E+39  .3402E+39\r\n");
    EXPECT_EQ(curveRow(3.4025e38f, 3.4024e38f, 3.0e38f), " .3402E+39  .3402E+39  .3000E+39\r\n");
    EXPECT_EQ(curveRow(std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(), -1.5e-40f),
              " .1175E-37  .1401E-44 -.1500E-39\r\n");
    const struct {
        double dy;
        const char* field;
    } errors[] = {
        {-4.583e-172, " .0000E+00"},                 // 0 as a single
        {4.583e-172, " .0000E+00"},
        {-4.583e-99, " .0000E+00"},
        {-4.583e-40, "-.4583E-39"},                  // a single holds it: its own digits
        {static_cast<double>(top), " .3402E+39"},
        {-3.4028235e38, "-.3402E+39"},               // above the largest single, below the midpoint
        {3.40245e38, " .3402E+39"},
        {3.4024e38, " .3402E+39"},
        {3.0e38, " .3000E+39"},
        {1.5, " .1500E+01"},
    };
    TempFolder folder;
    const std::string path = folder.file("edges.00");
    std::vector<float> x, y;
    std::vector<double> dy;
    std::string expected = "edges\r\n";
    for (const auto& e : errors) {
        x.push_back(top);
        y.push_back(-std::numeric_limits<float>::denorm_min());
        dy.push_back(e.dy);
        const std::string row = curveRowDoubleError(top, -std::numeric_limits<float>::denorm_min(), e.dy);
        EXPECT_EQ(row, std::string(" .3402E+39 -.1401E-44 ") + e.field + "\r\n") << e.dy;
        expected += row;
    }
    ASSERT_TRUE(writeCurveFile(path, "edges", x, y, std::span<const double>(dy)));
    EXPECT_EQ(readFile(path), expected);
    CurveData curve;
    ASSERT_TRUE(readCurveFileItems(path, curve, 100, 3, CurveRows::OnePointPerLine).ok());
    std::string message;
    CurveData viewed;
    ASSERT_TRUE(readCurveFileForViewer(path, viewed, message)) << message;
    for (std::size_t i = 0; i < std::size(errors); ++i) {
        EXPECT_EQ(curve.x[i], *parseSingle(".3402E+39"));
        EXPECT_EQ(curve.dy[i], *parseSingle(errors[i].field)) << errors[i].field;
        EXPECT_EQ(viewed.dy[i], curve.dy[i]);
    }
    // The float writer's rows, read back.
    std::vector<float> edges = {top, -top, below, -below, 3.4025e38f, std::numeric_limits<float>::min(),
                                std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min()};
    ASSERT_TRUE(writeCurveFile(path, "floats", edges, edges, edges));
    ASSERT_TRUE(readCurveFileItems(path, curve, 100, 3, CurveRows::OnePointPerLine).ok());
    for (std::size_t i = 0; i < edges.size(); ++i)
        EXPECT_EQ(std::optional<float>(curve.y[i]), parseSingle(curveRow(0, edges[i], 0).substr(11, 10))) << edges[i];
    // A text beyond the midpoint is still no single.
    writeFile(path, "t\r\n .1000E+01  .3403E+39  .1000E+01\r\n");
    EXPECT_EQ(readCurveFileItems(path, curve, 100).description, "Overflow");
}

TEST(CurveFile, LibrariesReadFixedColumns)
{
    TempFolder folder;
    std::string path = folder.file("d.00");
    std::string title(140, 'T');
    writeFile(path, title + "\r\n" + curveRow(0.01f, 0.5f, 0.05f) + " .1000E+01 .2000E+01\r\n" + "     12345\r\n"
                        + " abc\r\n\r\n");
    auto curve = readCurveFileFixedColumns(path, 5);
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->title, std::string(132, 'T'));
    ASSERT_EQ(curve->rows.size(), 4u);
    EXPECT_DOUBLE_EQ(curve->rows[0].x, 0.01);
    EXPECT_DOUBLE_EQ(curve->rows[0].dy, 0.05);
    // 21-character row: dy field blank reads 0 (the two-column file).
    EXPECT_TRUE(curve->rows[1].valid);
    EXPECT_DOUBLE_EQ(curve->rows[1].y, 2.0);
    EXPECT_DOUBLE_EQ(curve->rows[1].dy, 0.0);
    EXPECT_DOUBLE_EQ(curve->rows[2].x, 0.12345);   // implied decimals
    EXPECT_FALSE(curve->rows[3].valid);
    std::string error;
    EXPECT_FALSE(readCurveFileFixedColumns(folder.file("none"), 5, 132, &error));
    EXPECT_EQ(error, "File not found");
    EXPECT_EQ(fixedLengthText("ab", 4), "ab  ");
}
