#pragma once
// The numbers of the JSON reports (surveys, probes, statistics): as they are or rounded to a
// scale, and null where they are not finite.
#include <cmath>

#include "base/json.h"

namespace mf::base::json {

// v itself; null when it is not finite.
inline Value finite_or_null(double v) {
    return std::isfinite(v) ? Value(v) : Value(nullptr);
}

// round(v · scale) / scale with halves away from zero.
inline double rounded_to_scale(double v, double scale) {
    return std::round(v * scale) / scale;
}

// rounded_to_scale(v, scale); null when that is not finite.
inline Value rounded_or_null(double v, double scale) {
    const double r = rounded_to_scale(v, scale);
    return std::isfinite(r) ? Value(r) : Value(nullptr);
}

}  // namespace mf::base::json
