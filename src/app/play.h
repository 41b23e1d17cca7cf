#pragma once
// The player's side of the shell: keys and mouse turned into the frame's input record, the
// mouse look applied before the ticks, and the queues the game hands back after them.
#include <SDL.h>

#include "game/game.h"

namespace mf::app {

struct App;

// What the events of a frame left for the game: one-shot keys pressed since the last frame,
// the mouse movement, and the hotbar choice.
struct PlayInput {
    game::FrameInput pressed;
    float mouse_dx = 0.0f;
    float mouse_dy = 0.0f;
};

// Records one window event for the next frame's input.
void note_play_event(PlayInput& play, const SDL_Event& event, std::uint64_t selected);

// The frame's input record: held keys as SDL reports them now plus the presses noted since the
// last frame, which are taken. Without control (a menu, no focus) the record is empty.
game::FrameInput take_frame_input(PlayInput& play, bool control);

// Turns the view by the frame's mouse movement (while the player lives and no finish runs) and
// marks the input so the tick does not turn it again.
void apply_mouse_look(game::Game& game, game::FrameInput& input);

// Keys, mouse and text input the interface did not take: the look of the free camera, the game's
// keys, Escape and the debug keys.
void handle_input_event(App& app, const SDL_Event& event);

}  // namespace mf::app
