// The count map drawn pixel by pixel against the cells drawn one by one as filled boxes: the two
// pictures are the same byte for byte.
#include "pelmora/core/plot_plan.h"
#include "pelmora/core/statistics.h"
#include "pelmora/map_drawing.h"
#include "platform/picture_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace pelmora;

namespace {

// The cells drawn one at a time as filled boxes in the plot's order: each box covers the pixels
// of its unit square, the later box over the earlier.
void drawCellByCell(platform::PictureBox& picture, const PlotPlan& plan, const MapRecord& record)
{
    std::vector<platform::PictureBox::FilledBox> boxes;
    forEachDisplayedCell(plan, record.map, [&](double x, double y, int band) {
        boxes.push_back({x - 1, y - 1, x, y, qColour(record.colourTable[static_cast<std::size_t>(band)])});
    });
    picture.filledBoxes(boxes);
}

struct DrawingCase {
    std::string name;
    int nx, ny;
    int width, height;   // the picture's inner size in pixels
    PlotKind kind;
    std::string Text4, Text5, Text6, Text7, Text12, Text13;
};

void PrintTo(const DrawingCase& c, std::ostream* os) { *os << c.name; }

class NoMessages : public MessageSink {
public:
    void message(const std::string&, const std::string&, platform::Icon) override {}
};

std::int32_t countAt(int x, int y)
{
    // Counts over every band: zeros, negatives, and a few very large ones.
    if ((x + y) % 17 == 0) return 0;
    if ((x * 7 + y) % 23 == 0) return -5 - x;
    if ((x * 3 + y * 5) % 101 == 0) return 2000000000;
    return (x * 37 + y * 11) % 1000 + (x % 5) * 300;
}

// The picture of one plot drawn both ways from the same start.
void expectSamePictures(const DrawingCase& c)
{
    MapRecord record;
    record.resizeMap(c.nx, c.ny);
    record.mapLoaded = 1;
    CellStatistics stats;
    stats.reset(record);
    for (int x = 1; x <= c.nx; ++x)
        for (int y = 1; y <= c.ny; ++y) {
            record.map.at(x, y) = countAt(x, y);
            stats.note(record, x, y, countAt(x, y));
        }
    MainTexts texts;
    texts.Text4 = c.Text4;
    texts.Text5 = c.Text5;
    texts.Text6 = c.Text6;
    texts.Text7 = c.Text7;
    texts.Text12 = c.Text12;
    texts.Text13 = c.Text13;
    NoMessages sink;
    PlotPlan plan = planPlot(c.kind, record, texts, sink);
    ASSERT_TRUE(plan.draw) << c.name;

    auto picture = [&] {
        auto p = std::make_unique<platform::PictureBox>();
        p->setBorder(false);
        p->resize(c.width, c.height);
        p->setBackColor(QColor(0xFF, 0xFF, 0x80));
        setPictureScale(*p, plan.scale);
        p->cls();
        return p;
    };
    auto reference = picture();
    auto fast = picture();
    drawCellByCell(*reference, plan, record);
    drawPlannedCells(*fast, plan, record);

    const QImage& a = reference->image();
    const QImage& b = fast->image();
    ASSERT_EQ(a.size(), QSize(c.width, c.height)) << c.name;
    ASSERT_EQ(b.size(), a.size()) << c.name;
    ASSERT_EQ(b.format(), a.format()) << c.name;
    for (int row = 0; row < a.height(); ++row)
        ASSERT_EQ(std::memcmp(a.constScanLine(row), b.constScanLine(row), static_cast<std::size_t>(a.width()) * 4), 0)
            << c.name << ": pixel row " << row;
}

class PixelByPixel : public testing::TestWithParam<DrawingCase> {};

TEST_P(PixelByPixel, GivesThePictureOfTheCellsDrawnOneByOne) { expectSamePictures(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Maps, PixelByPixel,
    testing::Values(
        DrawingCase{"smaller_than_the_picture", 64, 64, 300, 300, PlotKind::Linear, "1", "64", "1", "64", "0", "1000"},
        DrawingCase{"larger_than_the_picture", 900, 700, 300, 200, PlotKind::Linear, "1", "900", "1", "700", "0", "1500"},
        DrawingCase{"one_column", 1, 50, 200, 200, PlotKind::Linear, "1", "1", "1", "50", "0", "1000"},
        DrawingCase{"one_row", 50, 1, 173, 91, PlotKind::Linear, "1", "50", "1", "1", "0", "1000"},
        DrawingCase{"extent_1023_by_7", 1023, 7, 300, 300, PlotKind::Linear, "1", "1023", "1", "7", "-10", "1600"},
        DrawingCase{"odd_picture", 128, 128, 257, 131, PlotKind::Linear, "1", "128", "1", "128", "10", "11"},
        DrawingCase{"zoomed", 128, 128, 256, 256, PlotKind::Linear, "20", "40", "5", "13", "0", "1000"},
        DrawingCase{"zoomed_to_the_corner", 128, 128, 256, 240, PlotKind::Linear, "100", "128", "120", "128", "0", "1000"},
        DrawingCase{"one_cell", 128, 128, 100, 100, PlotKind::Linear, "7", "7", "9", "9", "0", "1000"},
        DrawingCase{"display_to_the_map_edges", 128, 96, 256, 256, PlotKind::Linear, "100", "128", "50", "96", "0", "1000"},
        DrawingCase{"last_column", 40, 40, 200, 200, PlotKind::Linear, "40", "40", "1", "40", "0", "1000"},
        DrawingCase{"log_larger", 700, 900, 250, 320, PlotKind::Log, "1", "700", "1", "900", "0", "3000"},
        DrawingCase{"log_smaller", 40, 30, 333, 222, PlotKind::Log, "1", "40", "1", "30", "5", "2000000000"},
        DrawingCase{"log_zoomed_to_the_edge", 64, 64, 300, 300, PlotKind::Log, "30", "64", "60", "64", "1", "1000"}),
    [](const testing::TestParamInfo<DrawingCase>& info) { return info.param.name; });

}  // namespace
