#include "app/play/teleport.h"

#include <cmath>

#include "app/play/open_world.h"
#include "base/num.h"
#include "game/avatar/avatar_view.h"
#include "game/game_states.h"
#include "game/tick.h"
#include "world/seeds/world_kind.h"

namespace mf::app {
namespace {

// A code's day time counts fiftieths of a second of the 1100-second day.
constexpr double kCodeDayUnits = 1100.0 * 50.0;

}  // namespace

diag::SkyClock repro_clock(const sky::Stored& sky) {
    diag::SkyClock clock;
    clock.t = sky.solar;
    clock.weather = static_cast<uint8_t>(sky.weather);
    clock.paused = sky.paused;
    clock.next_weather_s = sky.meteo.left;
    clock.wetness = sky.meteo.wet;
    clock.puddles = sky.meteo.puddles;
    return clock;
}

void set_sky_from_repro(sky::Stored& sky, const diag::ReproState& code, bool weather) {
    sky.solar = std::fmod(static_cast<double>(code.day_time) / kCodeDayUnits * 1440.0, 1440.0);
    sky.paused = code.paused;
    if (!weather) return;
    sky.weather = static_cast<sky::WeatherKind>(code.weather % sky::kWeatherKinds);
    sky.blend = sky::blend_target(sky.weather);
    sky.meteo.held = true;
}

void arrive_at_repro(App& app, const diag::ReproState& code) {
    game::Game* game = open_game(app);
    const world::World* world = open_world(app);
    if (!game || !world) return;
    const glm::vec3 at{float(code.x) / 16.0f, float(code.y) / 16.0f, float(code.z) / 16.0f};
    game::place_player_at(game::player_of(*game), game::avatar_of(*game), game::events_of(*game), *world, at,
                          float(code.yaw) / 65536.0f * base::kTwoPi, float(code.pitch) / 10000.0f);
    game::hand_notices(*game, *world);
    sky::Stored& sky = open_sky(app);
    const auto settings = world::world_settings_of_seed(world->seed());
    set_sky_from_repro(sky, code, !settings || settings->weather);
    game_clock_minutes(*game) = sky::clock_minutes(sky.solar);
}

}  // namespace mf::app
