// Checks, band widths and legends of the linear and logarithmic plots.
#include "pelmora/core/plot_plan.h"

#include "common/numtext.h"
#include "pelmora/core/statistics.h"
#include "pelmora/core/typed_number.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace pelmora {

const std::array<Rgb, 9> kLinearPalette{{{0, 0, 0},
                                         {191, 191, 191},
                                         {255, 255, 0},
                                         {0, 255, 255},
                                         {0, 255, 0},
                                         {255, 0, 255},
                                         {255, 0, 0},
                                         {0, 0, 255},
                                         {127, 127, 127}}};
const std::array<Rgb, 9> kLogPalette{{{0, 0, 0},
                                      {255, 255, 255},
                                      {255, 255, 0},
                                      {0, 255, 255},
                                      {0, 255, 0},
                                      {255, 0, 255},
                                      {255, 0, 0},
                                      {0, 0, 255},
                                      {0, 0, 0}}};
const std::array<Rgb, 8> kSwatchColours{{{0xE0, 0xE0, 0xE0},
                                         {255, 255, 0},
                                         {0, 255, 255},
                                         {0, 255, 0},
                                         {255, 0, 255},
                                         {255, 0, 0},
                                         {0, 0, 255},
                                         {0x80, 0x80, 0x80}}};

namespace {

const char* const kAttention = "Attention";

void refuse(MessageSink& sink, const char* text) { sink.message(text, kAttention, platform::Icon::Information); }

// A typed colour-scale limit rounded to a count; empty beyond the counts a map holds (32 bits).
std::optional<std::int64_t> roundedLimit(double value)
{
    const double r = std::nearbyint(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        return std::nullopt;
    return static_cast<std::int64_t>(r);
}

// The colour scale Text12, Text13 as numbers within the counts of a map; the first that is not
// is refused, naming its box and the range. `log`: a Zmin of 1 or less, which the log plot
// replaces by min > 0, is not looked at.
bool typedScale(MainTexts& texts, double& zmin, double& zmax, MessageSink& sink, bool log)
{
    if (!typedBoxNumbers({{kScaleZmin, texts.Text12, zmin}, {kScaleZmax, texts.Text13, zmax}}, sink, kAttention,
                         platform::Icon::Information))
        return false;
    for (auto [box, text, value] : {std::tuple{kScaleZmin, &texts.Text12, zmin}, std::tuple{kScaleZmax, &texts.Text13, zmax}}) {
        if (!roundedLimit(value) && !(log && text == &texts.Text12 && value <= 1)) {
            sink.message(outOfRangeText(box, *text, "de -2147483648 \xE0 2147483647"), kAttention,
                         platform::Icon::Information);
            return false;
        }
    }
    return true;
}

int clampBand(double k)
{
    if (!(k >= 1))
        return 1;
    if (k > 8)
        return 8;
    return static_cast<int>(k);
}

}  // namespace

std::optional<PictureScale> displayedScale(const MainTexts& texts)
{
    const std::optional<double> a = common::typedNumber(texts.Text4), b = common::typedNumber(texts.Text5);
    const std::optional<double> c = common::typedNumber(texts.Text6), d = common::typedNumber(texts.Text7);
    if (!a || !b || !c || !d)
        return std::nullopt;
    PictureScale s;
    s.left = *a - 1;
    s.right = *b;
    s.top = *d;
    s.bottom = *c - 1;
    return s;
}

int PlotPlan::band(std::int32_t count) const
{
    if (kind == PlotKind::Linear)
        return clampBand(std::trunc(static_cast<double>(count - zmin) / static_cast<double>(step)) + 1);
    if (count <= 0)
        return 1;
    return clampBand(std::trunc((std::log(static_cast<double>(count)) - lnZmin) / (std::log(10.0) * logStep)) + 1);
}

PlotPlan planPlot(PlotKind kind, MapRecord& record, MainTexts& texts, MessageSink& sink)
{
    PlotPlan plan;
    plan.kind = kind;
    if (record.mapLoaded != 1) {
        refuse(sink, "Pas de fichier lu");
        return plan;
    }
    const std::optional<ZoneLimits> shown = limitsInMap(record, texts, MapLimits::Displayed, sink);
    if (!shown)
        return plan;
    plan.a = shown->xmin;
    plan.b = shown->xmax;
    plan.c = shown->ymin;
    plan.d = shown->ymax;
    plan.scale = {plan.a - 1, plan.d, plan.b, plan.c - 1};
    plan.checked = true;

    if (kind == PlotKind::Linear) {
        if (record.minCount >= record.maxCount)
            return plan;
        double typedZmin = 0, typedZmax = 0;
        if (!typedScale(texts, typedZmin, typedZmax, sink, false))
            return plan;
        record.colourTable = kLinearPalette;
        const std::int64_t zmin = *roundedLimit(typedZmin);
        const std::int64_t zmax = *roundedLimit(typedZmax);
        if (zmin >= zmax) {
            refuse(sink, "zmin > Zmax");
            return plan;
        }
        plan.zmin = zmin;
        plan.step = zmax == zmin + 1 ? 1 : (zmax - zmin) / 8 + 1;
        texts.Text14[0] = texts.Text12;
        for (int i = 1; i <= 8; ++i)
            texts.Text14[static_cast<std::size_t>(i)] = common::generalText(zmin + i * plan.step);
        plan.draw = true;
        return plan;
    }

    if (!(record.minPositive < record.maxCount))
        return plan;
    double zmin = 0, zmax = 0;
    if (!typedScale(texts, zmin, zmax, sink, true))
        return plan;
    record.colourTable = kLogPalette;
    if (zmin <= 1) {
        texts.Text12 = common::generalText(record.minPositive);
        zmin = record.minPositive;
    }
    if (zmin >= zmax) {
        refuse(sink, "zmin > Zmax");
        return plan;
    }
    const double ln10 = std::log(10.0);
    plan.lnZmin = std::log(zmin);
    plan.logStep = (std::log(zmax) - plan.lnZmin) / (8 * ln10);
    texts.Text14[0] = " 0";
    for (int i = 1; i <= 8; ++i)
        texts.Text14[static_cast<std::size_t>(i)] = common::generalText(plan.lnZmin / ln10 + i * plan.logStep);
    plan.draw = true;
    return plan;
}

void forEachDisplayedCell(const PlotPlan& plan, const CountMap& map,
                          const std::function<void(double x, double y, int band)>& draw)
{
    if (!plan.draw)
        return;
    for (double y = plan.c; y <= plan.d; y += 1) {
        double yIndex = std::nearbyint(y);
        if (yIndex > map.ny())
            break;
        if (yIndex < 1)
            continue;
        for (double x = plan.a; x <= plan.b; x += 1) {
            double xIndex = std::nearbyint(x);
            if (xIndex > map.nx())
                break;
            if (xIndex < 1)
                continue;
            draw(x, y, plan.band(map.at(static_cast<int>(xIndex), static_cast<int>(yIndex))));
        }
    }
}

}  // namespace pelmora
