#include "probe/plants/deep_forest.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/switches.h"
#include "gpu/frame/renderer.h"
#include "gpu/frame/timings.h"
#include "gpu/models/tree_parts.h"
#include "gpu/models/world_parts.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "world/biomes/ground_props.h"
#include "world/gen/column/column_cache.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/feeds/ground_decor.h"
#include "world/stream/scene_view.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/surveys/woodland_survey.h"
#include "world/stream/world.h"
#include "world/water/forest_density.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr float kWoodlandFov = 1.047198f;  // π/3
constexpr float kWoodlandTime = 2.5f;
constexpr float kWoodlandWarmTime = 24.0f;
constexpr float kNearPropRadius = 30.0f;

Value gpu_ms_or_null(const std::optional<float>& ms) {
    return ms ? finite_or_null(*ms) : Value(nullptr);
}

}  // namespace

WoodlandSurveys survey_woodland(uint64_t seed, int32_t x, int32_t z) {
    using Clock = std::chrono::steady_clock;
    WoodlandSurveys out;
    const auto started = Clock::now();
    out.density = world::survey_woodland_density(seed, x, z);
    out.survey_ms = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
    out.core = world::deep_forest_core(seed, x, z);
    if (out.core)
        out.flora_placement =
            world::survey_flora_placement(seed, float((*out.core)[0]), float((*out.core)[1]));
    return out;
}

bool deep_forest_switch_now() {
    const auto v = base::switch_now(base::Switch::DeepForest);
    return !(v && *v == "0");
}

Result<uint32_t> warm_up_uploads(const std::function<Result<gpu::RenderStats>()>& frame, uint32_t limit) {
    uint32_t frames = 0;
    while (frames < limit) {
        auto stats = frame();
        if (!stats) return fail(std::move(stats.error()));
        ++frames;
        if (stats->upload.queued == 0) break;
    }
    return frames;
}

Result<Value> deep_forest_at(const WoodlandHandles& handles, world::World& world, WoodlandSurveys surveys) {
    if (!surveys.core) return fail("No deep forest core within 1.5 km of the woodland probe");
    if (!handles.gpu || !handles.renderer || !handles.target)
        return fail("The deep-forest scene needs the GPU context and the renderer");
    const auto [cx, cz] = *surveys.core;
    const uint64_t seed = world.seed();

    const int32_t h = world::world_height_at(world, cx, cz);
    const glm::vec3 eye{float(cx) + 0.5f, float(h) + 1.7f, float(cz) + 0.5f};
    const glm::vec3 look{eye.x + 10.0f, eye.y - 1.5f, eye.z + 4.0f};

    auto settled = settle_habitat_streaming(world, {eye.x, eye.y, eye.z});
    if (!settled) return fail(std::move(settled.error()));
    gpu::StreamingUpdate update = std::move(*settled);
    for (int i = 0; i < 8; ++i)
        gpu::merge_streaming_update(
            update, gpu::streaming_update_from(world::stream_world(world, eye.x, eye.y, eye.z)));

    // What the viewer draws: the trees, then the ground decoration.
    const world::SceneView view = world::scene_view_of(world);
    const gpu::TreeBandCounts bands =
        gpu::count_trees_by_band(view.trees, eye, view.tree_reach, world::detail_factor());
    std::vector<models::PosedPart> trees, ground;
    gpu::gather_tree_parts(view, eye, look, kWoodlandFov, handles.target->width, handles.target->height,
                           kWoodlandTime, trees);
    world::update_ground_props(world, eye, ground);
    const auto surf_parts = std::count_if(ground.begin(), ground.end(), [](const models::PosedPart& p) {
        return (p.packed_material & ~7u) == 240u;
    });

    const std::vector<world::GroundProp> near =
        world::standing_ground_props_within(world, eye, kNearPropRadius);
    uint64_t surf_near = 0, berry_near = 0;
    for (const world::GroundProp& p : near) {
        if (p.kind < 41) continue;
        ++surf_near;
        if (const auto spec = world::surface_prop_spec(p.kind); spec && spec->berries > 0) ++berry_near;
    }
    const uint64_t grass = world::grass_in_prop_footprints(world, near);
    if (grass != 0)
        return fail("Grass grows through " + std::to_string(grass) +
                    " surface prop footprint columns in the deep forest");

    std::vector<models::PosedPart> draw = trees;
    draw.insert(draw.end(), ground.begin(), ground.end());

    gpu::SceneInput scene;
    scene.eye = eye;
    scene.target = look;
    scene.fov_y = kWoodlandFov;
    scene.world = gpu::scene_world_of(view, eye);
    scene.day_clock = kWoodlandWarmTime;
    gpu::StreamingUpdate none;
    gpu::StreamingUpdate* next = &update;
    // A view of its own: nothing of the scenes before it carries into its frames.
    gpu::reset_render_scratch(*handles.renderer);
    auto warm = warm_up_uploads(
        [&]() -> Result<gpu::RenderStats> {
            auto stats = gpu::render_offscreen(*handles.renderer, *handles.gpu, *handles.target, nullptr,
                                               *next, scene);
            next = &none;
            if (!stats) return fail(gpu_error(stats.error()));
            return *stats;
        },
        kWoodlandWarmUpFrames);
    if (!warm) return fail(std::move(warm.error()));
    scene.day_clock = kWoodlandTime;
    scene.parts = draw;
    auto measured = gpu::render_offscreen(*handles.renderer, *handles.gpu, *handles.target, handles.readback,
                                          none, scene);
    if (!measured) return fail(gpu_error(measured.error()));

    const bool enabled = deep_forest_switch_now();
    Value::Object flora = world::flora_near_checks(world, eye, draw);
    Value::Object report;
    report["deep_forest_enabled"] = Value(enabled);
    report["viewpoint"] =
        Value(Value::Array{finite_or_null(eye.x), finite_or_null(eye.y), finite_or_null(eye.z)});
    report["trees_near_mid_far"] = Value(Value::Array{Value(bands.near), Value(bands.mid), Value(bands.far)});
    report["tree_parts"] = Value(uint64_t(trees.size()));
    report["tree_triangles"] = Value(world::part_triangles(trees));
    report["ground_prop_parts"] = Value(uint64_t(ground.size()));
    report["ground_prop_triangles"] = Value(world::part_triangles(ground));
    report["surf_prop_parts"] = Value(uint64_t(surf_parts));
    report["props_within_30m"] = Value(uint64_t(near.size()));
    report["surf_props_within_30m"] = Value(surf_near);
    report["berry_props_within_30m"] = Value(berry_near);
    report["grass_in_prop_footprints"] = Value(grass);
    const world::Column column = world::sample_column_cached(seed, cx, cz);
    report["deepness_at_viewpoint"] = finite_or_null(
        world::deep_forest_enabled()
            ? double(world::tree_spot_weight(seed, float(cx) + 0.5f, float(cz) + 0.5f,
                                             static_cast<uint8_t>(column.biome.kind), column.biome.ext))
            : 0.0);
    flora["survey"] = std::move(surveys.flora_placement);
    report["flora"] = Value(std::move(flora));
    report["render"] =
        Value(Value::Object{{"visible_actor_instances", Value(uint64_t(measured->visible_actor_instances))},
                            {"actor_instances", Value(uint64_t(measured->actor_instances))},
                            {"actor_triangles", Value(measured->actor_triangles)},
                            {"triangles", Value(measured->triangles)},
                            {"actor_batches", Value(uint64_t(measured->actor_batches))},
                            {"gpu_ms", gpu_ms_or_null(measured->gpu_ms)}});
    report["density_survey"] = std::move(surveys.density);
    report["survey_ms"] = Value(surveys.survey_ms);
    return Value(std::move(report));
}

Result<Value> run_deep_forest_probe(const WoodlandHandles& handles, world::World& world,
                                    std::array<int32_t, 3> spot) {
    return deep_forest_at(handles, world, survey_woodland(world.seed(), spot[0], spot[2]));
}

}  // namespace mf::probe
