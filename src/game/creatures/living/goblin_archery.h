#pragma once
// Goblins shoot with a borrowed bow: the skeleton archer's bow clips move the goblin's arms, and
// the archer's bow and arrow are drawn in the goblin's left hand, scaled to its size.
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "models/animated.h"
#include "models/posed_part.h"

namespace mf::game {

struct Creature;

// Built once from the "skeleton_archer" and "goblin" models, then shared by every goblin.
struct GoblinArchery {
    std::vector<std::pair<size_t, size_t>> bone_pairs;  // (goblin bone, archer bone) of the arms, head, torso
    models::BoneMask shot_mask;                         // the goblin's torso subtree but its cape
    models::BoneMask hold_mask;                         // the goblin's left arm subtree
    models::BoneMask hand_item_mask;                    // the goblin's own right-hand item
    const models::Model* archer_model = nullptr;
    size_t shot_clip = 0;
    size_t hold_clip = 0;
    size_t forearm_bone = 0;
    size_t archer_forearm_bone = 0;
    glm::vec3 grip_offset{0.0f};
    glm::vec3 archer_grip_offset{0.0f};
    size_t bow_bone = 0;
    size_t arrow_bone = 0;
    float release_time = 0.0f;
    float shot_length = 0.0f;
    float aim_yaw = 0.0f;
};

// The bow and arrow frames relative to the archer's left forearm, and whether the arrow is nocked.
struct GoblinBow {
    glm::mat4 bow_rel{1.0f};
    glm::mat4 arrow_rel{1.0f};
    bool arrow_shown = true;
};

const GoblinArchery& goblin_archery();
// For a living goblin with its bow out: blends the archer's bow motion into `pose` and answers
// the bow's frames; none (and `pose` unchanged) for every other creature.
std::optional<GoblinBow> goblin_bow_pose(const Creature& creature, models::Pose& pose);
// Appends the bow and, while it is nocked, the arrow in the hand of the goblin posed by `bones`.
void push_bow_instances(const GoblinBow& bow, std::span<const glm::mat4> bones,
                        std::vector<models::PosedPart>& parts);
// Where a goblin's arrow is now: the nock point of its bow; none without the bow out.
std::optional<glm::vec3> goblin_arrow_origin(const Creature& creature);

}  // namespace mf::game
