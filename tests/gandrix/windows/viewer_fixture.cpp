#include "viewer_fixture.h"

#include <QTest>

#include <cmath>
#include <filesystem>

#include "common/curve_file.h"
#include "gandrix/core/config_file.h"
#include "gandrix/core/limit_boxes.h"

namespace viewertest {

gandrix::DataSet windowSet(int k, const std::string& file)
{
    gandrix::DataSet s;
    s.Defined = 1;
    s.FileName = file;
    s.XMult = s.YMult = s.XPower = s.YPower = 1;
    s.SymbolSize = 25;
    s.ColourIndex = k;
    s.Colour = gandrix::ColourTable[static_cast<size_t>(k)];
    return s;
}

std::string configText(const std::vector<gandrix::DataSet>& sets, bool autoScales)
{
    gandrix::ViewerState state;
    gandrix::LimitBoxTexts boxes(&state);
    boxes.setAutoScales(autoScales);
    for (auto b : {gandrix::LimitBox::Xmin, gandrix::LimitBox::Xmax, gandrix::LimitBox::Ymin, gandrix::LimitBox::Ymax})
        boxes.setText(b, "0.00E+00");
    for (size_t i = 0; i < sets.size(); ++i) state.set(static_cast<int>(i) + 1) = sets[i];
    state.SetCount = static_cast<int>(sets.size());
    return gandrix::formatConfig(state, boxes);
}

void writePeak(const std::string& path, const std::string& title, int n)
{
    std::vector<float> x, y, dy;
    for (int i = 0; i < n; ++i) {
        x.push_back(static_cast<float>(i));
        float v = 100.0f * std::exp(-0.5f * (i - n / 2.0f) * (i - n / 2.0f) / 16.0f) + 1.0f;
        y.push_back(v);
        dy.push_back(std::sqrt(v));
    }
    common::writeCurveFile(path, title, x, y, dy);
}

int countColour(const QImage& image, const QColor& c)
{
    int n = 0;
    for (int yy = 0; yy < image.height(); ++yy)
        for (int xx = 0; xx < image.width(); ++xx)
            if (image.pixelColor(xx, yy) == c) ++n;
    return n;
}

ViewerTest::ViewerTest()
{
    work = temp.file("work");
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(temp.file("c/data"));
    std::filesystem::create_directories(temp.file("home"));
    std::filesystem::create_directories(temp.file("run"));
    std::filesystem::permissions(temp.file("run"), std::filesystem::perms::owner_all);
    testsupport::writeFile(work + "/gandrix.cnf", "2\r\nlocal\r\ngandri.par\r\ngandra.par\r\nrefconfig.par\r\n");
    env.push_back(std::make_unique<testsupport::ScopedEnv>("SUITE_DRIVE_C", temp.file("c").c_str()));
    env.push_back(std::make_unique<testsupport::ScopedEnv>("SUITE_DRIVE_M", temp.file("c").c_str()));
    env.push_back(std::make_unique<testsupport::ScopedEnv>("HOME", temp.file("home").c_str()));
    env.push_back(std::make_unique<testsupport::ScopedEnv>("XDG_RUNTIME_DIR", temp.file("run").c_str()));
    current = std::make_unique<testsupport::CurrentFolder>(work);
}

ViewerTest::~ViewerTest()
{
    form.reset();
    current.reset();
}

bool ViewerTest::start(const std::string& commandLine)
{
    form = std::make_unique<gandrix::Form1>();
    form->endProgram = [this] { ++endCalls; };
    bool ok = form->start(commandLine, work);
    return ok;
}

void ViewerTest::click(const char* buttonName)
{
    QPushButton* b = button(buttonName);
    b->click();
}

void ViewerTest::selectListPosition(int p)
{
    auto* list = find<QListWidget>("List1");
    list->setCurrentRow(p);
}

}  // namespace viewertest
