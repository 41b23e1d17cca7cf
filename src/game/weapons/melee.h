#pragma once
// The melee swing once started: its clock at the weapon's speed, the swing sound before the
// strike, the strike on the beasts and creatures in the arc (with the opening of a paired finish
// on a killing blow), the hit-stop, and the chaining of the queued swing.
#include <cstdint>
#include <string_view>

#include "game/records/slot.h"

namespace mf::world {
class World;
}

namespace mf::game {

struct Game;

// One row of the swing table: durations and times in seconds of swing clock, reach in blocks,
// the arc as the cosine of its half-angle; sweep side −1, +1 or 0.
struct SwingRow {
    float duration = 0.0f;
    float strike = 0.0f;
    float damage = 0.0f;
    float arc = 0.0f;
    float reach = 0.0f;
    float sweep = 0.0f;
    std::string_view sound;
};
// Kinds 0..8 (8 the work stroke); panics beyond.
const SwingRow& swing_row(uint8_t kind);

// Speed, damage factor, reach offset and stagger of a weapon.
struct WeaponTerms {
    float speed = 1.0f;
    float damage = 1.0f;
    float reach = 0.0f;
    float stagger = 0.24f;
};
WeaponTerms weapon_terms(Slot item);

// The numbers of one strike.
struct Strike {
    uint16_t damage = 0;
    float reach = 0.0f;
    bool heavy = false;
    float volume = 0.0f;
    float pitch = 1.0f;
};
// The strike of a swing of `kind` with `item` at the given stamina.
Strike strike_numbers(Slot item, uint8_t kind, float stamina);

// One tick of the swing under way, or the start of the queued one.
void melee_step(Game& game, const world::World& world);

}  // namespace mf::game
