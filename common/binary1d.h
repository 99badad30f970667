// The binary 1-D file (".1D"): a 496-byte header that is not read, then little-endian 8-byte
// reals: the x values up to two consecutive zeros, then one y value per x; dy = sqrt(y).
#pragma once

#include "common/curve_file.h"

#include <string>

namespace common {

enum class Binary1DError { None, Open, TooManyPoints, Truncated, BadValue };

struct Binary1DResult {
    Binary1DError error = Binary1DError::None;
    std::string description;   // error description ("File not found", "Input past end of file")
    int code = 0;              // the system's error number for Open
    // BadValue: the first point (1-based) whose x, or else y, a single-precision real cannot
    // hold (NaN, an infinity, a magnitude that rounds beyond 3.4028235E+38: the magnitudes up to
    // the midpoint above it read as it); description "Not a number" or "Overflow".
    std::size_t point = 0;
    bool inY = false;
    bool ok() const { return error == Binary1DError::None; }
};

// Reads a binary 1-D file. `capacity` counts the stored x values including the terminating
// pair of zeros, so at most capacity - 2 points are read (2498 with the viewer's 2500). The
// curve's title is the file name as passed; dy = sqrt(|y|). A single 0 inside the x list is an
// ordinary abscissa. On failure `curve` is left as it was: a file without the terminating pair
// or without all its y values is Truncated, a longer x list is TooManyPoints, and a point whose
// x or y is not a number that a single-precision real holds is BadValue (never an infinity).
Binary1DResult readBinary1DFile(const std::string& fileName, CurveData& curve, std::size_t capacity = 2500);

// The plot viewer's reading: true, or false with the message to show (open failure: file name
// and error description; truncated or a bad value: read message with its description, as
// "...: Read error : Overflow"; too long: capacity message naming the point capacity).
bool readBinary1DFileForViewer(const std::string& fileName, CurveData& curve, std::string& message,
                               std::size_t capacity = 2500);

}  // namespace common
