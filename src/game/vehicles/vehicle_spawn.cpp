#include "game/vehicles/vehicle_spawn.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "base/panic.h"
#include "base/switches.h"
#include "game/core/cells.h"
#include "game/core/events.h"
#include "game/core/sight/water_probe.h"
#include "game/records/catalogues/vehicle_catalogue.h"
#include "game/records/text.h"
#include "game/records/tick_step.h"
#include "game/vehicles/spawn_candidates.h"
#include "game/vehicles/vehicle_collision.h"
#include "game/vehicles/vehicle_life.h"
#include "game/vehicles/vehicles_state.h"
#include "world/core/block.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/structures/settlements.h"
#include "world/seeds/world_kind.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/world.h"
#include "world/water/column.h"

namespace mf::game {
namespace {

using world::Block;

constexpr uint64_t kMulX = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kMulZ = 0x165667B19E3779F9ull;
constexpr size_t kMaxVehicles = 40;

float u_of(uint64_t h, int k) {
    return float((h >> k) & 0x3FF) / 1023.0f;
}

uint64_t trunc_bits(float v) {
    return uint64_t(base::saturating_cast<int64_t>(v));
}

bool solid(const world::World& world, int32_t x, int32_t y, int32_t z) {
    return world::is_solid(world::block_at(world, {x, y, z}));
}

// The highest solid cell of column (x, z) from `top` down to `bottom`, none when all are open.
std::optional<int32_t> top_solid_cell(const world::World& world, int32_t x, int32_t z, int32_t top,
                                      int32_t bottom) {
    for (int32_t y = top; y >= bottom; --y)
        if (solid(world, x, y, z)) return y;
    return std::nullopt;
}

bool water_vehicle(const VehicleEntry& e) {
    return e.medium_kind == MediumKind::Water || e.medium_kind == MediumKind::Underwater;
}

// The ground top of a street column scanned from `from` over 5 blocks, when the column has
// three free cells above a dry floor.
std::optional<int32_t> street_ground(const world::World& world, int32_t x, int32_t z, float from) {
    const int32_t a = block_cell(from);
    for (int32_t y = a; y >= a - 5; --y) {
        if (!solid(world, x, y, z)) continue;
        const int32_t F = y + 1;
        if (solid(world, x, F, z) || solid(world, x, F + 1, z) || solid(world, x, F + 2, z))
            return std::nullopt;
        if (world::block_at(world, {x, F, z}) == Block::Water) return std::nullopt;
        return F;
    }
    return std::nullopt;
}

}  // namespace

uint64_t spawn_mix(uint64_t x) {
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 32;
    return x;
}

bool vehicle_spawn_allowed(std::string_view word, size_t index, const VehicleEntry& e) {
    if (e.era != "medieval") return false;
    if (e.spawn.where.empty() ||
        std::find(e.spawn.where.begin(), e.spawn.where.end(), word) == e.spawn.where.end())
        return false;
    const auto flags = vehicle_model_flags();
    return index < flags.size() && flags[index];
}

std::optional<uint16_t> pick_spawn_entry(uint64_t hash, std::string_view word) {
    const std::vector<SpawnCandidate> candidates = weighted_spawn_candidates(
        vehicle_catalogue(),
        [&](size_t i, const VehicleEntry& e) { return vehicle_spawn_allowed(word, i, e); });
    float total = 0.0f;
    for (const SpawnCandidate& c : candidates)
        total += c.weight;
    if (candidates.empty() || !(total > 0.0f)) return std::nullopt;
    float r = u_of(hash, 30) * total;
    for (const SpawnCandidate& c : candidates) {
        if (c.weight > r) return uint16_t(c.index);
        r -= c.weight;
    }
    return uint16_t(candidates.back().index);
}

std::optional<float> ground_below(const world::World& world, float x, float z, float y, float d) {
    if (const auto k = top_solid_cell(world, block_cell(x), block_cell(z), block_cell(y), block_cell(y - d)))
        return float(*k + 1);
    return std::nullopt;
}

namespace {

// Whether each corner of the body (at 0.4 of its length and width about (x, z), turned by `yaw`)
// has ground within 1.05 of the floor height `A`.
bool corners_on_ground(const world::World& world, const VehicleEntry& e, float x, float z, float yaw,
                       float A) {
    const glm::vec2 f{std::sin(yaw), -std::cos(yaw)}, r{std::cos(yaw), std::sin(yaw)};
    for (const float a : {0.4f * e.length(), -0.4f * e.length()})
        for (const float b : {0.4f * e.width(), -0.4f * e.width()}) {
            const glm::vec2 p = glm::vec2(x, z) + a * f + b * r;
            const auto top = ground_below(world, p.x, p.y, A + 1.2f, 3.0f);
            if (!top || std::fabs(*top - A) > 1.05f) return false;
        }
    return true;
}

}  // namespace

std::optional<size_t> spawn_vehicle_at(VehiclesState& state, const world::World& world, uint16_t index,
                                       float x, float z, float yaw) {
    const auto catalogue = vehicle_catalogue();
    if (index >= catalogue.size()) panic("spawn_vehicle_at: no catalogue entry " + std::to_string(index));
    const VehicleEntry& e = catalogue[index];
    const float H = e.height();
    const int32_t g =
        world::world_height_at(world, base::saturating_cast<int32_t>(x), base::saturating_cast<int32_t>(z)) +
        24;
    const std::optional<int32_t> k = top_solid_cell(world, block_cell(x), block_cell(z), g, g - 60);
    if (!k) return std::nullopt;
    const float A = float(*k + 1);
    float y;
    if (water_vehicle(e)) {
        // The water is looked for just above the floor's top.
        const WaterAtPoint wp = point_in_water(world, {x, A + 0.05f, z});
        if (!wp.under || wp.surface - A < 0.6f * H) return std::nullopt;
        y = wp.surface - 0.3f * H;
    } else {
        if (world::block_at(world, {block_cell(x), block_cell(A + 0.3f), block_cell(z)}) == Block::Water)
            return std::nullopt;
        y = A;
    }
    if (vehicle_clearance_hit(world, e, {x, y, z}, yaw, 0.35f)) return std::nullopt;
    if (!water_vehicle(e) && !corners_on_ground(world, e, x, z, yaw, A)) return std::nullopt;
    Vehicle v = new_vehicle(index, e, {x, y, z}, yaw);
    const uint64_t m =
        spawn_mix((trunc_bits(x) * kMulX) ^ (trunc_bits(z) * kMulZ) ^ world.seed() ^ 0x96AF9CCB49675251ull);
    v.fuel = (0.25f + 0.7f * u_of(m, 10)) * e.stats.fuel;
    state.vehicles.push_back(std::move(v));
    return state.vehicles.size() - 1;
}

std::vector<RoadSegment> find_settlement_roads(const world::World& world, int32_t x0, int32_t z0, int32_t w,
                                               int32_t h) {
    std::vector<RoadSegment> out;
    for (int orientation = 0; orientation < 2; ++orientation) {
        for (int i = 1; i <= 9; ++i) {
            const int32_t line =
                orientation == 0 ? z0 + int32_t(int64_t(i) * h / 10) : x0 + int32_t(int64_t(i) * w / 10);
            const int32_t from = orientation == 0 ? x0 : z0, to = orientation == 0 ? x0 + w : z0 + h;
            std::vector<glm::vec3> strip;
            const auto close = [&] {
                if (strip.size() >= 2) {
                    const glm::vec3 a = strip.front(), b = strip.back();
                    out.push_back({a, b, glm::length(b - a)});
                }
                strip.clear();
            };
            for (int32_t s = from; s <= to; s += 3) {
                const int32_t x = orientation == 0 ? s : line, z = orientation == 0 ? line : s;
                const float start =
                    strip.empty() ? float(world::world_height_at(world, x, z)) + 2.5f : strip.back().y + 2.5f;
                // The scan starts just above the column's own ground (our ground height is the
                // street's, give or take a block): from higher up it met roofs and crowns first.
                // The neighbours across the walking direction.
                const int32_t nx = orientation == 0 ? 0 : 1, nz = orientation == 0 ? 1 : 0;
                const auto F = street_ground(world, x, z, start);
                const bool street = F && street_ground(world, x - nx, z - nz, start) &&
                                    street_ground(world, x + nx, z + nz, start);
                if (!street) {
                    close();
                    continue;
                }
                if (!strip.empty() && std::fabs(float(*F) - strip.back().y) > 1.0f) close();
                strip.push_back({float(x) + 0.5f, float(*F), float(z) + 0.5f});
            }
            close();
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const RoadSegment& a, const RoadSegment& b) { return a.length > b.length; });
    return out;
}

void spawn_vehicles_on_roads(VehiclesState& state, const world::World& world, int32_t x0, int32_t z0,
                             int32_t w, int32_t h) {
    const uint64_t seed = world.seed();
    const std::vector<RoadSegment> segments = find_settlement_roads(world, x0, z0, w, h);
    int spawned = 0;
    for (size_t j = 0; j < 2 && j < segments.size(); ++j) {
        const RoadSegment& s = segments[j];
        const uint64_t hash =
            spawn_mix((trunc_bits(s.start.x) * kMulX) ^ (j * 0x9E3779B97F4A7C15ull + 0x9F80CB36C02F9F62ull) ^
                      (trunc_bits(s.start.z) * kMulZ) ^ seed);
        auto entry = pick_spawn_entry(hash, "town");
        if (!entry) entry = pick_spawn_entry(hash, "road");
        if (!entry) break;
        glm::vec2 d{s.end.x - s.start.x, s.end.z - s.start.z};
        const float len = glm::length(d);
        d = len > 0.0f ? d / len : glm::vec2(0.0f);
        const float yaw = std::atan2(d.x, -d.y);
        const auto index =
            spawn_vehicle_at(state, world, *entry, s.start.x + 4.0f * d.x, s.start.z + 4.0f * d.y, yaw);
        if (!index) continue;
        if (++state.townsperson_counter == 0) ++state.townsperson_counter;
        Vehicle& v = state.vehicles[*index];
        if (!v.seats.empty()) v.seats[0] = {kSeatTownsperson, state.townsperson_counter};
        v.route = {s.start, s.end, 0.0f, 0.0f};
        v.drive_mode = 1;
        v.fuel = vehicle_entry(v.entry).stats.fuel;
        ++spawned;
    }
    const uint64_t base = (uint64_t(int64_t(x0)) * kMulX) ^ (uint64_t(int64_t(z0)) * kMulZ) ^ seed;
    for (uint64_t t = 0; t < 24 && spawned < 8; ++t) {
        const uint64_t f = spawn_mix((t * 0x9E3779B97F4A7C15ull + 0x9B5718EB7230F068ull) ^ base);
        glm::vec2 place;
        if (t % 2 == 0 && !segments.empty()) {
            const RoadSegment& s = segments[t % segments.size()];
            const glm::vec2 a{s.start.x, s.start.z}, b{s.end.x, s.end.z};
            glm::vec2 d = b - a;
            const float len = glm::length(d);
            d = len > 0.0f ? d / len : glm::vec2(0.0f);
            const glm::vec2 side{-d.y, d.x};
            place = a + u_of(f, 10) * (b - a) + (u_of(f, 20) < 0.5f ? 3.2f : -3.2f) * side;
        } else {
            place = {float(x0) + float(w) * u_of(f, 10), float(z0) + float(h) * u_of(f, 20)};
        }
        auto entry = pick_spawn_entry(f, "town");
        if (!entry) entry = pick_spawn_entry(f, "road");
        if (!entry) break;
        if (spawn_vehicle_at(state, world, *entry, place.x, place.y, u_of(f, 40) * base::kTwoPi)) ++spawned;
    }
}

std::optional<glm::vec3> hand_placed_spot(const world::World& world, const VehicleEntry& e, float x, float z,
                                          float yaw, float feet_y) {
    const std::optional<int32_t> k = top_solid_cell(world, block_cell(x), block_cell(z),
                                                    block_cell(feet_y + 12.0f), block_cell(feet_y - 28.0f));
    if (!k) return std::nullopt;
    const float A = float(*k + 1);
    if (water_vehicle(e)) {
        const WaterAtPoint wp = point_in_water(world, {x, A + 0.05f, z});
        if (wp.under) {
            const glm::vec3 at{x, wp.surface - 0.3f * e.height(), z};
            if (vehicle_clearance_hit(world, e, at, yaw, 0.35f)) return std::nullopt;
            return at;
        }
    }
    const glm::vec3 at{x, A, z};
    if (vehicle_clearance_hit(world, e, at, yaw, 0.35f)) return std::nullopt;
    if (!corners_on_ground(world, e, x, z, yaw, A)) return std::nullopt;
    return at;
}

void spawn_vehicle_ahead(VehiclesState& state, const world::World& world, glm::vec3 position, float yaw,
                         uint16_t index, Events& events) {
    const auto catalogue = vehicle_catalogue();
    if (index >= catalogue.size()) return;
    const VehicleEntry& e = catalogue[index];
    const float d = 0.6f * std::max(e.length(), e.width()) + 3.0f;
    const float x = position.x + std::sin(yaw) * d, z = position.z - std::cos(yaw) * d;
    const float heading = yaw + base::kHalfPi;
    // The spot ahead when the body fits there (no trunk, wall or cliff under a corner), else the
    // nearest one that does within a few metres, looked at ring by ring.
    static const std::vector<glm::vec2> offsets = [] {
        std::vector<glm::vec2> o;
        for (int dz = -kHandSpotReach; dz <= kHandSpotReach; ++dz)
            for (int dx = -kHandSpotReach; dx <= kHandSpotReach; ++dx)
                if (dx * dx + dz * dz <= kHandSpotReach * kHandSpotReach) o.push_back({float(dx), float(dz)});
        std::stable_sort(o.begin(), o.end(),
                         [](glm::vec2 a, glm::vec2 b) { return glm::dot(a, a) < glm::dot(b, b); });
        return o;
    }();
    std::optional<glm::vec3> at;
    for (const glm::vec2 o : offsets)
        if ((at = hand_placed_spot(world, e, x + o.x, z + o.y, heading, position.y))) break;
    if (!at) {
        refuse(events, fill_key("chat.vehicle.no_room", {{"name", vehicle_display_name(e)}}));
        return;
    }
    Vehicle v = new_vehicle(index, e, *at, heading);
    v.owned = true;
    v.fuel = e.stats.fuel;
    state.vehicles.push_back(std::move(v));
    push_sound_at(events, "veh_door_close", *at, 0.6f, 1.0f);
    push_chat_line(events,
                   fill_key("chat.vehicle.spawned", {{"name", vehicle_display_name(e)}, {"id", e.id}}));
}

std::pair<bool, bool> world_has_settlement(const world::World& world) {
    const world::WorldKind kind = world.kind();
    if (kind != world::WorldKind::Islands && kind != world::WorldKind::Biomes) return {false, false};
    if (!world::world_settings_of_seed(world.seed())->cities) return {false, false};
    return {true, world::settlement_info(world.seed()).has_value()};
}

void spawn_traffic(VehiclesState& state, const world::World& world, glm::vec3 player) {
    state.spawn_timer += kTick;
    if (!(state.spawn_timer >= 0.5f) || state.spawn_paused || state.vehicles.size() >= kMaxVehicles) return;
    if (vehicle_catalogue().empty()) return;
    state.spawn_timer = 0.0f;
    if (base::fluids_on()) {
        const auto [ready, total] = world::chunks_ready_around(world, player.x, player.y, player.z, 2);
        if (ready < total) return;
    }
    const auto [allowed, has_settlement] = world_has_settlement(world);
    if (!allowed) return;
    const uint64_t seed = world.seed();
    std::optional<glm::vec2> town;
    if (has_settlement) {
        if (const auto info = world::settlement_info(seed)) {
            const auto [ox, oz, sw, sd] = *info;
            town = glm::vec2(float(ox + sw / 2), float(oz + sd / 2));
            if (!state.town_spawned && glm::length(glm::vec2(player.x, player.z) - *town) <= 400.0f) {
                state.town_spawned = 1;
                spawn_vehicles_on_roads(state, world, ox, oz, sw, sd);
                return;
            }
        }
    }
    const auto chosen = next_traffic_cell(state, player);
    if (!chosen) return;
    const auto [cx, cz] = *chosen;
    const uint64_t h = traffic_cell_hash(seed, cx, cz);
    const TrafficSurvey survey = survey_traffic_cell(
        h, cx, cz, [&](int32_t x, int32_t z) { return world::sample_column_cached(seed, x, z); },
        [&](int32_t x, int32_t z) { return world::world_height_at(world, x, z); });
    for (const TrafficRequest& r : traffic_requests(h, survey, cx, cz, town))
        if (const auto entry = pick_spawn_entry(h ^ r.salt, r.tag))
            spawn_vehicle_at(state, world, *entry, r.x, r.z, r.yaw);
}

std::optional<std::pair<int32_t, int32_t>> next_traffic_cell(VehiclesState& state, glm::vec3 player) {
    const int32_t pcx = base::floor_div(block_cell(player.x), 192),
                  pcz = base::floor_div(block_cell(player.z), 192);
    std::optional<std::pair<int32_t, int32_t>> chosen;
    for (int32_t dz = -1; dz <= 1 && !chosen; ++dz)
        for (int32_t dx = -1; dx <= 1 && !chosen; ++dx)
            if (state.spawn_cells.insert({pcx + dx, pcz + dz}).second) chosen = std::pair{pcx + dx, pcz + dz};
    return chosen;
}

uint64_t traffic_cell_hash(uint64_t seed, int32_t cx, int32_t cz) {
    return spawn_mix(seed ^ 0x9e3779b97f4a7c15ull ^ (uint64_t(int64_t(cx)) * 0xc2b2ae3d27d4eb4full) ^
                     (uint64_t(int64_t(cz)) * 0x165667b19e3779f9ull));
}

TrafficSurvey survey_traffic_cell(uint64_t h, int32_t cx, int32_t cz,
                                  const std::function<world::Column(int32_t, int32_t)>& column,
                                  const std::function<int32_t(int32_t, int32_t)>& ground) {
    const auto u = [&](int s) { return u_of(h, s); };
    TrafficSurvey out;
    uint8_t flat_class = 0;
    bool mountain_snow = false;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            const int32_t x = 192 * cx + 16 + 32 * j + int32_t(std::floor(10.0f * u(((i + j) % 6) * 10)));
            const int32_t z = 192 * cz + 16 + 32 * i + int32_t(std::floor(10.0f * u(((i + 3 * j) % 6) * 10)));
            const world::Column col = column(x, z);
            const int32_t height = col.height;
            if (height < 2) {
                if (!out.coast)
                    for (const glm::ivec2 o :
                         {glm::ivec2(12, 0), glm::ivec2(-12, 0), glm::ivec2(0, 12), glm::ivec2(0, -12)})
                        if (ground(x + o.x, z + o.y) >= 4) {
                            out.coast = glm::ivec2(x, z);
                            break;
                        }
                continue;
            }
            if (height < 5) continue;
            int32_t lo = height, hi = height;
            bool first = true;
            for (const int32_t ox : {-6, 0, 6})
                for (const int32_t oz : {-6, 0, 6}) {
                    const int32_t hh = ground(x + ox, z + oz);
                    lo = first ? hh : std::min(lo, hh);
                    hi = first ? hh : std::max(hi, hh);
                    first = false;
                }
            if (hi - lo < 2 && !out.flat && col.terrain_class != 1) {
                out.flat = glm::ivec2(x, z);
                flat_class = col.terrain_class;
            }
            if (!out.mountain && (height >= 64 || col.terrain_class == 6 || col.surface == Block::Snow)) {
                out.mountain = glm::ivec2(x, z);
                mountain_snow = col.surface == Block::Snow;
            }
            if (!out.desert && (col.surface == Block::Sand || col.surface == Block::RedSand) &&
                col.terrain_class != 1)
                out.desert = glm::ivec2(x, z);
        }
    out.flat_class = flat_class;
    out.mountain_snow = mountain_snow;
    return out;
}

std::vector<TrafficRequest> traffic_requests(uint64_t h, const TrafficSurvey& survey, int32_t cx, int32_t cz,
                                             std::optional<glm::vec2> town) {
    const auto u = [&](int s) { return u_of(h, s); };
    std::vector<TrafficRequest> out;
    const float cell_yaw = u(20) * base::kTwoPi;
    if (survey.coast && u(40) < 0.35f)
        out.push_back({0xb, u(50) < 0.6f ? "port" : "beach", float(survey.coast->x) + 0.5f,
                       float(survey.coast->y) + 0.5f, cell_yaw});
    if (survey.flat) {
        const float f = u(0);
        float threshold = 0.06f;
        if (town) {
            const float d = glm::length(glm::vec2(float(192 * cx + 96), float(192 * cz + 96)) - *town);
            if (d > 150.0f && d < 420.0f) threshold = 0.7f;
        }
        const float x = float(survey.flat->x), z = float(survey.flat->y);
        if (f < threshold) {
            out.push_back({0x15, "airfield", x, z, base::kHalfPi});
            out.push_back({0x16, "airfield", x + 18.0f, z, base::kHalfPi});
        } else if (f < 0.1f) {
            out.push_back({0x1f, "military", x, z, cell_yaw});
            out.push_back({0x20, "military", x + 9.0f, z, cell_yaw});
        } else if (f < 0.4f && survey.flat_class == 3) {
            out.push_back({0x29, "farm", x, z, cell_yaw});
        } else if (f < 0.5f) {
            out.push_back({0x2a, "road", x, z, cell_yaw});
        }
    }
    if (survey.mountain && u(10) < 0.3f)
        out.push_back({0x33, survey.mountain_snow ? "snow" : "mountain", float(survey.mountain->x),
                       float(survey.mountain->y), cell_yaw});
    if (survey.desert && u(30) < 0.2f)
        out.push_back({0x3d, "desert", float(survey.desert->x), float(survey.desert->y), cell_yaw});
    return out;
}

}  // namespace mf::game
