#pragma once
// Places on a tree's own geometry for the flora that grows on trees: under the crown for what
// hangs, along the trunk for climbers and on the bark for growths. Each species variant is
// analysed once, on first use, from its posed shapes in model space; the answers are in world
// space for a placed tree. Any thread may ask.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

namespace mf::world {

struct PlacedTree;

// A point on the trunk surface and its horizontal outward normal, model space.
struct TrunkSample {
    float nx = 0.0f, nz = 0.0f;
    glm::vec3 point{0.0f};
};

// A variant's anchors in model space (blocks, y up, the trunk's foot at the origin): the trunk
// seen from up to 16 directions (sample i of every column at height 0.25 i + 0.013) and up to 144
// points under the crown.
struct TreeAnchors {
    std::vector<std::vector<std::optional<TrunkSample>>> columns;
    std::vector<glm::vec3> hanging_points;
};

// A straight run up the trunk, just under the bark: its local +Y runs from start to end and +Z
// faces out of the trunk.
struct ClimbAnchor {
    glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 start{0.0f};
    glm::vec3 end{0.0f};
    float min_diameter = 0.0f;
};

// A triangle of a tree's posed shapes as the anchor rays see it: its first corner, its edges to
// the other two and its bounding box.
struct AnchorTriangle {
    glm::vec3 a{0.0f}, ab{0.0f}, ac{0.0f};
    glm::vec3 lo{0.0f}, hi{0.0f};
};

AnchorTriangle anchor_triangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);

// Where a ray meets a triangle: the distance in units of the ray's direction, whether it meets the
// face against its normal, and the face's unit normal ((0, 0, 0) for a triangle of no area).
struct AnchorRayHit {
    float t = 0.0f;
    bool front = false;
    glm::vec3 normal{0.0f};
};

// The hit of the ray from `origin` along `direction` on `tri` with 0 < t <= limit. Points within
// 1e-5 of the triangle's edges (in the triangle's own coordinates) count as inside, so that a ray
// through a shared edge or corner is not lost between two triangles; a ray starting on the face,
// or (nearly) parallel to it, does not hit it.
std::optional<AnchorRayHit> anchor_ray_triangle(const AnchorTriangle& tri, const glm::vec3& origin,
                                                const glm::vec3& direction, float limit);

// A point sunk 0.03 into the bark, local +Y up and +Z out of the trunk.
struct TrunkAnchor {
    glm::vec3 position{0.0f};
    glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};
};

// The anchors of a species' variant (0..2), built on first use and kept; a species of 22 or more
// or a variant past 2 panics.
const TreeAnchors& tree_anchors(uint8_t species, uint8_t variant);

// `f` in [0, 1) picks a hanging point (or a trunk column): the last for f ≥ 1, the first for a
// negative f. None when the variant has none.
std::optional<glm::vec3> hanging_anchor(const PlacedTree& tree, float f);
// A run from the trunk's lower part rising at most `max_rise`, of four samples at least, pushed in
// so that the straight run stays under the bark.
std::optional<ClimbAnchor> climb_anchor(const PlacedTree& tree, float f, float max_rise);
// `g` in [0, 1] picks the height along the trunk run above the roots.
std::optional<TrunkAnchor> trunk_anchor(const PlacedTree& tree, float f, float g);

}  // namespace mf::world
