// The spectrum to fit: a curve file (title line, then x, y, dy in columns 1-10, 12-21 and 23-32
// read as E10.5 fields) or the first spectrum of a NeXus run (nxentry/nxdata: "nxdata" and its
// abscissa "x_axis"), at most 3200 points, in single precision.
#pragma once

#include <string>
#include <vector>

namespace krestanf {

struct Spectrum {
    std::string title;   // 132 characters; blank for a NeXus run
    std::vector<float> x, y, dy;
    int size() const { return static_cast<int>(x.size()); }
};

// True when the name contains ".NEX", ".nex", ".NXS" or ".nxs" anywhere.
bool isNexusName(const std::string& name);

// Reads the spectrum named `name` (Windows or Linux form, relative to `folder`). Throws FitStop
// when the file cannot be read, a row's fields are not numbers, there are more than 3200 points,
// or a step of the NeXus reading fails (x_axis shorter than the spectrum included).
Spectrum readSpectrum(const std::string& folder, const std::string& name);

}  // namespace krestanf
