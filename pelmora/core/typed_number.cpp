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

}  // namespace pelmora
