// The surroundings' rows of the tick.
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "game/core/player.h"
#include "game/core/player_pose.h"
#include "game/core/stage.h"
#include "game/records/items/slot.h"
#include "game/surroundings/asteroids.h"
#include "game/surroundings/outdoors.h"
#include "game/surroundings/surroundings_state.h"
#include "sky/weather.h"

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

// The weather on the player: the rain soaks them and the shelter dries them, cold wetness chills
// them, heavy rain puts out the torches in the open, and every strike since the last tick that fell
// close by hurts them. The avatar keeps the marks, the hands the torches put out.
void weather_stage(SurroundingsState& surroundings, TickContext& tick) {
    const sky::WeatherSnapshot weather = sky::weather_snapshot();
    WeatherMarks marks = tick.views.weather_marks;
    const std::optional<float> frost =
        soak_player(marks.wetness, marks.chill, marks.shiver_timer, tick.player, view_bob_offset(tick.player),
                    weather, tick.events, tick.world);
    std::vector<KnockedLoose> torches =
        douse_torches(surroundings.second_count, surroundings.second_timer, marks.torch_out_cooldown,
                      tick.player.position, weather, tick.events, tick.world);
    if (frost || marks != tick.views.weather_marks) post_notice(tick.events, Weathered{marks, frost});
    if (!torches.empty()) post_notice(tick.events, TorchesOut{std::move(torches)});
    for (const glm::vec3& strike : sky::take_strikes())
        if (const std::optional<float> damage = lightning_damage(tick.player, strike))
            post_notice(tick.events, StruckByLightning{*damage, tick.player.velocity});
}

// clang-format off
constexpr TickRow kSurroundingsRows[] = {
    row<space_stage>("advance_space", "move_effects"),
    row<lamp_sounds_stage>("advance_lamp_sounds", "advance_furnaces"),
    row<weather_stage>("advance_weather", "advance_lamp_sounds"),
    row<crops_stage>("advance_crops", "advance_weather"),
};
// clang-format on

}  // namespace

extern constexpr std::span<const TickRow> surroundings_rows = kSurroundingsRows;

}  // namespace mf::game
