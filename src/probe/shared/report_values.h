#pragma once
// Small conversions the probe reports share.

#include <cmath>

#include "base/json.h"
#include "base/report_numbers.h"

namespace mf::probe {

// A measure that could not be taken (no samples, a division by zero) reads as null in a report,
// never as NaN or infinity, which JSON cannot hold.
using base::json::finite_or_null;

}  // namespace mf::probe
