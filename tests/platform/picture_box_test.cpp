#include "platform/picture_box.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <cstring>

using platform::PictureBox;

namespace {

int countColour(const QImage& img, QColor c, QRect area = {})
{
    if (area.isNull()) area = img.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.pixelColor(x, y) == c) ++n;
    return n;
}

struct Box : ::testing::Test {
    PictureBox box;
    void SetUp() override { box.resize(104, 84); }  // inner 100 x 80 pixels
};

}  // namespace

TEST_F(Box, DefaultScaleIsTwipsOfTheInnerArea)
{
    EXPECT_EQ(box.image().size(), QSize(100, 80));
    EXPECT_DOUBLE_EQ(box.scaleWidth(), 1500);
    EXPECT_DOUBLE_EQ(box.scaleHeight(), 1200);
    EXPECT_DOUBLE_EQ(box.widthTwips(), 1560);
    box.setBorder(false);
    EXPECT_DOUBLE_EQ(box.scaleWidth(), 1560);
}

TEST_F(Box, UserScaleMapsCornersAndStaysOnResize)
{
    box.setScale(0, 10, 1, 0);  // y upwards
    EXPECT_EQ(box.toPixels(0, 10), QPointF(0, 0));
    EXPECT_EQ(box.toPixels(1, 0), QPointF(100, 80));
    EXPECT_EQ(box.toScale(QPointF(50, 40)), QPointF(0.5, 5));
    box.resize(204, 84);
    EXPECT_EQ(box.toPixels(1, 0), QPointF(200, 80));
    box.resetScale();
    EXPECT_DOUBLE_EQ(box.scaleWidth(), 3000);
}

TEST_F(Box, DrawingPersistsUntilCleared)
{
    box.line(0, 600, 1500, 600, Qt::red);
    EXPECT_GE(countColour(box.image(), Qt::red), 99);  // the end point may be left out
    EXPECT_EQ(box.currentX(), 1500);
    box.resize(204, 184);  // growing keeps what was drawn
    EXPECT_GE(countColour(box.image(), Qt::red), 99);
    box.cls();
    EXPECT_EQ(countColour(box.image(), Qt::red), 0);
    EXPECT_EQ(box.currentX(), 0);
}

TEST_F(Box, BoxesCirclesAndStyles)
{
    box.setForeColor(Qt::blue);
    box.box(150, 150, 450, 450);  // 10..30 pixels: an outline of 21 x 21
    EXPECT_EQ(countColour(box.image(), Qt::blue), 80);
    box.cls();
    box.box(150, 150, 450, 450, Qt::green, true);
    EXPECT_EQ(countColour(box.image(), Qt::green), 21 * 21);
    box.cls();
    box.circle(750, 600, 300, Qt::red);
    const QImage& img = box.image();
    EXPECT_GT(countColour(img, Qt::red), 50);
    EXPECT_EQ(img.pixelColor(50, 40), QColor(Qt::white));  // outline only
    box.cls();
    box.setDrawStyle(platform::vbInvisible);
    box.line(0, 0, 1500, 1200, Qt::red);
    EXPECT_EQ(countColour(box.image(), Qt::red), 0);
    box.setDrawStyle(platform::vbDot);
    box.line(0, 600, 1500, 600, Qt::red);
    int dots = countColour(box.image(), Qt::red);
    EXPECT_GT(dots, 10);
    EXPECT_LT(dots, 90);
    EXPECT_THROW(box.setDrawStyle(-1), platform::InvalidPropertyValue);
    EXPECT_THROW(box.setDrawStyle(7), platform::InvalidPropertyValue);
    EXPECT_EQ(box.drawStyle(), platform::vbDot);
}

TEST_F(Box, PrintGoesDownLineByLine)
{
    box.setForeColor(Qt::black);
    double h = box.textHeight();
    EXPECT_GT(h, 0);
    box.print("curve 1:");
    EXPECT_DOUBLE_EQ(box.currentY(), h);
    EXPECT_DOUBLE_EQ(box.currentX(), 0);
    box.print("ab", false);
    EXPECT_DOUBLE_EQ(box.currentX(), box.textWidth("ab"));
    EXPECT_GT(countColour(box.image(), Qt::black, QRect(0, 0, 100, int(h / 15))), 5);
}

TEST_F(Box, MouseInScaleUnitsAndFileDrops)
{
    box.setScale(0, 1, 1, 0);
    box.show();
    QSignalSpy down(&box, &PictureBox::mouseDown);
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(2 + 50, 2 + 20));
    ASSERT_EQ(down.count(), 1);
    EXPECT_EQ(down[0][0].toInt(), 1);
    EXPECT_DOUBLE_EQ(down[0][2].toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(down[0][3].toDouble(), 0.75);

    box.setAcceptFileDrops(true);
    QSignalSpy files(&box, &PictureBox::filesDropped);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a.dat"), QUrl::fromLocalFile("/tmp/b.dat")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&box, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(&box, &drop);
    ASSERT_EQ(files.count(), 1);
    EXPECT_EQ(files[0][0].toStringList(), (QStringList{"/tmp/a.dat", "/tmp/b.dat"}));
}

TEST_F(Box, InvertedLineDrawnTwiceRestoresThePicture)
{
    box.setBackColor(QColor(255, 255, 128));
    box.setScale(0, 10, 10, 0);
    box.box(2, 2, 6, 7, QColor(255, 0, 0), true);
    box.box(1, 8, 9, 9, QColor(0, 0, 255), true);
    const QImage before = box.image().copy();
    box.setDrawMode(platform::vbInvert);
    box.line(4, 10, 4, 0);
    box.line(0, 3, 10, 3);
    const QImage drawn = box.image().copy();
    EXPECT_NE(drawn, before);
    QPointF onLine = box.toPixels(4, 5);
    EXPECT_EQ(drawn.pixelColor(int(onLine.x()), int(onLine.y())), QColor(0, 255, 255));
    QPointF onBack = box.toPixels(4, 0.5);
    EXPECT_EQ(drawn.pixelColor(int(onBack.x()), int(onBack.y())), QColor(0, 0, 127));
    box.line(0, 3, 10, 3);
    box.line(4, 10, 4, 0);
    box.setDrawMode(platform::vbCopyPen);
    ASSERT_EQ(box.image().sizeInBytes(), before.sizeInBytes());
    EXPECT_EQ(std::memcmp(box.image().constBits(), before.constBits(), static_cast<std::size_t>(before.sizeInBytes())), 0);
    EXPECT_THROW(box.setDrawMode(3), platform::InvalidPropertyValue);
}

TEST_F(Box, FilledBoxesDrawAsSingleBoxes)
{
    box.setScale(0, 10, 10, 0);
    PictureBox single;
    single.resize(104, 84);
    single.setScale(0, 10, 10, 0);
    std::vector<PictureBox::FilledBox> boxes;
    for (int i = 0; i < 10; ++i) {
        QColor c(25 * i, 255 - 20 * i, 7 * i);
        boxes.push_back({double(i), double(i) / 2, i + 1.0, i / 2.0 + 1, c});
        single.box(i, i / 2.0, i + 1.0, i / 2.0 + 1, c, true);
    }
    box.filledBoxes(boxes);
    EXPECT_EQ(box.image(), single.image());
}
