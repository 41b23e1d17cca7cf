#pragma once
// The numbers of the survey reports: rounded to hundredths, or as they are; null when not finite.
#include <cmath>

#include "base/json.h"

namespace mf::world {

// round(100·v)/100 with halves away from zero; null when not finite.
inline base::json::Value hundredths(double v) {
    const double r = std::round(100.0 * v) / 100.0;
    return std::isfinite(r) ? base::json::Value(r) : base::json::Value(nullptr);
}

// v itself; null when not finite.
inline base::json::Value finite_number(double v) {
    return std::isfinite(v) ? base::json::Value(v) : base::json::Value(nullptr);
}

}  // namespace mf::world
