#pragma once
// The locomotion step: one tick of the player's movement in whichever mode applies, then the
// hazards.
#include <cstdint>

#include "game/core/core_fwd.h"
#include "game/core/reach/walk_reach.h"
#include "game/records/items/slot.h"
#include "world/stream/world_fwd.h"

namespace mf::game {

struct AvatarState;
struct BodyHarm;
struct EffectsState;
struct PendingTrip;

void player_locomotion_step(Player& player, AvatarState& avatar, PendingTrip& trip, EffectsState& effects,
                            Events& events, float clock, const HandsReading& hands,
                            const GadgetsReading& gadgets, Slot held, const BodyHarm& harm,
                            const world::World& world, const FrameInput& input);

// One tick of a paired finish, which holds the body in place of its locomotion: the gait and the
// speed fade by 0.82, the flight and the swim poses by 0.87.
void ease_body_in_finish(AvatarState& avatar);

}  // namespace mf::game
