#pragma once
// Small conversions the probe reports share.

#include <cmath>

#include "base/json.h"

namespace mf::probe {

// A measure that could not be taken (no samples, a division by zero) reads as null in a report,
// never as NaN or infinity, which JSON cannot hold.
inline base::json::Value finite_or_null(double v) {
    return std::isfinite(v) ? base::json::Value(v) : base::json::Value(nullptr);
}

}  // namespace mf::probe
