#pragma once
// The application record of the window event loop: what the event handler and the frame routine
// share on the main thread.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/entry/args.h"
#include "app/window/debug_view.h"
#include "app/window/frame_clock.h"
#include "app/worlds/dimension_trip.h"
#include "base/error.h"
#include "diag/overlay.h"
#include "diag/trace.h"

struct SDL_Window;
struct SDL_KeyboardEvent;

namespace mf::gpu {
struct RendererPrep;
}
namespace mf::audio {
class AudioFrontend;
}

namespace mf::app {

struct Graphics;
struct Interface;
struct OpenWorld;
struct SaveState;

// What the interface is doing, as far as the shell's own decisions need it.
struct UiFlags {
    bool playing = false;         // a world is open and in play
    bool menu_open = true;        // a menu (title, pause, settings …) covers the game
    bool inventory_open = false;  // the inventory screen is open
    bool chat_open = false;       // the chat line takes the keyboard
    bool dead = false;            // the death screen shows
    bool craft_prompt = false;    // the axe help offers its craft button
    bool map_open = false;        // the map screen is open
};

struct App {
    Args args;
    std::filesystem::path settings_dir;

    SDL_Window* window = nullptr;
    std::uint32_t window_width = 0;
    std::uint32_t window_height = 0;
    bool minimised = false;
    bool focused = true;
    bool cursor_grabbed = false;

    UiFlags ui;
    DebugView debug;    // F3 / F4
    TripTimeline trip;  // a trip between places under way
    FrameClock clock;
    TickAccumulator ticks;
    DrawPace draw_pace;
    std::uint64_t frames = 0;    // frames run since start
    double frame_seconds = 0.0;  // the current frame's time

    // The GPU side of the window and the world it shows; both absent on the plain window.
    std::shared_ptr<Graphics> graphics;
    // The world renderer's device-free work, started at launch and taken when it is made.
    std::shared_ptr<gpu::RendererPrep> renderer_prep;
    std::shared_ptr<OpenWorld> world;
    // The menus, the loading screen and the pause menu; absent until the window's painter exists.
    std::shared_ptr<Interface> interface;
    // The save folder, the settings in use and the save side of the open world.
    std::shared_ptr<SaveState> saves;
    // The audio front-end (its thread mixes for the default device) and the world it last heard.
    std::shared_ptr<audio::AudioFrontend> audio;
    const OpenWorld* audio_world = nullptr;
    double audio_status_due = 0.0;  // monotonic seconds of the next status line

    // The frame routine's own CPU times (ms) by `diag::CpuSystem`, each rewritten when measured;
    // the debug overlay adds them to the renderer's.
    std::array<float, 13> shell_cpu_ms{};
    // The renderer's last frame (the debug overlay reads it) and the `trace` option's file.
    std::optional<diag::RenderStats> last_render;
    std::optional<diag::FrameTrace> trace;
    bool trace_failed = false;

    bool quit = false;
    // The close was asked by the script (MORROWFEN_SMOKE_FRAMES): nobody is there to answer a
    // failed save, so the run ends with its error instead of waiting.
    bool scripted_close = false;
    // A new error replaces an older one; the run ends with it.
    std::optional<Error> error;
};

// The cursor is grabbed and hidden only while playing with no menu or inventory open and no
// craft button offered.
bool wants_cursor_grab(const UiFlags& ui);

// Whether a key press opens the chat line (T, Enter or a key typing "/") and, if so, whether the
// line starts with "/": while playing with nothing open, as the game's state says.
std::optional<bool> chat_key(const App& app, const SDL_KeyboardEvent& key);

// Whether the inventory key opens or closes the inventory: while playing, unless the chat line
// has the keyboard (there the key is a letter typed into the line).
bool inventory_key_toggles(const UiFlags& ui);

// Stores the milliseconds since `start` (monotonic seconds) as the system's time of this frame.
void note_shell_time(App& app, diag::CpuSystem system, double start);

// Records a window resize: the window counts as minimised exactly when a side is 0.
void note_resize(App& app, std::int32_t width, std::int32_t height);

}  // namespace mf::app
