#pragma once
// The frame's part in the audio: the listener, volumes, the game's cues, death and underwater
// state, the ambience and place loops, and the interface sounds.
#include <string_view>

namespace mf::app {

struct App;

// Starts the audio (its thread loads the sound bank and opens the default device).
void open_audio(App& app);
// Once per frame, after the game's ticks.
void frame_audio(App& app);
// Plays an interface sound at volume 1 and pitch 1.
void play_interface_sound(App& app, std::string_view name);

}  // namespace mf::app
