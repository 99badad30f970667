// The library's entry point, called as the fitting program calls it: in the current directory,
// returning to its caller after a stop as after a complete call.
#include "engine_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

extern "C" void sepdrin35();

using enginetest::Parameters;
using testsupport::readFile;
using testsupport::TempFolder;
using testsupport::writeFile;

TEST(EntryPoint, TheEntryPointReturnsToItsCaller)
{
    // Through the library's own entry point, in the current directory: a stop, then a good call.
    TempFolder folder;
    Parameters p;
    p.names[0] = "missing.dat";
    writeFile(folder.file("sepdrin35.in"), p.text());
    writeFile(folder.file("sepdrin35.ou1"), "0\r\n");
    testsupport::CurrentFolder current(folder.path());
    sepdrin35();
    EXPECT_EQ(readFile(folder.file("sepdrin35.ou1")), "0\r\n");
    EXPECT_EQ(readFile(folder.file("sepdrin35.out")), " Cannot open data file : missing.dat\r\n");

    writeFile(folder.file("missing.dat"), "T\r\n0.1000E-01 0.1000E-03 0.1000E-04\r\n0.2000E-01 0.2000E-05 0.2000E-06\r\n");
    sepdrin35();
    EXPECT_EQ(readFile(folder.file("sepdrin35.ou1")), "2\r\n");
}

