// ORSO files as the calculator's operands: a data set in k, ascending; a damaged one refused
// with the reader's message.
#include "yestral/operand_file.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

using namespace yestral;

TEST(OrsoOperand, DataSetInKAscendingAndRefusals)
{
    testsupport::TempFolder folder;
    const std::string head =
        "# # ORSO reflectivity data file | 1.0 standard | YAML encoding | https://www.reflectometry.org/\n"
        "# data_source: {experiment: {title: Film}}\n"
        "# columns: [{name: Qz, unit: 1/angstrom}, {name: R}, {name: sR}]\n";
    testsupport::writeFile(folder.file("run.ORT"), head + "0.04 0.4 0.04\n0.02 0.5 0.05\n# data_set: 2\n0.1 7e39 1\n");
    OperandFile f = readOperandFile(folder.file("run.ORT"));
    ASSERT_EQ(f.status, OperandRead::Ok) << f.message;
    EXPECT_EQ(f.curve.x, (std::vector<float>{0.01f, 0.02f}));
    EXPECT_EQ(f.curve.y, (std::vector<float>{0.5f, 0.4f}));
    EXPECT_EQ(f.curve.title, "Film");
    f = readOperandFile(folder.file("run.ORT") + ";2");
    EXPECT_EQ(f.status, OperandRead::Refused);
    EXPECT_EQ(f.message, folder.file("run.ORT") + ", line 7: 7e39 is beyond single precision");
    f = readOperandFile(folder.file("none.ort"));
    EXPECT_EQ(f.status, OperandRead::Failed);
    EXPECT_EQ(f.message.rfind(folder.file("none.ort") + "File not found", 0), 0u);
}
