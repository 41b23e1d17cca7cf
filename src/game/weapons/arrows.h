#pragma once
// The bow and crossbow in hand: drawing the string and loosing an arrow whose speed and damage
// grow with the draw; and the flight of the loosed arrows to a creature, a beast or a block, where
// they stick until they are picked up or their block goes.
#include <cstdint>

#include "game/records/slot.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;
struct ShotArrow;

// The Bow, or an arsenal weapon rigged as a bow.
bool is_bow(Slot item);
// One step of the bow with the right button's state; false when no bow is in hand (the draw is
// cancelled), true when the bow owns the button this step.
bool update_bow(Game& game, bool right_held);
// One tick of one arrow; false when it is gone.
bool step_arrow(Game& game, const world::World& world, ShotArrow& arrow);
// The archery stage: the bow's clocks, then every arrow in order.
void advance_archery(Game& game, const world::World& world);

}  // namespace mf::game
