// The creatures' rows of the tick.
#include <span>
#include <utility>
#include <vector>

#include "game/core/stage.h"
#include "game/creatures/beasts/beast_regions.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/sinking.h"
#include "game/creatures/living/water_cues.h"

namespace mf::game {
namespace {

void sink_beasts_stage(CreaturesState& creatures, TickContext& tick) {
    sink_beasts(creatures, tick.events, tick.world);
}

// The wild beasts of the cells round the player, placed anew when the player enters another cell.
void populate_stage(CreaturesState& creatures, TickContext& tick) {
    populate_beasts_around(creatures, tick.world, tick.player.position, tick.views.chunks_pending);
}

// The creatures' splashes are heard near the player, and the effects throw up their droplets.
void water_cues_stage(CreaturesState& creatures, TickContext& tick) {
    std::vector<SplashBurst> bursts = hear_creature_splashes(creatures, tick.player.position, tick.events);
    if (!bursts.empty()) post_notice(tick.events, SplashesThrown{std::move(bursts)});
}

constexpr TickRow kCreaturesRows[] = {
    row<sink_beasts_stage>("sink_beasts", "advance_bestiary"),
    row<water_cues_stage>("water_cues", "advance_gadgets"),
    row<populate_stage>("populate", "player"),
};

}  // namespace

extern constexpr std::span<const TickRow> creatures_rows = kCreaturesRows;

}  // namespace mf::game
