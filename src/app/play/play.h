#pragma once
// The player's side of the shell: keys and mouse turned into the frame's input record, the
// mouse look applied before the ticks, and the queues the game hands back after them.
#include <SDL.h>

#include <cstdint>
#include <optional>

#include "game/core/input.h"

namespace mf::app {

struct App;

// The keys and buttons the game reads as held.
enum class HeldControl : std::uint8_t {
    Forward,
    Back,
    Left,
    Right,
    Thrust,
    Sprint,
    Chute,
    Attack,
    Use,
    Count
};

// What the events of a frame left for the game: one-shot keys pressed since the last frame,
// the held controls that went down since then, the mouse movement, and the hotbar choice.
struct PlayInput {
    game::FrameInput pressed;
    std::uint16_t went_down = 0;  // one bit per HeldControl
    float mouse_dx = 0.0f;
    float mouse_dy = 0.0f;
    // When Space was last pressed (SDL's milliseconds), while it may still start a double press.
    std::optional<Uint32> last_space_ms;
};

// Records one window event for the next frame's input.
void note_play_event(PlayInput& play, const SDL_Event& event, std::uint64_t selected);

// What SDL reports held at frame time: its keyboard state (indexed by scancode) and mouse buttons.
struct HeldState {
    const Uint8* keys = nullptr;
    int key_count = 0;
    Uint32 buttons = 0;
};
HeldState sdl_held_state();

// The frame's input record from the presses noted since the last frame, which are taken, and the
// held state. A control counts as held when it is down now or went down since the last frame, so
// a tap shorter than a frame still moves the player for one frame. Without control (a menu, no
// focus) the record is empty.
game::FrameInput frame_input(PlayInput& play, bool control, const HeldState& held);
// The same with SDL's state now.
game::FrameInput take_frame_input(PlayInput& play, bool control);

// Keys, mouse and text input the interface did not take: the look of the free camera, the game's
// keys, Escape and the debug keys.
void handle_input_event(App& app, const SDL_Event& event);

}  // namespace mf::app
