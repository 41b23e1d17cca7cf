#include "game/ships/sailing/fleet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <optional>
#include <string>

#include "base/log.h"
#include "base/num.h"
#include "game/core/sight/water_probe.h"
#include "game/ships/boats/boats.h"
#include "game/ships/sailing/hull.h"
#include "game/ships/ships.h"
#include "game/ships/ships_state.h"
#include "world/core/block.h"
#include "world/gen/column/column_cache.h"
#include "world/gen/structures/settlements.h"
#include "world/seeds/world_kind.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

constexpr int32_t kFleetCell = 192;
constexpr int32_t kGrid = 20;
constexpr float kNoShore = 3.4028235e38f;

bool fleet_land(int32_t height) {
    return height > 2;
}

int32_t ground_height(uint64_t seed, float x, float z) {
    return world::sample_column_cached(seed, base::floor_to<int32_t>(x), base::floor_to<int32_t>(z)).height;
}

// Whether a new vessel of `length` at (x, z) keeps clear of the ships and boats there.
bool crowded(const ShipsState& ships, float x, float z, float length, float ship_pad, float boat_reach) {
    for (const Ship& s : ships.ships) {
        const float reach = (hull_spec(s).length + ship_pad) * 0.55f;
        if (std::hypot(s.position.x - x, s.position.z - z) < reach) return true;
    }
    (void)length;
    for (const Boat& b : ships.boats)
        if (std::hypot(b.position.x - x, b.position.z - z) < boat_reach) return true;
    return false;
}

// Whether a rowboat resting at (position, yaw) would sit in a solid block.
bool boat_hits_blocks(const world::World& world, glm::vec3 position, float yaw) {
    const glm::vec2 ahead{std::sin(yaw), -std::cos(yaw)};
    const glm::vec2 right{std::cos(yaw), std::sin(yaw)};
    for (const float a : {-0.5f, 0.0f, 0.5f})
        for (const float b : {-0.5f, 0.5f})
            for (const float y : {0.1f, 0.8f}) {
                const glm::vec2 p =
                    glm::vec2(position.x, position.z) + a * kBoatLength * ahead + b * kBoatBeam * right;
                if (world::solid_at_point(world, p.x, position.y + y, p.y)) return true;
            }
    return false;
}

void log_entry(ShipsState& ships, std::string_view what, glm::vec3 at) {
    ships.fleet.log.push_back({std::string(what), at});
    base::log("[ships] fleet: {} at {:.0f} {:.0f} {:.0f}", what, at.x, at.y, at.z);
}

}  // namespace

std::optional<std::pair<int32_t, int32_t>> fleet_town(uint64_t seed, int32_t x0, int32_t z0) {
    static constexpr std::array<std::array<int32_t, 2>, 5> kProbes = {
        {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}}};
    const bool planned = world::settlements_enabled(seed);
    for (const auto& [a, b] : kProbes) {
        const int32_t px = x0 + 96 + 128 * a, pz = z0 + 96 + 128 * b;
        std::optional<std::pair<int32_t, int32_t>> town;
        if (planned) {
            const auto c = world::settlement_centre(seed);
            if (c && std::abs(c->first - px) <= 199 && std::abs(c->second - pz) <= 199) town = c;
        } else {
            town = world::settlement_site_in_cell(seed, px >> 7, pz >> 7);
        }
        if (!town) continue;
        if (town->first >= x0 - 60 && town->first < x0 + 252 && town->second >= z0 - 60 &&
            town->second < z0 + 252)
            return town;
    }
    return std::nullopt;
}

void place_wreck(ShipsState& ships, const world::World& world, uint64_t seed, const ShoreSite& site,
                 saved::ShipKind kind, uint64_t w) {
    const HullSpec& h = hull_spec(kind);
    const glm::vec2 d = site.shore_direction;
    std::optional<glm::vec2> land;
    for (int k = 0; k < 24; ++k) {
        const glm::vec2 p = glm::vec2(site.x, site.z) + static_cast<float>(k) * d;
        if (fleet_land(ground_height(seed, p.x, p.y))) {
            land = p;
            break;
        }
    }
    if (!land) return;
    const float a = static_cast<float>((w >> 8) & 0xffffu) / 65535.0f * 3.0f;
    float e = 2.0f;
    while (0.5f * h.length - 3.0f - a > e) {
        const glm::vec2 p = *land - (e + 1.0f) * d;
        if (ground_height(seed, p.x, p.y) < -1) break;
        e += 1.0f;
    }
    const glm::vec2 centre = *land - e * d;
    if (crowded(ships, centre.x, centre.y, h.length, h.length, h.length * 0.55f + 2.0f)) return;
    const float ground = static_cast<float>(ground_height(seed, centre.x, centre.y));
    Ship s = new_ship(kind, {centre.x, ground + 0.55f * h.waterline, centre.y}, std::atan2(d.x, -d.y));
    s.pitch = static_cast<float>((w >> 16) & 0xffffu) / 65535.0f * 0.03f + 0.05f;
    s.roll = static_cast<float>((w >> 24) & 0xffffu) / 65535.0f * 0.16f + 0.22f;
    if (w & 1u) s.roll = -s.roll;
    s.sections = {static_cast<float>((w >> 32) & 0xffffu) / 65535.0f * 0.2f + 0.2f, 0.1f, 0.25f};
    s.flood.assign(h.samples.size(), 1.0f);
    s.state = saved::Wreck{};
    s.derelict = true;
    log_entry(ships, "wreck", s.position);
    ships.ships.push_back(std::move(s));
    (void)world;
}

uint64_t fleet_hash(uint64_t seed, int32_t cx, int32_t cz, uint64_t s) {
    uint64_t base = static_cast<uint64_t>(static_cast<int64_t>(cx)) * 0x9e3779b97f4a7c15ull ^ seed ^
                    static_cast<uint64_t>(static_cast<int64_t>(cz)) * 0xc2b2ae3d27d4eb4full;
    base ^= base >> 31;
    uint64_t v = (base ^ s) * 0xbf58476d1ce4e5b9ull;
    v ^= v >> 29;
    v *= 0x94d049bb133111ebull;
    return v ^ (v >> 32);
}

std::vector<ShoreSite> shore_sites(int32_t cx, int32_t cz, std::span<const int32_t> heights,
                                   std::span<const uint8_t> marked) {
    std::vector<ShoreSite> sites;
    if (heights.size() < kGrid * kGrid || marked.size() < kGrid * kGrid) return sites;
    const float x0 = static_cast<float>(cx * kFleetCell), z0 = static_cast<float>(cz * kFleetCell);
    std::vector<int> land;
    for (int i = 0; i < kGrid * kGrid; ++i)
        if (fleet_land(heights[static_cast<size_t>(i)])) land.push_back(i);
    for (int row = 2; row <= 17; ++row)
        for (int col = 2; col <= 17; ++col) {
            const int32_t height = heights[static_cast<size_t>(row * kGrid + col)];
            if (fleet_land(height)) continue;
            ShoreSite s;
            s.x = x0 - 24.0f + 12.0f * static_cast<float>(col);
            s.z = z0 - 24.0f + 12.0f * static_cast<float>(row);
            s.depth = 3 - height;
            s.shore_distance = kNoShore;
            std::optional<int> nearest;
            float best = 0.0f;
            for (const int l : land) {
                const float dc = static_cast<float>(l % kGrid - col),
                            dr = static_cast<float>(l / kGrid - row);
                const float dist = std::sqrt(dc * dc + dr * dr) * 12.0f;
                if (!nearest || dist < best) {
                    nearest = l;
                    best = dist;
                }
            }
            if (nearest) {
                const float dc = static_cast<float>(*nearest % kGrid - col),
                            dr = static_cast<float>(*nearest / kGrid - row);
                s.shore_distance = best;
                s.shore_direction = glm::normalize(glm::vec2(dc, dr));
                s.marked = marked[static_cast<size_t>(*nearest)] != 0;
            }
            sites.push_back(s);
        }
    return sites;
}

bool place_fleet_ship(ShipsState& ships, const world::World& world, saved::ShipKind kind, float x, float z,
                      std::span<const float> headings, std::string_view what) {
    const std::optional<float> surface = water_height_near(world, {x, 2.5f, z});
    if (!surface) return false;
    const float length = hull_spec(kind).length;
    if (crowded(ships, x, z, length, length, length * 0.55f + 2.0f)) return false;
    for (const float yaw : headings) {
        Ship s = new_ship(kind, {x, *surface, z}, yaw);
        if (!ship_fits_at(s, world)) continue;
        s.orders.anchored = true;
        s.moored = true;
        log_entry(ships, what, s.position);
        ships.ships.push_back(std::move(s));
        return true;
    }
    return false;
}

bool moor_ship(ShipsState& ships, const world::World& world, saved::ShipKind kind, const ShoreSite& site,
               uint64_t side_bit, std::string_view what) {
    const glm::vec2 d = site.shore_direction;
    const float s = side_bit == 0 ? 1.0f : -1.0f;
    const float yaw = std::atan2(-s * d.y, -s * d.x);
    const std::array<float, 3> headings = {yaw, yaw + 0.25f, yaw - 0.25f};
    const float beam = hull_spec(kind).beam;
    for (const float f : {0.0f, 0.25f, 0.5f, 0.8f}) {
        const glm::vec2 at = glm::vec2(site.x, site.z) - d * (6.0f * beam * f);
        if (place_fleet_ship(ships, world, kind, at.x, at.y, headings, what)) return true;
    }
    return false;
}

void place_rowboat(ShipsState& ships, const world::World& world, const ShoreSite& site, uint64_t seed) {
    const uint64_t key = world.seed();
    if (fleet_land(ground_height(key, site.x, site.z))) return;
    const glm::vec2 d = site.shore_direction;
    const glm::vec2 from{site.x, site.z};
    glm::vec2 q = from + 23.0f * d;
    for (int i = 1; i <= 23; ++i)
        if (fleet_land(ground_height(key, from.x + static_cast<float>(i) * d.x,
                                     from.y + static_cast<float>(i) * d.y))) {
            q = from + static_cast<float>(i - 1) * d;
            break;
        }
    const uint32_t s32 = static_cast<uint32_t>(seed);
    q -= d * (static_cast<float>((s32 >> 8) & 0xffffu) / 65535.0f * 1.2f + 1.6f);
    const float yaw =
        std::atan2(d.x, -d.y) + (static_cast<float>((s32 >> 16) & 0xffffu) / 65535.0f - 0.5f) * 0.7f;
    if (crowded(ships, q.x, q.y, 3.0f, 3.0f, 3.65f)) return;
    Boat boat;
    boat.position = {q.x, 2.9285f, q.y};
    boat.yaw = yaw;
    boat.health = 1.0f;
    if (boat_hits_blocks(world, boat.position, yaw)) return;
    if (world::block_at(world, {base::floor_to<int32_t>(q.x), 2, base::floor_to<int32_t>(q.y)}) !=
        world::Block::Water)
        return;
    log_entry(ships, "rowboat", boat.position);
    ships.boats.push_back(boat);
}

void populate_fleet_cell(ShipsState& ships, const world::World& world, int32_t cx, int32_t cz,
                         std::span<const int32_t> heights, std::span<const uint8_t> marked) {
    const std::vector<ShoreSite> sites = shore_sites(cx, cz, heights, marked);
    if (sites.empty()) return;
    const uint64_t seed = world.seed();
    auto H = [&](uint64_t s) { return fleet_hash(seed, cx, cz, s); };
    auto roll = [&](uint64_t s) { return H(s) % 100; };
    const int32_t x0 = cx * kFleetCell, z0 = cz * kFleetCell;
    const auto town = fleet_town(seed, x0, z0);
    std::vector<ShoreSite> mooring, harbour, landing, marked_shore, open;
    for (const ShoreSite& s : sites) {
        if (s.depth > 3 && s.shore_distance >= 18.0f && s.shore_distance <= 50.0f) mooring.push_back(s);
        if (town && std::hypot(s.x - static_cast<float>(town->first),
                               s.z - static_cast<float>(town->second)) <= 110.0f)
            harbour.push_back(s);
        if (s.depth > 0 && s.shore_distance <= 18.0f) landing.push_back(s);
        if (s.marked && s.depth > 0 && s.shore_distance <= 18.0f) marked_shore.push_back(s);
        if (s.depth > 9 && s.shore_distance > 60.0f) open.push_back(s);
    }
    if (town) {
        const glm::vec2 t{static_cast<float>(town->first), static_cast<float>(town->second)};
        auto by_town = [&](const ShoreSite& a, const ShoreSite& b) {
            return glm::distance(glm::vec2(a.x, a.z), t) < glm::distance(glm::vec2(b.x, b.z), t);
        };
        std::stable_sort(harbour.begin(), harbour.end(), by_town);
        std::stable_sort(landing.begin(), landing.end(), by_town);
        const uint64_t wanted = 1 + (H(1) & 1u);
        uint64_t placed = 0;
        for (size_t i = 0; i < harbour.size() && placed < wanted; i += 3) {
            const uint64_t k = H(placed + 2) % 10;
            const saved::ShipKind kind =
                k <= 3 ? saved::ShipKind::Cog : (k <= 5 ? saved::ShipKind::Galleon : saved::ShipKind::Sloop);
            if (moor_ship(ships, world, kind, harbour[i], H(placed + 7) & 1u, "harbour")) ++placed;
        }
        const uint64_t boats = 2 + (H(3) & 1u);
        for (uint64_t i = 0; i < boats && 2 * i < landing.size(); ++i)
            place_rowboat(ships, world, landing[2 * i], H(i + 20));
    } else {
        if (roll(4) <= 23 && !mooring.empty()) {
            const ShoreSite& site = mooring[H(5) % mooring.size()];
            const saved::ShipKind kind = H(6) % 3 == 0 ? saved::ShipKind::Cog : saved::ShipKind::Sloop;
            moor_ship(ships, world, kind, site, H(8) & 1u, "moored");
        }
        if (roll(9) <= 34 && !marked_shore.empty()) {
            const ShoreSite& site = marked_shore[H(0xa) % marked_shore.size()];
            const uint64_t extra = H(0xb) % 3;
            for (uint64_t k = 0; k <= extra; ++k) {
                ShoreSite moved = site;
                const float step = 3.4f * static_cast<float>(k);
                moved.x = site.x - step * site.shore_direction.y;
                moved.z = site.z + step * site.shore_direction.x;
                place_rowboat(ships, world, moved, H(k + 12));
            }
        }
    }
    if (roll(0xd) < 10 && !marked_shore.empty()) {
        const ShoreSite& site = marked_shore[H(0xe) % marked_shore.size()];
        const saved::ShipKind kind = (H(0xf) & 3u) == 0 ? saved::ShipKind::Cog : saved::ShipKind::Sloop;
        place_wreck(ships, world, seed, site, kind, H(0x10));
    }
    if (roll(0x11) < 11 && !open.empty()) {
        const ShoreSite& site = open[H(0x12) % open.size()];
        const uint64_t k = H(0x13) % 10;
        const saved::ShipKind kind =
            k <= 2 ? saved::ShipKind::Galleon : (k <= 6 ? saved::ShipKind::Cog : saved::ShipKind::Sloop);
        static constexpr std::array<float, 2> kSeaHeadings = {0.7792036f, 1.1792036f};
        place_fleet_ship(ships, world, kind, site.x, site.z, kSeaHeadings, "at sea");
    }
}

void tick_fleet(ShipsState& ships, const world::World& world, glm::vec3 player) {
    FleetState& fleet = ships.fleet;
    if (world.kind() != world::WorldKind::Biomes || fleet.off) return;
    if (!fleet.survey) {
        const int32_t px = static_cast<int32_t>(std::trunc(player.x)),
                      pz = static_cast<int32_t>(std::trunc(player.z));
        const int32_t pcx = base::floor_div(px, kFleetCell), pcz = base::floor_div(pz, kFleetCell);
        std::optional<std::pair<int32_t, int32_t>> chosen;
        for (int32_t r = 0; r <= 2 && !chosen; ++r)
            for (int32_t dz = -r; dz <= r && !chosen; ++dz)
                for (int32_t dx = -r; dx <= r && !chosen; ++dx) {
                    if (std::max(std::abs(dx), std::abs(dz)) != r) continue;
                    const int32_t cx = pcx + dx, cz = pcz + dz;
                    if (ships.fleet_cells_done.contains({cx, cz})) continue;
                    bool loaded = true;
                    if (!fleet.ignore_loading)
                        for (const int32_t a : {0, 95, 191})
                            for (const int32_t b : {0, 95, 191})
                                if (world::world_cell_block(world,
                                                            {cx * kFleetCell + a, 2, cz * kFleetCell + b}) ==
                                    world::kNotLoaded)
                                    loaded = false;
                    if (loaded) chosen = std::pair{cx, cz};
                }
        if (!chosen) return;
        ships.fleet_cells_done.insert(*chosen);
        fleet.survey = FleetSurvey{chosen->first, chosen->second, {}, {}};
        base::log("[ships] fleet: surveying cell {} {}", chosen->first, chosen->second);
    }
    FleetSurvey& survey = *fleet.survey;
    const uint64_t seed = world.seed();
    for (int n = 0; n < 40 && survey.heights.size() < kGrid * kGrid; ++n) {
        const int32_t i = static_cast<int32_t>(survey.heights.size());
        const int32_t x = survey.cx * kFleetCell - 24 + 12 * (i % kGrid);
        const int32_t z = survey.cz * kFleetCell - 24 + 12 * (i / kGrid);
        const world::Column c = world::sample_column_cached(seed, x, z);
        survey.heights.push_back(c.height);
        survey.marked.push_back(c.terrain_class == 1 ? 1 : 0);
    }
    if (survey.heights.size() < kGrid * kGrid) return;
    const FleetSurvey done = std::move(survey);
    fleet.survey.reset();
    populate_fleet_cell(ships, world, done.cx, done.cz, done.heights, done.marked);
    if (fleet.log.size() > 64) fleet.log.erase(fleet.log.begin(), fleet.log.end() - 64);
}

}  // namespace mf::game
