// The transforms of a data set: its abscissa (multiplier, offset or 2*pi*sin(theta)/X, power,
// log10, shift), its values (multiplier, offset, power or times X**p, log10, shift) and the
// ends of its error bars. Results are single precision; pi is taken as 3.14159.
#pragma once

#include "gandrix/core/data_set.h"

namespace gandrix {

// Each acts on the first points.PointCount points and must run in this order. They throw
// TreatmentError (arithmetic.h) at an arithmetic error; points done so far keep their values.
void TransformX(const DataSet& set, SetPoints& points);
void TransformY(const DataSet& set, SetPoints& points);
void TransformErrors(const DataSet& set, SetPoints& points);

}  // namespace gandrix
