#pragma once
// Items thrown from the hand: the record of one in flight, stuck or lying, the list's start, the
// sound of a landing and the loose item an item becomes when it comes to rest.
#include <cstdint>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string_view>
#include <vector>

#include "game/records/items/slot.h"
#include "game/records/saved/player_values.h"
#include "world/core/block.h"

namespace mf::game {

struct LooseBlock;

inline constexpr size_t kMaxThrown = 64;

struct ThrownItem {
    glm::vec4 rotation{0.0f, 0.0f, 0.0f, 1.0f};  // (x, y, z, w); the long axis is the turned +y
    glm::vec3 position{0.0f};                    // centre, or the point of a point-first item
    glm::vec3 velocity{0.0f};
    glm::vec3 spin{0.0f};  // radians per second
    float age = 0.0f;
    uint16_t amount = 1;
    Slot item = 0;
    uint8_t state = 0;  // 0 flying, 1 stuck in a block, 2 lying (Dreamer mode)
    uint8_t point_first = 0;
};

// Whether the item flies point first: the Spear and the arsenal's point-first weapons.
bool flies_point_first(Slot item);
// Whether the item is an arsenal weapon made for throwing that spins through the air: it has a
// thrown damage and does not fly point first.
bool thrown_with_spin(Slot item);
// The item's long axis (its turned +y).
glm::vec3 long_axis(const ThrownItem& thrown);
// Where the hand held it: a point-first item's point moved back 1.1 along its axis.
glm::vec3 grip_point(const ThrownItem& thrown);
// What the look ray meets of a thrown item: a point-first item anywhere along 1.69 back from its
// point, anything else at its centre; within 5.4 along the ray and 0.35 of it. `distance` is the
// nearest along the ray.
struct ThrownAim {
    bool hit = false;
    float distance = 0.0f;
};
ThrownAim aim_hits_thrown_item(glm::vec3 eye, glm::vec3 dir, const ThrownItem& thrown);
// The shortest turn from +y to the unit direction d.
glm::vec4 turn_from_up(glm::vec3 d);

// The loose item an item becomes in the world (a block item lies as its block, slabs and stairs
// and items that place nothing as themselves); none for the empty hand or amount 0.
bool loose_item_of(Slot item, uint16_t amount, glm::vec3 position, glm::vec3 velocity, LooseBlock& out);

// Appends a throw (nothing for the empty hand or amount 0); the 65th drops the oldest, into the
// world as a loose item in Normal mode.
void throw_held_item(std::vector<ThrownItem>& thrown, std::vector<LooseBlock>& loose_blocks, GameMode mode,
                     float clock, Slot item, uint16_t amount, glm::vec3 start, glm::vec3 velocity);

// The landing sound of an item on a block, and the stick sound of a point-first item, by the
// block's sound class (world/core/block_sounds.h).
std::string_view item_land_sound(uint8_t block);
std::string_view spear_stick_sound(uint8_t block);

}  // namespace mf::game
