// The effects' rows of the tick.
#include <span>
#include <vector>

#include "game/core/player.h"
#include "game/core/stage.h"
#include "game/core/sight/world_probes.h"
#include "game/effects/effects.h"
#include "game/effects/falling_leaves.h"
#include "game/effects/fire_effects.h"
#include "game/effects/water_drops.h"
#include "game/records/effects_state.h"
#include "game/records/tick_step.h"

namespace mf::game {
namespace {

// The tick's head: the clock, the position at the start of the tick and the debris; the hand's item
// and the avatar's poses follow once the others hear that the tick has begun.
void move_effects_stage(EffectsState& effects, TickContext& tick) {
    tick.clock += kTick;
    tick.player.prev_position = tick.player.position;
    advance_debris(effects);
    post_notice(tick.events, TickBegun{});
}

// The fire round the player's feet, then where leaves fall near them, for the hands that draw them.
void blaze_stage(EffectsState& effects, TickContext& tick) {
    blaze(tick.world, tick.player.position, effects, tick.events.sounds);
    post_notice(tick.events, LeavesFall{gather_leaf_emitters(tick.player.position, tick.world)});
}

// The splash droplets fly and the player's droplets and drips move on with the avatar's gait.
void water_fx_stage(EffectsState& effects, TickContext& tick) {
    advance_splashes(effects.splash, tick.world);
    advance_water_effects(effects.water, tick.world, tick.player.position, tick.player.body_yaw,
                          tick.player.velocity, tick.views.gait_phase);
}

// clang-format off
constexpr TickRow kEffectsRows[] = {
    row<move_effects_stage>("move_effects", ""),
    row<blaze_stage>("blaze", "advance_fluids"),
    row<water_fx_stage>("water_fx", "blaze"),
};
// clang-format on

}  // namespace

extern constexpr std::span<const TickRow> effects_rows = kEffectsRows;

}  // namespace mf::game
