#pragma once
// Picking among drawn organic shapes: the aim ray against each part's box, then against the
// triangles of its mesh, in the part's own model space. Parts of the neighbour-bent materials are
// tested in their current pose.
#include <array>
#include <functional>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

namespace mf::models {
struct PosedPart;
struct OrganicShape;
struct ShapeBox;
struct ShapeVertex;
}  // namespace mf::models

namespace mf::game {

struct Game;
struct HostileCreature;

struct ShapePick {
    bool hit = false;
    float distance = 0.0f;  // the limit when nothing is hit nearer
};

// Where the meshes and boxes come from: mesh of shape s is `shapes[s − 1]`, its box `bounds[s]`.
// `bone_weights` answers a shape's per-vertex weights for the three neighbour matrices (empty:
// every vertex keeps its rest position).
struct ShapeMeshes {
    std::span<const models::OrganicShape> shapes;
    std::span<const models::ShapeBox> bounds;
    std::function<std::span<const std::array<float, 3>>(uint16_t shape)> bone_weights;
};
// The process-wide shape atlas and its box table.
ShapeMeshes atlas_meshes();

// The nearest hit of the ray (`dir` of unit length) on `parts` below `limit`.
ShapePick pick_creature_shape(std::span<const models::PosedPart> parts, glm::vec3 origin, glm::vec3 dir,
                              float limit, const ShapeMeshes& meshes);
ShapePick pick_creature_shape(std::span<const models::PosedPart> parts, glm::vec3 origin, glm::vec3 dir,
                              float limit);

// The vertices of a mesh posed by the part's three neighbour matrices: each moves by its weights'
// share of the way to its place under each matrix. A vertex without weights keeps its place.
std::vector<glm::vec3> posed_shape_vertices(std::span<const models::ShapeVertex> vertices,
                                            std::span<const std::array<float, 3>> weights,
                                            const models::PosedPart& part);

}  // namespace mf::game
