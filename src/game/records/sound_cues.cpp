#include "game/records/sound_cues.h"

#include <algorithm>
#include <cmath>

namespace mf::game {
namespace {

float clamp_volume(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 2.0f) : 0.0f;
}

float clamp_pitch(float p) {
    return std::isfinite(p) ? std::clamp(p, 0.45f, 2.4f) : 1.0f;
}

}  // namespace

void queue_sound_at(std::vector<SoundCue>& sounds, std::string_view name, glm::vec3 position, float volume,
                    float pitch) {
    if (sounds.size() >= kMaxSounds) return;
    sounds.push_back({1, position, std::string(name), clamp_volume(volume), clamp_pitch(pitch)});
}

void queue_sound(std::vector<SoundCue>& sounds, std::string_view name) {
    if (sounds.size() >= kMaxSounds) return;
    sounds.push_back({0, glm::vec3(0.0f), std::string(name), 0.63f, 1.0f});
}

}  // namespace mf::game
