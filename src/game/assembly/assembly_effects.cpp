// The effects' rows of the tick.
#include "game/assembly.h"
#include "game/game.h"
#include "game/surroundings/falling_leaves.h"
#include "game/tick_rows.h"

namespace mf::game {
namespace {

Flow blaze_stage(Game& game, world::World& world, FrameInput&) {
    blaze(world, game.player.position, game.effects, game.events.sounds);
    game.hands.leaf_emitters = gather_leaf_emitters(game.player.position, world);
    return Flow::Next;
}

constexpr TickRow kEffectsRows[] = {
    glue_row<blaze_stage>("blaze", "advance_fluids"),
};

}  // namespace

std::span<const TickRow> effects_glue_rows() {
    return kEffectsRows;
}

}  // namespace mf::game
