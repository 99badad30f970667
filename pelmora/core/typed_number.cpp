// Refusing a typed text that is not one number.
#include "pelmora/core/typed_number.h"

#include "common/numtext.h"

namespace pelmora {

std::string notANumberText(const std::string& box, const std::string& text)
{
    return "Pb : " + box + " \xAB " + text + " \xBB n'est pas un nombre";
}

std::optional<double> typedBoxNumber(const std::string& box, const std::string& text, MessageSink& sink,
                                     const std::string& title, platform::Icon icon)
{
    if (std::optional<double> value = common::typedNumber(text))
        return value;
    sink.message(notANumberText(box, text), title, icon);
    return std::nullopt;
}

std::optional<ZoneLimits> typedZone(const MainTexts& texts, MessageSink& sink)
{
    ZoneLimits zone;
    const std::pair<const char*, const std::string*> boxes[] = {
        {kZoneXmin, &texts.Text8}, {kZoneXmax, &texts.Text9}, {kZoneYmin, &texts.Text10}, {kZoneYmax, &texts.Text11}};
    double* values[] = {&zone.xmin, &zone.xmax, &zone.ymin, &zone.ymax};
    for (std::size_t i = 0; i < 4; ++i) {
        std::optional<double> v = typedBoxNumber(boxes[i].first, *boxes[i].second, sink, "Attention",
                                                 platform::Icon::Information);
        if (!v) return std::nullopt;
        *values[i] = *v;
    }
    return zone;
}

}  // namespace pelmora
