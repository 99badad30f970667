// One data file of a beam box: a raw count file or a NeXus run (chosen by the name's last
// four characters), read into FileHeader, FileCounts and FileChannelCount of the working
// record, with the check of its channel width against the window's.
#pragma once

#include "reduction/reduction_context.h"

#include <string>

namespace reduction {

// `name` is the name as the beam box lists it (lower-cased), possibly followed by a row suffix
// (";" and a row number); messages and the header name it. `typedName` is the same name as
// typed: the file is opened under it when it exists, else under `name`. FileChannelCount is 0
// when the file was not read (its message has then been shown).
void ReadDataFile(ReductionContext& ctx, const std::string& name, const std::string& typedName = {});

// The path to open: `typed` when such a file exists, else the typed folders with the file's
// name in lower case when that exists, else `lower` (all without suffix).
std::string pathToOpen(const std::string& lower, const std::string& typed);

}  // namespace reduction
