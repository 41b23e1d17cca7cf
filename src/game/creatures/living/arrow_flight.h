#pragma once
// The flight of a creature's arrow, one tick at a time: it falls, hits the player's body, sticks
// in the first solid block it meets, and goes after a while.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "game/creatures/living/creature.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

enum class ArrowStep : uint32_t { Keep = 0, HitsPlayer = 1, Remove = 2 };

struct ArrowAnswer {
    ArrowStep kind = ArrowStep::Keep;
    glm::vec3 hit{0.0f};  // where the flight met the player's body
};

// Advances one arrow by a tick. `target` is the player's feet, or none when the player cannot be
// hit. A hit leaves the arrow where it was; a stuck arrow is `flag` 1 and stays 6 s.
ArrowAnswer step_creature_arrow(CreatureArrow& arrow, const world::World& world,
                                std::optional<glm::vec3> target, float player_radius, float player_height);

}  // namespace mf::game
