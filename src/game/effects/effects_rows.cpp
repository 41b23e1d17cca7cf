// The effects' rows of the tick.
#include <span>

#include "game/core/player.h"
#include "game/core/stage.h"
#include "game/core/world_probes.h"
#include "game/effects/water_drops.h"
#include "game/records/effects_state.h"

namespace mf::game {
namespace {

// The splash droplets fly and the player's droplets and drips move on with the avatar's gait.
void water_fx_stage(EffectsState& effects, TickContext& tick) {
    advance_splashes(effects.splash, tick.world);
    advance_water_effects(effects.water, tick.world, tick.player.position, tick.player.body_yaw,
                          tick.player.velocity, tick.views.gait_phase);
}

constexpr TickRow kEffectsRows[] = {row<water_fx_stage>("water_fx", "blaze")};

}  // namespace

extern constexpr std::span<const TickRow> effects_rows = kEffectsRows;

}  // namespace mf::game
