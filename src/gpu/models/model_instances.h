#pragma once
// The frame's model instance list: posed parts turned into instance records, the outline of the
// selected block, and the order the model passes draw them in (one instanced draw per run of
// equal shape), cut into the ranges those passes walk.
#include <algorithm>
#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "gpu/frame/surface_codes.h"
#include "gpu/terrain/far_cull.h"
#include "gpu/terrain/geometry.h"
#include "gpu/terrain/land_depth.h"
#include "models/instances.h"
#include "models/shapes.h"

namespace mf::world {
struct TreeLodState;
}

namespace mf::gpu {

// The instance record of a part: its matrices and tint, tags (packed material, shape, the sway's
// float bits, 0). A standing tree part's footing record travels packed (pack_footing_record), its
// tags' last word holding kFootingTag and the field's last nibble (word 44 of the packed record).
ActorPose actor_pose_of(const PosedPart& part);

// The form a footing record takes in a part's instance record, as the model vertices read it: the
// 169 height nibbles of its 13 x 13 field (five to a value in the record) eight to a word in
// words 0-20 and 44, the field's origin x and z and the foot level in words 21-23, the mark in
// word 47, where the record keeps it, and nothing else. The vertex fetch reads every attribute a
// module reads for every vertex: words 0-23 are six attributes, the last nibble rides in the tags.
inline constexpr uint32_t kFootingTag = 16;
inline constexpr size_t kFootingLastWord = 44;
std::array<float, 48> pack_footing_record(const std::array<float, 48>& record);
// The fields the box and glass-order rules read (packed material and shape: low 16 bits).
models::PoseView pose_view_of(const ActorPose& pose);

// Fills `out` with the parts' records sorted stably by shape, then the twelve edge boxes of the
// selected block; answers the list's length.
uint32_t build_part_instances(std::span<const PosedPart> parts, const std::optional<glm::ivec3>& selection,
                              std::vector<ActorPose>& out);

// Sorts stably by (the nearest instance of the record's shape, shape, the record's own distance).
void order_model_instances(std::vector<ActorPose>& list, const glm::vec3& camera);

// The optional model vertex steps (draw_model_* bits) that can move a vertex of this instance: the
// leaf push for a leafy surface (168..199) on a shape with leaf weights, the sway for a sway above
// zero, the brush bend while the avatar's foot is down (`foot_down`) on a shape with brush weights,
// the drape for a first neighbour other than the identity on a shape with drape weights; the
// footing for a tree part that carries its tree's footing record.
// `shape_weights` holds the shape_weighs bits of the instance's shape.
uint32_t model_vertex_steps(const ActorPose& pose, uint8_t shape_weights, bool foot_down);

// The optional model vertex steps (draw_model_* bits) the pipelines of a page path keep: the tree
// paths the leaf push and the footing, the figure, legion, plain and flame paths every step but
// the footing (only tree parts carry a footing record), the animated path and the whole pipeline
// every step. A run whose instances need a step its path's pipelines lack draws through the whole
// pipeline.
uint32_t model_page_steps(ModelPages pages);

// Whether a packed material's surface lies on the animated model pages.
bool on_animated_pages(uint32_t packed_material);

// Whether a part record casts into the near shadow map whose frustum is `planes`: on a surface
// that casts, not faded out, its box meeting the frustum.
bool casts_near_shadow(const ActorPose& pose, const std::array<glm::vec4, 6>& planes,
                       const std::vector<models::ShapeBox>& bounds);

// Appends, in order, the records that draw into the view of frustum `planes` (casts_near_shadow):
// a tree part fading in is drawn at full weight, and one `view_scale` metres from the view's centre
// to its top edge over `viewport_height` pixels takes the lightest stand-in within a pixel
// (world::tree_lod_shape at its larger axis scale). A part whose shape has levels in `levels`
// takes the coarsest whose error at its larger axis scale stays below a pixel. Other records are
// copied as they are.
void collect_visible_shapes(std::span<const ActorPose> instances, const std::array<glm::vec4, 6>& planes,
                            float view_scale, uint32_t viewport_height,
                            const std::vector<models::ShapeBox>& bounds, std::vector<ActorPose>& out,
                            const models::ShapeLevelTable* levels = nullptr);

// The coarser shape levels of the creatures and props, and the levels their parts last drew at
// from the camera (keyed by base shape and 2 m cell of the part's place, so a part keeps its level
// while it stays about where it was).
struct PartLevels {
    const models::ShapeLevelTable* table = nullptr;
    world::TreeLodState* state = nullptr;
};
// The process-wide choice state of the renderer's frames.
world::TreeLodState& part_level_state();

// The level (0 the full shape) a part of a shape with levels `set`, scaled by `scale`, draws at
// `distance` metres from the eye: the trees' rule (choose_tree_lod), the coarsest level whose
// error stays below a pixel of the view, with its band against flipping; `state` must be locked.
uint8_t choose_part_level(world::TreeLodState& state, const models::ShapeLevelSet& set, uint16_t shape,
                          const glm::vec3& place, float scale, float distance);

// The frame's instance list, in the ranges the passes draw: [0, a) plain models, [a, b) models on
// animated pages whose tint asks for the fading pass, [b, c) glass models, [c, d) lanterns,
// [d, e) near-shadow casters.
struct ModelInstances {
    std::vector<ActorPose> list;
    uint32_t a = 0, b = 0, c = 0, d = 0, e = 0;
    // Part records (the outline aside) not on the static material 63: a key of the near shadow.
    uint32_t moving_actors = 0;
    // The farthest horizontal distance from the eye that a vertex drawn from the camera can reach
    // (infinite when the list was not culled against the camera's view).
    float farthest = std::numeric_limits<float>::infinity();
    // Beside `list`, up to `c`: the box each part's vertices can reach as drawn from the camera
    // (empty for a part without one). Empty when the list was not culled against the camera.
    std::vector<Box3> reach;
    // Beside `list`, when filled (mark_turned_away): the face-direction ranges of each part's
    // shape that turn away from the eye, left out of its draw.
    std::vector<uint64_t> turned;
};

// Builds the frame's list from the scene's parts and selection. When `shadow_matrix` is given
// (the near shadow map is redrawn this frame) the shadow casters are the part records whose box
// meets its frustum; `bounds` is the shape box table (normally models::shape_bounds()). With a
// shadow map `shadow_height` texels tall, tree casters draw the lightest stand-in whose error
// stays below a texel. When `view_matrix` is given (the camera's view-projection, on a world of
// curvature `k`) the part records drawn from the camera are those whose box, widened by what the
// vertex steps can move a vertex, meets its frustum.
// Of those, a part whose reach box lies wholly behind the `ground` of the near chunks, under the
// horizon it raises (cull_far_tiles_by_horizon), is not drawn from the camera either; a far tree
// level whose root blocks lie so, or outside the frustum, draws its upper-tree shape instead.
// So is a part whose reach box the `land` depth hides (land_hides), and a far tree level whose
// root blocks it hides draws its upper-tree shape. With `levels`, a part drawn from the camera whose
// shape has levels draws the one choose_part_level picks at the nearest point of its reach box,
// and a shadow caster the coarsest whose error stays below a texel.
// Every part record drawn carries the sky light at its box's centre in bits 16–23 of its packed
// material, from the light records of `chunks` (full light where none is held).
// Entry n of `shape_weights` holds the shape_weighs bits of shape n: a part's box is widened by
// the leaf push and the brush bend only where its shape's weights let them move it (every shape
// past the table may take every step).
ModelInstances prepare_model_instances(
    std::span<const PosedPart> parts, const std::optional<glm::ivec3>& selection, const glm::vec3& camera,
    const std::optional<glm::mat4>& shadow_matrix, const std::vector<models::ShapeBox>& bounds,
    uint32_t shadow_height = 0, const std::optional<glm::mat4>& view_matrix = std::nullopt, float k = 0.0f,
    std::span<const FarGroundSquare> ground = {}, const std::map<world::ChunkKey, ChunkGpu>* chunks = nullptr,
    const LandDepth* land = nullptr, const PartLevels& levels = {},
    std::span<const uint8_t> shape_weights = {});

// The sky light byte of a point: round(sky exposure × 255) from the light record of the chunk
// that holds it, 255 where `chunks` holds none.
uint8_t sky_light_byte(const glm::vec3& point, const std::map<world::ChunkKey, ChunkGpu>* chunks);

// Keeps a part record whose box, lowered by the curvature k as seen from `viewer`, meets the
// frustum, and stamps the sky light byte at its box's centre into bits 16–23 of its packed
// material; answers false (and leaves it) otherwise.
bool keep_visible_lit(ActorPose& pose, const std::array<glm::vec4, 6>& planes, const glm::vec3& viewer,
                      float k, const std::vector<models::ShapeBox>& bounds,
                      const std::map<world::ChunkKey, ChunkGpu>* chunks);

// Whether an instance draws after all others: |sort_weight| > 1.5 with a draw group in 168..199,
// 256..319 or 430..493.
constexpr bool is_late_instance(float sort_weight, uint16_t draw_group) {
    const float w = sort_weight < 0.0f ? -sort_weight : sort_weight;
    const bool group = (draw_group >= 168 && draw_group <= 199) || (draw_group >= 256 && draw_group <= 319) ||
                       (draw_group >= 430 && draw_group <= 493);
    return w > 1.5f && group;
}

// Moves the late instances after the others, keeping the order within each class.
template <class Instance>
void put_late_instances_last(std::vector<Instance>& list) {
    std::stable_partition(list.begin(), list.end(),
                          [](const Instance& i) { return !is_late_instance(i.sort_weight, i.draw_group); });
}

}  // namespace mf::gpu
