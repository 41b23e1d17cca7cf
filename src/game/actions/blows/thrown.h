#pragma once
// What thrown items and arrows do to the world's beasts, and the flight of thrown items: spears
// fly nose first and stick, everything else tumbles, bounces and comes to rest; lying or stuck
// items are picked up by walking over them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>

#include "game/records/items/pockets.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Events;
struct Game;
struct HandsState;
struct Player;
struct ThrownItem;

struct BeastRayHit {
    bool hit = false;
    size_t index = 0;
    float fraction = 0.0f;  // along the segment, 0..1
};

// The beasts a thrown item may strike; they are the creatures', so the caller answers for them.
struct BeastTargets {
    // The first living beast on the segment (`ray_hits_creature`).
    std::function<BeastRayHit(glm::vec3 start, glm::vec3 end)> ray;
    // Hurts the beast at that index of the hostile list (`hurt_creature`).
    std::function<void(size_t index, uint16_t damage)> hurt;
};

// One tick of one thrown item; false when it is gone (picked up into `pack`, the pack in use,
// come to rest as a loose item in Normal mode, too old or fallen out of the world).
bool step_thrown_item(HandsState& hands, const Player& player, Events& events, Pockets& pack,
                      const world::World& world, const BeastTargets& beasts, ThrownItem& thrown);
// Every thrown item steps in order; items thrown meanwhile follow the survivors.
void advance_thrown_items(HandsState& hands, const Player& player, Events& events, Pockets& pack,
                          const world::World& world, const BeastTargets& beasts);

}  // namespace mf::game
