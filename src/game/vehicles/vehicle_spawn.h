#pragma once
// Where vehicles appear without the player asking: the settlement's streets (driven and parked),
// and out in the country a 192-block traffic cell at a time (shores, airfields, military, farms,
// roads, snow, mountains, deserts). Deterministic per world seed and place.
#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "game/core/core_fwd.h"
#include "world/stream/world_fwd.h"

namespace mf::world {
struct Column;
}  // namespace mf::world

namespace mf::game {

struct VehicleEntry;
struct VehiclesState;

uint64_t spawn_mix(uint64_t x);
// Whether entry `index` may be placed for the place word.
bool vehicle_spawn_allowed(std::string_view word, size_t index, const VehicleEntry& entry);
// The weighted pick of an entry for the place word by the hash.
std::optional<uint16_t> pick_spawn_entry(uint64_t hash, std::string_view word);

// The ground top scanning column (⌊x⌋, ⌊z⌋) from ⌊y⌋ down to ⌊y − depth⌋.
std::optional<float> ground_below(const world::World& world, float x, float z, float y, float depth);
// Places entry `index` at (x, z) facing `yaw` when the ground, water, body and footing allow;
// the new vehicle's index.
std::optional<size_t> spawn_vehicle_at(VehiclesState& state, const world::World& world, uint16_t index,
                                       float x, float z, float yaw);

struct RoadSegment {
    glm::vec3 start{0.0f};
    glm::vec3 end{0.0f};
    float length = 0.0f;
};
// The street strips crossing the rectangle, longest first.
std::vector<RoadSegment> find_settlement_roads(const world::World& world, int32_t x0, int32_t z0, int32_t w,
                                               int32_t h);
// At most two driven and eight vehicles in all along the settlement's streets.
void spawn_vehicles_on_roads(VehiclesState& state, const world::World& world, int32_t x0, int32_t z0,
                             int32_t w, int32_t h);
// Where a vehicle put down by hand at (x, z) facing `yaw` stands: the ground found from 12 above
// to 28 below the feet (a water vehicle on the water there), its body clear of blocks and its
// four corners on ground within 1.05; none when it does not fit.
std::optional<glm::vec3> hand_placed_spot(const world::World& world, const VehicleEntry& e, float x, float z,
                                          float yaw, float feet_y);
// How far (metres) from the spot ahead `spawn_vehicle_ahead` looks for one where the vehicle fits.
inline constexpr int kHandSpotReach = 8;
// Puts entry `index` ahead of feet `position` looking along `yaw` (the player's), or on the
// nearest spot where it fits, owned and fuelled, with its door sound and chat line; refused
// ("chat.vehicle.no_room") where none fits; nothing for an index beyond the catalogue.
void spawn_vehicle_ahead(VehiclesState& state, const world::World& world, glm::vec3 position, float yaw,
                         uint16_t index, Events& events);
// (vehicles allowed, settlement present): Islands and Biomes worlds with cities only.
std::pair<bool, bool> world_has_settlement(const world::World& world);
// The traffic cell (192 blocks square) the pass fills next around the player's feet, of the nine
// around (rows from the north, west to east), marked visited; none when all nine were visited.
std::optional<std::pair<int32_t, int32_t>> next_traffic_cell(VehiclesState& state, glm::vec3 player);
// The seeded hash of traffic cell (cx, cz): its spots' jitter and its rolls.
uint64_t traffic_cell_hash(uint64_t seed, int32_t cx, int32_t cz);
// The first spots of each kind among the cell's 36 hashed spots (x, z).
struct TrafficSurvey {
    std::optional<glm::ivec2> coast;  // sea below 2 with land of 4 or more 12 blocks off
    std::optional<glm::ivec2> flat;   // ground within 2 over ±6 blocks, not on class 1
    std::optional<glm::ivec2> mountain;
    std::optional<glm::ivec2> desert;
    uint8_t flat_class = 0;
    bool mountain_snow = false;
};
// Surveys the cell's spots from their columns (`column`) and the ground heights around them
// (`ground`).
TrafficSurvey survey_traffic_cell(uint64_t h, int32_t cx, int32_t cz,
                                  const std::function<world::Column(int32_t, int32_t)>& column,
                                  const std::function<int32_t(int32_t, int32_t)>& ground);
// One vehicle a traffic cell asks for: its pick's salt (on the cell hash), its place word and
// where it stands.
struct TrafficRequest {
    uint64_t salt = 0;
    std::string_view tag;
    float x = 0.0f, z = 0.0f, yaw = 0.0f;
};
// What the surveyed cell asks for, in order: a boat at the coast, aircraft, military, farm or road
// vehicles at the flat spot (aircraft far more often 150 to 420 from the town's centre), a snow
// or mountain vehicle and a desert one, by the hash's rolls.
std::vector<TrafficRequest> traffic_requests(uint64_t h, const TrafficSurvey& survey, int32_t cx, int32_t cz,
                                             std::optional<glm::vec2> town);
// The traffic pass of one tick around the player's feet.
void spawn_traffic(VehiclesState& state, const world::World& world, glm::vec3 player);

}  // namespace mf::game
