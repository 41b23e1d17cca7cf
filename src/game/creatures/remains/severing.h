#pragma once
// Severing: which bones a slashing swing can cut, which one the view ray meets, and the split of a
// bone list or a body into the cut part and the rest. The melee step drives it.
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "game/records/saved/remains.h"

namespace mf::models {
struct Model;
}

namespace mf::game {

// The severable bone nearest the ray from `eye` along the unit `dir` within `radius` (a head or
// neck counts 0.85 of its distance; the earlier bone wins a tie), among the present world bones.
std::optional<size_t> pick_sever_bone(const models::Model& model, const std::vector<BonePose>& bones,
                                      glm::vec3 eye, glm::vec3 dir, float radius);
// Moves the bone and its subtree out of `bones` into a list of the same length.
std::vector<BonePose> split_off_subtree(const models::Model& model, std::vector<BonePose>& bones,
                                        size_t bone);
// Cuts the body at the bone: the body keeps the rest and its joints outside the cut, the part
// becomes a limb body of its own with id `new_id`; none (body unchanged) when nothing is cut.
std::optional<Body> sever_body(Body& body, size_t bone, uint64_t new_id);

}  // namespace mf::game
