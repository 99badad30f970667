// CalculActivation steps 6 to 9 over a workbook in memory: element sheets, isotopes created,
// transport authorisations, estimated activities, deactivation times and activation levels.
#include "activation/calcul_activation.h"
#include "activation_fixture.h"
#include "co2cu_expected.h"
#include "fake_workbook.h"

#include "common/numtext.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using activation::ActivationInput;
using activation::ActivationOutputs;
using activation::CalculActivation;
using activationtest::FakeWorkbook;

const char kColumns[] = {'B', 'C', 'D', 'E', 'G', 'H', 'I', 'J', 'L', 'M', 'N'};

std::string cell(char column, int row) { return std::string(1, column) + std::to_string(row); }

// An isotope row: the same activity per gram in every case, or one per case.
void isotopeRow(FakeWorkbook& wb, int sheet, int row, const std::string& name, const std::array<double, 11>& perCase)
{
    wb.setText(sheet, cell('A', row), name);
    for (int c = 0; c < 11; ++c) wb.setNumber(sheet, cell(kColumns[c], row), perCase[static_cast<std::size_t>(c)]);
}
std::array<double, 11> every(double v) { std::array<double, 11> a; a.fill(v); return a; }
// Values that give the same activity a in every case at 1 g and 1.0e10 n/cm2.
std::array<double, 11> sameActivity(double a)
{
    return {a, a, a, a, 15 * a, 15 * a, 15 * a, 15 * a, 600 * a, 600 * a, 600 * a};
}
// Rows 5 to 8 of an element sheet: quantity q (2 to 5) holds base + q in every case.
void quantityRows(FakeWorkbook& wb, int sheet, double base)
{
    for (char column : kColumns)
        for (int q = 2; q <= 5; ++q) wb.setNumber(sheet, cell(column, 3 + q), base + q);
}

const std::string kTitle = "Transport authorizations of sample at different desactivation times";

class Reports : public ::testing::Test {
protected:
    activation::ActivationTable table = activation::parseActivationTable(activationtest::fixtureTable(), "t");
    activation::TransportList transport = activation::parseTransportList(activationtest::fixtureTransportList(), "l");
    FakeWorkbook wb;
    int notes = wb.addSheet("Notes");
    int co = wb.addElementSheet("Co");
    int cu = wb.addElementSheet("Cu");
    CalculActivation calcul{table, transport, &wb};
    ActivationOutputs out;
    void run(const std::string& formula, const std::string& mass = "1", const std::string& fluence = "1e10")
    {
        calcul.run(ActivationInput{formula, mass, fluence}, out);
    }
};

TEST_F(Reports, ElementSheetWithoutIsotopes)
{
    quantityRows(wb, co, 10);
    wb.setText(notes, "A11", "Notes are not an element");
    run("Co");
    EXPECT_FALSE(out.Text4Visible) << out.Text4;
    EXPECT_TRUE(calcul.createdIsotopes().empty());
    const auto& grid = calcul.values()[0].grid;
    EXPECT_EQ(grid[0][0], 100.0f);  // quantity 1 from the table
    EXPECT_EQ(grid[0][1], 12.0f);   // B5
    EXPECT_EQ(grid[10][4], 15.0f);  // N8
    EXPECT_EQ(out.Text5, kTitle + "\r\nOui\tOui\tOui\tOui\r\nOui\tOui\tOui\tOui\r\nOui\tOui\tOui");
}

TEST_F(Reports, OneIsotopeFromTwoElementsIsOneEntry)
{
    isotopeRow(wb, co, 11, "Co60", every(1));
    isotopeRow(wb, cu, 11, "Cu64", every(1));
    isotopeRow(wb, cu, 12, "Co60", every(2));
    run("Co,Cu");
    const auto& created = calcul.createdIsotopes();
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0].name, "Co60");
    EXPECT_EQ(created[0].limit, 5000.0f);  // the later of two equal entries of the list
    EXPECT_TRUE(created[0].listed);
    EXPECT_EQ(created[1].limit, 10.0f);
    const double w = double(0.5f * 58.93f) + double(0.5f * 63.55f);
    const double gramsCo = double(1.0f * 58.93f) * 0.5 / w, gramsCu = double(1.0f * 63.55f) * 0.5 / w;
    EXPECT_FLOAT_EQ(created[0].activity[0], static_cast<float>(gramsCo + 2 * gramsCu));
    EXPECT_FLOAT_EQ(created[0].activity[4], static_cast<float>((gramsCo + 2 * gramsCu) / 15));
    EXPECT_FLOAT_EQ(created[1].activity[10], static_cast<float>(gramsCu / 600));
}

TEST_F(Reports, UnlistedIsotopeAndTransportAnswers)
{
    std::array<double, 11> caseOne{};
    caseOne[0] = 2;
    isotopeRow(wb, co, 11, "Fe59", caseOne);
    run("Co");
    ASSERT_EQ(calcul.createdIsotopes().size(), 1u);
    EXPECT_EQ(calcul.createdIsotopes()[0].limit, 1.0f);
    EXPECT_FALSE(calcul.createdIsotopes()[0].listed);
    EXPECT_EQ(out.Text5, kTitle + "\r\nNon\tOui\tOui\tOui\r\nOui\tOui\tOui\tOui\r\nOui\tOui\tOui"
                                  "\r\n\r\nFe59\tTransport limit : 1  Not in tables : stable or short period !"
                                  "\r\n2.000E+00\t0.000E+00\t0.000E+00\t0.000E+00"
                                  "\r\n0.000E+00\t0.000E+00\t0.000E+00\t0.000E+00"
                                  "\r\n0.000E+00\t0.000E+00\t0.000E+00");
}

TEST_F(Reports, RatioBelowAndAtOne)
{
    const activation::TransportList limits = activation::parseTransportList("1, Zn65\n10, Cu64\n", "l");
    CalculActivation c(table, limits, &wb);
    isotopeRow(wb, co, 11, "Zn65", sameActivity(0.5));  // limit 1: counts, not listed
    isotopeRow(wb, cu, 11, "Cu64", sameActivity(10));   // limit 10
    c.run(ActivationInput{"Co", "1", "1e10"}, out);
    EXPECT_EQ(c.createdIsotopes().at(0).limit, 1.0f);
    EXPECT_EQ(out.Text5, kTitle + "\r\nOui\tOui\tOui\tOui\r\nOui\tOui\tOui\tOui\r\nOui\tOui\tOui");
    c.run(ActivationInput{"Cu", "1", "1e10"}, out);
    EXPECT_EQ(out.Text5.rfind(kTitle + "\r\nNon\tNon\tNon\tNon\r\nNon\tNon\tNon\tNon\r\nNon\tNon\tNon\r\n", 0), 0u);
    EXPECT_NE(out.Text5.find("\r\n\r\nCu64\tTransport limit : 10  \r\n1.000E+01\t"), std::string::npos);
}

TEST_F(Reports, TwoIsotopesAddTheirRatios)
{
    isotopeRow(wb, co, 11, "Ni65", sameActivity(0.6));  // 0.3 of its limit 2
    isotopeRow(wb, co, 12, "Cu64", sameActivity(7));    // 0.7 of its limit 10
    run("Co");
    EXPECT_EQ(out.Text5.rfind(kTitle + "\r\nNon\tNon\tNon\tNon\r\nNon\tNon\tNon\tNon\r\nNon\tNon\tNon\r\n", 0), 0u);
    EXPECT_EQ(out.Text5.find("Ni65"), std::string::npos);  // 0.6 Bq: counted, not listed
}

TEST_F(Reports, IsotopeComponentReadsItsElementsSheetWithItsMassNumber)
{
    activation::ActivationTable withNi = table;
    FakeWorkbook books;
    const int ni = books.addElementSheet("Ni");
    isotopeRow(books, ni, 11, "Ni59", every(1));
    CalculActivation c(withNi, transport, &books);
    c.run(ActivationInput{"58Ni,Co", "1", "1e10"}, out);
    ASSERT_EQ(c.createdIsotopes().size(), 1u);
    const double w = double(0.5f * 58.0f) + double(0.5f * 58.93f);
    EXPECT_FLOAT_EQ(c.createdIsotopes()[0].activity[0], static_cast<float>(double(58.0f) * 0.5 / w));
}

TEST_F(Reports, MassAndFluenceScaleTheActivities)
{
    isotopeRow(wb, co, 11, "Co60", every(1));
    run("Co", "2");
    EXPECT_EQ(calcul.createdIsotopes()[0].activity[0], 2.0f);
    run("Co", "1", "3.0e10");
    const auto& a = calcul.createdIsotopes()[0].activity;
    EXPECT_FLOAT_EQ(a[0], 3.0f);
    EXPECT_FLOAT_EQ(a[4], 0.2f);
    EXPECT_FLOAT_EQ(a[8], 0.005f);
}

TEST_F(Reports, EstimatedActivitiesOfOneElement)
{
    quantityRows(wb, co, 10);
    run("Co");
    // Case 1 of the total activity is 100 per gram: x1 at 1.0e10, case 5 is 1500: x1/15, case 9
    // is 60000: x1/600.
    EXPECT_EQ(calcul.sampleActivity(0, 0), 100.0f);
    EXPECT_FLOAT_EQ(calcul.sampleActivity(4, 0), 100.0f);
    EXPECT_FLOAT_EQ(calcul.sampleActivity(8, 0), 100.0f);
    EXPECT_FLOAT_EQ(calcul.sampleActivity(4, 1), 12.0f / 15);
    EXPECT_FLOAT_EQ(calcul.sampleActivity(10, 4), 15.0f / 600);
    EXPECT_EQ(out.Text8.rfind("Estimated Total activity (Bq)\r\n"
                              "1.00E+02       9.00E+01       8.00E+01       7.00E+01\r\n"
                              "1.00E+02       9.00E+01       8.00E+01       7.00E+01\r\n"
                              "1.00E+02       9.17E+01       8.33E+01\r\n\r\n"
                              "Estimated Alpha activity (Bq)\r\n1.20E+01",
                              0),
              0u);
}

TEST_F(Reports, FiveBlocksAlsoWithoutSheets)
{
    run("H2,O");
    // The elements without a sheet are named: their alpha, beta and photon values and the
    // isotopes they create are missing from the reports.
    EXPECT_TRUE(out.Text4Visible);
    EXPECT_EQ(out.Text4, "Sheets -H-, -O- not found in activation-echantillons-V3.xlsm");
    EXPECT_EQ(out.Text5.substr(0, kTitle.size()), kTitle);
    const std::string zeros4 = "0.00E+00       0.00E+00       0.00E+00       0.00E+00";
    const std::string zeros3 = "0.00E+00       0.00E+00       0.00E+00";
    std::string expected;
    for (const char* label : {"Estimated Total activity (Bq)", "Estimated Alpha activity (Bq)", "Estimated Beta activity (Bq)",
                              "Estimated quantity of phonons < 40KeV", "Estimated quantity of phonons > 40KeV"})
        expected += std::string(label) + "\r\n" + zeros4 + "\r\n" + zeros4 + "\r\n" + zeros3 + "\r\n\r\n";
    EXPECT_EQ(out.Text8, expected);
}

TEST_F(Reports, TwoElementCompoundWithUnequalCountsByteForByte)
{
    quantityRows(wb, co, 0);
    quantityRows(wb, cu, 10);
    isotopeRow(wb, co, 11, "Co60", every(3000));
    isotopeRow(wb, cu, 11, "Cu64", every(100));
    isotopeRow(wb, cu, 12, "Co60", every(100));
    run("Co2,Cu", "3", "1e11");
    EXPECT_FALSE(out.Text4Visible) << out.Text4;
    EXPECT_EQ(out.Text5, activationtest::kText5Co2Cu);
    EXPECT_EQ(out.Text8, activationtest::kText8Co2Cu);
    EXPECT_EQ(out.densgcm3, "40.667");
    EXPECT_EQ(out.Label2, "minute(s)");
    EXPECT_EQ(out.Text1, " 3");
    EXPECT_EQ(out.Text1Back, 0xFFFFu);
    EXPECT_TRUE(out.Text6Visible);  // Cu is not in the Torvin tables
    EXPECT_EQ(out.Text7, "");
    EXPECT_EQ(out.Label6, "second(s)");
    EXPECT_EQ(out.Text3, "");
    EXPECT_EQ(out.Text3Back, 0xFFFFFFu);
}

TEST_F(Reports, TorvinRowWhenCovered)
{
    run("Co,H");
    EXPECT_FALSE(out.Text6Visible);
    EXPECT_EQ(out.Text7, "1.001");  // (7200 + 10) / 2 s = 60.08 min = 1.001 hours
    EXPECT_EQ(out.Label6, "hour(s)");
    EXPECT_EQ(out.Text3, " 3");  // log10((0.01 + 0.5) / 2) + 4 = 3.41
    EXPECT_EQ(out.Text3Back, 0xFFFFu);
}

// ---------------------------------------------------------------------------------------------
// Mends

TEST_F(Reports, NoWorkbookStopsAtTheWorkbookStage)
{
    CalculActivation none(table, transport, nullptr);
    none.run(ActivationInput{"Co", "1", "1e10"}, out);
    EXPECT_EQ(out.Text4, "Erreur sur ouverture classeur");
    EXPECT_TRUE(out.Text4Visible);
    EXPECT_EQ(out.Text5, "");
    EXPECT_EQ(out.Text8, "");
    EXPECT_EQ(out.Text1, "");
}

TEST_F(Reports, AMassOrFluenceThatTakesAnActivityBeyondSinglePrecisionIsRefused)
{
    // Each input within single precision, a result beyond it: the input whose size takes it
    // there is refused with its own message, and no activity is shown (no " Inf").
    struct Case {
        const char* label;
        std::array<double, 11> isotope;  // per gram in every case; empty: no isotope row
        double quantities;               // rows 5 to 8 hold this + q
        std::string mass, fluence, message;
    };
    const Case cases[] = {
        // The component's mass: 3e38 g x 58.93 g/mol.
        {"mass product", {}, 0, "3e38", "1e10", "Wrong mass : 3e38"},
        // An isotope's activity: 1e36 g x 1e5 Bq/g at the reference fluence.
        {"isotope by mass", every(1e5), 0, "1e36", "1e10", "Wrong mass : 1e36"},
        // The same activity reached by a fluence far above the reference one.
        {"isotope by fluence", every(1e11), 0, "1", "3e38", "Wrong fluence : 3e38"},
        // The estimated activities: the total activity of Co (100 Bq/g) x 1e36 g x 58.93.
        {"activities by mass", {}, 0, "1e36", "1e10", "Wrong mass : 1e36"},
        // The alpha activity 1e20 Bq/g scaled by 3e38 / 1e10.
        {"activities by fluence", {}, 1e20, "1", "3e38", "Wrong fluence : 3e38"},
    };
    for (const Case& c : cases) {
        FakeWorkbook book;
        book.addSheet("Notes");
        const int sheet = book.addSheet("Co");
        quantityRows(book, sheet, c.quantities);
        if (c.isotope[0] != 0) isotopeRow(book, sheet, 11, "Co60", c.isotope);
        CalculActivation calc(table, transport, &book);
        ActivationOutputs o;
        calc.run(ActivationInput{"Co", c.mass, c.fluence}, o);
        EXPECT_EQ(o.Text4, c.message) << c.label;
        EXPECT_TRUE(o.Text4Visible) << c.label;
        EXPECT_EQ(o.Text5, "") << c.label;
        EXPECT_EQ(o.Text8, "") << c.label;
        EXPECT_EQ(o.densgcm3, "") << c.label;
        EXPECT_EQ(o.Text1, "") << c.label;
        EXPECT_TRUE(calc.createdIsotopes().empty()) << c.label;
    }
    // Just below: every activity is a number.
    quantityRows(wb, co, 1e20);
    isotopeRow(wb, co, 11, "Co60", every(1e11));
    run("Co", "1", "1e25");
    EXPECT_FALSE(out.Text4Visible) << out.Text4;
    EXPECT_EQ(out.Text5.find("Inf"), std::string::npos) << out.Text5;
    EXPECT_EQ(out.Text8.find("Inf"), std::string::npos) << out.Text8;
    EXPECT_NE(out.Text5.find("Co60"), std::string::npos);
}

// A value of the workbook or the table that lies beyond single precision, or that takes an
// activity beyond it for a gram of sample, is named where it stands; the mass of 1 g is not
// blamed for it.
TEST_F(Reports, AValueBeyondSinglePrecisionIsNamedWhereItStands)
{
    struct Case {
        const char* label;
        const char* address;  // a cell of the Co sheet set to `value`
        double value;
        std::string message;
    };
    auto place = [](const char* cell) {
        return "Value out of range in sheet Co, cell " + std::string(cell) + " of activation-echantillons-V3.xlsm";
    };
    const Case cases[] = {
        {"quantity cell", "D6", 1e39, place("D6")},
        {"isotope cell", "G11", -1e39, place("G11")},
        {"quantity for a gram", "B5", 3e37, place("B5")},  // 3e37 Bq/g x 58.93 g/mol
        // Co60 twice in the list: 3.4e38 Bq/g in C11, and as much again in C12.
        {"isotope for a gram", "C12", 3.4e38, place("C12")},
    };
    for (const Case& c : cases) {
        FakeWorkbook book;
        const int sheet = book.addElementSheet("Co");
        isotopeRow(book, sheet, 11, "Co60", every(1));
        isotopeRow(book, sheet, 12, "Co60", every(0));
        if (std::string(c.address) == "C12") book.setNumber(sheet, "C11", 3.4e38);
        book.setNumber(sheet, c.address, c.value);
        CalculActivation calc(table, transport, &book);
        ActivationOutputs o;
        calc.run(ActivationInput{"Co", "1", "1e10"}, o);
        EXPECT_EQ(o.Text4, c.message) << c.label;
        EXPECT_EQ(o.Text5, "") << c.label;
        EXPECT_EQ(o.Text8, "") << c.label;
    }
    // The activation table's total activity: 1e37 Bq/g of Co times its 58.93 g/mol.
    const std::string line = activationtest::tableLine(
        "Co", 58.93, 0, 1, 1, 1, activationtest::byCase({100, 90, 80, 1e37, 1, 1, 1, 1, 1, 1, 1}));
    const activation::ActivationTable big = activation::parseActivationTable(
        "table\r\n" + activationtest::tableLine("H", 1.008, 0, 0, 10, 0.5) + "\r\n" + line + "\r\n", "t");
    ASSERT_EQ(big.message, "");
    CalculActivation calc(big, transport, &wb);
    calc.run(ActivationInput{"Co", "1", "1e10"}, out);
    EXPECT_EQ(out.Text4, "Value out of range in line 3, field 17 of activation4.da4");  // case 4 is field 17
    // Where a gram stays within range, the mass is still the one refused.
    calc.run(ActivationInput{"Co", "0.001", "1e10"}, out);
    EXPECT_FALSE(out.Text4Visible) << out.Text4;
    calc.run(ActivationInput{"Co", "1e-30", "1e10"}, out);
    EXPECT_FALSE(out.Text4Visible) << out.Text4;
}

TEST_F(Reports, AnEmptyTextEndsTheIsotopeList)
{
    // A name cell whose value is the empty text (a formula giving "", an empty shared string)
    // ends the list as an empty cell does.
    isotopeRow(wb, co, 11, "Co60", every(1));
    wb.setText(co, "A12", "");
    isotopeRow(wb, co, 13, "Fe59", every(1));
    run("Co");
    EXPECT_FALSE(out.Text4Visible) << out.Text4;
    ASSERT_EQ(calcul.createdIsotopes().size(), 1u);
    EXPECT_EQ(calcul.createdIsotopes()[0].name, "Co60");
}

TEST_F(Reports, TextOrErrorInANumberCellStops)
{
    wb.setText(co, "C7", "n/a");
    run("Co");
    EXPECT_EQ(out.Text4, "Not a number in sheet Co, cell C7 of activation-echantillons-V3.xlsm");
    EXPECT_EQ(out.Text5, "");
    wb.setNumber(co, "C7", 1);
    isotopeRow(wb, co, 11, "Co60", every(1));
    wb.setText(co, "M11", "#DIV/0!", platform::CellValue::Kind::Error);
    run("Co");
    EXPECT_EQ(out.Text4, "Not a number in sheet Co, cell M11 of activation-echantillons-V3.xlsm");
}

// A quantity or activity cell of a workbook file is read as the spreadsheet application gives
// it: a cell the sheet does not hold, or holds empty, as 0; a number as it is; a text or an error
// value is refused naming its sheet and cell.
TEST(SampleWorkbookCells, MissingAndEmptyCellsReadZeroTextsAndErrorsAreRefused)
{
    const std::string refused = "Not a number in sheet Co, cell ";
    struct Case {
        const char* label;
        const char* cellXml;  // the checked cell's element in the sheet; empty: not in the sheet
        std::optional<float> value;
    };
    const Case cases[] = {
        {"missing cell", "", 0.0f},
        {"empty cell", "<c r=\"@\" s=\"1\"/>", 0.0f},
        {"number", "<c r=\"@\"><v>7.5</v></c>", 7.5f},
        {"text", "<c r=\"@\" t=\"inlineStr\"><is><t>n/a</t></is></c>", std::nullopt},
        {"empty text", "<c r=\"@\" t=\"str\"><f>\"\"</f><v></v></c>", std::nullopt},
        {"error value", "<c r=\"@\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>", std::nullopt},
    };
    // D6 is the beta value of case 3, M11 the activity of the isotope in case 10; every other
    // cell of both rows holds 1.
    const std::string checkedCells[] = {"D6", "M11"};
    activation::ActivationTable table = activation::parseActivationTable(activationtest::fixtureTable(), "t");
    activation::TransportList transport = activation::parseTransportList(activationtest::fixtureTransportList(), "l");
    testsupport::TempFolder folder;
    const std::string path = folder.file("activation-echantillons-V3.xlsm");
    for (const std::string& checked : checkedCells) {
        for (const Case& c : cases) {
            const std::string label = std::string(c.label) + " in " + checked;
            std::string rows;
            for (int row : {5, 6, 7, 8, 11}) {
                rows += "<row r=\"" + std::to_string(row) + "\">";
                if (row == 11) rows += "<c r=\"A11\" t=\"inlineStr\"><is><t>Co60</t></is></c>";
                for (char column : kColumns) {
                    const std::string address = cell(column, row);
                    if (address != checked) {
                        rows += "<c r=\"" + address + "\"><v>1</v></c>";
                        continue;
                    }
                    std::string xml = c.cellXml;
                    if (const std::size_t at = xml.find('@'); at != std::string::npos) xml.replace(at, 1, address);
                    rows += xml;
                }
                rows += "</row>";
            }
            testsupport::writeZip(
                path, {{"_rels/.rels", testsupport::kPackageRels},
                       {"xl/workbook.xml",
                        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                        "<sheet name=\"Co\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
                       {"xl/_rels/workbook.xml.rels",
                        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
                       {"xl/worksheets/sheet1.xml",
                        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
                            rows + "</sheetData></worksheet>"}});
            std::string error;
            const std::unique_ptr<platform::Workbook> book = platform::openWorkbook(path, &error);
            ASSERT_TRUE(book) << label << ": " << error;
            CalculActivation calc(table, transport, book.get());
            ActivationOutputs o;
            // 1 g of Co at 6.0e12 n/cm2: the activities of cases 9 to 11 are the cells' values.
            calc.run(ActivationInput{"Co", "1", "6e12"}, o);
            if (!c.value) {
                EXPECT_EQ(o.Text4, refused + checked + " of activation-echantillons-V3.xlsm") << label;
                EXPECT_TRUE(o.Text4Visible) << label;
                EXPECT_EQ(o.Text5, "") << label;
                EXPECT_EQ(o.Text8, "") << label;
                continue;
            }
            EXPECT_EQ(o.Text4.find("sheet Co"), std::string::npos) << label << ": " << o.Text4;
            ASSERT_EQ(calc.values().size(), 1u) << label;
            ASSERT_EQ(calc.createdIsotopes().size(), 1u) << label;
            const float read = checked == "D6" ? calc.values()[0].grid[2][2] : calc.createdIsotopes()[0].activity[9];
            EXPECT_EQ(read, *c.value) << label;
            EXPECT_NE(o.Text5, "") << label;
        }
    }
}

// A warning the suite adds never hides a notice of the calculation: it comes after it. The line
// shows only what this calculation found, never a refusal of the one before.
TEST_F(Reports, TheSuitesWarningsComeAfterTheNoticesAndNeverOutliveTheirCalculation)
{
    struct Case {
        const char* formula;
        const char* mass;
        std::string line;  // Text4, shown
    };
    const std::string noSheet = " not found in activation-echantillons-V3.xlsm";
    const Case cases[] = {
        {"Bi", "1", "Pb : alpha emission ; Sheet -Bi-" + noSheet},
        {"Pb", "1", "Pb : radioactive before measurement ; Sheet -Pb-" + noSheet},
        {"Pb,Bi", "1", "Pb : alpha emission ; Sheets -Pb-, -Bi-" + noSheet},
        {"Bi", "abc", "Pb : alpha emission ; Wrong mass : abc"},
        {"Co,Bi", "1", "Pb : alpha emission ; Sheet -Bi-" + noSheet},
        // After the refusals above: only this calculation's warning, or none at all.
        {"Co,O", "1", "Sheet -O-" + noSheet},
        {"Co", "abc", "Wrong mass : abc"},
        {"Co", "1", ""},
    };
    for (const Case& c : cases) {
        run(c.formula, c.mass);
        EXPECT_EQ(out.Text4Visible, !c.line.empty()) << c.formula << " " << c.mass;
        if (!c.line.empty()) EXPECT_EQ(out.Text4, c.line) << c.formula << " " << c.mass;
        else EXPECT_EQ(out.Text4.find("Wrong mass"), std::string::npos) << out.Text4;
    }
    // The valid results after the refusal are all there.
    EXPECT_EQ(out.Text8.rfind("Estimated Total activity (Bq)", 0), 0u);
}

TEST_F(Reports, MoreThan100IsotopesStop)
{
    for (int i = 0; i < 100; ++i) isotopeRow(wb, co, 11 + i, "I" + std::to_string(i), every(0));
    run("Co");
    EXPECT_FALSE(out.Text4Visible);
    EXPECT_EQ(calcul.createdIsotopes().size(), 100u);
    isotopeRow(wb, co, 111, "I100", every(0));
    run("Co");
    EXPECT_EQ(out.Text4, "More than 100 radio-isotopes created: the calculation cannot go on");
    EXPECT_EQ(out.Text5, "");
}

TEST_F(Reports, LimitOfZeroForbidsEveryCaseWithActivity)
{
    activation::TransportList zero = activation::parseTransportList("0, Co60\n-5, Cu64\n", "l");
    CalculActivation c(table, zero, &wb);
    std::array<double, 11> firstTwo{};
    firstTwo[0] = firstTwo[1] = 1e-3;
    isotopeRow(wb, co, 11, "Co60", firstTwo);
    c.run(ActivationInput{"Co", "1", "1e10"}, out);
    EXPECT_EQ(out.Text5.rfind(kTitle + "\r\nNon\tNon\tOui\tOui\r\nOui\tOui\tOui\tOui\r\nOui\tOui\tOui", 0), 0u);
    EXPECT_EQ(out.Text5.find("Co60"), std::string::npos);  // 0.001 Bq: not listed
}

// ---------------------------------------------------------------------------------------------
// Times and levels

TEST(DeactivationTime, UnitLadder)
{
    struct Case {
        double seconds;
        const char* text;
        const char* unit;
    };
    const Case cases[] = {
        {0, "0", "second(s)"},          {30, "30.", "second(s)"},        {60, "60.", "second(s)"},
        {90, "1.5", "minute(s)"},        {7200, "2.", "hour(s)"},         {86400, "24.", "hour(s)"},
        {3600 * 24 * 7 * 5, "1.19", "month(s)"}, {3600 * 24 * 2, "2.", "day(s)"},
        {3600.0 * 24 * 7 * 4.2 * 24, "2.", "year(s)"}, {-30, "-30.", "second(s)"},
    };
    for (const Case& c : cases) {
        const activation::ShownTime t = activation::showTime(c.seconds);
        EXPECT_EQ(t.text, c.text) << c.seconds;
        EXPECT_EQ(t.unit, c.unit) << c.seconds;
    }
}

TEST(ActivationLevel, LevelsAndColours)
{
    struct Case {
        double index;
        int offset;
        const char* text;
        unsigned long colour;
    };
    const Case cases[] = {
        {1, 2, " 2", 0x80FFFF},   {0.001, 2, " 0", 0xFFFFFF}, {10000, 2, " 5", 0xFF},
        {0.01, 4, " 2", 0x80FFFF}, {0, 2, "0", 0xFFFFFF},     {-3, 2, " 0", 0xFFFFFF},
        {0.1, 2, " 1", 0xC0FFFF}, {10, 2, " 3", 0xFFFF},      {100, 2, " 4", 0x80FF},
    };
    for (const Case& c : cases) {
        const activation::ShownLevel l = activation::showLevel(c.index, c.offset);
        EXPECT_EQ(l.text, c.text) << c.index;
        EXPECT_EQ(l.background, c.colour) << c.index;
    }
}

}  // namespace
