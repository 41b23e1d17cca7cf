#include "game/records/saved/record_helpers.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace mf::game {
namespace {

template <size_t N>
bool all_finite(const std::array<float, N>& values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

float smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

std::vector<FallJoint> restore_fall_pose(std::span<const FallJoint> saved) {
    std::vector<FallJoint> pose;
    for (const FallJoint& joint : saved) {
        if (pose.size() >= kMaxFallJoints) break;
        if (all_finite(joint.transform)) pose.push_back(joint);
    }
    return pose;
}

std::vector<Body> restore_bodies(std::vector<Body> bodies, RigBones rig_bones) {
    std::erase_if(bodies, [&](const Body& body) {
        const std::optional<size_t> bones = rig_bones ? rig_bones(body.model) : std::nullopt;
        if (!bones || *bones != body.bones.size()) return true;
        const auto finite = [](float v) { return std::isfinite(v); };
        const glm::vec3& p = body.position;
        const glm::quat& q = body.rotation;
        if (!finite(p.x) || !finite(p.y) || !finite(p.z)) return true;
        if (!finite(q.x) || !finite(q.y) || !finite(q.z) || !finite(q.w)) return true;
        for (const auto& bone : body.bones)
            if (bone && !all_finite(*bone)) return true;
        return !(std::isfinite(body.age) && body.age < 2880.0f);
    });
    bodies.shrink_to_fit();
    return bodies;
}

std::vector<std::pair<uint16_t, uint16_t>> carried_item_tallies(std::span<const uint16_t> counts) {
    std::vector<std::pair<uint16_t, uint16_t>> out;
    for (size_t item = 6; item < std::min<size_t>(counts.size(), 500); ++item)
        if (item != 8 && counts[item] != 0) out.emplace_back(static_cast<uint16_t>(item), counts[item]);
    return out;
}

std::vector<SiteLevel> landmark_sound_levels(float listener_x, float listener_z,
                                             std::span<const SoundSite> sites) {
    std::vector<SiteLevel> out;
    for (const SoundSite& site : sites) {
        const float d = std::hypot(site.x - listener_x, site.z - listener_z);
        const float r = site.radius;
        const float t = std::clamp((d - 0.55f * r) / (1.15f * r - 0.55f * r), 0.0f, 1.0f);
        const float level = 1.0f - smooth(t);
        if (!(level > 0.005f)) continue;
        const float u = std::clamp(d / (0.6f * r), 0.0f, 1.0f);
        out.push_back({level, site.kind, 1.0f - smooth(u)});
    }
    return out;
}

std::string residency_text(const Residency& residency) {
    switch (residency.kind) {
        case Residency::Kind::Ground:
            return "Ground";
        case Residency::Kind::Returning:
            return "Returning";
        case Residency::Kind::Parked:
            return fmt::format("Parked {{ far: {}, collecting: {} }}", residency.far, residency.collecting);
    }
    return "Ground";
}

}  // namespace mf::game
