// The run tag that names an instrument run ("TV1234.05": "TV", run number in 4 digits, ".",
// a 2-digit counter), the file names derived from it and the run-tag title of a curve.
#pragma once

#include <optional>
#include <string>

namespace common {

// "TV" + run number (4 digits, 0-padded) + "." + counter (2 digits, 0-padded): TV1234.05.
std::string runTag(int run, int counter);

// File names of a run, in lower case: rawCountFileName(1234) == "tv1234.dat",
// curveFileName(1234, 5) == "tv1234.05".
std::string rawCountFileName(int run);
std::string curveFileName(int run, int counter);

// The next derived output name: a name whose last four characters, upper-cased, are ".DAT"
// gives the name with ".00" in their place; a name ending in "." and a counter gives the counter
// plus one in two digits (tv1234.05 -> tv1234.06). Leading and trailing blanks are removed
// first. nullopt for a name that ends in neither (tv1234.5, file.txt), and for the counter 99.
std::optional<std::string> nextDerivedName(const std::string& name);

// The run-tag title of the calculation libraries: `name` taken as 20 characters and `title` as
// 132. With p the position of the rightmost "." among positions 6 to 20 of the name, positions
// p-4..p-1 read as the run number and p+1..p+2 as the counter (blanks ignored, all blank 0);
// when both read, the result is runTag(run, counter) followed by characters 10 to 132 of the
// title; otherwise the title unchanged (132 characters).
std::string runTagTitle(const std::string& name, const std::string& title);

}  // namespace common
