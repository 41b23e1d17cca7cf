#include "models/animated.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "base/panic.h"
#include "models/embedded_data.h"
#include "models/legion.h"
#include "models/shapes.h"

namespace mf::models {

Result<std::vector<Model>> decode_animated_archive(std::string_view text) {
    auto archive = base::json::from_text<AnimatedArchive>(text);
    if (!archive) return fail(archive.error());
    return std::move(archive->models);
}

const std::vector<Model>& animated_models() {
    static const std::vector<Model> models = [] {
        auto decoded = decode_animated_archive(embedded_animated_archive());
        if (!decoded) panic("animated model archive: " + decoded.error().chain());
        return std::move(*decoded);
    }();
    return models;
}

const AnimatedModel& animated_model(std::string_view name) {
    for (const auto& m : animated_models())
        if (m.id == name) return m;
    for (const auto& m : load_legion_archive().models)
        if (m.id == name) return m;
    panic("animated model " + std::string(name) + " is not baked");
}

const Clip* find_clip(const Model& model, std::string_view name) {
    for (const auto& c : model.clips)
        if (c.name == name) return &c;
    return nullptr;
}

std::optional<uint16_t> bone_shape_id(const Model& model, size_t bone) {
    const auto& shape = model.bones.at(bone).shape;
    if (!shape) return std::nullopt;
    const uint32_t base = model.legion ? first_shape_ids().first_creature_shape : 105u;
    return static_cast<uint16_t>(base + model.first_shape + *shape);
}

Pose rest_pose(const Model& model) {
    Pose p;
    p.bones.resize(model.bones.size());
    for (size_t i = 0; i < model.bones.size(); ++i) {
        const auto& r = model.bones[i].rest;
        p.bones[i].rotation = {r[0], r[1], r[2]};
    }
    return p;
}

namespace {

glm::vec3 vec(const std::array<float, 3>& v) {
    return {v[0], v[1], v[2]};
}

glm::vec3 sample_channel(const Channel& ch, float t) {
    const auto& k = ch.keys;
    if (t <= k.front().time) return vec(k.front().arrive);
    if (t >= k.back().time) return vec(k.back().leave);
    size_t b = 1;
    while (b < k.size() && k[b].time <= t)
        ++b;
    const ClipKey& ka = k[b - 1];
    const ClipKey& kb = k[b];
    if (ka.mode == 2.0f) return vec(ka.leave);
    const float span = kb.time - ka.time;
    float f = span > 0.0f ? (t - ka.time) / span : 1.0f;
    if (ka.mode == 1.0f || kb.mode == 1.0f) f = f * f * (3.0f - 2.0f * f);
    return vec(ka.leave) + (vec(kb.arrive) - vec(ka.leave)) * f;
}

}  // namespace

Pose sample_clip(const Model& model, const Clip& clip, float t) {
    if (!(clip.length >= 0.0f)) panic("clip " + clip.name + " has a negative or undefined length");
    if (clip.mode == 0 && clip.length > 0.0f) {
        t = std::fmod(t, clip.length);
        if (t < 0.0f) t += clip.length;
        if (!(t == t)) t = 0.0f;
    } else {
        t = t != t ? 0.0f : std::clamp(t, 0.0f, clip.length);
    }
    Pose p = rest_pose(model);
    for (const auto& ch : clip.channels) {
        if (ch.keys.empty() || ch.bone >= p.bones.size()) continue;
        const glm::vec3 v = sample_channel(ch, t);
        auto& b = p.bones[ch.bone];
        switch (ch.kind) {
            case ChannelKind::Rotation:
                b.rotation = v;
                break;
            case ChannelKind::Position:
                b.position = v;
                break;
            case ChannelKind::Scale:
                b.scale = v;
                break;
        }
    }
    return p;
}

std::vector<glm::mat4> pose_world_matrices(const Model& model, const Pose& pose, const glm::mat4& root) {
    std::vector<glm::mat4> out(model.bones.size(), glm::mat4(1.0f));
    for (size_t i = 0; i < model.bones.size(); ++i) {
        const Bone& bone = model.bones[i];
        const BonePose bp = i < pose.bones.size() ? pose.bones[i] : BonePose{};
        glm::vec3 offset{bone.pivot[0], bone.pivot[1], bone.pivot[2]};
        glm::mat4 parent = root;
        if (bone.parent >= 0 && static_cast<size_t>(bone.parent) < i) {
            const Bone& pb = model.bones[static_cast<size_t>(bone.parent)];
            offset -= glm::vec3{pb.pivot[0], pb.pivot[1], pb.pivot[2]};
            parent = out[static_cast<size_t>(bone.parent)];
        }
        glm::mat4 local = glm::translate(glm::mat4(1.0f), offset + bp.position);
        local = glm::rotate(local, bp.rotation.z, {0.0f, 0.0f, 1.0f});
        local = glm::rotate(local, bp.rotation.y, {0.0f, 1.0f, 0.0f});
        local = glm::rotate(local, bp.rotation.x, {1.0f, 0.0f, 0.0f});
        local = glm::scale(local, bp.scale);
        out[i] = parent * local;
    }
    return out;
}

}  // namespace mf::models
