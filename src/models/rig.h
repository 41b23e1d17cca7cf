#pragma once
// Rig helpers over animated models and poses: bone pairing and flags, re-keying by model, the
// foot track and ground-contact speeds of the stride measure, and the weightless fists-to-throat
// distance.
#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "models/animated.h"

namespace mf::models {

std::vector<std::pair<size_t, size_t>> pair_bones_by_name(std::span<const std::string> names, const Model& a,
                                                          const Model& b);
std::vector<uint8_t> union_bone_flags(std::span<const uint8_t> a, std::span<const uint8_t> b);
std::vector<uint8_t> body_bone_flags(const Model& model, size_t begin, size_t end);

using RigKey = std::array<uint8_t, 8>;
using RigValue = std::array<uint8_t, 12>;
struct RigEntry {
    std::string model_id;
    RigKey key{};
    RigValue value{};
};
std::map<std::pair<const AnimatedModel*, RigKey>, RigValue> rekey_by_model(std::span<const RigEntry> table);

std::vector<glm::vec3> foot_track(const Model& model, const Clip& clip, size_t bone, const glm::vec3& p,
                                  size_t begin, size_t end);
std::vector<float> ground_contact_speeds(std::span<const glm::vec3> track, float y_min, size_t begin,
                                         size_t end);

// Distance from the fists to the throat in a weightless pose, given the player model's bone
// matrices in that pose; +inf without a weightless state.
float fists_to_throat(const Model& player, const std::optional<std::vector<glm::mat4>>& weightless_bones);

}  // namespace mf::models
