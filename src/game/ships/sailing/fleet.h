#pragma once
// The world's own vessels: each 192-block cell near the player is surveyed once and its sea gets,
// by the seed's chance, ships moored off the coast, ships at a town's harbour with rowboats at its
// landing, rowboats drawn up on the shore, a wreck run aground, or a ship at anchor far out.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "game/records/saved/world_objects.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct ShipsState;

// A water sample of the survey grid and the nearest land seen from it.
struct ShoreSite {
    float x = 0.0f;
    float z = 0.0f;
    int32_t depth = 0;
    float shore_distance = 0.0f;  // 3.4028235e38 when the grid has no land
    glm::vec2 shore_direction{0.0f};
    bool marked = false;  // the land sample is of the land class 1
};

// The seeded choice of salt `s` for cell (cx, cz).
uint64_t fleet_hash(uint64_t seed, int32_t cx, int32_t cz, uint64_t s);
// The sites of the inner grid (columns and rows 2 to 17) of a 20 × 20 survey, in grid order, from
// its ground heights and land-class flags.
std::vector<ShoreSite> shore_sites(int32_t cx, int32_t cz, std::span<const int32_t> heights,
                                   std::span<const uint8_t> marked);
// The town point that counts for the cell whose origin is (x0, z0): the first town of the five
// probe points that lies within 60 blocks west or north of the cell and 60 east or south of it.
std::optional<std::pair<int32_t, int32_t>> fleet_town(uint64_t seed, int32_t x0, int32_t z0);
// Runs a derelict of `kind` aground on the land seen from the site, its looks drawn from `w`; nothing
// when no land lies within 24 blocks or a vessel is too near.
void place_wreck(ShipsState& ships, const world::World& world, uint64_t seed, const ShoreSite& site,
                 saved::ShipKind kind, uint64_t w);
// Places the vessels of a surveyed cell.
void populate_fleet_cell(ShipsState& ships, const world::World& world, int32_t cx, int32_t cz,
                         std::span<const int32_t> heights, std::span<const uint8_t> marked);
// One survey and population step; nothing outside a Biomes world or with the fleet off.
void tick_fleet(ShipsState& ships, const world::World& world, glm::vec3 player);
// Puts an anchored, moored ship at (x, z) on the first heading whose placement fits.
bool place_fleet_ship(ShipsState& ships, const world::World& world, saved::ShipKind kind, float x, float z,
                      std::span<const float> headings, std::string_view what);
// Puts a ship broadside to the shore at or seaward of the site.
bool moor_ship(ShipsState& ships, const world::World& world, saved::ShipKind kind, const ShoreSite& site,
               uint64_t side_bit, std::string_view what);
// Puts a rowboat near the shore seen from the site.
void place_rowboat(ShipsState& ships, const world::World& world, const ShoreSite& site, uint64_t seed);

}  // namespace mf::game
