// Wavelengths of channels and the time-of-flight parameters dialog.
#include "pelmora/core/time_of_flight.h"

#include "common/numtext.h"
#include "pelmora/core/typed_number.h"
#include "platform/trim.h"

namespace pelmora {

double wavelength(const TofParameters& tof, double channel)
{
    double delay = tof.delay;
    double width = tof.channelWidth;
    double distance = tof.distance;
    return (delay + (channel - 0.5) * width) / (distance * 253.0);
}

std::string channelText(int channel, bool asWavelength, const TofParameters& tof)
{
    if (!asWavelength || tof.distance == 0.0f)
        return common::generalText(channel);
    return common::generalText(wavelength(tof, channel)).substr(0, 7);
}

std::string cursorReadOut(int c, int r, std::int32_t count, bool xAsWavelength, bool yAsWavelength,
                          const TofParameters& tof)
{
    return "   Curseur:\r\n X=" + channelText(c, xAsWavelength, tof) + "\r\n Y=" +
           channelText(r, yAsWavelength, tof) + "\r\n Z=" + common::generalText(count);
}

void loadTofBoxes(TofBoxes& boxes, const TofParameters& tof)
{
    boxes.Text_retard = common::generalText(tof.delay);
    boxes.Text_canalwidth = common::generalText(tof.channelWidth);
    boxes.Text_distance = common::generalText(tof.distance);
}

std::string applyTofBoxes(TofBoxes& boxes, TofParameters& tof)
{
    // Each box must hold one number before anything is taken; an empty width or distance keeps
    // its own refusal below.
    const std::pair<const char*, const std::string*> typed[] = {{kDelayBox, &boxes.Text_retard},
                                                                {kChannelWidthBox, &boxes.Text_canalwidth},
                                                                {kDistanceBox, &boxes.Text_distance}};
    for (const auto& [box, text] : typed) {
        const bool emptyMeansRefused = text != &boxes.Text_retard && platform::trimBlanksAndTabs(*text).empty();
        if (!emptyMeansRefused && !common::typedSingle(*text))
            return notANumberText(box, *text);
    }
    // Nothing is taken before all three are: a refused OK leaves every parameter in use.
    const auto delay = static_cast<float>(common::numericValue(boxes.Text_retard));
    const auto width = static_cast<float>(common::numericValue(boxes.Text_canalwidth));
    if (!(width > 0.0f)) {
        boxes.Text_canalwidth.clear();
        return "Pb channel width";
    }
    const auto distance = static_cast<float>(common::numericValue(boxes.Text_distance));
    if (!(distance > 0.0f)) {
        boxes.Text_distance.clear();
        return "Pb distance";
    }
    tof.delay = delay;
    tof.channelWidth = width;
    tof.distance = distance;
    return {};
}

}  // namespace pelmora
