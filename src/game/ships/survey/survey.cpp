#include "game/ships/survey/survey.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "game/ships/sailing/hull.h"
#include "game/ships/ships.h"

namespace mf::game {
namespace {

using base::json::Value;

Value rounded(float v) {
    const float r = std::round(v);
    return std::isfinite(r) ? Value(static_cast<double>(r)) : Value(nullptr);
}

Value::Array position_row(const NamedPosition& e) {
    return {Value(e.name), rounded(e.position.x), rounded(e.position.y), rounded(e.position.z)};
}

Value number(float v) {
    return std::isfinite(v) ? Value(static_cast<double>(v)) : Value(nullptr);
}

// The sort key of the total order of floats: negative values reversed below the positive ones.
int32_t survey_order_key(float v) {
    int32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits < 0 ? bits ^ 0x7fffffff : bits;
}

float squared_distance(glm::vec3 p, glm::vec3 r) {
    const float dx = p.x - r.x, dy = p.y - r.y, dz = p.z - r.z;
    return (dy * dy + dx * dx) + dz * dz;
}

}  // namespace

Value::Array fleet_position_rows(std::span<const NamedPosition> entries, size_t n) {
    Value::Array rows;
    for (size_t i = 0; i < std::min(entries.size(), n); ++i)
        rows.push_back(Value(position_row(entries[i])));
    return rows;
}

Value::Array fleet_distance_rows(std::span<const NamedPosition> entries, size_t n, glm::vec3 reference) {
    Value::Array rows;
    for (size_t i = 0; i < std::min(entries.size(), n); ++i) {
        Value::Array row = position_row(entries[i]);
        row.push_back(rounded(std::sqrt(squared_distance(entries[i].position, reference))));
        rows.push_back(Value(std::move(row)));
    }
    return rows;
}

Value fleet_report(size_t cells_surveyed, std::span<const NamedPosition> spot_fleet,
                   std::span<const NamedPosition> spawn_fleet, glm::vec3 spawn) {
    std::map<std::string, size_t, std::less<>> counts;
    for (const NamedPosition& e : spot_fleet)
        ++counts[e.name];
    Value::Object found;
    for (const auto& [what, count] : counts)
        found.emplace(what, Value(count));
    std::vector<NamedPosition> near(spawn_fleet.begin(), spawn_fleet.end());
    std::stable_sort(near.begin(), near.end(), [&](const NamedPosition& a, const NamedPosition& b) {
        return survey_order_key(squared_distance(a.position, spawn)) <
               survey_order_key(squared_distance(b.position, spawn));
    });
    return Value(Value::Object{
        {"cells_surveyed", Value(cells_surveyed)},
        {"found", Value(std::move(found))},
        {"nearest", Value(fleet_position_rows(spot_fleet, 6))},
        {"spawn", Value(Value::Array{rounded(spawn.x), rounded(spawn.y), rounded(spawn.z)})},
        {"near_spawn", Value(fleet_distance_rows(near, 10, spawn))},
    });
}

Value hull_scale_report() {
    Value::Array rows;
    const std::vector<HullSpec>& hulls = load_ship_hulls();
    for (size_t kind = 0; kind < hulls.size(); ++kind) {
        const HullSpec& h = hulls[kind];
        rows.push_back(Value(Value::Object{{"ship", Value(ship_display_name(static_cast<uint8_t>(kind)))},
                                           {"length_m", number(h.length)},
                                           {"beam_m", number(h.beam)},
                                           {"top_m", number(h.top)},
                                           {"deck_m", number(h.deck)},
                                           {"draft_m", number(h.waterline)}}));
    }
    return Value(std::move(rows));
}

}  // namespace mf::game
