// A marked value whose bounds meet, through the entry points of the least squares, the evolution
// and the sampler: brinmol's own "sepdrin35.in" (roughnesses marked on a line of thickness 0 that
// is not fitted, and under it) and a thickness whose min equals its max. The value stays at its
// bound with one listing line, and the others are fitted.
#include "fit_fixture.h"
#include "method_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
void sepdrin39();
void sepdrin40();
void sepdrin41();
}

namespace {

using namespace enginetest;

// brinmol's shipped fit parameter file, its data and calculated curve named for the test's folder.
std::string shippedParameterFile()
{
    std::string text = testsupport::readFile(SUITE_SOURCE_DIR "/brinmol/sepdrin35.in");
    const std::string name = "m:\\data\\tv1234.05";
    for (const char* local : {"data1.dat", "calc1.dat", "calc2.dat"}) {
        std::string padded = local;
        padded.resize(name.size(), ' ');
        text.replace(text.find(name), name.size(), padded);
    }
    return text;
}

// Data of the shipped model with its thicknesses and Nb a little apart from its start.
std::string shippedData()
{
    Parameters truth;
    truth.layers = {{0, 0, 0.0, 0.0, 0, 0, 0, 0.0, 0, 0.0},
                    {0, 0, 0.038, 0.038, 0, 0, 0, 190.0, 0, 0.0},
                    {0, 0, 0.064, 0.064, 0, 0, 0, 106.0, 0, 6.0},
                    {0, 0, 0.0207, 0.0207, 0, 0, 0, 0.0, 0, 4.0}};
    return measured(engineCurve(truth, 60, 0.006, 0.0015), 0.03, 4);
}

// A nickel film whose thickness is marked with min = max = 295 Å (the truth is 300 Å); its
// roughness and Nb start off.
Parameters equalBounds()
{
    Parameters p = nickelFilm();
    p.names = {"data1.dat", "", "calc1.dat", "", "", ""};
    p.thickness = {295.0, 295.0, 0.01};
    p.layers[0].thicknessMark = p.layers[0].roughnessMark = p.layers[0].nbMark = 1;
    p.layers[0].roughness = 8.0;
    p.layers[0].nb1 = p.layers[0].nb2 = 0.085;
    return p;
}

struct HeldCase {
    const char* name;
    bool shipped;
    std::vector<std::string> heldLines;
};

TEST(HeldValue, EveryMethodHoldsAValueWhoseBoundsMeetAndFitsTheOthers)
{
    const HeldCase cases[] = {
        {"brinmol's sepdrin35.in", true, {" Held at bound    : roughness of line 2 = 0, where its min and max meet"}},
        {"min = max", false, {" Held at bound    : thickness of line 1 = 295, where its min and max meet"}},
    };
    const struct {
        const char* name;
        void (*entry)();
    } methods[] = {{"sepdrin39", sepdrin39}, {"sepdrin40", sepdrin40}, {"sepdrin41", sepdrin41}};
    for (const HeldCase& c : cases) {
        for (const auto& method : methods) {
            SCOPED_TRACE(std::string(c.name) + ", " + method.name);
            FitFolder f(equalBounds(), c.shipped ? shippedData() : measured(engineCurve(nickelFilm(), 50, 0.006, 0.0012), 0.03, 5));
            if (c.shipped) testsupport::writeFile(f.folder.file("sepdrin35.in"), shippedParameterFile());
            testsupport::writeFile(f.folder.file("sepdrin35.cfg"), "max_evaluations = 20000\r\nsteps = 40\r\n");
            {
                testsupport::CurrentFolder current(f.folder.path());
                method.entry();
            }
            const std::string listing = f.read("sepdrin35.out");
            EXPECT_EQ(f.status(), "2\r\n") << listing;
            for (const std::string& line : c.heldLines) EXPECT_NE(listing.find(line + "\r\n"), std::string::npos) << listing;
            EXPECT_EQ(listing.find("0x"), std::string::npos) << listing;
            EXPECT_EQ(listing.find("Least-squares start: none"), std::string::npos) << listing;
            const Result r = readResult(f);
            if (c.shipped) {
                ASSERT_EQ(r.rows.size(), 4u);
                EXPECT_EQ(r.rows[1].roughness, 0.0);
                // The free values fitted: moved from their start (the evolution searches 0 to 2000 Å).
                EXPECT_NE(r.rows[1].thickness, 200.0);
                EXPECT_NE(r.rows[2].thickness, 100.0);
                EXPECT_NE(r.rows[1].nb1, 0.035);
            } else {
                ASSERT_EQ(r.rows.size(), 2u);
                EXPECT_EQ(r.rows[0].thickness, 295.0);
                EXPECT_NE(r.rows[0].nb1, 0.085);
                EXPECT_NE(r.rows[0].roughness, 8.0);
            }
        }
    }
}

}  // namespace
