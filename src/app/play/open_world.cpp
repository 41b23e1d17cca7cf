#include "app/play/open_world.h"

#include <cmath>

#include "app/window/app.h"
#include "app/window/frame_clock.h"
#include "app/window/interface.h"
#include "app/worlds/saves.h"
#include "base/heap_trim.h"
#include "base/json.h"
#include "base/log.h"
#include "base/num.h"
#include "base/switches.h"
#include "game/avatar/avatar_view.h"
#include "game/core/events.h"
#include "game/core/player.h"
#include "game/game_states.h"
#include "game/items/items_view.h"
#include "game/new_game.h"
#include "game/records/items/slot.h"
#include "game/records/sound_cues.h"
#include "game/shell.h"
#include "game/surroundings/surroundings_view.h"
#include "game/tick.h"
#include "sky/dimension_report.h"
#include "world/lod/voxel_lod.h"
#include "world/seeds/world_kind.h"
#include "world/stream/scene_view.h"
#include "world/stream/streaming/altitude_stream.h"
#include "world/stream/streaming/far_radius.h"
#include "world/stream/streaming/streaming.h"

namespace mf::app {
namespace {

// The free camera replaces the game while MORROWFEN_FREE_CAMERA is "1" (a developer's view).
bool free_camera_wanted() {
    return base::switch_is(base::Switch::FreeCamera, "1");
}

// The player went down: where, and what the place is like there, as one log line.
void log_death_report(const game::Game& game, const world::World& world) {
    using base::json::Value;
    const glm::vec3 p = player_of(game).position;
    Value::Object report;
    report["position"] = Value::Array{double(p.x), double(p.y), double(p.z)};
    report["dimension"] = sky::dimension_report(world, p.x, p.z);
    base::log("[game] death report {}", base::json::to_compact(Value(std::move(report))));
}

// Turns the view by the frame's mouse movement (while the player lives and no finish runs) and
// marks the input so the tick does not turn it again.
void apply_mouse_look(game::Game& game, game::FrameInput& input) {
    game::Player& player = player_of(game);
    if (!(player.health > 0.0f) || player.paired_finish) return;
    game::mouse_look(player, input.look[0], input.look[1]);
    input.look_applied = 1;
}

}  // namespace

OpenWorld::~OpenWorld() = default;

glm::vec3 focus_point(const OpenWorld& open) {
    return open.game ? player_of(*open.game).position : open.camera.position;
}

std::shared_ptr<OpenWorld> create_open_world(App& app, uint64_t seed, const WorldChoice& choice) {
    return create_open_world(seed, choice, view_range_setting(app).radius, default_worker_count(app.args));
}

std::shared_ptr<OpenWorld> create_open_world(uint64_t seed, const WorldChoice& choice, int32_t view_radius,
                                             uint64_t workers) {
    auto open = std::shared_ptr<OpenWorld>(new OpenWorld{
        // The workers pack each chunk into the renderer's vertex form: the render thread only uploads.
        .world = world::World::create(seed, choice.forest, choice.kind, view_radius, workers,
                                      &gpu::pack_built_chunk),
        .camera = {},
        .pending = std::nullopt,
        .clock = 0.0,
        .scene_world = {}});
    // The game draws the distance with far-voxel tiles where the world has them; the horizon
    // then bakes the far map only, so the two never overlap.
    world::set_far_voxel_option(open->world, true);
    return open;
}

std::shared_ptr<OpenWorld> open_world_session(App& app, WorldChoice choice, game::GameMode fresh_mode) {
    const bool saved = load_saved_world(app, choice);
    auto open = create_open_world(app, choice.seed, choice);
    // The surroundings are populated once the chunks around the player are loaded.
    open->game = game::make_game(open->world, false);
    if (!saved) player_of(*open->game).mode = fresh_mode;
    restore_saved_world(app, open->world, &*open->game);
    if (!saved && world::world_settings_of_seed(choice.seed)->starter_kit)
        game::give_starter_kit(*open->game);
    open->scene_world = gpu::scene_world_of(world::scene_view_of(open->world), focus_point(*open));
    return open;
}

void open_free_camera_world(App& app) {
    WorldChoice choice = choose_world_at_start(app, kDefaultViewSeed);
    const std::uint64_t seed = choice.seed;
    std::shared_ptr<OpenWorld> open;
    if (free_camera_wanted()) {
        (void)load_saved_world(app, choice);
        open = create_open_world(app, seed, choice);
        const auto& spawn = open->world.spawn_point();
        open->camera.position = {spawn[0], spawn[1] + 24.0f, spawn[2]};
        open->camera.pitch = -0.3f;
        base::log("[app] world seed {} · free camera at ({:.1f}, {:.1f}, {:.1f})", seed,
                  open->camera.position.x, open->camera.position.y, open->camera.position.z);
    } else {
        open = open_world_session(app, choice, game::GameMode::Normal);
        const glm::vec3 p = player_of(*open->game).position;
        base::log("[app] world seed {} · new game at ({:.1f}, {:.1f}, {:.1f})", seed, p.x, p.y, p.z);
    }
    open->scene_world = gpu::scene_world_of(world::scene_view_of(open->world), focus_point(*open));
    app.world = std::move(open);
    world::reset_altitude_streaming();
    app.ui.playing = true;
    app.ui.menu_open = false;
}

void update_free_camera_world(App& app, double frame_seconds) {
    if (!app.world) return;
    OpenWorld& open = *app.world;
    open.clock += frame_seconds;
    if (!open.game && app.focused)
        fly_camera(open.camera, held_flight_input(), static_cast<float>(frame_seconds));
    const glm::vec3 p = focus_point(open);
    gpu::ease_curvature(open.scene_world.curvature, static_cast<float>(frame_seconds), p);
    if (open.pending) return;
    // High above the overworld the chunks are dropped and only the far terrain streams; the
    // far-voxel batches wait in the hand-off slot for the renderer, which takes them each frame.
    const float vy = open.game ? player_of(*open.game).velocity.y : 0.0f;
    world::StreamResult streamed = world::altitude_stream(open.world, p.x, p.y, p.z, vy);
    // While chunks come and go, what streaming frees is handed back to the system soon.
    if (!streamed.built.empty() || !streamed.removed.empty() || streamed.horizon || streamed.horizon_bake)
        base::note_heap_work();
    open.pending = gpu::streaming_update_from(std::move(streamed));
}

void turn_free_camera(App& app, float dx, float dy) {
    if (app.world && !app.world->game && app.cursor_grabbed) turn_camera(app.world->camera, dx, dy);
}

void note_game_event(App& app, const SDL_Event& event) {
    if (!app.world || !app.world->game || !app.cursor_grabbed) return;
    note_play_event(app.world->play, event, game::selected_slot(*app.world->game));
}

void begin_game_frame(App& app) {
    if (!app.world || !app.world->game) return;
    OpenWorld& open = *app.world;
    const bool control =
        app.focused && !app.ui.menu_open && !app.ui.inventory_open && !app.ui.chat_open && !app.ui.map_open;
    open.input = take_frame_input(open.play, control);
    // G is the emote key as well as the vehicles' drive key.
    if (open.input.drive_key)
        (void)game::ask_worn_emote(avatar_of(*open.game).pose_memory.emote, worn_set(app));
    apply_mouse_look(*open.game, open.input);
    if (const auto shift = game::wrap_game_world(*open.game, open.world))
        world::adopt_far_map_bake(open.world, base::saturating_cast<int32_t>(std::round(shift->first)),
                                  base::saturating_cast<int32_t>(std::round(shift->second)));
    // A torch or lantern in the hand lights the cell of the eye like a placed torch.
    std::vector<world::BlockPos> carried;
    const game::Slot held = game::held_item(items_of(*open.game), player_of(*open.game).mode);
    if (held == game::item::Torch || held == game::item::Lantern) {
        const glm::vec3 eye = game::player_view(player_of(*open.game), avatar_of(*open.game), open.world).eye;
        carried.push_back(
            {base::floor_to<int32_t>(eye.x), base::floor_to<int32_t>(eye.y), base::floor_to<int32_t>(eye.z)});
    }
    world::set_extra_lights(open.world, std::move(carried));
}

void tick_game(App& app) {
    if (!app.world || !app.world->game) return;
    OpenWorld& open = *app.world;
    sky::Stored& sky = open_sky(app);
    const bool hell = open.world.kind() == world::WorldKind::Hell;
    game_clock_minutes(*open.game) = hell ? 0 : sky::clock_minutes(sky.solar);
    game::set_finish_hold(*open.game, finishers_shown(app));
    const bool was_down = game::player_fallen(*open.game);
    game::game_tick(*open.game, open.world, open.input);
    if (!was_down && game::player_fallen(*open.game)) log_death_report(*open.game, open.world);
    sky::advance_sky(sky, kTickSeconds);
}

sky::Stored& open_sky(App& app) {
    if (sky::Stored* saved = saved_sky(app)) return *saved;
    return app.world->sky;
}

void update_open_weather(App& app, gpu::Renderer& renderer) {
    OpenWorld& open = *app.world;
    const world::WorldKind kind = open.world.kind();
    const bool overworld = world::is_overworld(kind);
    sky::WeatherUpdateInput in;
    if (open.game) {
        const game::PlayerView view =
            game::player_view(player_of(*open.game), avatar_of(*open.game), open.world);
        in.eye = view.eye;
        in.listener = view.eye;
        in.underwater = player_of(*open.game).head_under != 0;
    } else {
        in.eye = in.listener = open.camera.position;
    }
    in.dt = static_cast<float>(app.frame_seconds);
    in.weather_option = world::world_settings_of_seed(open.world.seed())->weather;
    in.applies_here = overworld && in.eye.y < 1000.0f;
    in.running = !app.ui.menu_open;
    open.weather_sounds = sky::update_weather(open.weather, open_sky(app), open.world, in);
    // Thunder goes through the game's cue queue like every other positioned sound.
    if (open.game)
        for (const sky::WeatherCue& cue : open.weather_sounds.cues)
            game::queue_sound_at(events_of(*open.game).sounds, cue.name, cue.position, cue.volume, cue.pitch);
    if (in.applies_here) {
        gpu::set_renderer_block(renderer, std::as_bytes(std::span(open.weather.gpu_bytes)));
        open.weather_uploaded = true;
    } else if (open.weather_uploaded) {
        gpu::set_renderer_block(renderer, {});
        open.weather_uploaded = false;
    }
}

gpu::SkyOverride open_world_sky(App& app) {
    const sky::Stored& sky = open_sky(app);
    std::array<float, 4> weather = sky::shown_weather(app.world->weather);
    // A catalogue region around the player brightens two of the sky factors.
    if (const game::Player* player = open_player(app); player && open_avatar(app)) {
        const glm::vec3 eye = game::player_view(*player, *open_avatar(app), app.world->world).eye;
        weather = game::apply_region_atmosphere(app.world->world, eye, weather);
    }
    return gpu::played_world_sky(static_cast<uint8_t>(app.world->world.kind()), sky.solar, weather);
}

const world::World* open_world(const App& app) {
    return app.world ? &app.world->world : nullptr;
}

game::Game* open_game(App& app) {
    return app.world && app.world->game ? &*app.world->game : nullptr;
}

void hold_game(OpenWorld& open, game::GameHandle&& game) {
    open.game = std::move(game);
}

namespace {

// The state `of` reads from the open game, or null without one.
template <class State>
State* open_state(App& app, State& (*of)(game::Game&)) {
    game::Game* game = open_game(app);
    return game ? &of(*game) : nullptr;
}

}  // namespace

game::Player* open_player(App& app) {
    return open_state(app, game::player_of);
}
game::AimRecord* open_aim(App& app) {
    return open_state(app, game::aim_of);
}
game::Events* open_events(App& app) {
    return open_state(app, game::events_of);
}
game::AvatarState* open_avatar(App& app) {
    return open_state(app, game::avatar_of);
}
game::ItemsState* open_items(App& app) {
    return open_state(app, game::items_of);
}
game::CreaturesState* open_creatures(App& app) {
    return open_state(app, game::creatures_of);
}
game::EffectsState* open_effects(App& app) {
    return open_state(app, game::effects_of);
}
game::SpacecraftState* open_spacecraft(App& app) {
    return open_state(app, game::spacecraft_of);
}

game::VehiclesState* open_vehicles(App& app) {
    return open_state(app, game::vehicles_of);
}

game::ShipsState* open_ships(App& app) {
    return open_state(app, game::ships_of);
}

}  // namespace mf::app
