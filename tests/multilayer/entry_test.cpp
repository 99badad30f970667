// The library entry as the simulation program calls it: no arguments, files in the current
// directory.
#include "quillan_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_folder.h"

extern "C" void VOSTANE();

TEST(VostaneEntry, RunsOnTheCurrentDirectoryAgainAndAgain)
{
    testsupport::TempFolder folder;
    testsupport::CurrentFolder current(folder.path());
    multilayertest::QuillanPar par;
    par.outputName = "RUN1.DAT";
    testsupport::writeFile(folder.file("quillan.par"), par.bytes());
    VOSTANE();
    EXPECT_EQ(multilayertest::readCurveRows(testsupport::readFile(folder.file("RUN1.DAT"))).x.size(), 50u);

    par.outputName = "RUN2.DAT";
    par.points = "301";
    testsupport::writeFile(folder.file("quillan.par"), par.bytes());
    VOSTANE();
    EXPECT_EQ(testsupport::readFile(folder.file("vostane.pb")), "  Pb points.gt.300 : 301\r\n");

    par.points = "20";
    testsupport::writeFile(folder.file("quillan.par"), par.bytes());
    VOSTANE();
    EXPECT_EQ(multilayertest::readCurveRows(testsupport::readFile(folder.file("RUN2.DAT"))).x.size(), 20u);
    EXPECT_FALSE(std::filesystem::exists(folder.file("vostane.pb")));
}
