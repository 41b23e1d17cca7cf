#pragma once
// What the game's systems tell the application each frame: the sound cues and the chat lines. Every
// system writes here; the application takes both queues whole once per frame.
#include <cstddef>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "game/records/sound_cues.h"

namespace mf::game {

inline constexpr size_t kMaxChat = 16;

struct Events {
    std::vector<SoundCue> sounds;   // at most 128; a cue that does not fit is dropped
    std::vector<std::string> chat;  // at most 16; the oldest is dropped
};

// Appends a line to `chat`, dropping the oldest when 16 are held.
void push_chat_line(Events& events, std::string line);

// Queues a positioned cue (volume 0..2, non-finite 0; pitch 0.45..2.4, non-finite 1.0); nothing
// when 128 cues wait.
void push_sound_at(Events& events, std::string_view name, glm::vec3 position, float volume, float pitch);
// Queues a cue at the right hand of a body standing at `feet` and turned by `body_yaw`: 0.31 ahead,
// 0.23 to its right, 1.02 up; pitch 1.0, volume as `push_sound_at`.
void push_sound_at_hand(Events& events, glm::vec3 feet, float body_yaw, std::string_view name, float volume);
// Queues a plain cue at volume 0.63, pitch 1.0, under the same limit.
void push_sound(Events& events, std::string_view name);
// Whether the cue queue can take one more.
inline bool sound_room(const Events& events) {
    return events.sounds.size() < kMaxSounds;
}

}  // namespace mf::game
