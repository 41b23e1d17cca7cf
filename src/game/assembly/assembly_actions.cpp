// The actions' glue: a furnace's record taken with the goods it spills among the hands' loose
// blocks, and the actions' row of the tick.
#include <array>
#include <optional>

#include "game/actions/hand_actions.h"
#include "game/actions/placing/placing.h"
#include "game/assembly.h"
#include "game/game.h"
#include "game/items/furnaces.h"
#include "game/items/items_state.h"
#include "game/tick_rows.h"
#include "world/stream/world.h"

namespace mf::game {

bool remove_furnace_at(Game& game, const std::array<int32_t, 3>& cell) {
    const std::optional<Furnace> gone = take_furnace_at(game.items, cell);
    if (!gone) return false;
    spill_furnace(game.hands.loose_blocks, cell, gone->input, gone->fuel, gone->output);
    return true;
}

// The actions' rows of the tick.

namespace {

Flow actions_stage(Game& game, world::World& world, FrameInput& input) {
    // Throwing and eating arrive with their subsystems.
    hands_actions(GameHands(game, world).work(), input);
    return Flow::Next;
}

constexpr TickRow kActionsRows[] = {
    glue_row<actions_stage>("actions", "populate"),
};

}  // namespace

std::span<const TickRow> actions_glue_rows() {
    return kActionsRows;
}

}  // namespace mf::game
