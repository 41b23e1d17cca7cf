#pragma once
// The rockets' flight, once a tick: the engine follows the pilot's throttle, gravity, air drag
// and the parachute pull on the rocket in sub-steps, the hull heats and burns, a rocket lands
// softly on its feet or crashes and blows up, carving the ground and throwing the player.
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <optional>

#include "game/core/core_fwd.h"
#include "game/core/piloted_rocket.h"
#include "world/stream/world_fwd.h"

namespace mf::world {
enum class WorldKind : uint8_t;
}  // namespace mf::world

namespace mf::game {

struct DestructionState;
struct SpacecraftState;
namespace saved {
struct Vessel;
}

// Where the rockets fly: Hell stops them; off the home world the place's gravity holds; the air
// is gone in an airless world.
struct RocketSky {
    bool hell = false;
    bool home = true;             // the overworld, whose gravity thins with height
    float place_gravity = 18.4f;  // elsewhere: the planet's share of 18.4, the Moon 2.944
    bool airless = false;
};

// What an explosion does beyond the rockets: the destruction's queues drained into the game,
// then the blast on the player (centre, whether the player was inside the rocket).
struct RocketBlastHooks {
    std::function<void()> drain;
    std::function<void(glm::vec3 centre, bool inside)> on_player;
};

inline constexpr float kRocketGravity = 18.4f;
inline constexpr float kChuteAir = 0.47236654f;  // the least air a parachute opens in

// The sky of a world of `kind`: Hell's, the home world's, or another body's gravity (a planet's
// share of 18.4, else the Moon's 2.944) and, on the Moon, no air.
RocketSky rocket_sky(world::WorldKind kind);

float rocket_gravity_at(const RocketSky& sky, glm::vec3 position);
// Whether the player's body lies in the rocket's frame (within 60 of its foot, up to 46 up its
// axis and 11.5 out); the first such rocket in list order, none in flight.
std::optional<uint64_t> rocket_around_player(const SpacecraftState& spacecraft, const Player& player);
// Takes the rocket at `index` out of the list: the one piloted or whose cabin holds the player is
// none after it, the later ones move down by one.
void remove_rocket(SpacecraftState& spacecraft, uint64_t index);
// The rocket the player pilots, for the flight card, with `fuel_items` of coal in the pack; none
// while the player pilots none.
std::optional<PilotedRocket> piloted_rocket(const SpacecraftState& spacecraft, uint16_t fuel_items);

void advance_rockets(SpacecraftState& spacecraft, Player& player, Events& events,
                     DestructionState& destruction, float clock, world::World& world, const RocketSky& sky,
                     const RocketBlastHooks& hooks);

}  // namespace mf::game
