#pragma once
// The numbers of the survey reports: rounded to hundredths, or as they are; null when not finite.
#include <cmath>

#include "base/json.h"
#include "base/report_numbers.h"

namespace mf::world {

// round(100·v)/100 with halves away from zero; null when not finite.
inline base::json::Value hundredths(double v) {
    return base::json::rounded_or_null(v, 100.0);
}

using base::json::finite_or_null;

}  // namespace mf::world
