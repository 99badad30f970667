// Wavelengths of channels, the cursor read-out and the OK of the time-of-flight dialog.
#include "pelmora/core/time_of_flight.h"

#include "case_name.h"

#include <gtest/gtest.h>

namespace {

using pelmora::TofBoxes;
using pelmora::TofParameters;

// With delay 0, width 10 and distance 5, channel 100 gives (100 − 0.5) × 10 / (253 × 5) = 995 /
// 1265. Its text is a blank and ".78656". With distance 0 the channel number is shown instead.
TEST(Wavelength, UsesTheConstant253)
{
    TofParameters tof{0.f, 10.f, 5.f};
    EXPECT_DOUBLE_EQ(pelmora::wavelength(tof, 100), 995.0 / 1265.0);
    EXPECT_EQ(pelmora::channelText(100, true, tof), " .78656");
    EXPECT_EQ(pelmora::channelText(100, false, tof), " 100");
    tof.distance = 0.f;
    EXPECT_EQ(pelmora::channelText(100, true, tof), " 100");
    // 4.1234567 shows a blank and its first 6 characters.
    TofParameters four{0.f, 2.f * 253.f, 1.f};
    EXPECT_EQ(pelmora::channelText(3, true, four), " 5");
}

TEST(Wavelength, ReadOutLines)
{
    TofParameters tof{0.f, 10.f, 5.f};
    // The read-out is a header and then the X, Y and Z lines, each ended by CR LF except the last.
    // A negative Z gets no blank.
    EXPECT_EQ(pelmora::cursorReadOut(100, 7, -3, true, false, tof),
              "   Curseur:\r\n X= .78656\r\n Y= 7\r\n Z=-3");
    tof.distance = 0.f;
    EXPECT_EQ(pelmora::cursorReadOut(100, 7, 42, true, true, tof), "   Curseur:\r\n X= 100\r\n Y= 7\r\n Z= 42");
}

// One OK of the dialog: the texts typed, the message expected, the box texts after the OK and the
// parameters then in use.
struct OkCase {
    const char* width;
    const char* distance;
    const char* message;
    const char* widthAfter;
    const char* distanceAfter;
    float widthInUse;
    float distanceInUse;
};

// Names a failing case by the width and distance typed, in gtest output.
void PrintTo(const OkCase& c, std::ostream* out)
{
    *out << "width \"" << c.width << "\", distance \"" << c.distance << '"';
}

class TofOk : public ::testing::TestWithParam<OkCase> {};

// A refused OK takes nothing: neither the delay nor a width typed beside a refused distance.
TEST_P(TofOk, TakesAllThreeOrNothing)
{
    const OkCase& c = GetParam();
    TofParameters tof{1.f, 220.f, 6.2f};
    TofBoxes boxes;
    boxes.Text_retard = " 1347 ";
    boxes.Text_canalwidth = c.width;
    boxes.Text_distance = c.distance;
    EXPECT_EQ(pelmora::applyTofBoxes(boxes, tof), c.message);
    // The delay is taken only when the OK returns no message.
    EXPECT_FLOAT_EQ(tof.delay, c.message[0] == '\0' ? 1347.f : 1.f);
    EXPECT_EQ(boxes.Text_canalwidth, c.widthAfter);
    EXPECT_EQ(boxes.Text_distance, c.distanceAfter);
    EXPECT_FLOAT_EQ(tof.channelWidth, c.widthInUse);
    EXPECT_FLOAT_EQ(tof.distance, c.distanceInUse);
}

// A refused width empties its box and keeps the distance text; a refused distance does the
// reverse. 1e-46 is 0 in single precision and is refused like 0. Blanks and a tab around the
// numbers are taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, TofOk,
    ::testing::Values(OkCase{"0", "7", "Pb channel width", "", "7", 220.f, 6.2f},
                      OkCase{"-5", "7", "Pb channel width", "", "7", 220.f, 6.2f},
                      OkCase{"", "7", "Pb channel width", "", "7", 220.f, 6.2f},
                      OkCase{"100", "-2", "Pb distance", "100", "", 220.f, 6.2f},
                      OkCase{"100", "0", "Pb distance", "100", "", 220.f, 6.2f},
                      OkCase{"1e-46", "7", "Pb channel width", "", "7", 220.f, 6.2f},   // 0 in single precision
                      OkCase{" 100 ", "7.5\t", "", " 100 ", "7.5\t", 100.f, 7.5f}),
    [](const auto& info) {
        // Builds a valid gtest name from the index and the two texts.
        return testsupport::caseName(info.index, std::string("width ") + info.param.width + " distance " +
                                                     info.param.distance);
    });

TEST(TofDialog, CreationShowsTheValuesInUse)
{
    TofBoxes boxes;
    // The boxes show the values in use with a leading blank and no leading zero, as " .5".
    pelmora::loadTofBoxes(boxes, TofParameters{1347.f, 0.5f, 6.2f});
    EXPECT_EQ(boxes.Text_retard, " 1347");
    EXPECT_EQ(boxes.Text_canalwidth, " .5");
    EXPECT_EQ(boxes.Text_distance, " 6.2");
}

}  // namespace
