#pragma once
// Each planet exists twice: as a sphere of the solar frame seen and flown around in space, and as
// a world of blocks walked on. These turn the point in space a player comes down from into the
// landing point on the planet's world, and a position on that world into the point in space where
// the player comes out on leaving.
#include <cstdint>
#include <glm/vec3.hpp>

#include "world/stream/world_fwd.h"

namespace mf::app {

struct Landing {
    glm::vec3 arrival{0.0f};
    float drop = 0.0f;  // how far above the landing cell the arrival lies
};

// The landing on planet `kind` (0..7) of the world `planet`, coming down from `space` (only its
// x and z count): over the centre at the world's origin, over the rim (or beyond) a quarter of
// the world's side away; 24 m above the landing cell the planet's arrival search picks.
Landing planet_landing_point(uint8_t kind, const world::World& planet, const glm::vec3& space);

// The point in space over `position` of planet `kind`'s world (only x and z count): 280 m above
// the sphere over the upper hemisphere, or the lower one when `below`, never farther from the pole
// than 0.8 of the disc. The Belt leaves into its ring, 590 m above or below its plane.
glm::vec3 planet_leaving_point(uint8_t kind, const glm::vec3& position, bool below);

}  // namespace mf::app
