// The destruction's rows of the tick.
#include <span>
#include <utility>

#include "game/core/events.h"
#include "game/core/stage.h"
#include "game/destruction/debris.h"
#include "game/destruction/destruction.h"
#include "game/destruction/destruction_state.h"
#include "game/destruction/effect_particles.h"
#include "game/records/tick_step.h"
#include "world/stream/world.h"

namespace mf::game {
namespace {

// The player wades through the rubble, the blast smoke drifts with the shots' wind, and what the
// step broke loose reaches the items, the loose blocks and the player's body.
void destruction_stage(DestructionState& destruction, TickContext& tick) {
    shove_rubble(destruction.rubble, tick.player);
    destruction.effects.wind = gun_effects_wind(world::world_wave_strength(tick.world), tick.clock);
    advance_destruction(destruction, tick.world, kTick);
    DestructionDrained drained = drain_destruction(destruction, tick.events);
    if (!drained.cleared.empty() || !drained.drops.empty() || !drained.crush_zones.empty())
        post_notice(tick.events, std::move(drained));
}

constexpr TickRow kDestructionRows[] = {
    row<destruction_stage>("advance_destruction", "advance_guns"),
};

}  // namespace

extern constexpr std::span<const TickRow> destruction_rows = kDestructionRows;

}  // namespace mf::game
