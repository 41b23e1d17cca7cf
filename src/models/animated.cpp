#include "models/animated.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "base/panic.h"
#include "models/creatures/legion.h"
#include "models/embedded_data.h"
#include "models/shapes.h"

namespace mf::models {

Result<std::vector<Model>> decode_animated_archive(std::string_view text) {
    auto archive = base::json::from_text<AnimatedArchive>(text);
    if (!archive) return fail(archive.error());
    return std::move(archive->models);
}

void fit_to_size(Model& model) {
    model.id.shrink_to_fit();
    for (Bone& b : model.bones)
        b.name.shrink_to_fit();
    model.bones.shrink_to_fit();
    for (Clip& c : model.clips) {
        c.name.shrink_to_fit();
        for (Channel& ch : c.channels)
            ch.keys.shrink_to_fit();
        c.channels.shrink_to_fit();
        for (ClipEvent& e : c.events) {
            std::get<1>(e).shrink_to_fit();
            std::get<2>(e).shrink_to_fit();
        }
        c.events.shrink_to_fit();
    }
    model.clips.shrink_to_fit();
}

const std::vector<Model>& animated_models() {
    static const std::vector<Model> models = [] {
        auto decoded = decode_animated_archive(embedded_animated_archive());
        if (!decoded) panic("animated model archive: " + decoded.error().chain());
        for (Model& m : *decoded)
            fit_to_size(m);
        decoded->shrink_to_fit();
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

std::optional<size_t> find_bone_index(const Model& model, std::string_view name) {
    for (size_t i = 0; i < model.bones.size(); ++i)
        if (model.bones[i].name == name) return i;
    return std::nullopt;
}

std::optional<uint16_t> bone_shape_id(const Model& model, size_t bone) {
    const auto& shape = model.bones.at(bone).shape;
    if (!shape) return std::nullopt;
    const uint32_t base = model.legion ? first_shape_ids().first_creature_shape : 105u;
    return static_cast<uint16_t>(base + model.first_shape + *shape);
}

std::optional<BoneShapeBox> bone_shape_box(const Model& model, size_t bone,
                                           const std::optional<glm::mat4>& matrix) {
    if (!matrix) return std::nullopt;
    if (bone >= model.bones.size())
        panic("bone " + std::to_string(bone) + " beyond the " + std::to_string(model.bones.size()) + " of " +
              model.id);
    const auto id = bone_shape_id(model, bone);
    if (!id) return std::nullopt;
    const std::vector<ShapeBox>& bounds = shape_bounds();
    if (*id >= bounds.size())
        panic("shape " + std::to_string(*id) + " of " + model.id + " beyond the shape boxes");
    const ShapeBox& b = bounds[*id];
    return BoneShapeBox{
        bone, {b.centre[0], b.centre[1], b.centre[2]}, {b.half[0], b.half[1], b.half[2]}, *matrix};
}

bool is_ear_bone(const Model& model, size_t bone) {
    if (bone >= model.bones.size())
        panic("bone " + std::to_string(bone) + " beyond the " + std::to_string(model.bones.size()) + " of " +
              model.id);
    const Bone& b = model.bones[bone];
    if (!b.shape) return false;
    const std::string_view name = b.name;
    for (size_t start = 0; start <= name.size();) {
        const size_t end = std::min(name.find('_', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part == "ear" || part == "ears") return true;
        start = end + 1;
    }
    return false;
}

Pose rest_pose(const Model& model) {
    Pose p;
    p.bones.resize(model.bones.size());
    return p;
}

namespace {

glm::vec3 vec(const std::array<float, 3>& v) {
    return {v[0], v[1], v[2]};
}

glm::vec3 hermite(glm::vec3 p0, glm::vec3 p1, glm::vec3 prev, glm::vec3 next2, float u) {
    const glm::vec3 m0 = (p1 - prev) / 2.0f;
    const glm::vec3 m1 = (next2 - p0) / 2.0f;
    return p0 + u * m0 + u * u * (3.0f * p1 - 3.0f * p0 - 2.0f * m0 - m1) +
           u * u * u * (2.0f * p0 - 2.0f * p1 + m0 + m1);
}

glm::vec3 sample_channel(const Channel& ch, float t, bool loops) {
    const auto& k = ch.keys;
    const size_t n = k.size();
    if (t <= k.front().time) return vec(k.front().arrive);
    if (t >= k.back().time) return vec(k.back().leave);
    size_t i = 0;
    while (i + 2 < n && k[i + 1].time <= t)
        ++i;
    const ClipKey& a = k[i];
    const ClipKey& b = k[i + 1];
    const float span = b.time - a.time;
    const float u = span > 0.0f ? (t - a.time) / span : 0.0f;
    const glm::vec3 p0 = vec(a.leave), p1 = vec(b.arrive);
    if (a.mode == 2.0f) return p0;
    if (a.mode != 1.0f && b.mode != 1.0f) return p0 * (1.0f - u) + p1 * u;
    // Smooth: a Hermite segment whose tangents come from the neighbours; a looping clip's first
    // and last keys are the same instant, so the wrap skips them.
    glm::vec3 prev = p0, next2 = p1;
    if (i == 0) {
        if (n >= 3) {
            if (loops) prev = vec(k[n - 2].leave);
            next2 = vec(k[2].arrive);
        }
    } else {
        prev = vec(k[i - 1].leave);
        if (i + 2 < n)
            next2 = vec(k[i + 2].arrive);
        else if (loops)
            next2 = vec(k[1].arrive);
    }
    return hermite(p0, p1, prev, next2, u);
}

glm::quat slerp_shorter(const glm::quat& a, glm::quat b, float t) {
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (d < 0.0f) {
        b = -b;
        d = -d;
    }
    if (d > 0.99999988f) return glm::normalize(a * (1.0f - t) + b * t);
    const float theta = std::acos(d);
    return (a * std::sin((1.0f - t) * theta) + b * std::sin(t * theta)) / std::sin(theta);
}

void blend_bone(BonePose& a, const BonePose& b, float t) {
    a.rotation = a.rotation * (1.0f - t) + b.rotation * t;
    a.position = a.position * (1.0f - t) + b.position * t;
    a.scale = a.scale * (1.0f - t) + b.scale * t;
    a.aim = slerp_shorter(a.aim, b.aim, t);
}

}  // namespace

Pose sample_clip(const Model& model, const Clip& clip, float t) {
    const bool loops = clip.mode == 0 && clip.length > 0.0f;
    if (loops) {
        t = std::fmod(t, clip.length);
        if (t < 0.0f) t += clip.length;
        if (!(t == t)) t = 0.0f;
    } else {
        if (!(clip.length >= 0.0f)) panic("clip " + clip.name + " has a negative or undefined length");
        t = t != t ? 0.0f : std::clamp(t, 0.0f, clip.length);
    }
    Pose p = rest_pose(model);
    for (const auto& ch : clip.channels) {
        if (ch.keys.empty()) continue;
        if (ch.bone >= p.bones.size())
            panic("clip " + clip.name + " of " + model.id + " animates bone " + std::to_string(ch.bone));
        const glm::vec3 v = sample_channel(ch, t, loops);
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

void blend_poses(Pose& a, const Pose& b, float w) {
    if (!(w > 0.0f)) return;
    if (b.bones.size() < a.bones.size()) panic("blending a pose with fewer bones");
    const float t = std::min(w, 1.0f);
    for (size_t j = 0; j < a.bones.size(); ++j)
        blend_bone(a.bones[j], b.bones[j], t);
}

void blend_poses_masked(Pose& a, const Pose& b, float w, const BoneMask& mask) {
    if (!(w > 0.0f)) return;
    if (b.bones.size() < a.bones.size() || mask.size() < a.bones.size())
        panic("blending a pose with fewer bones or a shorter mask");
    const float t = std::min(w, 1.0f);
    for (size_t j = 0; j < a.bones.size(); ++j)
        if (mask[j]) blend_bone(a.bones[j], b.bones[j], t);
}

void add_pose_difference(Pose& a, const Pose& x, const Pose& y, float w, const BoneMask& mask) {
    if (x.bones.size() < a.bones.size() || y.bones.size() < a.bones.size() || mask.size() < a.bones.size())
        panic("a pose difference with fewer bones or a shorter mask");
    for (size_t j = 0; j < a.bones.size(); ++j) {
        if (!mask[j]) continue;
        a.bones[j].rotation += (x.bones[j].rotation - y.bones[j].rotation) * w;
        a.bones[j].position += (x.bones[j].position - y.bones[j].position) * w;
    }
}

BoneMask bone_subtree_mask(const Model& model, size_t bone) {
    const size_t n = model.bones.size();
    BoneMask mask(n, 0);
    for (size_t i = 0; i < n; ++i) {
        for (int64_t j = int64_t(i); j >= 0;) {
            if (size_t(j) >= n)
                panic("bone parent " + std::to_string(j) + " beyond the bones of " + model.id);
            if (size_t(j) == bone) {
                mask[i] = 1;
                break;
            }
            const int32_t parent = model.bones[size_t(j)].parent;
            // Parents come first; a parent at or after its child would never end the walk.
            if (parent >= j)
                panic("bone " + std::to_string(j) + " of " + model.id + " comes before its parent");
            j = parent;
        }
    }
    return mask;
}

BoneMask mask_union(const BoneMask& a, const BoneMask& b) {
    BoneMask out(std::min(a.size(), b.size()));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (a[i] | b[i]) ? 1 : 0;
    return out;
}

glm::quat euler_rotation(const glm::vec3& e) {
    // Rz · Ry · Rx from the half angles.
    const glm::quat qx(std::cos(e.x * 0.5f), std::sin(e.x * 0.5f), 0.0f, 0.0f);
    const glm::quat qy(std::cos(e.y * 0.5f), 0.0f, std::sin(e.y * 0.5f), 0.0f);
    const glm::quat qz(std::cos(e.z * 0.5f), 0.0f, 0.0f, std::sin(e.z * 0.5f));
    return qz * qy * qx;
}

glm::mat4 bone_local_matrix(const Model& model, const BonePose& bp, size_t i) {
    const Bone& bone = model.bones[i];
    glm::vec3 offset = vec(bone.pivot);
    if (bone.parent >= 0) offset -= vec(model.bones[size_t(bone.parent)].pivot);
    const glm::vec3 e = vec(bone.rest) + bp.rotation;
    const glm::mat4 r = glm::mat4_cast(bp.aim * euler_rotation(e));
    glm::mat4 local = r;
    local[0] *= bp.scale.x;
    local[1] *= bp.scale.y;
    local[2] *= bp.scale.z;
    local[3] = glm::vec4(offset + bp.position, 1.0f);
    return local;
}

std::vector<glm::mat4> pose_world_matrices(const Model& model, const Pose& pose, const glm::mat4& root) {
    const size_t n = model.bones.size();
    if (pose.bones.size() < n)
        panic("a pose of " + std::to_string(pose.bones.size()) + " bones for " + model.id);
    std::vector<glm::mat4> out(n);
    for (size_t i = 0; i < n; ++i) {
        const int32_t parent = model.bones[i].parent;
        if (parent >= int32_t(i))
            panic("bone " + std::to_string(i) + " of " + model.id + " comes before its parent");
        const glm::mat4& wp = parent < 0 ? root : out[size_t(parent)];
        out[i] = wp * bone_local_matrix(model, pose.bones[i], i);
    }
    return out;
}

}  // namespace mf::models
