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
    {"advance_destruction", "advance_guns", destruction_stage},
};

}  // namespace

std::span<const TickRow> destruction_rows() {
    return kDestructionRows;
}

}  // namespace mf::game
