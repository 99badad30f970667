// A plain data file of the methods past the step search: rows of Q R dR [dQ] (Q in Å⁻¹) as
// refnx, refl1d and anaklasis write them, and the rule that tells it from an ORSO file and a
// curve file.
#pragma once

#include "engine/files/measured_curves.h"

#include <cstddef>
#include <string>

namespace sepdrin {

enum class DataFileKind { Curve, Orso, PlainColumns };

// The kind of the data file `name` whose bytes are `bytes`: an ORSO name (".ort") or a file that
// begins with ORSO's first line is an ORSO file; a file whose first line starts with "#" or holds
// only numbers is plain columns; any other file is a curve file, its first line the title.
DataFileKind dataFileKind(const std::string& name, const std::string& bytes);

// Reads plain columns: numbers separated by blanks, tabs or a comma, "#" comment lines and blank
// lines skipped, every row of 3 or of 4 numbers as the first. x = Q, R, σ = dR, and sQz the σ of
// Q: dQ as written with `dqSigma`, else dQ / (2√(2 ln 2)) (a full width at half maximum); NaN in
// a file of 3 columns. The title is the file's name. Throws EngineStop naming the line of a row
// that is not such numbers, a dR ≤ 0, a dQ < 0, a Q not above the row's before, or the row past
// `capacity` points; and a file without a row.
CurveText plainColumnsText(const std::string& bytes, const std::string& name, bool dqSigma, std::size_t capacity);

}  // namespace sepdrin
