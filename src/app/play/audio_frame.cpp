#include "app/play/audio_frame.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/play/open_world.h"
#include "app/window/app.h"
#include "app/window/frame_clock.h"
#include "app/worlds/saves.h"
#include "audio/ambience.h"
#include "audio/frontend.h"
#include "audio/place_ambience.h"
#include "base/log.h"
#include "game/avatar/avatar_view.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/items/items_view.h"
#include "game/ships/ships_view.h"
#include "game/spacecraft/spacecraft_view.h"
#include "game/surroundings/surroundings_view.h"
#include "game/vehicles/vehicles_view.h"
#include "sky/hell_atmosphere.h"
#include "sky/sky_record.h"
#include "sky/weather.h"

namespace mf::app {
namespace {

constexpr float kDeathFadeSeconds = 3.2f;

}  // namespace

void open_audio(App& app) {
    app.audio = std::make_shared<audio::AudioFrontend>(audio::audio_frontend_new());
}

void play_interface_sound(App& app, std::string_view name) {
    if (!app.audio) return;
    audio::queue_cue(*app.audio, {0, glm::vec3(0.0f), std::string(name), 1.0f, 1.0f});
}

void frame_audio(App& app) {
    if (!app.audio) return;
    audio::AudioFrontend& out = *app.audio;
    // A world entered or left: every voice of the last one stops.
    OpenWorld* open = app.world.get();
    if (open != app.audio_world) {
        app.audio_world = open;
        audio::reset_audio(out);
    }
    // The counters go to the log now and then: frames played, voices, missing names.
    if (const double now = monotonic_seconds(); now >= app.audio_status_due) {
        if (app.audio_status_due > 0.0) base::log("[audio] {}", audio::audio_status(out));
        app.audio_status_due = now + 10.0;
    }
    const auto volumes = audio_volumes(app);
    audio::set_volumes(out, volumes[0], volumes[1], volumes[2], volumes[3]);
    std::vector<audio::LoopRequest> loops;
    if (!open || !open->game) {
        audio::set_death_state(out, false, 0.0f);
        audio::set_underwater(out, false);
        audio::set_loops(out, loops);
        return;
    }
    const game::Player& player = *open_player(app);
    const game::AvatarState& avatar = *open_avatar(app);
    game::Events& events = *open_events(app);
    const game::PlayerView view = game::player_view(player, avatar, open->world);
    const glm::vec3 look = view.target - view.eye;
    const float position[3] = {view.eye.x, view.eye.y, view.eye.z};
    const float facing[3] = {look.x, look.y, look.z};
    audio::set_listener(out, position, facing);
    for (game::SoundCue& cue : events.sounds)
        audio::queue_cue(out, std::move(cue));
    events.sounds.clear();
    const bool under = player.head_under != 0;
    audio::set_underwater(out, under);
    const bool dead = avatar.fallen.has_value();
    const float dead_seconds = dead ? avatar.fallen->time : 0.0f;
    audio::set_death_state(out, dead, dead_seconds);

    const bool in_play = app.ui.playing && !app.ui.menu_open;
    float gain = in_play ? 1.0f : 0.42f;
    if (in_play && dead) gain = 1.0f - 0.87f * std::min(dead_seconds / kDeathFadeSeconds, 1.0f);
    const sky::WeatherSnapshot weather = sky::weather_snapshot();
    audio::AmbienceInput in;
    in.dt = static_cast<float>(app.frame_seconds);
    in.rain = weather.rain;
    in.snow = weather.snow;
    in.cold = weather.cold;
    in.minute = sky::clock_minutes(open_sky(app).solar);
    in.under_water = under;
    in.flying = player.flying != 0;
    in.lantern_held = game::held_item(*open_items(app), player.mode) == game::item::Lantern;
    in.gain = gain;
    if (open->world.kind() == world::WorldKind::Hell) {
        open->hell_ambience = sky::hell_ambience(open->world.seed(), view.eye, gain);
        for (const sky::AmbienceLayer& layer : open->hell_ambience)
            if (!layer.name.empty()) loops.push_back({std::string(layer.name), layer.volume, 0.0f});
    } else {
        game::AmbienceMix mix;
        const audio::AmbienceGains gains = audio::select_ambience(open->ambience, open->world, view.eye, in);
        for (size_t i = 0; i < gains.size(); ++i)
            mix[i] = {std::string(gains[i].first), gains[i].second};
        game::apply_region_ambience(open->world, view.eye, gain, mix);
        for (auto& [name, level] : mix)
            loops.push_back({std::move(name), level, 0.0f});
    }
    if (auto pop = audio::update_place_ambience(open->place_sounds, open->world, view.eye,
                                                {in.dt, under, in.lantern_held, in_play, gain}, loops))
        audio::queue_cue(out, std::move(*pop));
    for (const auto& [name, level] : game::rocket_loop_sounds(*open_spacecraft(app), view.eye,
                                                              open->world.kind() == world::WorldKind::Moon))
        loops.push_back({std::string(name), level, 0.0f});
    for (const game::CraftLoop& l : game::craft_loop_sounds(*open_spacecraft(app), view.eye))
        loops.push_back({std::string(l.name), l.volume, 0.0f});
    for (const game::VehicleLoop& l : game::update_vehicle_loop_sounds(*open_vehicles(app), view.eye))
        loops.push_back({std::string(l.name), l.volume, l.pitch});
    for (const game::ShipLoop& l : game::update_ship_loop_sounds(*open_ships(app), open->world, view.eye))
        loops.push_back({std::string(l.name), l.volume, 0.0f});
    audio::set_loops(out, loops);
}

}  // namespace mf::app
