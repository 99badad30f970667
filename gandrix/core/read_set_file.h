// Reading a data set's file: the kind of file is chosen by the end of its name (NeXus run
// file, ORSO reflectivity file, raw count file, binary 1-D file, otherwise curve file).
#pragma once

#include <string>

#include "gandrix/core/data_set.h"
#include "gandrix/core/messages.h"

namespace gandrix {

enum class SetFileKind { NeXus, RawCount, Binary1D, Curve, Orso };

struct SetFileChoice {
    SetFileKind kind = SetFileKind::Curve;
    std::string filePart;  // the NeXus file name without its ";" suffix (trimmed)
    int row = 1;           // NeXus row, 1 = the first spectrum
    std::string logName;   // NXlog group of a suffix longer than three characters
};

// The kind of a set's file name as stored: a trimmed name ending in ".NXS" or ".NEX" (before any
// ";suffix", any case) is a NeXus run file; one ending in ".ORT" (any case, before any ";data
// set") an ORSO reflectivity file; otherwise the name as stored ending in ".DAT" is a
// raw count file, in ".1D" a binary 1-D file, and anything else a curve file.
SetFileChoice chooseSetFile(const std::string& storedName);

// Reads the file of a set into points (RawX, RawY, RawDY from index 1, PointCount) and its
// first line. Shows its own message and returns false on failure ("Nexus read error", the file
// name followed by the error description, ...).
bool ReadSetFile(const std::string& fileName, SetPoints& points, std::string& firstLine, Messages& messages);

}  // namespace gandrix
