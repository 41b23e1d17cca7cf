#pragma once
// What thrown items and arrows do to the world's beasts, and the flight of thrown items: spears
// fly nose first and stick, everything else tumbles, bounces and comes to rest; lying or stuck
// items are picked up by walking over them.
#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>

#include "game/core/core_fwd.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct CreatureStrikes;
struct Game;
struct HandsState;
struct PackTaker;
struct ThrownItem;

// A beast met on a segment: its index in the hostile list and the fraction of the segment.
struct BeastRayHit {
    bool hit = false;
    size_t index = 0;
    float fraction = 0.0f;  // along the segment, 0..1
};

// One tick of one thrown item; false when it is gone (picked up into `pack`, the pack in use,
// come to rest as a loose item in Normal mode, too old or fallen out of the world). It strikes the
// first living beast on its way through `beasts`, which answers at once.
bool step_thrown_item(HandsState& hands, const Player& player, Events& events, PackTaker& pack,
                      const world::World& world, CreatureStrikes& beasts, ThrownItem& thrown);
// Every thrown item steps in order; items thrown meanwhile follow the survivors.
void advance_thrown_items(HandsState& hands, const Player& player, Events& events, PackTaker& pack,
                          const world::World& world, CreatureStrikes& beasts);

}  // namespace mf::game
