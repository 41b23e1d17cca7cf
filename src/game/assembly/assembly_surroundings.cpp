// The surroundings' rows of the tick.
#include "game/assembly.h"
#include "game/game.h"
#include "game/surroundings/asteroids.h"
#include "game/tick_rows.h"

namespace mf::game {
namespace {

// The sky's bodies: the belt and the planets' pull. Air, re-entry heat and the gas giants come
// with space flight.
Flow space_stage(Game& game, world::World&, FrameInput&) {
    belt_and_near_bodies(game.player, game.avatar.space_notices, game.events);
    return Flow::Next;
}

Flow weather_stage(Game& game, world::World& world, FrameInput&) {
    advance_weather(game, world);
    return Flow::Next;
}

Flow crops_stage(Game& game, world::World& world, FrameInput&) {
    advance_crops(game, world);
    return Flow::Next;
}

Flow water_cues_stage(Game& game, world::World& world, FrameInput&) {
    water_cues(game, world);
    return Flow::Next;
}

// clang-format off
constexpr TickRow kSurroundingsRows[] = {
    glue_row<space_stage>("advance_space", "move_effects"),
    glue_row<weather_stage>("advance_weather", "advance_lamp_sounds"),
    glue_row<crops_stage>("advance_crops", "advance_weather"),
    glue_row<water_cues_stage>("water_cues", "advance_gadgets"),
};
// clang-format on

}  // namespace

std::span<const TickRow> surroundings_glue_rows() {
    return kSurroundingsRows;
}

}  // namespace mf::game
