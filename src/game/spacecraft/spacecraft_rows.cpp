// The spacecraft's rows of the tick.
#include <span>

#include "game/core/stage.h"
#include "game/spacecraft/flight/craft_edits.h"
#include "game/spacecraft/spacecraft_state.h"

namespace mf::game {
namespace {

void craft_edits_stage(SpacecraftState& spacecraft, TickContext& tick) {
    apply_craft_edits(spacecraft.edits, tick.world);
}

constexpr TickRow kSpacecraftRows[] = {row<craft_edits_stage>("apply_craft_edits", "advance_crafts")};

}  // namespace

extern constexpr std::span<const TickRow> spacecraft_rows = kSpacecraftRows;

}  // namespace mf::game
