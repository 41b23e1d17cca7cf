#pragma once
// Corpses: a dead creature's body is made from the parts last drawn for it, so it keeps the exact
// pose of the moment its death motion ended.
#include <cstdint>
#include <glm/vec4.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/records/saved/remains.h"
#include "models/posed_part.h"

namespace mf::models {
struct Model;
}

namespace mf::game {

struct Creature;
struct CreaturesState;

// The bones of `model` as the capture drew them: each part of the model's layer `layer` fills the
// first bone, in bone order, that is still absent and carries the part's shape.
std::vector<BonePose> remains_pose_from_rig(const models::Model& model,
                                            std::span<const models::PosedPart> capture, uint32_t layer);
// The colour of the capture's first shaped part of the layer, at most 1 in each channel.
glm::vec4 capture_tint(std::span<const models::PosedPart> capture, uint32_t layer);
// A body of the present bones, centred on their mean and turned by −yaw; none when no bone is
// present.
std::optional<Body> make_corpse(uint64_t id, const models::Model& model, std::string name,
                                std::vector<BonePose> bones, float yaw, glm::vec4 tint);
// Seconds into its dying state at which a creature becomes a corpse.
float corpse_time(const Creature& creature);
// The cut-off bones of a creature, or null when nothing was cut off it.
const std::vector<bool>* severed_flags(const CreaturesState& state, uint64_t id);
// The creature's bones in the world as it is drawn now, without the bones cut off it.
std::vector<BonePose> creature_world_bones(const CreaturesState& state, const Creature& creature);
// Turns every dying creature whose death motion has ended into a body, once; `viewer` is the
// player's position (the caps keep the bodies near it).
void make_creature_corpses(CreaturesState& state, glm::vec3 viewer);

}  // namespace mf::game
