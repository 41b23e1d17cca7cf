#pragma once
// The air of Hell around the listener: the loops of the place, of lava, lavafalls and fires near
// the listener, and the embers and ash that drift around the eye.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "models/posed_part.h"

namespace mf::sky {

inline constexpr size_t kAmbienceSlots = 13;

struct AmbienceLayer {
    std::string_view name;
    float volume = 0.0f;
};
// The frame's ambience loops: 13 slots, the unused ones empty.
using AmbienceLayers = std::array<AmbienceLayer, kAmbienceSlots>;

// "amb_hell", "amb_lava", "amb_cave", "amb_lavafall" and "amb_fire" for a listener in Hell;
// `factor` is the frame's ambience volume.
AmbienceLayers hell_ambience(uint64_t seed, const glm::vec3& listener, float factor);

// Appends the embers and ash flakes around the eye at game time `time` (seconds).
void hell_motes(const glm::vec3& eye, float time, std::vector<models::PosedPart>& out);

}  // namespace mf::sky
