// The workbook reader over workbook files written here from XML texts.
#include "platform/workbook.h"

#include "temp_folder.h"
#include "workbook_fixture.h"

#include <gtest/gtest.h>

namespace {

using platform::CellValue;
using testsupport::ZipParts;

const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string sheetXml(const std::string& data)
{
    return "<?xml version=\"1.0\"?><worksheet xmlns=\"" + kMain + "\"><sheetData>" + data + "</sheetData></worksheet>";
}

// Three sheets whose relationship ids run out of the workbook's order; one target absolute.
ZipParts fixtureParts()
{
    return {
        {"_rels/.rels", testsupport::kPackageRels},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\"?><workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
             "\"><sheets><sheet name=\"Notes\" sheetId=\"7\" r:id=\"rId3\"/>"
             "<sheet name=\"Co\" sheetId=\"2\" r:id=\"rId1\"/><sheet name=\"Cu\" sheetId=\"5\" r:id=\"rId2\"/>"
             "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" + kRel + "/worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/>"
         "<Relationship Id=\"rId3\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/sheet3.xml\"/>"
         "<Relationship Id=\"rId4\" Type=\"" + kRel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "</Relationships>"},
        {"xl/sharedStrings.xml",
         "<?xml version=\"1.0\"?><sst xmlns=\"" + kMain + "\"><si><t>Co60</t></si>"
         "<si><r><rPr><b/></rPr><t>Fe</t></r><r><t xml:space=\"preserve\">59 m</t></r>"
         "<rPh sb=\"0\" eb=\"1\"><t>phonetic</t></rPh></si></sst>"},
        {"xl/worksheets/sheet1.xml",
         sheetXml("<row r=\"5\"><c r=\"B5\"><v>1.5E-3</v></c><c r=\"C5\" t=\"e\"><v>#DIV/0!</v></c>"
                  "<c r=\"D5\"/><c><v>7</v></c></row>"
                  "<row r=\"11\"><c r=\"A11\" t=\"s\"><v>0</v></c><c r=\"B11\"><f>1+1</f><v>2</v></c></row>"
                  "<row r=\"12\"><c r=\"A12\" t=\"s\"><v>1</v></c><c r=\"B12\" t=\"str\"><f>\"x\"</f><v>text</v></c>"
                  "<c r=\"C12\" t=\"inlineStr\"><is><t>inline</t></is></c><c r=\"D12\" t=\"b\"><v>1</v></c></row>"
                  "<row><c><v>3</v></c></row>")},
        {"xl/worksheets/sheet2.xml", sheetXml("<row r=\"1\"><c r=\"A1\"><v>42</v></c></row>")},
        {"xl/worksheets/sheet3.xml", sheetXml("")},
    };
}

class WorkbookReader : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    std::string path = folder.file("activation-echantillons-V3.xlsm");
    std::unique_ptr<platform::Workbook> open(const ZipParts& parts, std::string* error = nullptr)
    {
        testsupport::writeZip(path, parts);
        return platform::openWorkbook(path, error);
    }
};

TEST_F(WorkbookReader, SheetsInWorkbookOrderThroughTheirRelationships)
{
    auto wb = open(fixtureParts());
    ASSERT_TRUE(wb);
    ASSERT_EQ(wb->sheetCount(), 3);
    EXPECT_EQ(wb->sheetName(1), "Notes");
    EXPECT_EQ(wb->sheetName(2), "Co");
    EXPECT_EQ(wb->sheetName(3), "Cu");
    EXPECT_EQ(wb->sheetName(4), "");
    EXPECT_EQ(wb->cell(3, "A1").number, 42);  // absolute target
    EXPECT_TRUE(wb->cell(1, "A1").isEmpty());
}

TEST_F(WorkbookReader, CellKinds)
{
    auto wb = open(fixtureParts());
    ASSERT_TRUE(wb);
    struct Case {
        const char* address;
        CellValue::Kind kind;
        double number;
        std::string text;
    };
    const Case cases[] = {
        {"B5", CellValue::Kind::Number, 1.5e-3, ""},
        {"b5", CellValue::Kind::Number, 1.5e-3, ""},
        {"C5", CellValue::Kind::Error, 0, "#DIV/0!"},
        {"D5", CellValue::Kind::Empty, 0, ""},
        {"E5", CellValue::Kind::Number, 7, ""},       // a cell without its address follows D5
        {"A11", CellValue::Kind::Text, 0, "Co60"},    // shared
        {"B11", CellValue::Kind::Number, 2, ""},      // a formula's cached value
        {"A12", CellValue::Kind::Text, 0, "Fe59 m"},  // rich runs joined, phonetic run left out
        {"B12", CellValue::Kind::Text, 0, "text"},    // formula text
        {"C12", CellValue::Kind::Text, 0, "inline"},
        {"D12", CellValue::Kind::Number, 1, ""},      // Boolean
        {"A13", CellValue::Kind::Number, 3, ""},      // a row and a cell without addresses
        {"Z99", CellValue::Kind::Empty, 0, ""},
        {"5B", CellValue::Kind::Empty, 0, ""},
    };
    for (const Case& c : cases) {
        const CellValue v = wb->cell(2, c.address);
        EXPECT_EQ(v.kind, c.kind) << c.address;
        EXPECT_EQ(v.number, c.number) << c.address;
        EXPECT_EQ(v.text, c.text) << c.address;
    }
    EXPECT_TRUE(wb->cell(0, "B5").isEmpty());
    EXPECT_TRUE(wb->cell(4, "B5").isEmpty());
}

TEST_F(WorkbookReader, FailuresGiveNoWorkbook)
{
    std::string error;
    EXPECT_FALSE(platform::openWorkbook(folder.file("missing.xlsm"), &error));
    EXPECT_EQ(error, "No such file") << "the reason alone: the caller names the file";

    testsupport::writeFile(path, "PK\x03\x04 this is not a zip archive");
    EXPECT_FALSE(platform::openWorkbook(path, &error));
    EXPECT_EQ(error, "Not a zip archive");

    ZipParts parts = fixtureParts();
    parts.erase(parts.begin());  // no package relationships: no workbook part
    EXPECT_FALSE(open(parts, &error));
    EXPECT_EQ(error, "no workbook part");

    parts = fixtureParts();
    parts.pop_back();  // a sheet's part missing
    EXPECT_FALSE(open(parts, &error));
    EXPECT_EQ(error, "xl/worksheets/sheet3.xml: missing");

    parts = fixtureParts();
    parts[5].second = "<worksheet><sheetData><row></sheetData>";
    EXPECT_FALSE(open(parts));

    parts = fixtureParts();
    parts[4].second = sheetXml("<row r=\"1\"><c r=\"A1\"><v>" +
                               std::string(platform::kMaxWorkbookPartSize, '1') + "</v></c></row>");
    EXPECT_FALSE(open(parts, &error));
    EXPECT_EQ(error, "xl/worksheets/sheet1.xml: part too large");
}

TEST_F(WorkbookReader, RowsAndCellsOutsideTheSheetAreDamage)
{
    struct Case {
        const char* data;
        const char* error;  // empty: read
    };
    const Case cases[] = {
        {"<row r=\"2147483647\"><c><v>1</v></c></row><row><c><v>2</v></c></row>",
         "xl/worksheets/sheet3.xml: row number 2147483647 out of range"},
        {"<row r=\"1048577\"/>", "xl/worksheets/sheet3.xml: row number 1048577 out of range"},
        {"<row r=\"0\"/>", "xl/worksheets/sheet3.xml: row number 0 out of range"},
        {"<row r=\"-1\"/>", "xl/worksheets/sheet3.xml: row number -1 out of range"},
        {"<row r=\"99999999999999999999\"/>", "xl/worksheets/sheet3.xml: row number 99999999999999999999 out of range"},
        {"<row r=\"1x\"/>", "xl/worksheets/sheet3.xml: row number 1x out of range"},
        {"<row r=\"1048576\"/><row/>", "xl/worksheets/sheet3.xml: a row after row 1048576"},
        {"<row r=\"1048576\"><c r=\"XFD1048576\"><v>5</v></c></row>", ""},
        {"<row r=\"1\"><c r=\"XFE1\"><v>5</v></c></row>", "xl/worksheets/sheet3.xml: cell address XFE1 out of range"},
        {"<row r=\"1\"><c r=\"A1048577\"><v>5</v></c></row>",
         "xl/worksheets/sheet3.xml: cell address A1048577 out of range"},
        {"<row r=\"1\"><c r=\"A0\"><v>5</v></c></row>", "xl/worksheets/sheet3.xml: cell address A0 out of range"},
        {"<row r=\"1\"><c r=\"5B\"><v>5</v></c></row>", "xl/worksheets/sheet3.xml: cell address 5B out of range"},
        {"<row r=\"3\"><c r=\"XFD3\"><v>5</v></c><c><v>6</v></c></row>",
         "xl/worksheets/sheet3.xml: a cell after column XFD in row 3"},
    };
    for (const Case& c : cases) {
        ZipParts parts = fixtureParts();
        parts[6].second = sheetXml(c.data);
        std::string error;
        const auto wb = open(parts, &error);
        EXPECT_EQ(bool(wb), *c.error == 0) << c.data;
        EXPECT_EQ(error, c.error) << c.data;
    }
    ZipParts parts = fixtureParts();
    parts[6].second = sheetXml("<row r=\"1048576\"><c r=\"XFD1048576\"><v>5</v></c></row>");
    const auto wb = open(parts);
    ASSERT_TRUE(wb);
    EXPECT_EQ(wb->cell(1, "XFD1048576").number, 5);
}

TEST_F(WorkbookReader, SharedTextIndexOutOfRangeRefersToNothing)
{
    ZipParts parts = fixtureParts();
    parts[6].second = sheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>99999999999999999999999</v></c>"
                               "<c r=\"B1\" t=\"s\"><v>-1</v></c><c r=\"C1\" t=\"s\"><v> 1 </v></c></row>");
    const auto wb = open(parts);
    ASSERT_TRUE(wb);
    EXPECT_EQ(wb->cell(1, "A1").text, "#REF!");
    EXPECT_EQ(wb->cell(1, "B1").text, "#REF!");
    EXPECT_EQ(wb->cell(1, "C1").text, "Fe59 m");
}

TEST(CellAddress, RowsAndColumns)
{
    int row = 0, column = 0;
    EXPECT_TRUE(platform::parseCellAddress("A11", row, column));
    EXPECT_EQ(row, 11);
    EXPECT_EQ(column, 1);
    EXPECT_TRUE(platform::parseCellAddress("AB3", row, column));
    EXPECT_EQ(column, 28);
    for (const char* bad : {"", "A", "11", "A0", "A1x", "A 1"}) EXPECT_FALSE(platform::parseCellAddress(bad, row, column)) << bad;
}

}  // namespace
