#pragma once
// The open world and the game played in it: the World streamed around the player (or the
// developer's free camera), the stream result waiting for the renderer, the scene's world and the
// game's frame of input, ticks and queues.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "app/play/free_camera.h"
#include "app/play/play.h"
#include "app/scene/cosmetics_state.h"
#include "app/worlds/saves.h"
#include "audio/ambience.h"
#include "audio/place_ambience.h"
#include "game/core/input.h"
#include "game/game_states.h"
#include "game/records/saved/player_values.h"
#include "gpu/frame/frame.h"
#include "gpu/frame/renderer.h"
#include "sky/hell_atmosphere.h"
#include "sky/sky_record.h"
#include "sky/weather.h"
#include "world/stream/world.h"

namespace mf::app {

// The seed of the world shown with --skip-menu when no --seed is given.
inline constexpr std::uint64_t kDefaultViewSeed = 20260101;

struct OpenWorld {
    world::World world;
    FreeCamera camera;
    // A stream result the renderer has not taken in yet; the pump waits while one is held, so
    // a skipped frame loses no mesh and keeps evictions in order.
    std::optional<gpu::StreamingUpdate> pending;
    double clock = 0.0;
    // The world as the renderer reads it, with the curvature eased every frame.
    gpu::SceneWorld scene_world;
    // The game played in this world; absent under the free camera. Held by pointer so the
    // shell's readers need not see every system's state.
    game::GameHandle game;
    // The worn trail's samples and the pet of the avatar drawn in this world, moved on by each
    // scene the world's frame builds.
    mutable CosmeticsState cosmetics;
    // The events of the frame so far, and the input record the frame's ticks share.
    PlayInput play;
    game::FrameInput input;
    audio::AmbienceSurvey ambience;
    audio::PlaceAmbience place_sounds;
    // The sky of a world played without a save session (the save keeps it otherwise).
    sky::Stored sky;
    // The weather around the player, updated once per drawn frame.
    sky::WeatherState weather;
    bool weather_uploaded = false;  // the renderer holds this world's weather block
    // The frame's weather loops and thunder (the thunder is queued with the game's sounds).
    sky::WeatherAmbience weather_sounds;
    // The loops of Hell's air, in place of the base ambience while the world is Hell.
    sky::AmbienceLayers hell_ambience{};

    ~OpenWorld();
};

// A world streamed at the settings' view radius, not yet holding a game.
std::shared_ptr<OpenWorld> create_open_world(App& app, uint64_t seed, const WorldChoice& choice);
// The same at a given view radius and worker count, for openings away from the shell.
std::shared_ptr<OpenWorld> create_open_world(uint64_t seed, const WorldChoice& choice, int32_t view_radius,
                                             uint64_t workers);
// Opens a world for play: its save is read (a broken one set aside), the World created with the
// saved forest and kind, and a new game made and restored from the save when there is one; a
// world without a save starts fresh with the player's mode `fresh_mode`.
std::shared_ptr<OpenWorld> open_world_session(App& app, WorldChoice choice, game::GameMode fresh_mode);
// Where the world streams around: the player, else the free camera.
glm::vec3 focus_point(const OpenWorld& open);
// Opens the world of app.args.seed (Islands) with a new game, the player at the spawn point; with
// MORROWFEN_FREE_CAMERA=1 a free camera above the spawn instead.
void open_free_camera_world(App& app);
// Streams the open world around the camera and moves the camera.
void update_free_camera_world(App& app, double frame_seconds);
// Relative mouse motion turns the camera.
void turn_free_camera(App& app, float dx, float dy);
// Keys and mouse for the game's next frame input.
void note_game_event(App& app, const SDL_Event& event);
// Before the frame's ticks: the input record and the mouse look.
void begin_game_frame(App& app);
// One fixed step of the game.
void tick_game(App& app);
// The open world's sky record: the save session's, else the open world's own.
sky::Stored& open_sky(App& app);
// The frame's weather: rolled, felt around the player, published for the game tick and handed
// to the renderer as its weather block while it applies here.
void update_open_weather(App& app, gpu::Renderer& renderer);
// The sky override of the frame: the world's time of day and weather, by its kind.
gpu::SkyOverride open_world_sky(App& app);
// The open world and the game played in it; null when absent.
const world::World* open_world(const App& app);
game::Game* open_game(App& app);
// Gives the open world the game played in it; a game it held before ends.
void hold_game(OpenWorld& open, game::GameHandle&& game);
// The open game's states one by one, for the shell's readers that read only a few systems and
// so include only those systems' states; null when absent.
game::Player* open_player(App& app);
game::AimRecord* open_aim(App& app);
game::Events* open_events(App& app);
game::AvatarState* open_avatar(App& app);
game::ItemsState* open_items(App& app);
game::CreaturesState* open_creatures(App& app);
game::EffectsState* open_effects(App& app);
game::SpacecraftState* open_spacecraft(App& app);
game::VehiclesState* open_vehicles(App& app);
game::ShipsState* open_ships(App& app);

}  // namespace mf::app
