#include "probe/runner/survey_checks.h"

#include <algorithm>
#include <cmath>

namespace mf::probe {

using base::json::Value;

namespace {

// A non-negative integer member of at least `least`.
bool count_at_least(const Value& o, std::string_view key, uint64_t least) {
    const Value* v = o.find(key);
    const auto* n = v ? std::get_if<uint64_t>(&v->data) : nullptr;
    return n && *n >= least;
}

// Any number member, as a double.
std::optional<double> number(const Value* v) {
    if (!v) return std::nullopt;
    return v->as_number();
}

const Value* member(const Value& v, std::string_view a, std::string_view b) {
    const Value* outer = v.find(a);
    return outer ? outer->find(b) : nullptr;
}

}  // namespace

Result<void> check_biome_survey(const Value& survey) {
    const Value* seeds = survey.find("seeds");
    if (!seeds || !seeds->as_array()) return {};
    for (const Value& e : *seeds->as_array()) {
        // max_cliff_m is an integer either sign; a negative one is below 12 anyway.
        if (!count_at_least(e, "land_ecozones", 9) || !count_at_least(e, "max_cliff_m", 12) ||
            !count_at_least(e, "strata_kinds", 6))
            return fail("Biome survey below expectations: " + base::json::to_compact(e));
    }
    return {};
}

Result<void> check_seaside_report(bool biomes_world, const Value& report) {
    if (!biomes_world) return {};
    const auto cliffs = number(member(report, "coast", "cliff_coast_pct"));
    const Value* coast = report.find("coast");
    const auto wheat = number(member(report, "fields", "wheat_m2"));
    const bool ok = cliffs && *cliffs >= 15.0 && coast && count_at_least(*coast, "islets", 10) &&
                    count_at_least(*coast, "arches", 1) && wheat && *wheat > 0.0;
    if (!ok) return fail("Coast ambiance below expectations: " + base::json::to_compact(report));
    return {};
}

bool sunset_reddened(const std::array<float, 3>& day, const std::array<float, 3>& sunset) {
    return sunset[0] / sunset[2] > day[0] / day[2] + 0.08f;
}

Value frame_time_summary(std::vector<float> samples) {
    std::sort(samples.begin(), samples.end());
    Value::Object o;
    const size_t n = samples.size();
    o.emplace("n", Value(uint64_t(n)));
    o.emplace("median", n ? Value(double(samples[n / 2])) : Value(nullptr));
    o.emplace("p95", n ? Value(double(samples[n - 1])) : Value(nullptr));
    return Value(std::move(o));
}

}  // namespace mf::probe
