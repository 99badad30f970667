#include "gandrix/core/load_set.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "gandrix/core/read_set_file.h"

using namespace gandrix;

namespace {

// A reader that serves fixed points instead of a file.
SetFileReader pointsReader(std::vector<std::pair<float, float>> xy)
{
    return [xy](const std::string& name, SetPoints& p, std::string& firstLine, Messages&) {
        firstLine = "title of " + name;
        p.PointCount = static_cast<int>(xy.size());
        for (size_t i = 0; i < xy.size(); ++i) {
            p.RawX[i + 1] = xy[i].first;
            p.RawY[i + 1] = xy[i].second;
            p.RawDY[i + 1] = 0;
        }
        return true;
    };
}

struct Viewer {
    ViewerState state;
    LimitBoxTexts boxes{&state};
    RecordedMessages messages;
    Viewer()
    {
        DataSet& s = state.set(1);
        s.Defined = 1;
        s.FileName = "tv1234.00";
        s.XMult = s.YMult = s.XPower = s.YPower = 1;
        state.CurrentSet = state.SetCount = 1;
    }
    bool load(std::vector<std::pair<float, float>> xy)
    {
        return LoadSet(state, boxes, messages, pointsReader(std::move(xy)));
    }
};

SetPoints plotted(std::vector<std::pair<float, float>> xy)
{
    SetPoints p;
    p.PointCount = static_cast<int>(xy.size());
    for (size_t i = 0; i < xy.size(); ++i) {
        p.PlotX[i + 1] = xy[i].first;
        p.PlotY[i + 1] = xy[i].second;
    }
    return p;
}

}  // namespace

TEST(LoadSet, MidValueCases)
{
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> xy;
        float mid;
    };
    const Case cases[] = {
        {"peak ending on the last point", {{1, 0}, {2, 2}, {3, 4}, {4, 2}, {5, 0}}, 3},
        {"peak with a sixth point", {{1, 0}, {2, 2}, {3, 4}, {4, 2}, {5, 0}, {6, 0}}, 3},
        {"three points: abscissa of the maximum", {{1, 1}, {2, 5}, {3, 1}}, 2},
        {"maximum at the first point", {{1, 4}, {2, 3}, {3, 1}, {4, 0}, {5, 0}}, 1.75f},
        {"two equal maxima, the first counts", {{1, 0}, {2, 4}, {3, 0}, {4, 4}, {5, 0}}, 2},
        {"asymmetric peak", {{0, 0}, {1, 0}, {2, 10}, {3, 8}, {4, 6}, {5, 0}, {6, 0}}, 2.8333333f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPoints p = plotted(c.xy);
        EXPECT_FLOAT_EQ(computeExtents(p).MidX, c.mid);
    }
    const SetExtents e = computeExtents(plotted({{3, 1}, {-1, 7}, {2, -2}}));
    EXPECT_EQ(e.ExtXmin, -1);
    EXPECT_EQ(e.ExtXmax, 3);
    EXPECT_EQ(e.ExtYmin, -2);
    EXPECT_EQ(e.ExtYmax, 7);
}

TEST(LoadSet, AutomaticLimitsWriteTheBoxes)
{
    Viewer v;
    ASSERT_TRUE(v.load({{0, 0}, {0.5f, 3}, {1, 2}}));
    EXPECT_TRUE(v.messages.shown.empty());
    EXPECT_EQ(v.state.LimitsNeeded, 0);
    EXPECT_EQ(v.state.set(1).FirstLine, "title of tv1234.00");
    const AxisLimits& l = v.state.limits;
    EXPECT_EQ(l.Xmin, 0);
    EXPECT_EQ(l.Xmax, 1);
    EXPECT_EQ(l.Ymax, 3.0f);
    EXPECT_EQ(v.boxes.text(LimitBox::Xmax), "1.0000E+00");
    EXPECT_EQ(v.boxes.text(LimitBox::Ymax), "3.0000E+00");
    EXPECT_EQ(v.boxes.text(LimitBox::dX), " .2");
    EXPECT_EQ(v.boxes.text(LimitBox::dY), " .6");
    EXPECT_DOUBLE_EQ(l.dX, 0.2);
    EXPECT_EQ(l.dY, 0.6f);
    EXPECT_EQ(l.X0, 0);

    // A second set on the same graph keeps the limits but brings its own extents.
    v.state.set(1).FileName = "other";
    ASSERT_TRUE(v.load({{5, 5}, {6, 9}}));
    EXPECT_EQ(v.state.limits.Xmax, 1);
    EXPECT_EQ(v.state.extents.ExtXmax, 6);
    EXPECT_EQ(v.state.extents.MidX, 6);
}

TEST(LoadSet, AutomaticLimitsKeepTheUnroundedExtents)
{
    Viewer v;
    ASSERT_TRUE(v.load({{0.123456f, 1}, {1.234567f, 2}}));
    EXPECT_EQ(v.state.limits.Xmin, 0.123456f);
    EXPECT_EQ(v.boxes.text(LimitBox::X0), "1.2346E-01");
    EXPECT_DOUBLE_EQ(v.state.limits.X0, 0.12346);
}

TEST(LoadSet, TypedLimits)
{
    Viewer v;
    v.boxes.setAutoScales(false);
    v.boxes.setText(LimitBox::Xmin, "-1");
    v.boxes.setText(LimitBox::Xmax, "4");
    v.boxes.setText(LimitBox::Ymin, "0");
    v.boxes.setText(LimitBox::Ymax, " 1 ");  // blanks around the number
    v.boxes.setText(LimitBox::dY, ".25");
    ASSERT_TRUE(v.load({{0, 0}, {1, 1}}));
    const AxisLimits& l = v.state.limits;
    EXPECT_EQ(l.Xmin, -1);
    EXPECT_EQ(l.Xmax, 4);
    EXPECT_EQ(l.Ymax, 1.0f);
    EXPECT_EQ(l.X0, -1);
    EXPECT_EQ(l.dX, 1);
    EXPECT_EQ(l.dY, 0.25f);
}

TEST(LoadSet, Refusals)
{
    {
        SCOPED_TRACE("one point");
        Viewer v;
        EXPECT_FALSE(v.load({{1, 1}}));
        EXPECT_EQ(v.messages.shown, std::vector<std::string>{ConstantCurveText});
        EXPECT_EQ(v.state.LimitsNeeded, -1);
        EXPECT_EQ(v.boxes.text(LimitBox::Xmin), "1.0000E+00");  // boxes already written
    }
    {
        SCOPED_TRACE("constant values");
        Viewer v;
        EXPECT_FALSE(v.load({{1, 2}, {3, 2}}));
        EXPECT_EQ(v.messages.shown, std::vector<std::string>{ConstantCurveText});
    }
    {
        SCOPED_TRACE("equal typed X limits");
        Viewer v;
        v.boxes.setAutoScales(false);
        v.boxes.setText(LimitBox::Xmin, "2");
        v.boxes.setText(LimitBox::Xmax, "2");
        v.boxes.setText(LimitBox::Ymax, "2");
        EXPECT_FALSE(v.load({{1, 2}, {3, 4}}));
        EXPECT_EQ(v.messages.shown, std::vector<std::string>{ConstantCurveText});
    }
    {
        SCOPED_TRACE("undefined set");
        Viewer v;
        v.state.set(1).Defined = 0;
        EXPECT_FALSE(v.load({{1, 2}, {3, 4}}));
        EXPECT_EQ(v.messages.shown, std::vector<std::string>{CurveNotDefinedText});
    }
    {
        SCOPED_TRACE("no point");
        Viewer v;
        EXPECT_FALSE(v.load({}));
        EXPECT_EQ(v.messages.shown, std::vector<std::string>{"tv1234.00: no data point"});
        EXPECT_EQ(v.state.LimitsNeeded, -1);
    }
    {
        SCOPED_TRACE("arithmetic error");
        Viewer v;
        v.state.set(1).XPower = 0.5f;
        EXPECT_FALSE(v.load({{1, 2}, {-3, 4}}));
        EXPECT_EQ(v.messages.shown,
                  std::vector<std::string>{"Data treatment error : Invalid procedure call or argument"});
    }
    {
        SCOPED_TRACE("typed limit beyond single precision");
        Viewer v;
        v.boxes.setAutoScales(false);
        v.boxes.setText(LimitBox::Ymax, "1E300");
        EXPECT_FALSE(v.load({{1, 2}, {3, 4}}));
        EXPECT_EQ(v.messages.shown,
                  std::vector<std::string>{"Ymax : \"1E300\" is out of range: -3.4028235E+38 to 3.4028235E+38"});
    }
}

// A box whose number is used must hold one whole number: a set's box that did not, or a limit
// box when the limits are taken from the boxes, refuses the load before the file is read.
TEST(LoadSet, TextsThatAreNotNumbersAreRefused)
{
    struct Case {
        const char* what;
        NumberBox box;  // used when limit is empty
        const char* limit;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"X multiplier", NumberBox::XMult, "", "abc", "X Mult.by : \"abc\" is not a number (curve 1)"},
        {"Y multiplier", NumberBox::YMult, "", "abc", "Y Mult. by : \"abc\" is not a number (curve 1)"},
        {"angle", NumberBox::Theta, "", "", "Theta : \"\" is not a number (curve 1)"},
        {"X offset", NumberBox::Dx, "", "4,49", "X Dx : \"4,49\" is not a number (curve 1)"},
        {"Y offset", NumberBox::Dy, "", "5O0", "Y Dy : \"5O0\" is not a number (curve 1)"},
        {"X power", NumberBox::XPower, "", "1 5", "X Power : \"1 5\" is not a number (curve 1)"},
        {"Y power", NumberBox::YPower, "", "2x", "Y Power : \"2x\" is not a number (curve 1)"},
        {"X shift", NumberBox::XShift, "", "-", "X shift : \"-\" is not a number (curve 1)"},
        {"Y shift", NumberBox::YShift, "", "1e", "Y shift : \"1e\" is not a number (curve 1)"},
        {"Xmin", NumberBox::Theta, "Xmin", "abc", "Xmin : \"abc\" is not a number"},
        {"Xmax", NumberBox::Theta, "Xmax", "", "Xmax : \"\" is not a number"},
        {"Ymin", NumberBox::Theta, "Ymin", "1,5", "Ymin : \"1,5\" is not a number"},
        {"Ymax", NumberBox::Theta, "Ymax", "5O0", "Ymax : \"5O0\" is not a number"},
        {"X0", NumberBox::Theta, "X0", "x", "X0 : \"x\" is not a number"},
        {"dX", NumberBox::Theta, "dX", ".", "dX : \".\" is not a number"},
        {"Y0", NumberBox::Theta, "Y0", "1 2", "Y0 : \"1 2\" is not a number"},
        {"dY", NumberBox::Theta, "dY", "1e400", "dY : \"1e400\" is not a number"},
    };
    const std::pair<const char*, LimitBox> limits[] = {
        {"Xmin", LimitBox::Xmin}, {"Xmax", LimitBox::Xmax}, {"Ymin", LimitBox::Ymin}, {"Ymax", LimitBox::Ymax},
        {"X0", LimitBox::X0},     {"dX", LimitBox::dX},     {"Y0", LimitBox::Y0},     {"dY", LimitBox::dY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Viewer v;
        v.boxes.setAutoScales(false);
        for (const auto& [name, box] : limits) v.boxes.setText(box, "1");
        v.boxes.setText(LimitBox::Xmax, "2");
        v.boxes.setText(LimitBox::Ymax, "2");
        if (*c.limit) {
            for (const auto& [name, box] : limits)
                if (std::string(name) == c.limit) v.boxes.setText(box, c.text);
        } else {
            v.state.set(1).Untyped[static_cast<std::size_t>(c.box)] = c.text;
        }
        bool read = false;
        const SetFileReader reader = [&read](const std::string&, SetPoints& p, std::string&, Messages&) {
            read = true;
            p.PointCount = 2;
            return true;
        };
        EXPECT_FALSE(LoadSet(v.state, v.boxes, v.messages, reader));
        EXPECT_EQ(v.messages.shown, std::vector<std::string>{c.message});
        EXPECT_FALSE(read) << "nothing is read";
        EXPECT_EQ(v.state.LimitsNeeded, -1);
    }
    {
        SCOPED_TRACE("limit boxes are not used with Auto scales or once the limits are fixed");
        Viewer v;
        v.boxes.setText(LimitBox::Xmin, "abc");
        ASSERT_TRUE(v.load({{0, 0}, {1, 1}}));
        v.boxes.setAutoScales(false);
        v.boxes.setText(LimitBox::Ymin, "abc");
        v.state.LimitsNeeded = 0;
        EXPECT_TRUE(v.load({{0, 0}, {1, 1}}));
        EXPECT_TRUE(v.messages.shown.empty());
    }
}

// A number that makes no sense where it is used refuses the load before the file is read, naming
// its box and the range it takes. Values the viewer gives a meaning are kept.
TEST(LoadSet, NumbersOutOfTheirRangeAreRefused)
{
    const std::string single = "-3.4028235E+38 to 3.4028235E+38";
    struct Case {
        const char* what;
        std::function<void(Viewer&)> change;
        std::string message;   // empty: loaded
    };
    auto untyped = [](NumberBox box, const char* text) {
        return [box, text](Viewer& v) { v.state.set(1).Untyped[static_cast<std::size_t>(box)] = text; };
    };
    auto theta = [](float angle) {
        return [angle](Viewer& v) {
            v.state.set(1).XKind = 1;
            v.state.set(1).Theta = angle;
        };
    };
    auto limit = [](LimitBox box, const char* text) {
        return [box, text](Viewer& v) {
            v.boxes.setAutoScales(false);
            v.boxes.setText(box, text);
        };
    };
    const Case cases[] = {
        {"X multiplier 1e39", untyped(NumberBox::XMult, "1e39"),
         "X Mult.by : \"1e39\" is out of range: " + single + " (curve 1)"},
        {"Y shift -4E+38", untyped(NumberBox::YShift, "-4E+38"),
         "Y shift : \"-4E+38\" is out of range: " + single + " (curve 1)"},
        {"angle 0", theta(0), "Theta : \"0\" is out of range: more than 0 to 90 degrees (curve 1)"},
        {"angle -5", theta(-5), "Theta : \"-5\" is out of range: more than 0 to 90 degrees (curve 1)"},
        {"angle 90.5", theta(90.5f), "Theta : \"90.5\" is out of range: more than 0 to 90 degrees (curve 1)"},
        {"angle 90", theta(90), ""},
        {"angle 0 unused with the plain X", [](Viewer& v) { v.state.set(1).Theta = 0; }, ""},
        {"symbol size 5", [](Viewer& v) { v.state.set(1).SymbolSize = 5; },
         "Symbol size : \"5\" is out of range: 10 to 200 (curve 1)"},
        {"symbol size 201", [](Viewer& v) { v.state.set(1).SymbolSize = 201; },
         "Symbol size : \"201\" is out of range: 10 to 200 (curve 1)"},
        {"symbol size abc", untyped(NumberBox::SymbolSize, "abc"), "Symbol size : \"abc\" is not a number (curve 1)"},
        {"symbol size -3", untyped(NumberBox::SymbolSize, "-3"),
         "Symbol size : \"-3\" is out of range: 10 to 200 (curve 1)"},
        {"Ymax 1e39", limit(LimitBox::Ymax, "1e39"), "Ymax : \"1e39\" is out of range: " + single},
        {"dY 1e39", limit(LimitBox::dY, "1e39"), "dY : \"1e39\" is out of range: " + single},
        {"Xmin -1e39", limit(LimitBox::Xmin, "-1e39"), "Xmin : \"-1e39\" is out of range: " + single},
        {"Xmax below Xmin", limit(LimitBox::Xmax, "0.5"), "Xmax : \"0.5\" is out of range: above Xmin (1)"},
        {"Ymax below Ymin", limit(LimitBox::Ymax, "-2"), "Ymax : \"-2\" is out of range: above Ymin (1)"},
        // A step of 0 or below draws no graduation on its axis: the plot goes on.
        {"dX 0", limit(LimitBox::dX, "0"), ""},
        {"dY -1", limit(LimitBox::dY, "-1"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Viewer v;
        for (LimitBox box : {LimitBox::Xmin, LimitBox::Ymin, LimitBox::X0, LimitBox::Y0, LimitBox::dX, LimitBox::dY})
            v.boxes.setText(box, "1");
        v.boxes.setText(LimitBox::Xmax, "2");
        v.boxes.setText(LimitBox::Ymax, "2");
        c.change(v);
        bool read = false;
        const SetFileReader reader = [&read](const std::string&, SetPoints& p, std::string&, Messages&) {
            read = true;
            p.PointCount = 2;
            p.RawX[1] = 1.2f, p.RawX[2] = 1.8f, p.RawY[1] = 1.2f, p.RawY[2] = 1.8f;
            return true;
        };
        const bool loaded = LoadSet(v.state, v.boxes, v.messages, reader);
        if (c.message.empty()) {
            EXPECT_TRUE(loaded) << (v.messages.shown.empty() ? "" : v.messages.shown[0]);
        } else {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(v.messages.shown, std::vector<std::string>{c.message});
            EXPECT_FALSE(read) << "nothing is read";
        }
    }
}

TEST(LimitBoxes, ChangeRules)
{
    ViewerState state;
    state.LimitsNeeded = 0;
    LimitBoxTexts boxes(&state);
    boxes.setText(LimitBox::Xmax, "1.0000E+01");
    EXPECT_EQ(state.LimitsNeeded, -1);
    boxes.setText(LimitBox::Xmin, "2");
    EXPECT_EQ(boxes.text(LimitBox::X0), "2");
    EXPECT_EQ(boxes.text(LimitBox::dX), " 1.6");
    state.LimitsNeeded = 0;
    boxes.setText(LimitBox::Ymax, "1");
    EXPECT_EQ(state.LimitsNeeded, 0);
    EXPECT_EQ(boxes.text(LimitBox::dY), " .2");
    // A limit that is not one whole number leaves the step as it was: no step from its leading
    // digits. The origin still repeats the text, and both are refused when used.
    for (const char* bad : {"5O0", "4,49", "abc", "1e"}) {
        boxes.setText(LimitBox::Xmin, bad);
        EXPECT_EQ(boxes.text(LimitBox::X0), bad);
        EXPECT_EQ(boxes.text(LimitBox::dX), " 1.6") << bad;
        boxes.setText(LimitBox::Xmin, "2");
        boxes.setText(LimitBox::Ymax, bad);
        EXPECT_EQ(boxes.text(LimitBox::dY), " .2") << bad;
        boxes.setText(LimitBox::Ymax, "1");
    }
}

TEST(SetFileChoice, KindsAndSuffixes)
{
    struct Case {
        const char* name;
        SetFileKind kind;
        std::string filePart;
        int row;
        std::string logName;
    };
    const Case cases[] = {
        {"run.nxs", SetFileKind::NeXus, "run.nxs", 1, ""},
        {" run.NeX ", SetFileKind::NeXus, "run.NeX", 1, ""},
        {"run.nxs;0", SetFileKind::NeXus, "run.nxs", 1, ""},
        {"run.nxs;2", SetFileKind::NeXus, "run.nxs", 3, ""},
        {"run.nxs;abc", SetFileKind::NeXus, "run.nxs", 1, ""},
        {"run.nxs;", SetFileKind::NeXus, "run.nxs", 1, ""},
        {"run.nxs;temperature", SetFileKind::NeXus, "run.nxs", 1, "temperature"},
        {"c:\\data\\tv1234.DAT", SetFileKind::RawCount, "c:\\data\\tv1234.DAT", 1, ""},
        {"tv1234.dat ", SetFileKind::Curve, "tv1234.dat", 1, ""},
        {"spectrum.1d", SetFileKind::Binary1D, "spectrum.1d", 1, ""},
        {"tv1234.00", SetFileKind::Curve, "tv1234.00", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SetFileChoice choice = chooseSetFile(c.name);
        EXPECT_EQ(choice.kind, c.kind);
        if (c.kind == SetFileKind::NeXus) {
            EXPECT_EQ(choice.filePart, c.filePart);
            EXPECT_EQ(choice.row, c.row);
            EXPECT_EQ(choice.logName, c.logName);
        }
    }
}
