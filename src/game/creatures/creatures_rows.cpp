// The creatures' rows of the tick.
#include <span>

#include "game/core/stage.h"
#include "game/creatures/beasts/beast_regions.h"
#include "game/creatures/creatures_state.h"
#include "game/creatures/living/sinking.h"

namespace mf::game {
namespace {

void sink_beasts_stage(CreaturesState& creatures, TickContext& tick) {
    sink_beasts(creatures, tick.events, tick.world);
}

// The wild beasts of the cells round the player, placed anew when the player enters another cell.
void populate_stage(CreaturesState& creatures, TickContext& tick) {
    populate_beasts_around(creatures, tick.world, tick.player.position, tick.views.chunks_pending);
}

constexpr TickRow kCreaturesRows[] = {
    row<sink_beasts_stage>("sink_beasts", "advance_bestiary"),
    row<populate_stage>("populate", "player"),
};

}  // namespace

extern constexpr std::span<const TickRow> creatures_rows = kCreaturesRows;

}  // namespace mf::game
