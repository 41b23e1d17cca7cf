#pragma once
// Our SDL2 glue for the toolkit: window events become the toolkit's mouse, keyboard and text
// input, and its wanted mouse cursor becomes SDL's.
#include "ui/toolkit/context.h"

union SDL_Event;
struct SDL_Window;

namespace mf::ui {

// Maps the toolkit's named keys to SDL scancodes; once, after the context exists.
void init_sdl_input(UiContext& ctx);
// Feeds one event to the toolkit; answers whether the interface takes it (a text field has the
// keyboard, or the pointer is over a widget).
bool feed_sdl_event(UiContext& ctx, const SDL_Event& event);
// Before the toolkit's frame: modifier keys and the pointer's shape.
void sdl_frame_input(UiContext& ctx, SDL_Window* window, bool cursor_free);

}  // namespace mf::ui
