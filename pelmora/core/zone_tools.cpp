// Zone sum and resets.
#include "pelmora/core/zone_tools.h"

#include "common/number_display.h"

#include <cmath>

namespace pelmora {

namespace {

bool refuse(MessageSink& sink, const char* text)
{
    sink.message(text, "Attention", platform::Icon::Information);
    return false;
}

}  // namespace

long long zoneSum(const MapRecord& record, const ZoneLimits& zone)
{
    long long sum = 0;
    for (double x = zone.xmin; x <= zone.xmax; x += 1.0) {
        for (double y = zone.ymin; y <= zone.ymax; y += 1.0)
            sum += record.map.valueOrZero(std::llrint(x), std::llrint(y));
    }
    return sum;
}

bool ValidSum(const MapRecord& record, MainTexts& texts, MessageSink& sink)
{
    if (record.mapLoaded != 1)
        return refuse(sink, "Pas de fichier lu");
    const std::optional<ZoneLimits> zone = limitsInMap(record, texts, MapLimits::Zone, sink);
    if (!zone)
        return false;
    sink.repaintChance();
    texts.Text15 = common::generalText(zoneSum(record, *zone));
    return true;
}

void resetXY(MapRecord& record, MainTexts& texts)
{
    texts.Text8 = texts.Text10 = texts.Text4 = texts.Text6 = " 1";
    texts.Text7 = common::generalText(record.ny());
    texts.Text9 = common::generalText(record.nx());
    texts.Text11 = common::generalText(record.ny());
    texts.Text5 = common::generalText(record.nx());
    record.hiddenLines = {1, 1, 1, 1};
}

void resetZ(const MapRecord& record, MainTexts& texts)
{
    texts.Text12 = common::generalText(record.minCount);
    texts.Text13 = common::generalText(record.maxCount);
}

bool zoomToZone(const MapRecord& record, MainTexts& texts, MessageSink& sink)
{
    // Without a map the plot that follows says so.
    if (record.mapLoaded == 1 ? !limitsInMap(record, texts, MapLimits::Zone, sink) : !typedZone(texts, sink))
        return false;
    texts.Text4 = texts.Text8;
    texts.Text5 = texts.Text9;
    texts.Text6 = texts.Text10;
    texts.Text7 = texts.Text11;
    return true;
}

}  // namespace pelmora
