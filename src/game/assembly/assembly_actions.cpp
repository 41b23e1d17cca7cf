// The actions' glue: a furnace's record taken with the goods it spills among the hands' loose
// blocks.
#include <array>
#include <optional>

#include "game/actions/placing/placing.h"
#include "game/assembly.h"
#include "game/game.h"
#include "game/items/furnaces.h"
#include "game/items/items_state.h"

namespace mf::game {

bool remove_furnace_at(Game& game, const std::array<int32_t, 3>& cell) {
    const std::optional<Furnace> gone = take_furnace_at(game.items, cell);
    if (!gone) return false;
    spill_furnace(game.hands.loose_blocks, cell, gone->input, gone->fuel, gone->output);
    return true;
}

}  // namespace mf::game
