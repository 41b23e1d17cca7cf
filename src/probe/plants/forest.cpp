#include "probe/plants/forest.h"

#include <fmt/format.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "base/num.h"
#include "gpu/frame/renderer.h"
#include "gpu/models/tree_parts.h"
#include "gpu/models/world_parts.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "probe/terrain/geography.h"
#include "world/gen/trees/tree_layout.h"
#include "world/gen/trees/tree_pose.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/feeds/ground_decor.h"
#include "world/stream/scene_view.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/surveys/woodland_survey.h"
#include "world/stream/world.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr float kTreeRadius = 80.0f;
constexpr float kPropRadius = 40.0f;
constexpr float kCameraDistance = 9.0f;
constexpr float kForestFov = 1.0471976f;
constexpr float kTreeClock = 2.5f;
constexpr float kDayTime = 24.0f;
constexpr int kDrainFrames = 96;

Value number_of(float v) {
    return finite_or_null(double(v));
}

int32_t world_ground(const void* world, int32_t x, int32_t z) {
    return world::world_height_at(*static_cast<const world::World*>(world), x, z);
}

// The trees of the view, then the ground props, seen from `eye`.
void forest_parts(const world::World& world, glm::vec3 eye, glm::vec3 look, uint32_t width, uint32_t height,
                  std::vector<models::PosedPart>& trees, std::vector<models::PosedPart>* props) {
    const world::SceneView view = world::scene_view_of(world);
    gpu::gather_tree_parts(view, eye, look, kForestFov, width, height, kTreeClock, trees);
    if (props) world::update_ground_props(world, eye, *props);
}

}  // namespace

RootGaps tree_root_gaps(const world::PlacedTree& tree) {
    // The root's base as drawn (lowered onto lower ground) against the ground under it; without
    // the lowering it would hang by as much more as the drawing lowers it.
    const std::optional<world::TreeFootingCheck> check = world::tree_footing_check(tree);
    if (!check) return {};
    return {check->hang, check->hang + check->lowered};
}

RootSurvey survey_roots(std::span<const world::PlacedTree> trees, std::array<float, 3> point,
                        RootGaps (*gaps)(const world::PlacedTree&)) {
    RootSurvey s;
    for (const world::PlacedTree& t : trees) {
        if (!(glm::length(glm::vec3(t.x, t.y, t.z) - vec(point)) <= kTreeRadius)) continue;
        const RootGaps g = gaps(t);
        ++s.trees;
        if (int32_t(t.footing_value) > 0) ++s.on_uneven_ground;
        s.max_gap = std::fmax(s.max_gap, g.gap);
        s.max_gap_without_drape = std::fmax(s.max_gap_without_drape, g.without_drape);
        s.sum_gap += g.gap;
    }
    return s;
}

Result<void> check_root_gap(float max_gap) {
    if (max_gap >= 0.03f)
        return fail(
            fmt::format("A tree root hangs {:.2f} m above the ground near the woodland probe", max_gap));
    return {};
}

ProbeCamera forest_camera(std::span<const models::PosedPart> trees, std::array<float, 3> point,
                          int32_t (*ground)(const void* world, int32_t x, int32_t z), const void* world) {
    const glm::vec3 F = vec(point);
    glm::vec3 T = F;
    float best = 0.0f;
    bool found = false;
    for (const models::PosedPart& p : trees) {
        const glm::vec3 at(p.model[3]);
        const glm::vec3 d = at - F;
        const float d2 = glm::dot(d, d);
        if (!found || std::isless(d2, best)) {
            T = at;
            best = d2;
            found = true;
        }
    }
    const float dx = F.x - T.x, dz = F.z - T.z;
    const float q = 1.0f / std::sqrt(dx * dx + dz * dz);
    const glm::vec2 offset = std::isfinite(q) && q > 0.0f ? kCameraDistance * q * glm::vec2(dx, dz)
                                                          : glm::vec2(kCameraDistance, 0.0f);
    ProbeCamera c;
    c.target = {T.x, std::max(T.y, F.y) + 2.5f, T.z};
    const float ex = T.x + offset.x, ez = T.z + offset.y;
    const float g = float(ground(world, base::floor_to<int32_t>(ex), base::floor_to<int32_t>(ez)));
    c.eye = {ex, std::max(c.target[1] + 0.4f, g + 1.7f), ez};
    c.fov = kForestFov;
    return c;
}

Result<Value> run_forest_probe(ProbeContext& ctx, const ProbeWorldReport& spots) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The forest scene needs the GPU context and the probe world");
    world::World& world = *ctx.world;
    const std::array<float, 3> F{float(spots.wood[0]), float(spots.wood[1]) + 1.0f, float(spots.wood[2])};
    auto settled = settle_habitat_streaming(world, F);
    if (!settled) return fail(std::move(settled.error()));
    gpu::StreamingUpdate update = std::move(*settled);
    // What these pumps load reaches the renderer only through their updates: keep them all.
    for (int i = 0; i < 8; ++i)
        gpu::merge_streaming_update(update,
                                    gpu::streaming_update_from(world::stream_world(world, F[0], F[1], F[2])));

    // Trees by the spot, and their roots.
    const world::SceneView view = world::scene_view_of(world);
    const gpu::TreeBandCounts bands =
        gpu::count_trees_by_band(view.trees, vec(F), view.tree_reach, world::detail_factor());
    if (bands.near == 0)
        return fail(fmt::format("No tree model stands near the woodland probe: [{}, {}, {}]", bands.near,
                                bands.mid, bands.far));
    const RootSurvey roots = survey_roots(view.trees, F);
    if (auto ok = check_root_gap(roots.max_gap); !ok) return fail(std::move(ok.error()));

    // Ground props free of grass.
    const std::vector<world::GroundProp> props =
        world::standing_ground_props_within(world, vec(F), kPropRadius);
    const uint64_t columns = 5 * props.size();
    const uint64_t grass = world::grass_in_prop_footprints(world, props);
    if (grass != 0)
        return fail("Grass grows through " + std::to_string(grass) + " of " + std::to_string(columns) +
                    " prop footprint columns");

    // What the spot draws.
    const uint32_t w = ctx.target->width, h = ctx.target->height;
    std::vector<models::PosedPart> trees, ground;
    forest_parts(world, vec(F), vec(F) + glm::vec3(1.0f, 0.0f, 0.0f), w, h, trees, &ground);
    const uint64_t tree_parts = trees.size();
    const uint64_t tree_triangles = world::part_triangles(trees);
    const uint64_t stones =
        uint64_t(std::count_if(ground.begin(), ground.end(), [](const models::PosedPart& p) {
            return p.packed_material >= 168 && p.packed_material <= 199;
        }));

    const ProbeCamera camera = forest_camera(trees, F, &world_ground, &world);
    trees.clear();
    forest_parts(world, vec(camera.eye), vec(camera.target), w, h, trees, &trees);

    gpu::StreamingUpdate none;
    gpu::StreamingUpdate* next = &update;
    bool drained = false;
    for (int i = 0; i < kDrainFrames && !drained; ++i, next = &none) {
        auto stats = render_probe_frame(ctx, camera, kDayTime, *next);
        if (!stats) return fail(std::move(stats.error()));
        drained = stats->upload.queued == 0;
    }
    if (!drained) return fail("Vulkan forest uploads did not drain");
    auto shot = render_probe_frame(ctx, camera, kTreeClock, none, trees);
    if (!shot) return fail(std::move(shot.error()));
    auto coverage = save_probe_shot(ctx, "woodland-trees");
    if (!coverage) return fail(std::move(coverage.error()));

    Value::Object root_report{
        {"trees", Value(roots.trees)},
        {"on_uneven_ground", Value(roots.on_uneven_ground)},
        {"max_root_gap_m", number_of(roots.max_gap)},
        {"mean_root_gap_m", number_of(roots.sum_gap / float(std::max<uint64_t>(roots.trees, 1)))},
        {"max_gap_without_drape_m", number_of(roots.max_gap_without_drape)}};
    return Value(Value::Object{
        {"standing_near_mid_far", Value(Value::Array{Value(bands.near), Value(bands.mid), Value(bands.far)})},
        {"roots", Value(std::move(root_report))},
        {"props_within_40m", Value(uint64_t(props.size()))},
        {"breakable_props_within_40m", Value(uint64_t(props.size()))},
        {"prop_footprint_columns", Value(columns)},
        {"grass_in_prop_footprints", Value(grass)},
        {"tree_parts", Value(tree_parts)},
        {"tree_triangles", Value(tree_triangles)},
        {"new_stones_in_view", Value(stones)},
        {"view_coverage", finite_or_null(*coverage)},
        {"visible_actor_instances", Value(uint64_t(shot->visible_actor_instances))}});
}

}  // namespace mf::probe
