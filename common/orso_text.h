// The text of ORSO files is UTF-8; the suite keeps texts as Latin-1 bytes (its files and
// windows). The conversions between the two for titles, names and file names.
#pragma once

#include <string>
#include <string_view>

namespace common {

// A UTF-8 text as Latin-1: each character above U+00FF becomes "?". A text that is not valid
// UTF-8 is taken as Latin-1 already and kept as it is.
std::string orsoToLatin1(std::string_view utf8);

// A Latin-1 text as UTF-8.
std::string latin1ToOrso(std::string_view latin1);

}  // namespace common
