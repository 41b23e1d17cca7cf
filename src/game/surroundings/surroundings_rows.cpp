// The surroundings' rows of the tick.
#include <span>
#include <utility>
#include <vector>

#include "game/core/player.h"
#include "game/core/stage.h"
#include "game/records/items/slot.h"
#include "game/surroundings/asteroids.h"
#include "game/surroundings/outdoors.h"
#include "game/surroundings/surroundings_state.h"

namespace mf::game {
namespace {

void lamp_sounds_stage(SurroundingsState& surroundings, TickContext& tick) {
    advance_lamp_sounds(surroundings, tick.player.position, tick.clock, tick.views.held_item == item::Torch,
                        tick.events, tick.world);
}

// The sky's bodies: the belt and the planets' pull. Air, re-entry heat and the gas giants come
// with space flight. The avatar keeps the record of the greetings given.
void space_stage(TickContext& tick) {
    uint32_t given = tick.views.space_greeted;
    belt_and_near_bodies(tick.player, given, tick.events);
    if (given != tick.views.space_greeted) post_notice(tick.events, SpaceGreeted{given});
}

// The seeds that ripe wheat drops go to the hands' loose blocks.
void crops_stage(TickContext& tick) {
    std::vector<KnockedLoose> seeds = grow_crops(tick.clock, tick.world);
    if (!seeds.empty()) post_notice(tick.events, SeedsDrop{std::move(seeds)});
}

// clang-format off
constexpr TickRow kSurroundingsRows[] = {
    row<space_stage>("advance_space", "move_effects"),
    row<lamp_sounds_stage>("advance_lamp_sounds", "advance_furnaces"),
    row<crops_stage>("advance_crops", "advance_weather"),
};
// clang-format on

}  // namespace

extern constexpr std::span<const TickRow> surroundings_rows = kSurroundingsRows;

}  // namespace mf::game
