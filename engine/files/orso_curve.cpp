// Measured curves read from ORSO files.
#include "engine/files/orso_curve.h"

#include "engine/files/listing.h"

namespace sepdrin {

CurveText orsoCurveText(const std::string& bytes, const common::OrsoName& name, long long capacity)
{
    common::OrsoCurve curve;
    common::OrsoReadOptions options;
    options.capacity = static_cast<std::size_t>(capacity);
    const common::OrsoReadResult read = common::readOrsoText(bytes, name.file, name.dataSet, curve, options);
    if (!read.ok())
        throw EngineStop{" " + read.message};
    CurveText text;
    text.skippedNote = common::orsoSkippedRowsText(curve);
    text.title = curve.title;
    text.title.resize(kTitleLength, ' ');
    text.x = std::move(curve.k);
    text.r = std::move(curve.r);
    text.sigma = std::move(curve.sR);
    text.sQz = std::move(curve.sQz);
    for (double sigma : text.sigma)
        if (sigma == 0.0)
            text.zeroSigma = true;
    return text;
}

FitSettings orsoSettings(const FitSettings& settings)
{
    FitSettings inK = settings;
    inK.abscissaType = 2;
    return inK;
}

std::string orsoAbscissaLine(const FitSettings& settings)
{
    return freeLine({"ORSO file: points read in k, abscissa type", freeItem(settings.abscissaType), "not applied"});
}

}  // namespace sepdrin
