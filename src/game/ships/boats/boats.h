#pragma once
// Rowboats: launching one from the hand onto open water, the boat under the aim, boarding, the
// punches that break a boat back into its item, what a collision does to the hull, the boat's
// frame and its hull against the blocks, and the grips of the oars.
#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>

#include "game/core/events.h"
#include "game/core/player.h"
#include "game/core/sight/aim.h"
#include "game/records/items/slot.h"
#include "game/ships/aboard/ship_helm.h"
#include "game/ships/ships_state.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct EffectsState;
struct SplashState;

// The hull box about its centre, 0.364 above the keel reference: across, up, fore and aft.
inline constexpr glm::vec3 kBoatHalf{0.806f, 0.364f, 1.846f};
inline constexpr float kBoatLength = 3.692f;
inline constexpr float kBoatBeam = 1.612f;
inline constexpr float kBoatModelScale = 1.3f;

// The wood chips a hull hit throws: a burst of `count` pieces of `colour` from `at`.
struct HullChips {
    glm::vec3 at{0.0f};
    uint64_t seed = 0;
    std::array<float, 4> colour{};
    uint32_t count = 0;
};

// A hull hit on boat `index` (a valid index), in three steps the caller takes in order: the knock
// or break sound (played here; the chips it throws are returned for the caller to throw), then
// the chips, then `boat_hull_line`.
HullChips boat_hull_knock(const ShipsState& ships, Events& events, float clock, uint64_t index, bool broke);
// The hit's chat line when the player sits in boat `index`.
void boat_hull_line(const ShipsState& ships, Events& events, uint64_t index, bool broke);

// One collision of a boat's step: the damage taken, whether it broke the hull, whether it smashed
// the boat on rock.
struct BoatCollision {
    float damage = 0.0f;
    bool broke = false;
    bool smashed = false;
};
// What one collision does to boat `index` (out of range panics): a smash breaks it into its
// pieces and sends it under at once; otherwise it knocks, throws chips and, when the player rows
// it, says how the hull fares.
void hit_boat_hull(ShipsState& ships, Events& events, EffectsState& effects, float clock, uint64_t index,
                   const BoatCollision& collision);
// The share of a blow the body took that the boat the player rows takes with them: the knock, the
// chips and the line on its hull as any hit gives them; nothing when the player rows none.
void rowed_boat_takes(ShipsState& ships, Events& events, EffectsState& effects, float clock, float share);

// The player sits in boat `index` (out of range panics), unless it is going under.
void board_boat(ShipsState& ships, Player& player, Events& events, uint64_t index);

// The boat's frame without its model scale: place, heading, tilt, heel and the stroke's wobble.
glm::mat4 boat_bob(const Boat& boat);
// The model transform: `boat_bob` scaled by 1.3.
glm::mat4 boat_model_matrix(const Boat& boat);
// Where the rower sits, in the world.
glm::vec3 boat_seat_point(const Boat& boat);
// Whether the boat, with its heading, would meet a solid block if placed at `position`: seven
// points 0.12 above the keel (centre, bow, stern, and two either side fore and aft).
bool boat_hits_blocks(const Boat& boat, const world::World& world, glm::vec3 position);
// The entry distance of the ray into the hull box (0 from inside), none when it misses.
std::optional<float> ray_hits_boat(const Boat& boat, glm::vec3 origin, glm::vec3 direction);
// Grip of one oar (side +1 starboard, −1 port) at stroke phase 0..1, in boat model space.
glm::vec3 oar_grip_point(float side, float phase);

// The boat the aim meets within reach of the eye, the rowed one excepted: its index and distance
// along the ray (the nearer wins, the earlier on a tie).
struct BoatPick {
    uint64_t index = 0;
    float distance = 0.0f;
};
std::optional<BoatPick> pick_boat_in_reach(const ShipsState& ships, const ViewRay& ray);

// A rowboat from the hand put on the water along the aim: refused when no open water surface lies
// within reach (a solid block first, or the surface farther than 6.4 from the eye) or no room.
enum class BoatLaunch : uint8_t { NoWater, NoRoom, Launched };
BoatLaunch launch_boat(ShipsState& ships, Events& events, SplashState& splash, const ViewRay& ray, float yaw,
                       const world::World& world);

// A punch at the boat under the aim (`block_distance` when the aim also rests on a block). The
// third punch within 2 s takes the boat away; a boat still afloat leaves its item at `at` unless
// `dreamer`.
struct BoatPunch {
    bool took = false;
    std::optional<Slot> drop;
    glm::vec3 at{0.0f};
};
BoatPunch punch_boat(ShipsState& ships, Events& events, const ViewRay& ray,
                     std::optional<float> block_distance, bool dreamer);

}  // namespace mf::game
