// Refusing a typed text that is not one number.
#include "pelmora/core/typed_number.h"

#include "common/numtext.h"

#include <cmath>

namespace pelmora {

std::string notANumberText(const std::string& box, const std::string& text)
{
    return "Pb : " + box + " \xAB " + text + " \xBB n'est pas un nombre";
}

std::string outOfRangeText(const std::string& box, const std::string& text, const std::string& range)
{
    return "Pb : " + box + " \xAB " + text + " \xBB hors limites : " + range;
}

std::string wholeRange(long long low, long long high)
{
    return "nombre entier de " + std::to_string(low) + " \xE0 " + std::to_string(high);
}

std::optional<double> typedBoxNumber(const std::string& box, const std::string& text, MessageSink& sink,
                                     const std::string& title, platform::Icon icon)
{
    if (std::optional<double> value = common::typedNumber(text))
        return value;
    sink.message(notANumberText(box, text), title, icon);
    return std::nullopt;
}

bool typedBoxNumbers(std::initializer_list<TypedBox> boxes, MessageSink& sink, const std::string& title,
                     platform::Icon icon)
{
    for (const TypedBox& b : boxes) {
        const std::optional<double> value = typedBoxNumber(b.box, b.text, sink, title, icon);
        if (!value) return false;
        b.value = *value;
    }
    return true;
}

std::optional<ZoneLimits> typedZone(const MainTexts& texts, MessageSink& sink)
{
    ZoneLimits zone;
    if (!typedBoxNumbers({{kZoneXmin, texts.Text8, zone.xmin},
                          {kZoneXmax, texts.Text9, zone.xmax},
                          {kZoneYmin, texts.Text10, zone.ymin},
                          {kZoneYmax, texts.Text11, zone.ymax}},
                         sink, "Attention", platform::Icon::Information))
        return std::nullopt;
    return zone;
}

std::optional<ZoneLimits> limitsInMap(const MapRecord& record, const MainTexts& texts, MapLimits which,
                                      MessageSink& sink)
{
    const bool zone = which == MapLimits::Zone;
    const char* names[] = {zone ? kZoneXmin : kDisplayedXmin, zone ? kZoneXmax : kDisplayedXmax,
                           zone ? kZoneYmin : kDisplayedYmin, zone ? kZoneYmax : kDisplayedYmax};
    const std::string* boxes[] = {zone ? &texts.Text8 : &texts.Text4, zone ? &texts.Text9 : &texts.Text5,
                                  zone ? &texts.Text10 : &texts.Text6, zone ? &texts.Text11 : &texts.Text7};
    ZoneLimits l;
    double* values[] = {&l.xmin, &l.xmax, &l.ymin, &l.ymax};
    auto refuse = [&](const std::string& text) -> std::optional<ZoneLimits> {
        sink.message(text, "Attention", platform::Icon::Information);
        return std::nullopt;
    };
    if (!typedBoxNumbers({{names[0], *boxes[0], *values[0]},
                          {names[1], *boxes[1], *values[1]},
                          {names[2], *boxes[2], *values[2]},
                          {names[3], *boxes[3], *values[3]}},
                         sink, "Attention", platform::Icon::Information))
        return std::nullopt;
    const int nx = record.nx(), ny = record.ny();
    // A limit names a cell: a fraction would put a cell where another one lies.
    for (int i = 0; i < 4; ++i)
        if (*values[i] != std::trunc(*values[i]))
            return refuse(outOfRangeText(names[i], *boxes[i], wholeRange(1, i < 2 ? nx : ny)));
    const std::string xAbove = "Xmax >" + common::generalText(nx), yAbove = "Ymax >" + common::generalText(ny);
    if (l.xmin < 1) return refuse("Xmin < 1");
    if (zone) {
        if (l.xmax > nx) return refuse(xAbove);
        if (l.xmax < l.xmin) return refuse("Xmax < Xmin");
        if (l.ymin < 1) return refuse("Ymin < 1");
        if (l.ymax > ny) return refuse(yAbove);
        if (l.ymax < l.ymin) return refuse("Ymax < Ymin");
        return l;
    }
    if (l.xmin > l.xmax) return refuse("Xmin > Xmax");
    if (l.xmax > nx) return refuse(xAbove);
    if (l.ymin < 1) return refuse("Ymin < 1");
    if (l.ymin > l.ymax) return refuse("Ymin > Ymax");
    if (l.ymax > ny) return refuse(yAbove);
    return l;
}

}  // namespace pelmora
