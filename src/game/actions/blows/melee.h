#pragma once
// The melee weapons' numbers: the swing table, each weapon's speed, damage, reach and stagger, the
// numbers of one strike; the clock of the swing under way, which says when it sounds, when it
// strikes and when it ends or chains; and the swing's tick on the hands' record. What the strike
// meets is the creatures' (the hands' `melee_step` asks them).
#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <optional>
#include <string_view>

#include "game/core/core_fwd.h"
#include "game/records/items/slot.h"
#include "game/records/melee_strikes.h"

namespace mf::game {

struct ArsenalWeapon;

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

// The clock of a swing under way (of the hands' record): the item swung, its kind, the swing
// clock, the hit-stop left and whether the strike has been resolved.
struct SwingClock {
    Slot item = kEmptyHand;
    uint8_t kind = 0;
    float time = 0.0f;
    float hold = 0.0f;
    uint8_t hit = 0;
};

// How a swing's tick ended: it runs on (its clock is at `time`), a paired finish took over, or it
// is over (`chained` when the queued swing follows at once; `time` where it stopped).
enum class SwingEnd : uint8_t { Runs = 0, Finish = 1, Over = 2 };
struct SwingTick {
    SwingEnd end = SwingEnd::Runs;
    bool chained = false;
    float time = 0.0f;
};

// What the hands hold around the swing: the queued swing (255 none), whether the recovery is
// over, whether a melee weapon is still in hand and the swing sound of the weapon and kind.
struct SwingHands {
    uint8_t queued = 255;
    bool recovered = false;
    bool melee_held = false;
    std::string_view sound;
};

// One tick of the swing under way: the hit-stop runs down and slows the clock; the clock runs at
// the weapon's speed; the swing sounds at the hand just before the strike; at the strike the
// hands' `strike_flag` is raised and, unless a paired finish runs, `strike` resolves it with the
// strike's numbers at the player's stamina (true when it hit, which brings the hit-stop); past
// 44 % of what follows the strike a queued swing may chain. A work stroke only raises the flag.
SwingTick step_swing_clock(SwingClock& swing, const Player& player, Events& events, uint8_t& strike_flag,
                           const SwingHands& hands, const std::function<bool(const Strike&)>& strike);

// The swing sound of an arsenal weapon's class for a swing kind (2 a thrust); none leaves the
// choice to the swing's own sounds.
std::optional<std::string_view> swing_sound_name(const ArsenalWeapon& weapon, uint8_t swing_kind);
// The swing sound of a weapon: an arsenal weapon's class picks one where it has its own, the
// built-in weapons have theirs, the rest the kind's.
std::string_view melee_swing_sound(Slot item, uint8_t kind);

// The blow a strike of this swing deals: its weapon, kind and facing, the strike's numbers, the
// swing's arc and sweep, the weapon's stagger and whether it crushes.
MeleeBlow melee_blow(const MeleeSwing& swing, const Strike& strike);

// What follows a swing's tick: the queued swing of kind `start` begins (255 none), chained from
// the swing of kind `from_kind` stopped at `from_time` when `chained`.
struct SwingFollow {
    uint8_t start = 255;
    bool chained = false;
    uint8_t from_kind = 255;
    float from_time = 0.0f;
};
// One tick of the swing record under way, or the start of the queued one (`queued`, 255 none)
// once the recovery (`cooldown`) is over and a melee weapon is held: its clock (see
// step_swing_clock) with the weapon's swing sound, the strike dealt through `strike` as a blow
// (true when it hit), and its end: a finish taking over or a weapon no longer held drops the queue,
// else the queued swing follows when the recovery is over or it chains.
SwingFollow step_melee_swing(MeleeSwing& swing, uint8_t& queued, float cooldown, bool melee_held,
                             const Player& player, Events& events, uint8_t& strike_flag,
                             const std::function<bool(const MeleeBlow&)>& strike);
// Marks the swing just started as the chain of the one `follow` names.
void chain_swing(MeleeSwing& swing, const SwingFollow& follow);

}  // namespace mf::game
