#pragma once
// What thrown items and arrows do to the world's beasts, and the flight of thrown items: spears
// fly nose first and stick, everything else tumbles, bounces and comes to rest; lying or stuck
// items are picked up by walking over them.
#include <cstdint>
#include <glm/vec3.hpp>

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;
struct ThrownItem;

// Takes `damage` from the beast at `index` of the hostile list (an index outside it is a broken
// invariant): its hurt or death cues, and the loot of a kill.
void hurt_creature(Game& game, size_t index, uint16_t damage);

struct BeastRayHit {
    bool hit = false;
    size_t index = 0;
    float fraction = 0.0f;  // along the segment, 0..1
};
// The first living beast met by eight samples along the segment and then its end point; each beast
// an upright cylinder on its feet.
BeastRayHit ray_hits_creature(const Game& game, glm::vec3 start, glm::vec3 end);

// One tick of one thrown item; false when it is gone (picked up, come to rest as a loose item in
// Normal mode, too old or fallen out of the world).
bool step_thrown_item(Game& game, const world::World& world, ThrownItem& thrown);
// Every thrown item steps in order; items thrown meanwhile follow the survivors.
void advance_thrown_items(Game& game, const world::World& world);

}  // namespace mf::game
