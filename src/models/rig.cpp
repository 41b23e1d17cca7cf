#include "models/rig.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

#include "base/panic.h"
#include "models/posing.h"
#include "models/shapes.h"

namespace mf::models {

namespace {

glm::vec3 pivot_of(const Model& m, size_t i) {
    const auto& p = m.bones.at(i).pivot;
    return {p[0], p[1], p[2]};
}

glm::vec3 apply(const glm::mat4& m, const glm::vec3& v) {
    return glm::vec3(m * glm::vec4(v, 1.0f));
}

}  // namespace

std::vector<std::pair<size_t, size_t>> pair_bones_by_name(std::span<const std::string> names, const Model& a,
                                                          const Model& b) {
    std::vector<std::pair<size_t, size_t>> out;
    for (const auto& n : names)
        out.emplace_back(bone_index(a, n), bone_index(b, n));
    return out;
}

std::vector<uint8_t> union_bone_flags(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    std::vector<uint8_t> out(std::min(a.size(), b.size()));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (a[i] | b[i]) ? 1 : 0;
    return out;
}

std::vector<uint8_t> body_bone_flags(const Model& model, size_t begin, size_t end) {
    if (end <= begin) return {};
    const size_t body = bone_index(model, "body");
    std::vector<uint8_t> out;
    for (size_t i = begin; i < end; ++i)
        out.push_back(i == body ? 1 : 0);
    return out;
}

std::map<std::pair<const AnimatedModel*, RigKey>, RigValue> rekey_by_model(std::span<const RigEntry> table) {
    std::map<std::pair<const AnimatedModel*, RigKey>, RigValue> out;
    for (const auto& e : table)
        out[{&animated_model(e.model_id), e.key}] = e.value;
    return out;
}

std::vector<glm::vec3> foot_track(const Model& model, const Clip& clip, size_t bone, const glm::vec3& p,
                                  size_t begin, size_t end) {
    std::vector<glm::vec3> out;
    for (size_t i = begin; i < end; ++i) {
        const float t = float(i) * clip.length / 96.0f;
        const auto m = pose_world_matrices(model, sample_clip(model, clip, t), glm::mat4(1.0f));
        out.push_back(apply(m.at(bone), p - pivot_of(model, bone)));
    }
    return out;
}

std::vector<float> ground_contact_speeds(std::span<const glm::vec3> track, float y_min, size_t begin,
                                         size_t end) {
    if (track.size() < 96) panic("a foot track of " + std::to_string(track.size()) + " points");
    std::vector<float> out;
    for (size_t i = begin; i < end; ++i) {
        if (!(track[i].y < y_min + 0.02f)) continue;
        out.push_back(std::abs(track[(i + 1) % 96].z - track[(i + 95) % 96].z) * 96.0f * 0.5f);
    }
    return out;
}

float fists_to_throat(const Model& player, const std::optional<std::vector<glm::mat4>>& weightless_bones) {
    if (!weightless_bones) return std::numeric_limits<float>::infinity();
    const auto& m = *weightless_bones;
    const size_t r = bone_index(player, "right_item");
    const size_t l = bone_index(player, "left_forearm");
    const size_t h = bone_index(player, "head");
    const glm::vec3 pr = pivot_of(player, r);
    const glm::vec3 right_fist = apply(m.at(r), pr - pr);
    const glm::vec3 mirrored{-pr.x, pr.y, pr.z};
    const glm::vec3 left_fist = apply(m.at(l), mirrored - pivot_of(player, l));
    const glm::vec3 right_throat = apply(m.at(h), {0.06f, 0.04f, -0.11f});
    const glm::vec3 left_throat = apply(m.at(h), {-0.06f, 0.04f, -0.11f});
    return (glm::length(right_fist - right_throat) + glm::length(left_fist - left_throat)) * 0.5f;
}

}  // namespace mf::models
