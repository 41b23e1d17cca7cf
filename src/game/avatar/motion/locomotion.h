#pragma once
// The locomotion step: one tick of the player's movement in whichever mode applies, then the
// hazards.
#include <cstdint>
#include <functional>

#include "game/core/core_fwd.h"
#include "game/core/grapple_line.h"
#include "game/records/items/slot.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct AvatarState;
struct BodyHarm;
struct EffectsState;
struct PendingTrip;

// What the step reads of the hands, by reference: a hit during the step may put them down.
struct HandsReading {
    const uint8_t& guarding;
    const int32_t& swing_item;  // the melee swing's item, -1 with no swing
    const uint8_t& swing_kind;
};

// What the step reads of the gadgets the body wears, by reference (a fall during the step lets go
// of them), and what it does to them: a jump from the rope lets go of the hook's line, and the
// glide's wind and the jetpack's roar take their turn on the gadgets' sound timer (true, and the
// timer set to `wait`, when it has run out).
struct GadgetsReading {
    const GrappleLine& line;
    const uint8_t& jetpack_on;
    const uint8_t& glider_folded;
    const uint8_t& boots_on;
    std::function<void()> let_go_of_line;
    std::function<bool(float wait)> sound_turn;
};

void player_locomotion_step(Player& player, AvatarState& avatar, PendingTrip& trip, EffectsState& effects,
                            Events& events, float clock, const HandsReading& hands,
                            const GadgetsReading& gadgets, Slot held, const BodyHarm& harm,
                            const world::World& world, const FrameInput& input);

// One tick of a paired finish, which holds the body in place of its locomotion: the gait and the
// speed fade by 0.82, the flight and the swim poses by 0.87.
void ease_body_in_finish(AvatarState& avatar);

}  // namespace mf::game
