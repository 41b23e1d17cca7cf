#include "world/far/far_statistics.h"

#include <algorithm>
#include <cmath>

#include "base/report_numbers.h"

namespace mf::world {
namespace {

using base::json::finite_or_null;
using base::json::Value;

}  // namespace

Value far_pop_statistics(std::vector<float> jumps) {
    std::sort(jumps.begin(), jumps.end());
    const size_t n = jumps.size();
    float sum = -0.0f;
    for (float v : jumps)
        sum += v;
    Value::Object o;
    o["max_m"] = finite_or_null(n ? jumps.back() : 0.0f);
    o["p99_m"] = finite_or_null(n ? jumps[n * 99 / 100] : 0.0f);
    o["mean_m"] = finite_or_null(sum / float(std::max<size_t>(n, 1)));
    o["samples"] = Value(uint64_t{n});
    return Value(std::move(o));
}

Value far_seam_statistics(std::vector<float> errors) {
    std::sort(errors.begin(), errors.end());
    const size_t n = errors.size();
    std::vector<float> abs_errors;
    abs_errors.reserve(n);
    float sum = -0.0f;
    for (float e : errors) {
        abs_errors.push_back(std::fabs(e));
        sum += std::fabs(e);
    }
    std::sort(abs_errors.begin(), abs_errors.end());
    Value::Object o;
    o["mean_abs"] = n ? finite_or_null(sum / float(n)) : Value(-0.0);
    o["p95_abs"] = finite_or_null(n ? abs_errors[n * 95 / 100] : 0.0f);
    o["min"] = n ? finite_or_null(errors.front()) : Value(nullptr);
    o["median"] = n ? finite_or_null(errors[n / 2]) : Value(nullptr);
    o["max"] = n ? finite_or_null(errors.back()) : Value(nullptr);
    o["samples"] = Value(uint64_t{n});
    return Value(std::move(o));
}

}  // namespace mf::world
