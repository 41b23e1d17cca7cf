#pragma once
// The sound cue queue the application takes whole once per frame, and its bounded appends.
#include <cstddef>
#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "audio/sound_cue.h"

namespace mf::game {

inline constexpr size_t kMaxSounds = 128;

using audio::SoundCue;

// Queues a positioned cue (volume 0..2, non-finite 0; pitch 0.45..2.4, non-finite 1.0); nothing
// when 128 cues wait.
void queue_sound_at(std::vector<SoundCue>& sounds, std::string_view name, glm::vec3 position, float volume,
                    float pitch);
// Queues a plain cue at volume 0.63, pitch 1.0, under the same limit.
void queue_sound(std::vector<SoundCue>& sounds, std::string_view name);

}  // namespace mf::game
