#pragma once
// What the world says about a rocket: whether its body or feet are in blocks, how far it is above
// what lies under it, and the air at a point (whether a parachute can open there).
#include <array>
#include <glm/vec3.hpp>
#include <utility>

#include "world/stream/world_fwd.h"

namespace mf::game {

namespace saved {
struct Vessel;
}

enum class RocketContact : int { Clear = 0, Feet = 1, Body = 2 };

// The points of the rocket's own frame that stand on the ground: its feet.
inline constexpr std::array<glm::vec3, 5> kRocketFeet{{{10.2f, 0.05f, 0.0f},
                                                       {-10.2f, 0.05f, 0.0f},
                                                       {0.0f, 0.05f, 10.2f},
                                                       {0.0f, 0.05f, -10.2f},
                                                       {0.0f, 1.9f, 0.0f}}};

// The body samples first (a solid block: Body), then the feet (solid or Water: Feet).
RocketContact rocket_touches_ground(const world::World& world, const saved::Vessel& rocket);
// (found, height of the foot above the first solid or Water cell straight down, 600 cells at most);
// none found: (false, the foot's own height).
std::pair<bool, float> rocket_drop_below(const world::World& world, const saved::Vessel& rocket);
// 0 in an airless world and in the column of the sky's Moon, else e^(−max(y, 0) / 1400).
float air_density(glm::vec3 point, bool airless);
// The sky's Moon: its column and height band over the home world.
bool in_sky_moon_column(glm::vec3 point);

}  // namespace mf::game
