#pragma once
// What several parts of the game ask of one placed tree: its bones at rest with its variant, the
// half width of its trunk at its size, its species' display name and how its root meets the ground.
#include <cstddef>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "models/posed_part.h"

namespace mf::world {

struct PlacedTree;

// The tree's own placement: its foot, its yaw and its size's width and height factors.
glm::mat4 tree_instance_transform(const PlacedTree& tree);

// The root transform of a tree drawn as a model while it falls: stood by
// tree_instance_transform, then turned by `fall_angle` radians about the unit `fall_axis`
// through `pivot`.
glm::mat4 tree_prop_matrix(const PlacedTree& tree, const glm::vec3& pivot, const glm::vec3& fall_axis,
                           float fall_angle);

// The world matrix of every bone of the tree's model, in bone order, in the rest pose turned and
// scaled by the tree's variant (its size byte mod 3) and placed by `transform`.
std::vector<glm::mat4> tree_instance_pose(const PlacedTree& tree, const glm::mat4& transform);

// Appends the tree's model as its variant shows it, posed by `bones` (one matrix per bone) with
// its size class's tint, leaving out `skipped` (a felled tree's root stays behind as the stump).
// A species past the model table panics.
void draw_tree_variant(const PlacedTree& tree, std::span<const glm::mat4> bones,
                       std::vector<models::PosedPart>& out, std::optional<size_t> skipped);

// Metres: scale × the size class's width factor × the species' trunk half (0.12..1.5).
float trunk_half_width(const PlacedTree& tree);

// "Old oak", "Silver birch" and so on; a species past the model table panics.
std::string_view tree_species_name(const PlacedTree& tree);

// How the base of the tree's root, as drawn (lowered onto lower ground by footing_root_drop), meets
// the ground its footing record describes, in metres: how high the highest base vertex hangs above
// the ground under it (0 when none does), and how deep the deepest one sinks into it (0 when none
// does; the ground hides it), and how far the drawing lowers the most lowered one. None without a
// footing record.
struct TreeFootingCheck {
    float hang = 0.0f;
    float sink = 0.0f;
    float lowered = 0.0f;
};
std::optional<TreeFootingCheck> tree_footing_check(const PlacedTree& tree);

}  // namespace mf::world
