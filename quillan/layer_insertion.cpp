#include "quillan/layer_insertion.h"

#include "common/number_display.h"
#include "quillan/typed_numbers.h"

#include <algorithm>
#include <cmath>

namespace quillan {

namespace {

// The change of Nb at depth z below the top of the interface, from d at the top to 0 at W.
double parabolicStep(double z, const GradedInterface& g, double d)
{
    const double w = g.width, c = g.centre;
    const double limited = std::clamp(c, 40.0, 60.0);
    const double a = w * limited / 100;
    const double b = w / (a - w) * (d * (w * w - a * a) / (w * w * a) - d / w);
    const double A = -(b * w + d) / (w * w);
    double f = A * z * z + b * z + d;
    if (d != 0) {
        double u = f / d;
        if (c < 40) u = std::pow(u, (45 - c) / 5);
        else if (c > 60) u = std::pow(u, 5 / (c - 55));
        f = u * d;
    }
    return f;
}

}  // namespace

std::string gradedRefusal(InsertMode mode, const GradedInterface& g)
{
    if (mode == InsertMode::Parabolic) {
        if (g.centre > 90) return "Decrease center (max:90%)";
        if (g.centre < 10) return "Increase center (min:10%)";
    } else if (mode == InsertMode::Exponential) {
        if (g.centre < 0.1) return "Exp coef must be >0";
    } else {
        return {};
    }
    if (g.width < 1) return "Increase interface width (min:1)";
    if (g.layers < 10) return "Increase the number of layers (min:10)";
    if (g.layers > 100) return "Decrease the number of layers (max:100)";
    if (std::floor(g.layers) != g.layers) return "The number of layers must be a whole number";
    return {};
}

std::string takeGradedBoxes(InsertMode mode, const GradedTexts& texts, GradedInterface& g)
{
    if (mode != InsertMode::Parabolic && mode != InsertMode::Exponential) return {};
    const struct {
        const char* caption;
        const std::string& text;
        double& value;
    } boxes[] = {{kSubLayersCaption, texts.layers, g.layers},
                 {kWidthCaption, texts.width, g.width},
                 {kCentreCaption, texts.centre, g.centre}};
    for (const auto& box : boxes)
        if (!boxNumber(box.text)) return notANumberMessage(box.caption, box.text);
    for (const auto& box : boxes) box.value = *boxNumber(box.text);
    return {};
}

std::string gradedClipText(InsertMode mode, const GradedInterface& g, double nbAbove, double nbSelected)
{
    const int n = static_cast<int>(g.layers);
    const double t = g.width / g.layers;
    const std::string thickness = common::formatPattern(t, "###.##");
    const std::string roughness = g.roughness ? common::formatPattern(t / 5, "##.###") : "0";
    const double d = nbAbove - nbSelected;
    std::string clip;
    for (int i = 1; i <= n; ++i) {
        const double z = (i - 0.5) * t;
        const double f = mode == InsertMode::Parabolic ? parabolicStep(z, g, d) : d * std::exp(-z / g.centre);
        clip += common::formatPattern(nbSelected + f, "##.###") + "\t0\t" + thickness + "\t" + roughness;
        if (mode == InsertMode::Exponential) clip += "\t0";
        if (i < n) clip += "\r";
    }
    return clip;
}

std::string oneLayerClipText() { return "1\t0\t100\t10\t0"; }

std::string insertLayers(platform::GridView& table, LayerCountBox& box, const Insertion& in)
{
    const int s = table.row();
    if (s < 1) return {};
    if (std::string why = gradedRefusal(in.mode, in.graded); !why.empty()) return why;
    int count = 1;
    std::string clip;
    switch (in.mode) {
    case InsertMode::OneLayer: clip = oneLayerClipText(); break;
    case InsertMode::Memory:
        count = in.memoryCount;
        clip = in.memoryText;
        break;
    case InsertMode::Parabolic:
    case InsertMode::Exponential: {
        count = static_cast<int>(in.graded.layers);
        // At the top of the stack the row above is the heading: the interface starts from 0.
        const std::optional<double> nbAbove = s == 1 ? 0.0 : cellNumber(table.text(s - 1, 1), 1);
        if (!nbAbove) return cellNotANumberMessage(table.text(s - 1, 1), layerRowName(s - 1, table.rows() - 1),
                                                   layerColumnHeading(1));
        const std::optional<double> nbSelected = cellNumber(table.text(s, 1), 1);
        if (!nbSelected)
            return cellNotANumberMessage(table.text(s, 1), layerRowName(s, table.rows() - 1), layerColumnHeading(1));
        clip = gradedClipText(in.mode, in.graded, *nbAbove, *nbSelected);
        break;
    }
    }
    if (count < 1) return {};
    const int layers = table.rows() - 2;
    const double countBefore = layerCountBase(table, box);
    if (layers + count > kMaxLayers)
        return "The layer table holds at most " + std::to_string(kMaxLayers) + " layers: " + std::to_string(layers) +
               " and " + std::to_string(count) + " more are too many.";

    for (int j = s; j <= s + count - 1; ++j) table.addItem(blankSigned(j), j);
    table.setCurrentCell(s, 1);
    table.setSelectionEnd(s + count - 1, table.cols() - 1);
    table.setClip(clip);
    for (int j = s + count - 1; j <= table.rows() - 2; ++j) table.setText(j, 0, blankSigned(j));
    box.setLayerCountText(blankSigned(countBefore + count));
    return {};
}

}  // namespace quillan
