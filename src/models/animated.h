#pragma once
// Skeletal models: the records of the animated model archive (also the model list of the creature
// archive), the lookup by name, and the clip sampler that poses them.
#include <array>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "models/clip_keys.h"

namespace mf::models {

struct Bone {
    std::string name;
    int32_t parent = -1;
    std::array<float, 3> pivot{};
    std::array<float, 3> rest{};
    std::optional<uint16_t> shape;
};

enum class ChannelKind : uint8_t { Rotation, Position, Scale };

struct Channel {
    uint32_t bone = 0;
    ChannelKind kind = ChannelKind::Rotation;
    std::vector<ClipKey> keys;
};

// time, effect, bone name.
using ClipEvent = std::tuple<float, std::string, std::string>;

struct Clip {
    std::string name;
    float length = 0.0f;
    uint8_t mode = 0;  // 0 loops, any other value plays once
    std::vector<Channel> channels;
    std::vector<ClipEvent> events;
};

struct Model {
    std::string id;
    uint32_t material = 0;
    uint16_t first_shape = 0;
    bool legion = false;
    float height = 0.0f;
    std::vector<Bone> bones;
    std::vector<Clip> clips;
    std::array<float, 2> pupil_travel{};
};
using AnimatedModel = Model;

struct AnimatedArchive {
    std::vector<Model> models;
};

constexpr std::array<std::string_view, 3> json_names(base::json::Tag<ChannelKind>) {
    return {"rotation", "position", "scale"};
}
constexpr auto json_record(base::json::Tag<Bone>) {
    namespace j = base::json;
    return j::record<Bone>("Bone", j::field<&Bone::name>("name"), j::field<&Bone::parent>("parent"),
                           j::field<&Bone::pivot>("pivot"), j::field<&Bone::rest>("rest"),
                           j::field<&Bone::shape>("shape").or_default().omit_when_none());
}
constexpr auto json_record(base::json::Tag<Channel>) {
    namespace j = base::json;
    return j::record<Channel>("Channel", j::field<&Channel::bone>("bone"), j::field<&Channel::kind>("kind"),
                              j::field<&Channel::keys>("keys"));
}
constexpr auto json_record(base::json::Tag<Clip>) {
    namespace j = base::json;
    return j::record<Clip>("Clip", j::field<&Clip::name>("name"), j::field<&Clip::length>("length"),
                           j::field<&Clip::mode>("mode"), j::field<&Clip::channels>("channels"),
                           j::field<&Clip::events>("events"));
}
constexpr auto json_record(base::json::Tag<Model>) {
    namespace j = base::json;
    return j::record<Model>(
        "Model", j::field<&Model::id>("id"), j::field<&Model::material>("material"),
        j::field<&Model::first_shape>("first_shape"), j::field<&Model::legion>("legion").or_default(),
        j::field<&Model::height>("height"), j::field<&Model::bones>("bones"),
        j::field<&Model::clips>("clips"), j::field<&Model::pupil_travel>("pupil_travel").or_default());
}
constexpr auto json_record(base::json::Tag<AnimatedArchive>) {
    namespace j = base::json;
    return j::record<AnimatedArchive>("AnimatedArchive", j::field<&AnimatedArchive::models>("models"));
}

// Decodes an animated archive document.
Result<std::vector<Model>> decode_animated_archive(std::string_view text);

// Hands back the spare room the decoder's growing lists left in a model's records (the loaded
// archives live all game long); the records read the same.
void fit_to_size(Model& model);

// The embedded animated archive, decoded on first use; a decoding error stops the program.
const std::vector<Model>& animated_models();

// The model named `name`: the animated archive first, then the creature archive. An unknown name
// panics with "animated model <name> is not baked".
const AnimatedModel& animated_model(std::string_view name);

// The first clip named `name`, or none.
const Clip* find_clip(const Model& model, std::string_view name);
// The first bone named exactly `name`, or none.
std::optional<size_t> find_bone_index(const Model& model, std::string_view name);

// Absolute atlas id of a bone's shape (16-bit wrapping), or none when the bone has no shape.
std::optional<uint16_t> bone_shape_id(const Model& model, size_t bone);
// A shaped bone's box under its matrix: the bone, its shape's centre and half extents (the shape
// box table's entry) and the matrix. None without a matrix or a shape; a bone outside the model or
// a shape id past the table is a broken invariant.
struct BoneShapeBox {
    size_t bone = 0;
    glm::vec3 centre{0.0f};
    glm::vec3 half{0.0f};
    glm::mat4 matrix{1.0f};
};
std::optional<BoneShapeBox> bone_shape_box(const Model& model, size_t bone,
                                           const std::optional<glm::mat4>& matrix);

// Whether a bone is an ear: it has a shape and its name, split at every "_", has the part "ear"
// or "ears" (whole, case-sensitive), so "left_ear" is one and "left_forearm" is not. A bone index
// outside the model is a broken invariant.
bool is_ear_bone(const Model& model, size_t bone);

// Per bone: rotation (radians about x, y, z, added to the bone's rest angles), position offset,
// scale, and the aim turn applied after the Euler rotation (clips never write it).
struct BonePose {
    glm::vec3 rotation{0.0f};
    glm::vec3 position{0.0f};
    glm::vec3 scale{1.0f};
    glm::quat aim{1.0f, 0.0f, 0.0f, 0.0f};
};
struct Pose {
    std::vector<BonePose> bones;
};

// One byte per bone; nonzero includes the bone.
using BoneMask = std::vector<uint8_t>;

Pose rest_pose(const Model& model);
Pose sample_clip(const Model& model, const Clip& clip, float t);
// a ← a·(1 − w) + b·w for every bone (the aim by the shorter arc); w ≤ 0 changes nothing, w > 1
// counts as 1.
void blend_poses(Pose& a, const Pose& b, float w);
void blend_poses_masked(Pose& a, const Pose& b, float w, const BoneMask& mask);
// a ← a + (x − y)·w on the rotation and position of the masked bones.
void add_pose_difference(Pose& a, const Pose& x, const Pose& y, float w, const BoneMask& mask);
// The bone and every bone below it.
BoneMask bone_subtree_mask(const Model& model, size_t bone);
// Element-wise OR over the shorter length.
BoneMask mask_union(const BoneMask& a, const BoneMask& b);

// The Euler rotation Rz · Ry · Rx of the angles (X applied first).
glm::quat euler_rotation(const glm::vec3& angles);
// A bone's matrix relative to its parent: T(pivot − parent pivot + position) · aim · E · S(scale).
glm::mat4 bone_local_matrix(const Model& model, const BonePose& pose, size_t bone);
// One world transform per bone; a bone's transform maps points given relative to its pivot.
std::vector<glm::mat4> pose_world_matrices(const Model& model, const Pose& pose, const glm::mat4& root);

}  // namespace mf::models
