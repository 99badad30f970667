// The measured curves of a fit: reading a data file, the zero-uncertainty rule, the point
// count guard, and the conversion and cleaning of a spectrum (NETOYA).
#pragma once

#include "engine/model/engine_data.h"
#include "engine/files/listing.h"

#include <string>

namespace sepdrin {

// The point lines of one data file, as read: title, and x, R, σ of every line (all of them,
// the count may exceed 500).
struct CurveText {
    std::string title;  // 132 characters
    std::vector<double> x, r, sigma;
    std::vector<double> sQz;  // an ORSO file's σ of Qz (NaN where it has none); empty for a curve file
    std::vector<reflectivity::TabulatedKernel> kernels;  // an ORSO file's kernel of each point in k, or empty
    bool zeroSigma = false;  // a line's σ is exactly 0
    std::string skippedNote;  // an ORSO file's rows not read ("43 rows of nan skipped"), or empty
};

// Reads a curve file's text; throws EngineStop naming the line that cannot be read.
CurveText parseCurveText(const std::string& bytes, const std::string& name);

// Converts the abscissa to k, reverses a decreasing curve, applies the error flag, cuts to
// [Kmin, Kmax], drops points of R ≤ 1E-7 and scales by coef. Throws EngineStop when no point
// is left. With `keepWeak` (the χ² cost of the methods past the step search) every point of a
// positive σ is kept, whatever its R. `leftOut` counts the points of the range dropped.
void convertAndClean(Spectrum& spectrum, const FitSettings& settings, int number, bool keepWeak = false,
                     int* leftOut = nullptr);

// How a call reads its data files. The four methods of the fitting program read curve and ORSO
// files of at most 500 points. The methods past the step search also read plain Q R dR [dQ]
// columns (dQ a full width at half maximum unless `dqSigma`), up to 100,000 points a data set,
// and the listing names the kind and the columns of every file read.
struct DataReading {
    bool plainColumns = false;
    bool dqSigma = false;
    long long capacity = kMaxPoints;
};
inline constexpr long long kMaxMethodPoints = 100000;

// A count of points as the listing writes it: five columns, or a blank and its digits where
// they do not fit.
std::string pointCountField(long long count);

// Reads spectrum 1 and, in a double fit, spectrum 2, with their listing lines. The listing
// starts as soon as data file 1 is open. May set the error flag to 1. True when a zero-σ
// message was written. Plain columns with an abscissa type other than Q stop the call.
bool readMeasuredCurves(const std::string& folder, const FitParameterFile& parameters, FitSettings& settings,
                        ListingLines& listing, Spectrum& spectrum1, Spectrum& spectrum2, bool keepWeak = false,
                        int* leftOut = nullptr, const DataReading& reading = {});

}  // namespace sepdrin
