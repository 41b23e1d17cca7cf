#pragma once
// A one-shot sound the game wants heard: made by game code, queued to the mixer by the audio
// front-end.
#include <cstdint>
#include <glm/vec3.hpp>
#include <string>

namespace mf::audio {

struct SoundCue {
    uint32_t kind = 0;  // 1 positioned, 0 plain
    glm::vec3 position{0.0f};
    std::string name;
    float volume = 1.0f;
    float pitch = 1.0f;
};

}  // namespace mf::audio
