#pragma once
// The frame's tree stage: the world's standing trees around the viewer become model parts. Trees
// outside the view frustum, beyond their reach or smaller than a pixel on screen are left out;
// trees inside the near radius sway with the wind clip (and the gust clip when the wind blows),
// farther ones stand in their variant's rest pose with a remembered level of detail.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

#include "models/posed_part.h"

namespace mf::world {
struct PlacedTree;
struct TreeLodState;
}  // namespace mf::world

namespace mf::gpu {

struct TreeFrame {
    glm::vec3 viewer{0.0f};
    glm::mat4 view_projection{1.0f};
    float time = 0.0f;                  // seconds of the animation clock
    float wind = 0.0f;                  // gust weight 0..1
    float detail_scale = 1.0f;          // 1 at Low: the near radius is 38 m
    float reach = 0.0f;                 // the world's tree reach, metres
    float pixel_angle = 0.0011571655f;  // world size of one pixel per metre of distance
};

struct TreeStageCounts {
    uint32_t near = 0, far = 0;
    uint32_t out_of_reach = 0, outside_view = 0, below_a_pixel = 0;
    uint32_t parts = 0;
};

// The near radius: ((detail_scale − 1) × 0.5 + 1) × 38 m.
float tree_near_radius(float detail_scale);

// Appends the parts of the trees in list order (each tree's parts together).
TreeStageCounts update_tree_models(std::span<const world::PlacedTree> trees, world::TreeLodState& lod,
                                   const TreeFrame& frame, std::vector<models::PosedPart>& out);

}  // namespace mf::gpu
