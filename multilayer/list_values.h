// Lines of the run's text files, and their free-form numbers (common/free_form.h): the first
// value of a line, ended by a blank, a comma, a slash or the end of the line, written with or
// without point or exponent.
#pragma once

#include "common/file_io.h"
#include "common/free_form.h"

namespace vostane {

using common::splitLines;
using common::firstReal;
using common::firstInteger;
using common::isBlankLine;

}  // namespace vostane
