#pragma once
// The grappling hook's line: the gadgets fire, fly, hold and reel it and keep it in their state;
// the avatar's movement swings on it and a jump lets go of it, so its type stands here.
#include <cstdint>
#include <glm/vec3.hpp>

namespace mf::game {

// Anchor kinds of a hold, as the line's state: a block, a species creature, a beast.
enum class GrappleAnchor : int32_t { Block = 0, Creature = 1, Beast = 2 };

// The grappling hook line. State -2 none, -1 the hook flies, 0 hooked to a point, 1 to a
// species creature, 2 to a beast.
struct GrappleLine {
    int32_t state = -2;
    uint64_t creature_id = 0;
    glm::vec3 anchor{0.0f};  // where the line holds in the world
    float length = 0.0f;
    uint8_t reel = 0;
    glm::vec3 offset{0.0f};  // from the held body's centre (the anchor itself for a block)
    glm::vec3 hook{0.0f};
    glm::vec3 hook_velocity{0.0f};
    uint8_t retract = 0;
    // The hold takes the player's weight: not a creature small enough for the reel to drag.
    uint8_t bears = 1;
};

}  // namespace mf::game
