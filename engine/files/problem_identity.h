// What defines the problem a chain samples, kept in the chain's header so that a resume of
// another problem is refused: the data files (name and a checksum of their bytes), the cost,
// smearing and resolution source, every setting of the fit parameter file that shapes the
// likelihood or the prior, and every value of the layer table that is not fitted.
//
// In the chain it is the third header line:
//   # problem <name>=<value> <name>=<value> ...
// numbers in the shortest form that reads back to the same double, file names with a blank, "%"
// or "=" written as %20, %25 and %3D. The entries of a problem: problem/problem_entries.h.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sepdrin {

using ProblemEntries = std::vector<std::pair<std::string, std::string>>;

// A text as an entry's value holds it: a blank, "%", "=" or a tab written as %20, %25, %3D, %09.
std::string problemEntryText(const std::string& text);

// The header line, CR LF, and the entries it gives back (a line that is not one: empty).
std::string problemLineText(const ProblemEntries& entries);
ProblemEntries readProblemLine(const std::string& line);

// Empty when `now` is the problem of `chain`; else the first difference, in words: "data_1 was
// data1.dat, now substrate.txt", "the bytes of data1.dat changed", "Nb1_3 was 0.0207, now 0.03",
// "roughness_min was given, now none".
std::string problemDifference(const ProblemEntries& chain, const ProblemEntries& now);

// 64-bit FNV-1a of bytes, as 16 hexadecimal digits.
std::string contentChecksum(const std::string& bytes);

}  // namespace sepdrin
