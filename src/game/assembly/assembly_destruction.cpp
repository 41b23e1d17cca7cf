// The destruction's rows of the tick.
#include "game/assembly.h"
#include "game/tick_rows.h"

namespace mf::game {
namespace {

Flow destruction_stage(Game& game, world::World& world, FrameInput&) {
    destruction_tick(game, world);
    return Flow::Next;
}

constexpr TickRow kDestructionRows[] = {
    glue_row<destruction_stage>("advance_destruction", "advance_guns"),
};

}  // namespace

std::span<const TickRow> destruction_glue_rows() {
    return kDestructionRows;
}

}  // namespace mf::game
