// Number texts of the suite: reading number texts, writing numbers for display, and the
// fixed-width fields of the calculation libraries. The decimal point is "." whatever the locale.
#pragma once

#include "common/fixed_fields.h"
#include "common/number_display.h"
#include "common/number_reading.h"
