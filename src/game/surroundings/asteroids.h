#pragma once
// The player among the bodies of the home world's sky: touching the belt's rocks mines them, a
// rock near the player draws the player in and holds the player on its surface, and the planets
// pull on a player flying near them.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

#include "game/core/core_fwd.h"
#include "game/records/items/pockets.h"
#include "game/records/items/slot.h"
#include "sky/orbit_band.h"
#include "world/core/block.h"

namespace mf::game {

struct AsteroidTarget;
struct EffectsState;

// A rock being touched this tick: where the look meets it, whether a chip flies and whether the
// touching is done.
struct RockTouch {
    sky::OrbitRock rock;
    glm::vec3 point{};
    bool chip = false;
    bool mined_out = false;
};

// What a mined-out rock gives.
struct RockDrop {
    world::Block block;
    uint16_t amount;
};

// One tick of touching a rock: `use_held` is the tick's decision that the use is held for mining,
// `eye` the view point. A rock within 5.5 of the eye, straight ahead, chips every 0.3 s and is
// mined out after 1.1 s of touching (0.3 s when dreaming). Nothing when no rock is touched.
std::optional<RockTouch> touch_asteroid(AsteroidTarget& target, const Player& player, glm::vec3 eye,
                                        bool use_held);
// The colour of a rock's debris.
std::array<float, 4> asteroid_colour(uint8_t kind);
// The sound of a chip.
void chip_asteroid(const RockTouch& touch, Events& events);
// The drop of a mined-out rock, rolled from its use count so far.
RockDrop asteroid_drop(const sky::OrbitRock& rock);
// A mined-out rock whose drop has `room` for one in the pack takes one use; false (with its
// notice) when the pack is full or the rock is used up.
bool take_asteroid_use(const sky::OrbitRock& rock, bool room, Events& events);
// The sound and notice of a rock worn away by its last use.
void crumble_asteroid(const sky::OrbitRock& rock, glm::vec3 hit, Events& events);

// What touching a belt rock moves of the others: the hands start a hand swing at a chip when they
// are idle, name the item a block gives, and the pack in use takes a mined-out rock's drop.
struct RockHands {
    virtual void chip_swing() = 0;
    virtual Slot item_for(world::Block block) = 0;
    virtual Pockets& pack() = 0;

protected:
    ~RockHands() = default;
};
// One tick of touching a belt rock from the player's eye: `use_held` is the tick's decision that
// the use is held for mining. A chip swings the hands, sounds and throws debris; a rock mined out
// gives its drop to the pack when one of it fits (the whole drop only when all of it fits), then
// crumbles into debris.
void touch_belt_rock(AsteroidTarget& target, const Player& player, Events& events, EffectsState& effects,
                     RockHands& hands, bool use_held);

// The belt and the near bodies: the nearest rock pulls a player who is not flying toward it, a
// player inside a rock is put back on its surface, and a planet within twice its radius pulls.
// `space_notices` holds the notices already given.
void belt_and_near_bodies(Player& player, uint32_t& space_notices, Events& events);

}  // namespace mf::game
