#include "probe/terrain/hauteur.h"

#include <cmath>
#include <optional>
#include <string>

#include "world/lod/height_survey.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr int64_t kGreatRange = 300;
constexpr int64_t kTitanTables = 280;
constexpr double kFarMapError = 6.0;
constexpr double kChunkGrowth = 400.0;

// A JSON integer that fits a signed 64-bit value; floats do not count.
std::optional<int64_t> whole(const Value* v) {
    if (!v) return std::nullopt;
    if (const auto* i = std::get_if<int64_t>(&v->data)) return *i;
    if (const auto* u = std::get_if<uint64_t>(&v->data); u && *u <= static_cast<uint64_t>(INT64_MAX))
        return static_cast<int64_t>(*u);
    return std::nullopt;
}

std::optional<double> number(const Value* v) {
    if (!v) return std::nullopt;
    return v->as_number();
}

const Value* member(const Value* v, std::string_view key) {
    return v && v->as_object() ? v->find(key) : nullptr;
}

}  // namespace

Result<void> check_height_survey(const Value& r) {
    int64_t highest = 0;
    if (const Value* s = member(&r, "summits"); s && s->as_array() && !s->as_array()->empty())
        highest = whole(member(&s->as_array()->front(), "height")).value_or(0);
    if (highest < kGreatRange)
        return fail("No great range: the highest summit is " + std::to_string(highest) + " m");

    std::optional<int64_t> tables;
    if (const Value* marks = member(&r, "landmarks"); marks && marks->as_array()) {
        for (const Value& m : *marks->as_array()) {
            const Value* kind = member(&m, "kind");
            if (!kind || !kind->as_string() || *kind->as_string() != "titan-tablelands") continue;
            if (const auto h = whole(member(&m, "max_height"))) tables = tables ? std::max(*tables, *h) : *h;
        }
    }
    if (tables.value_or(0) < kTitanTables)
        return fail("Titan tables only " + std::to_string(tables.value_or(0)) + " m");

    if (const Value* far = member(&r, "far_map_heights"); far && far->as_array()) {
        for (const Value& e : *far->as_array()) {
            const std::optional<double> err = number(member(&e, "error_m"));
            if (!err || !(*err <= kFarMapError))
                return fail("Far map height off: " + base::json::to_compact(e));
        }
    }

    // The survey writes its chunk costs under "chunk".
    if (const Value* chunks = member(&r, "chunk"); chunks && chunks->as_object()) {
        for (const auto& [key, v] : *chunks->as_object()) {
            const std::optional<double> ms = number(member(&v, "grow_ms"));
            if (!ms || !(*ms < kChunkGrowth))
                return fail("Chunk " + key + " too slow: " + base::json::to_compact(v));
        }
    }
    return {};
}

Result<Value> run_hauteur_probe(uint64_t seed) {
    Value report = world::survey_heights(seed);
    if (auto c = check_height_survey(report); !c) return fail(std::move(c.error()));
    return report;
}

}  // namespace mf::probe
