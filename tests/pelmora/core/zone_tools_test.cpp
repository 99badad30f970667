// The zone sum, the resets and the cut profiles with the cut window's texts.
#include "pelmora/core/cut_profiles.h"
#include "pelmora/core/zone_tools.h"

#include <gtest/gtest.h>

namespace {

using pelmora::CutWindowTexts;
using pelmora::MainTexts;
using pelmora::MapRecord;
using pelmora::RecordedMessages;

MapRecord mapOf(int nx, int ny, std::int32_t (*count)(int, int))
{
    MapRecord record;
    record.resizeMap(nx, ny);
    for (int x = 1; x <= nx; ++x)
        for (int y = 1; y <= ny; ++y)
            record.map.at(x, y) = count(x, y);
    record.mapLoaded = 1;
    record.maxCount = count(nx, ny);
    return record;
}

MainTexts zone(const char* xmin, const char* xmax, const char* ymin, const char* ymax)
{
    MainTexts texts;
    texts.Text8 = xmin;
    texts.Text9 = xmax;
    texts.Text10 = ymin;
    texts.Text11 = ymax;
    return texts;
}

struct SumCase {
    const char *xmin, *xmax, *ymin, *ymax;
    const char* message;   // "" when summed
    const char* sum;
};

TEST(ValidSum, ChecksInOrderThenSums)
{
    MapRecord record = mapOf(64, 64, [](int x, int y) { return 10 * x + y; });
    for (const SumCase& c : {SumCase{"0", "100", "0", "0", "Xmin < 1", "0"},
                             SumCase{"1", "100", "1", "2", "Xmax > 64", "0"},   // the map's own size
                             SumCase{"5", "4", "1", "2", "Xmax < Xmin", "0"},
                             SumCase{"1", "2", "0", "2", "Ymin < 1", "0"},
                             SumCase{"1", "2", "1", "65", "Ymax > 64", "0"},
                             // A fraction would count a cell twice (39.5 and 40.5 both round to 40).
                             SumCase{"39.5", "40.5", "24", "24",
                                     "Pb : Xmin de la zone \xAB 39.5 \xBB hors limites : nombre entier de 1 \xE0 64", "0"},
                             SumCase{"40", "40", "24", "24.5",
                                     "Pb : Ymax de la zone \xAB 24.5 \xBB hors limites : nombre entier de 1 \xE0 64", "0"},
                             SumCase{"1", "2", "3", "2", "Ymax < Ymin", "0"},
                             SumCase{"1", "2", "1", "2", "", " 66"},
                             SumCase{"2", "2", "3", "3", "", " 23"}}) {
        MainTexts texts = zone(c.xmin, c.xmax, c.ymin, c.ymax);
        RecordedMessages sink;
        bool summed = pelmora::ValidSum(record, texts, sink);
        EXPECT_EQ(summed, std::string(c.message).empty()) << c.message;
        if (!summed) {
            ASSERT_EQ(sink.shown.size(), 1u);
            EXPECT_EQ(sink.shown[0].text, c.message);
            EXPECT_EQ(sink.shown[0].title, "Attention");
            EXPECT_EQ(sink.shown[0].icon, platform::Icon::Information);
        }
        EXPECT_EQ(texts.Text15, c.sum) << c.message;
    }
    MapRecord none;
    MainTexts texts;
    RecordedMessages sink;
    EXPECT_FALSE(pelmora::ValidSum(none, texts, sink));
    EXPECT_EQ(sink.shown.at(0).text, "Pas de fichier lu");
}

TEST(ValidSum, TheWholeMapAndASumBeyond32Bits)
{
    MapRecord small = mapOf(2, 2, [](int x, int y) { return x + 2 * (y - 1); });   // 1, 2, 3, 4
    MainTexts texts = zone("1", "2", "1", "2");
    RecordedMessages sink;
    ASSERT_TRUE(pelmora::ValidSum(small, texts, sink));
    EXPECT_EQ(texts.Text15, " 10");

    MapRecord big = mapOf(64, 64, [](int, int) { return 1000000; });
    MainTexts all = zone("1", "64", "1", "64");
    ASSERT_TRUE(pelmora::ValidSum(big, all, sink));
    EXPECT_EQ(all.Text15, " 4096000000");
}

TEST(Resets, XYAndZ)
{
    MapRecord record;
    MainTexts texts;
    pelmora::resetXY(record, texts);
    EXPECT_EQ(texts.Text8, " 1");
    EXPECT_EQ(texts.Text4, " 1");
    EXPECT_EQ(texts.Text9, " 0");
    EXPECT_EQ(texts.Text7, " 0");
    EXPECT_EQ(record.hiddenLines.xmin + record.hiddenLines.xmax + record.hiddenLines.ymin + record.hiddenLines.ymax, 4);

    record.minCount = 0;
    record.maxCount = 5000;
    pelmora::resetZ(record, texts);
    EXPECT_EQ(texts.Text12, " 0");
    EXPECT_EQ(texts.Text13, " 5000");

    MainTexts zoom = zone("20", "40", "30", "50");
    RecordedMessages zoomSink;
    EXPECT_TRUE(pelmora::zoomToZone(record, zoom, zoomSink));
    EXPECT_TRUE(zoomSink.shown.empty());
    EXPECT_EQ(zoom.Text4 + zoom.Text5 + zoom.Text6 + zoom.Text7, "20403050");
}

TEST(Cut, ColumnTenAndTheMeanOfTenAndEleven)
{
    MapRecord record = mapOf(20, 30, [](int x, int y) { return 100 * x + y; });
    CutWindowTexts cut;
    RecordedMessages sink;
    ASSERT_TRUE(pelmora::cutFromZone(record, zone("10", "10", "1", "30"), cut, sink));
    EXPECT_FLOAT_EQ(record.profileY[5], 1005.f);
    ASSERT_TRUE(pelmora::cutFromZone(record, zone("10", "11", "1", "30"), cut, sink));
    EXPECT_FLOAT_EQ(record.profileY[5], 1055.f);
    EXPECT_FLOAT_EQ(record.profileYMin, 1051.f);
    EXPECT_FLOAT_EQ(record.profileYMax, 1080.f);
    EXPECT_FLOAT_EQ(record.profileX[2], 215.5f);   // mean of y = 1..30
    EXPECT_EQ(cut.Label1, "I(y) pour X somm\xE9 de  10 \xE0 11");
    EXPECT_EQ(cut.Label2, "I(x) pour Y somm\xE9 de  1 \xE0 30");
    EXPECT_EQ(cut.Text1, " 1");
    EXPECT_EQ(cut.Text2, " 30");
    EXPECT_EQ(cut.Text3, "1.051E+03");
    EXPECT_EQ(cut.Text4, "1.080E+03");
    EXPECT_EQ(cut.Text5, "1");
    EXPECT_EQ(cut.Text6, " 20");
    EXPECT_EQ(cut.Text7, "1.155E+02");
    EXPECT_EQ(cut.Text8, "2.016E+03");
    EXPECT_TRUE(sink.shown.empty());
}

TEST(Cut, AZeroMapHasExtremesZeroAndThirdsAreFourByteQuotients)
{
    MapRecord zero = mapOf(4, 4, [](int, int) { return 0; });
    CutWindowTexts cut;
    RecordedMessages sink;
    ASSERT_TRUE(pelmora::cutFromZone(zero, zone("1", "4", "1", "4"), cut, sink));
    EXPECT_EQ(zero.profileYMin, 0.f);
    EXPECT_EQ(zero.profileYMax, 0.f);
    EXPECT_EQ(cut.Text3, "0.000E+00");

    MapRecord thirds = mapOf(3, 1, [](int x, int) { return x == 1 ? 1 : 0; });
    thirds.maxCount = 1;
    ASSERT_TRUE(pelmora::cutFromZone(thirds, zone("1", "3", "1", "1"), cut, sink));
    EXPECT_EQ(thirds.profileY[1], 1.f / 3.f);
    EXPECT_EQ(thirds.profileYMin, 1.f / 3.f);
    EXPECT_EQ(thirds.profileXMin, 0.f);
    EXPECT_EQ(thirds.profileXMax, 1.f);
}

// "Coupe" checks its zone as "Valid-Sum" does, with the same messages, instead of ordering the
// limits and holding them in the map in silence.
TEST(Cut, AZoneOutsideTheMapOrReversedIsRefusedAsByValidSum)
{
    MapRecord record = mapOf(10, 10, [](int x, int y) { return x * y; });
    CutWindowTexts cut;
    RecordedMessages sink;
    ASSERT_TRUE(pelmora::cutFromZone(record, zone("9", "10", "1", "2"), cut, sink));
    EXPECT_FLOAT_EQ(record.profileY[2], 19.f);   // (9*2 + 10*2) / 2
    EXPECT_TRUE(sink.shown.empty());

    for (auto [outside, message] : {std::pair{zone("12", "9", "-3", "2"), "Xmax < Xmin"},
                                    std::pair{zone("5", "4", "1", "2"), "Xmax < Xmin"},
                                    std::pair{zone("11", "20", "1", "5"), "Xmax > 10"},
                                    std::pair{zone("1", "5", "-5", "0"), "Ymin < 1"},
                                    std::pair{zone("1", "5", "3", "11"), "Ymax > 10"},
                                    std::pair{zone("1e9", "2e9", "1", "2"), "Xmax > 10"},
                                    std::pair{zone("1", "2.5", "1", "2"),
                                              "Pb : Xmax de la zone \xAB 2.5 \xBB hors limites : nombre entier de 1 \xE0 10"}}) {
        MapRecord before = record;
        RecordedMessages refused;
        EXPECT_FALSE(pelmora::cutFromZone(record, outside, cut, refused)) << message;
        ASSERT_EQ(refused.shown.size(), 1u);
        EXPECT_EQ(refused.shown[0].text, message);
        EXPECT_EQ(refused.shown[0].title, "Attention");
        EXPECT_EQ(record.cut.xmin, before.cut.xmin);
        EXPECT_EQ(record.profileY, before.profileY);
    }

    MapRecord none;
    RecordedMessages silent;
    EXPECT_FALSE(pelmora::cutFromZone(none, zone("1", "2", "1", "2"), cut, silent));
    EXPECT_TRUE(silent.shown.empty());
}

// "Loupe" refuses the same zones before it copies anything into the displayed range.
TEST(Loupe, AZoneOutsideTheMapIsRefusedBeforeTheCopy)
{
    MapRecord record = mapOf(64, 64, [](int, int) { return 1; });
    MainTexts texts = zone("1", "100", "1", "64");
    RecordedMessages sink;
    EXPECT_FALSE(pelmora::zoomToZone(record, texts, sink));
    ASSERT_EQ(sink.shown.size(), 1u);
    EXPECT_EQ(sink.shown[0].text, "Xmax > 64");
    EXPECT_EQ(texts.Text5, MainTexts{}.Text5);
}

TEST(Cut, TheMiddleButtonDragOrdersItsCornersAndTakesTheDisplayedHighEnds)
{
    MapRecord record = mapOf(64, 64, [](int x, int y) { return x + y; });
    MainTexts texts;
    texts.Text5 = "50";
    texts.Text7 = " 60";
    CutWindowTexts cut;
    RecordedMessages sink;
    ASSERT_TRUE(pelmora::cutFromDrag(record, texts, 40, 10, 20, 30, cut, sink));
    EXPECT_EQ(record.cut.xmin, 20);
    EXPECT_EQ(record.cut.xmax, 40);
    EXPECT_EQ(record.cut.ymin, 10);
    EXPECT_EQ(record.cut.ymax, 30);
    EXPECT_EQ(cut.Text2, " 60");
    EXPECT_EQ(cut.Text6, "50");
    EXPECT_EQ(cut.Text5, " 1");
    EXPECT_EQ(cut.Label1, "I(y) pour X somm\xE9 de  20 \xE0 40");
}

}  // namespace
