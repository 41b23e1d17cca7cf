#pragma once
// The frame's tree stage: the world's standing trees around the viewer become model parts. Trees
// outside the view frustum, beyond their reach or smaller than a pixel on screen are left out;
// trees inside the near radius sway with the wind clip (and the gust clip when the wind blows or
// the tree is struck), lean where something brushes through them and lack the bones broken off, farther ones
// are drawn from their baked shapes at a remembered level of detail, cross-faded when the level changes.
// Felled trees leave their stumps.
#include <array>
#include <cstdint>
#include <functional>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <vector>

#include "base/json.h"
#include "models/posed_part.h"

namespace mf::world {
struct PlacedTree;
struct TreeLodState;
}  // namespace mf::world

namespace mf::gpu {

// The tree being struck: it shakes (the gust clip, weighted by `shake`) and tilts by `angle`
// radians about `axis` through a point 0.45 × its scale above its foot.
struct TreeShake {
    int32_t cell_x = 0, cell_z = 0;
    glm::vec3 axis{1.0f, 0.0f, 0.0f};
    float angle = 0.0f;
    float shake = 0.0f;  // 0..1
};

struct TreeFrame {
    glm::vec3 viewer{0.0f};
    glm::mat4 view_projection{1.0f};
    float time = 0.0f;                  // seconds of the animation clock
    float wind = 0.0f;                  // gust weight 0..1
    float detail_scale = 1.0f;          // 1 at Low: the near radius is 38 m
    float reach = 0.0f;                 // the world's tree reach, metres
    float pixel_angle = 0.0011571655f;  // world size of one pixel per metre of distance
    std::optional<TreeShake> shake;
    std::span<const world::PlacedTree> felled;  // their stumps are drawn out to 60 m × detail
    // The push bending the crown of the tree of key (x, z), when bent (a near tree leans by it).
    std::function<std::optional<std::array<float, 2>>(int32_t x, int32_t z)> bend;
    // The bones broken off the tree of key (x, z): a near tree is drawn without them.
    std::function<std::span<const uint64_t>(int32_t x, int32_t z)> removed_bones;
};

struct TreeStageCounts {
    uint32_t near = 0, far = 0, stumps = 0;
    uint32_t out_of_reach = 0, outside_view = 0, below_a_pixel = 0;
    uint32_t parts = 0;
};

// The near radius: ((detail_scale − 1) × 0.5 + 1) × 38 m.
float tree_near_radius(float detail_scale);

// The trees the stage would reach from `point`, counted by the full distance in three bands: near
// (below the near radius), mid (below 82 m × detail) and far. A tree counts while its distance is
// at most its crown radius × scale + the reach (at least the near radius) + half its height.
struct TreeBandCounts {
    uint64_t near = 0, mid = 0, far = 0;
    bool operator==(const TreeBandCounts&) const = default;
};
TreeBandCounts count_trees_by_band(std::span<const world::PlacedTree> trees, const glm::vec3& point,
                                   float reach, float detail_scale);

// The root cut mask of a standing tree (see world::tree_part_cut_mask).
uint16_t tree_cut_mask(const world::PlacedTree& tree);
// The baked shapes that draw a far tree whole: the upper tree, then each root sector's intact or
// cut piece by the mask; with `whole_only`, the whole-tree shape alone.
std::vector<uint16_t> far_tree_shapes(const world::PlacedTree& tree, uint16_t mask, bool whole_only);

// Appends the parts of a felled tree on its way down: its bones at rest with its variant, every one
// but the root (the stump stays where it stood), placed by its root transform `placed`
// (world::tree_prop_matrix).
void append_falling_tree(const world::PlacedTree& tree, const glm::mat4& placed,
                         std::vector<models::PosedPart>& out);

// Appends the parts of the trees in list order (each tree's parts together), then the stumps.
TreeStageCounts update_tree_models(std::span<const world::PlacedTree> trees, world::TreeLodState& lod,
                                   const TreeFrame& frame, std::vector<models::PosedPart>& out);

// What the far trees around `viewer` cost and what cutting their roots saves, as the "roots"
// object of the tree detail report: trees, whole-tree and part-list triangles and trees on level
// ground in four distance bands from the near radius out, and the triangles of the root pieces
// (one per root footprint, two triangles each) that the footing lets go, taken one by one, by 2,
// 4 or 8 sectors round the trunk, or only when the whole root goes.
base::json::Value tree_roots_report(std::span<const world::PlacedTree> trees, const glm::vec3& viewer,
                                    float reach, float detail_scale);

}  // namespace mf::gpu
