// Beam views and listings.
#include "reduction/beam_view.h"

#include "reduction_fixture.h"

#include <gtest/gtest.h>

using namespace reduction;
using testfixture::Context;
using testfixture::RawSpec;

namespace {

TEST(Listing, RowsAndHeading)
{
    WorkingRecord r;
    r.NbPoints = 2;
    r.XData[1] = 4.5f;
    r.YData[1] = 2.5e-3f;
    r.ZData[1] = 1.2e-4f;
    r.XData[2] = -0.5f;
    r.YData[2] = 0;
    r.ZData[2] = 35.1f;
    EXPECT_EQ(listingRows(r), "4.500   2.500E-3   1.20E-04\r\n-0.500   0.000E+0   3.51E+01\r\n");
    EXPECT_EQ(listingHeading(250), "       X          Y           Z    ( 250 p.)");
    EXPECT_EQ(listingHeading(0), "       X          Y           Z    ( 0 p.)");
    r.NbPoints = 0;
    EXPECT_EQ(listingRows(r), "");
}

TEST(Listing, HeaderFieldsKeepTheirBlanks)
{
    RawSpec spec{.title = "ab", .duration = "001800", .counts = {}};
    auto fields = listingHeaderFields(testfixture::rawHeaderText(spec));
    EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"File", "TV1234"}));
    EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"Title", "ab    "}));
    EXPECT_EQ(fields[3].second, "001800");
    EXPECT_EQ(fields[9], (std::pair<std::string, std::string>{"Delay", "001500"}));
    auto blank = listingHeaderFields(std::string(256, ' '));
    EXPECT_EQ(blank[2].second, std::string(12, ' '));
}

TEST(BeamView, CountsWithTheirErrors)
{
    testsupport::TempFolder folder;
    std::string a = folder.file("a.dat"), b = folder.file("b.dat");
    testfixture::writeRaw(a, RawSpec{.duration = "000600", .channels = "004", .counts = {1, 4, 9, 16}});
    testfixture::writeRaw(b, RawSpec{.duration = "000900", .channels = "004", .counts = {0, 0, 0, 9}});
    Context t;
    t.controls.ChannelNumbers = true;
    ASSERT_TRUE(readBeamForView(t.ctx, a + "\r\n" + b));
    EXPECT_EQ(t.record.NbPoints, 4);
    EXPECT_EQ(t.record.ZData[2], 2.0f);
    EXPECT_EQ(t.record.ZData[4], 5.0f);
    EXPECT_EQ(t.record.XData[4], 4.0f);
    EXPECT_EQ(listingHeaderFields(t.record.CurrentHeader)[3].second, "001500");
    EXPECT_EQ(t.record.PlotXMax, 4.0f);
}

TEST(BeamView, ConstantsAndCurveFilesHaveNoError)
{
    testsupport::TempFolder folder;
    testsupport::writeFile(folder.file("c"), "t\r\n1 5 0\r\n2 6 0\r\n3 7 0\r\n");
    Context t;
    t.controls.ChannelNumbers = true;
    for (int i = 1; i <= 3; ++i)
        t.record.ZData[i] = 99;
    ASSERT_TRUE(readBeamForView(t.ctx, folder.file("c")));
    EXPECT_EQ(t.record.NbPoints, 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(t.record.ZData[i], 0.0f);
    ASSERT_TRUE(readBeamForView(t.ctx, "12.5"));
    EXPECT_EQ(t.record.NbPoints, 1);
    EXPECT_EQ(t.record.ZData[1], 0.0f);
    EXPECT_EQ(t.record.CurrentFileName, "");
    EXPECT_EQ(t.record.CurrentHeader, std::string(256, ' '));
    EXPECT_FALSE(readBeamForView(t.ctx, ""));
}

}  // namespace
