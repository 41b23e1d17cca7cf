// The surroundings' rows of the tick.
#include "game/assembly.h"
#include "game/game.h"
#include "game/tick_rows.h"

namespace mf::game {
namespace {

Flow weather_stage(Game& game, world::World& world, FrameInput&) {
    advance_weather(game, world);
    return Flow::Next;
}

Flow water_cues_stage(Game& game, world::World& world, FrameInput&) {
    water_cues(game, world);
    return Flow::Next;
}

// clang-format off
constexpr TickRow kSurroundingsRows[] = {
    glue_row<weather_stage>("advance_weather", "advance_lamp_sounds"),
    glue_row<water_cues_stage>("water_cues", "advance_gadgets"),
};
// clang-format on

}  // namespace

std::span<const TickRow> surroundings_glue_rows() {
    return kSurroundingsRows;
}

}  // namespace mf::game
