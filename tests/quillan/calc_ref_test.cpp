// "CalcRef" refuses a result name that stands for a file the program reads.
#include "quillan/calc_ref.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quillan;

// The simulation parameter file (which the curve would replace, and the next start would read
// as settings) and the problem log, named in any form, are refused; other names are free.
TEST(SaveName, AFileTheProgramReadsIsRefused)
{
    testsupport::TempFolder drive;
    testsupport::ScopedEnv c("SUITE_DRIVE_C", drive.path().c_str());
    std::filesystem::create_directory(drive.file("data"));
    testsupport::writeFile(drive.file("data/quillan.par"), "c:\\data\\tv9999.00\r\n");
    const std::string folder = drive.file("data");
    const struct {
        std::string typed;
        const char* reads;  // the file named in the refusal, or nullptr when the name is free
    } cases[] = {
        {"quillan.par", "quillan.par"},
        {" QUILLAN.PAR ", "quillan.par"},
        {"c:\\data\\quillan.par", "quillan.par"},
        {"c:/data/../data/./Quillan.par", "quillan.par"},
        {folder + "/quillan.par", "quillan.par"},
        {"vostane.pb", "vostane.pb"},
        {"c:\\data\\tv9999.00", nullptr},
        {"quillan.par.00", nullptr},
        {"c:\\quillan.par", nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        const std::string why = saveNameRefusal(k.typed, folder);
        if (!k.reads) {
            EXPECT_EQ(why, "");
            continue;
        }
        std::string name = k.typed;
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        EXPECT_EQ(why, "\"Save result in :\" names " + name + ", a file the program reads (" + k.reads +
                           ").\r\nGive another file for saving the results");
    }
}
