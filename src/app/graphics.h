#pragma once
// The window's GPU side and the world it shows: the render context, the screen (surface,
// swapchain, frame slots) and the renderer, made together when the window opens and torn down
// together before it closes.
#include <cstdint>

#include "base/error.h"

union SDL_Event;

namespace mf::game {
struct Game;
}
namespace mf::world {
class World;
}

namespace mf::gpu {
struct Renderer;
}

namespace mf::app {

struct App;

// Makes the context, the surface and frame slots, the first swapchain and the interface painter
// for app.window (created with Vulkan support), and stores them in app.graphics. Does nothing when
// they exist already. The world renderer waits for the first world.
Result<void> open_window_renderer(App& app);
// The world renderer, made when a world first opens.
Result<void> ensure_world_renderer(App& app);

// ---- The interface ------------------------------------------------------------------------
// Fonts, style, pictures and the interface state, once the window's painter exists; the title
// screen shows unless a world is open already.
void open_interface(App& app);
// A window event for the interface (pointer and keys while the cursor is free); true when taken.
bool interface_event(App& app, const SDL_Event& event);
// The Escape key: closes what is open, pauses, resumes or goes back a page.
void interface_escape(App& app);
// The inventory key: opens the inventory screen while playing, or closes it (and the open furnace).
void interface_inventory_key(App& app);
// One step of a world load started from the menus (the loading screen shows meanwhile).
void advance_world_load(App& app);
// After the frame: the interface's sounds, its actions in order, and the requested world.
void apply_interface_requests(App& app);
// True while the interface shows a menu, the pause menu or a loading screen.
bool interface_covers_game(const App& app);
// Opens the world of app.args.seed (Islands) with a new game, the player at the spawn point; with
// MORROWFEN_FREE_CAMERA=1 a free camera above the spawn instead.
void open_free_camera_world(App& app);
// Hands the player's view range to the renderer: the frame's fog and far fade follow the setting.
void hand_view_setting(const App& app, gpu::Renderer& renderer);
// One frame on the GPU: rebuild when asked, wait for the slot, record, submit and present.
Result<void> draw_world_frame(App& app);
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
// After the frame's ticks: the game's cue and chat queues are taken.
void end_game_frame(App& app);
// The open world and the game played in it; null when absent.
const world::World* open_world(const App& app);
game::Game* open_game(App& app);
// Marks the swapchain stale (resizes).
void request_swapchain_rebuild(App& app);
// Waits for the GPU, releases every GPU object and the context, then the world.
void close_graphics(App& app);

}  // namespace mf::app
