#pragma once
// Creature rigs: per kind, the clips of its animated model bound to the roles the behaviour
// needs (idle, walk, run, hurt, attacks, deaths, flight, swimming, the bow), the bones creature
// life moves, and the distance one walk or run cycle covers.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/records/tick_step.h"
#include "models/animated.h"

namespace mf::game {

struct Creature;

struct RigLife {
    std::optional<size_t> head_bone;
    std::optional<size_t> tail_root;
    std::optional<size_t> body_bone;
    std::vector<size_t> eye_bones;
    std::vector<size_t> eyeglow_bones;
    std::vector<size_t> pupil_bones;
    std::vector<size_t> ear_bones;
    std::array<float, 2> pupil_travel{};
};

struct RigAttack {
    std::vector<float> hit_times;  // seconds of clip time at which the attack lands
    float lunge = 0.0f;
    uint16_t clip = 0;
};

struct RigShoot {
    uint16_t clip = 0;
    float release_time = 0.0f;
};

struct CreatureRig {
    std::optional<size_t> arrow_bone;
    RigLife life;
    std::vector<uint16_t> idle_variants;
    std::vector<RigAttack> attacks;
    std::vector<uint16_t> front_deaths;
    std::vector<uint16_t> back_deaths;
    std::optional<models::BoneMask> head_mask;
    const models::Model* model = nullptr;
    float walk_stride = 0.0f;
    float run_stride = 0.0f;
    std::optional<RigShoot> shoot;
    std::optional<uint16_t> threat, aim, combat_idle, takeoff, fly, glide, land, swim;
    float aim_yaw = 0.0f;
    uint16_t idle = 0;
    uint16_t walk = 0;
    uint16_t run = 0;
    uint16_t hurt = 0;
    uint16_t heavy_hurt = 0;

    const models::Clip& clip(uint16_t index) const;
    float length(uint16_t index) const { return clip(index).length; }
    bool loops(uint16_t index) const { return clip(index).mode == 0; }
};

// The model a kind is drawn and animated with: the model named by its key; a built-in kind whose
// model is not in the archives yet takes the roster model of its body plan nearest its height.
const models::Model& creature_model(uint16_t kind);
// Builds one rig; a model without an idle, walk or hurt clip stops the program.
CreatureRig build_rig_clip_table(uint16_t kind);
// The same with the model given, which must outlive the rig: the kind's species still picks the
// role names (its family, its undead flag, its attacks).
CreatureRig build_rig_clip_table(uint16_t kind, const models::Model& model);
// The kind's rig, built once per kind and kept for the process.
const CreatureRig& rig_of_kind(uint16_t kind);
// Hit times of an attack clip: its hit-like events at least 0.12 s apart, else 0.45 × its length.
std::vector<float> attack_hit_times(const models::Model& model, uint16_t clip);
// Distance covered by one cycle of a clip for a species moving at `speed`.
float rig_stride(const models::Model& model, uint16_t kind, uint16_t clip, float speed);
// One step of the cross-fade: the previous clip plays on and the blend moves 1/12 of the way.
void advance_fade(Creature& creature);
// One step of both clips: the clip by `clip_step` seconds of its time, the fade as above.
void advance_clips(Creature& creature, float clip_step = kTick);
// Whether the clip has played to its end (a looping clip never does).
bool clip_ended(const Creature& creature, const CreatureRig& rig);
// The creature's pose: its clip, cross-faded from the previous one while `blend` < 1.
models::Pose rig_pose(const Creature& creature, const CreatureRig& rig);
// A bone's world position in a posed creature.
glm::vec3 creature_bone_position(const CreatureRig& rig, const models::Pose& pose, const Creature& creature,
                                 size_t bone);

}  // namespace mf::game
