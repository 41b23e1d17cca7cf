#pragma once
// The melee weapons' numbers: the swing table, each weapon's speed, damage, reach and stagger, the
// numbers of one strike. (The swing under way, with its strike on the
// beasts, creatures and remains, is the assembly's `melee_step`: the swing is the hands'.)
#include <cstdint>
#include <string_view>

#include "game/records/slot.h"

namespace mf::game {

// The overhead swing and the work stroke among the swing kinds.
inline constexpr uint8_t kOverheadSwing = 4;
inline constexpr uint8_t kWorkStroke = 8;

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

// Whether a swing of `kind` sweeps to a side (its row's sweep), which a death fall follows.
bool sweeping_swing(uint8_t kind);

}  // namespace mf::game
