#include "probe/light/far_lights.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>

#include "base/log.h"
#include "base/num.h"
#include "gpu/frame/renderer.h"
#include "probe/runner/scenes.h"
#include "probe/shared/fixture_world.h"
#include "probe/shared/shots.h"
#include "probe/shared/stopwatch.h"
#include "probe/shared/view.h"
#include "world/gen/trees/tree_layout.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/streaming/streaming.h"

namespace mf::probe {
namespace {

using base::json::Value;

constexpr float kFarNightClock = 751.0f;
constexpr std::array<float, 4> kFarNightWeather{0.02f, 0.0f, 0.0f, 0.0f};
constexpr float kFarFrameTime = 40.0f;
constexpr float kFarFov = 0.8726646f;
constexpr int32_t kFarViewRadius = 5;
constexpr int32_t kFarLowGround = 4;
constexpr auto kFarStreamLimit = std::chrono::seconds(240);
// Pixels the lit torches must brighten beyond those their bare models do.
constexpr uint64_t kFarLitMargin = 20;
// The line of sight to a hamlet: its clearance over what stands between, the half-extents of the
// torch grid left out of the test, and the most the eye may rise to find it.
constexpr float kFarSightClearance = 1.5f;
constexpr int32_t kFarGridMarginX = 8;
constexpr int32_t kFarGridMarginZ = 6;
constexpr float kFarMostRise = 96.0f;

struct FarView {
    const char* name;
    int32_t distance;
};
constexpr FarView kFarViews[] = {{"far-lights-70m", 70}, {"far-lights-400m", 400}};
constexpr std::array<std::array<int32_t, 3>, 6> kFarDirections{
    {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 1}, {-1, 0, 1}}};

struct FarShot {
    gpu::RenderStats stats;
    std::vector<double> luma;
};

// What the shots of one view share: the scene's world drawn with the run's GPU objects, the
// camera, the chunks of the world drawn before (dropped on the first frame) and the clocks.
struct FarScene {
    ProbeContext fx;
    ProbeCamera camera;
    gpu::StreamingUpdate pending;
    float scene_clock = 0.0f;
    double render_clock = 0.0;
};

// The renderer's clock steps two seconds a frame so its exposure settles on each view.
Result<gpu::RenderStats> far_frame(FarScene& s, gpu::StreamingUpdate& update) {
    s.render_clock += 2.0;
    return render_probe_frame(s.fx, s.camera, kFarFrameTime, update, {}, {}, false, s.render_clock);
}

Result<FarShot> shoot_far_lights_view(FarScene& s, const std::vector<world::BlockEdit>& edits, uint8_t mode,
                                      std::optional<std::string_view> name) {
    world::World& world = *s.fx.world;
    world.replace_edits(edits);
    s.scene_clock += 10.0f;
    s.fx.renderer->lamp_light_mode = mode;
    const auto start = std::chrono::steady_clock::now();
    const auto& eye = s.camera.eye;
    for (;;) {
        gpu::StreamingUpdate update = std::exchange(s.pending, {});
        gpu::merge_streaming_update(
            update, gpu::streaming_update_from(world::stream_world(world, eye[0], eye[1], eye[2])));
        auto stats = far_frame(s, update);
        if (!stats) return fail(std::move(stats.error()));
        const world::StreamCounts c = world.stream_counts();
        // The far tiles too: the torches beyond the chunks light the ground from the far tiles,
        // which are made again with the shot's edits after the chunks are.
        if (c.loaded > 0 && world::streaming_at_rest(c) && stats->upload.queued == 0 &&
            world::far_voxels_ready(world))
            break;
        if (std::chrono::steady_clock::now() - start >= kFarStreamLimit)
            return fail("far lights streaming timed out");
    }
    FarShot shot;
    for (int i = 0; i < 4; ++i) {
        gpu::StreamingUpdate none;
        auto stats = far_frame(s, none);
        if (!stats) return fail(std::move(stats.error()));
        shot.stats = *stats;
    }
    if (name)
        if (auto saved = save_probe_shot(s.fx, *name); !saved) return fail(std::move(saved.error()));
    auto colour = read_back(s.fx, false);
    if (!colour) return fail(std::move(colour.error()));
    shot.luma = frame_lumas(*colour);
    return shot;
}

Value far_triple(const std::array<int32_t, 3>& v) {
    return Value(Value::Array{Value(int64_t{v[0]}), Value(int64_t{v[1]}), Value(int64_t{v[2]})});
}

}  // namespace

std::vector<Hamlet> far_lights_hamlets(const std::array<int32_t, 3>& spawn, int32_t d,
                                       const HeightFn& height) {
    std::vector<Hamlet> out;
    for (const auto& dir : kFarDirections) {
        const int32_t x = spawn[0] + dir[0] * d, z = spawn[2] + dir[2] * d;
        if (const int32_t h = height(x, z); h > kFarLowGround) out.push_back({dir, {x, h, z}});
    }
    if (out.empty()) out.push_back({{1, 0, 0}, {spawn[0] + d, spawn[1], spawn[2]}});
    return out;
}

Hamlet far_lights_hamlet(const std::array<int32_t, 3>& spawn, int32_t d, const HeightFn& height) {
    return far_lights_hamlets(spawn, d, height).front();
}

float far_lights_sight_height(const std::array<float, 3>& eye, const std::array<float, 3>& target,
                              const std::array<int32_t, 3>& centre, const ObstacleTopFn& top) {
    const float dx = target[0] - eye[0], dz = target[2] - eye[2];
    const int32_t n = int32_t(std::ceil(std::hypot(dx, dz)));
    const int32_t eye_x = base::floor_to<int32_t>(eye[0]), eye_z = base::floor_to<int32_t>(eye[2]);
    float need = -std::numeric_limits<float>::infinity();
    for (int32_t i = 1; i < n; ++i) {
        const float f = float(i) / float(n);
        const int32_t x = base::floor_to<int32_t>(eye[0] + f * dx);
        const int32_t z = base::floor_to<int32_t>(eye[2] + f * dz);
        if (x == eye_x && z == eye_z) continue;
        // The grid spans x − 7 … x + 8 and z − 5 … z + 5: what stands among the torches is the
        // hamlet itself.
        if (x >= centre[0] - kFarGridMarginX && x <= centre[0] + kFarGridMarginX + 1 &&
            z >= centre[2] - kFarGridMarginZ && z <= centre[2] + kFarGridMarginZ)
            continue;
        need = std::max(need, (top(x, z) + kFarSightClearance - target[1] * f) / (1.0f - f));
    }
    return need;
}

FarViewPlan far_lights_view_plan(const std::array<int32_t, 3>& spawn, int32_t d, const HeightFn& height,
                                 const ObstacleTopFn& top) {
    const std::array<float, 3> eye = far_lights_eye(spawn, height(spawn[0], spawn[2]), d);
    std::optional<std::pair<Hamlet, float>> best;
    for (const Hamlet& h : far_lights_hamlets(spawn, d, height)) {
        const std::array<float, 3> target{float(h.centre[0]) + 0.5f, float(h.centre[1]) + 1.0f,
                                          float(h.centre[2]) + 0.5f};
        const float need = far_lights_sight_height(eye, target, h.centre, top);
        if (need <= eye[1]) return {h, eye, 0.0f};
        if (!best || need < best->second) best = {h, need};
    }
    FarViewPlan plan{best->first, eye, 0.0f};
    plan.eye[1] = std::min(best->second, eye[1] + kFarMostRise);
    plan.raised = plan.eye[1] - eye[1];
    return plan;
}

std::vector<world::BlockEdit> far_lights_torches(const std::array<int32_t, 3>& centre,
                                                 const HeightFn& height) {
    std::vector<world::BlockEdit> edits;
    for (int32_t i = 0; i < 12; ++i) {
        const int32_t x = centre[0] - 7 + 5 * (i % 4), z = centre[2] - 5 + 5 * (i / 4);
        const int32_t y = height(x, z);
        if (y < kFarLowGround) continue;
        edits.push_back({{x, y, z}, world::Block::Torch});
    }
    return edits;
}

std::array<float, 3> far_lights_eye(const std::array<int32_t, 3>& spawn, int32_t ground, int32_t d) {
    const float g = float(ground < kFarLowGround ? 3 : ground);
    return {float(spawn[0]) + 0.5f, g + 12.0f + 0.04f * float(d), float(spawn[2]) + 0.5f};
}

std::vector<double> frame_lumas(std::span<const uint8_t> rgba) {
    std::vector<double> out;
    out.reserve(rgba.size() / 4);
    for (size_t i = 0; i + 4 <= rgba.size(); i += 4)
        out.push_back(0.2126 * rgba[i] + 0.7152 * rgba[i + 1] + 0.0722 * rgba[i + 2]);
    return out;
}

Brightening brightening(std::span<const double> base, std::span<const double> lit) {
    const size_t n = std::min(base.size(), lit.size());
    Brightening b;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        if (lit[i] > base[i] + 5.0) ++b.pixels;
        sum += std::max(0.0, lit[i] - base[i]);
    }
    b.gain = std::round(sum);
    return b;
}

std::optional<std::string> far_lights_view_failure(std::string_view view, uint64_t lit, uint64_t bare,
                                                   uint64_t torches, uint64_t pools) {
    if (lit > bare + kFarLitMargin && torches > 0 && pools > 0) return std::nullopt;
    return fmt::format("{}: the torches do not show from afar ({} pixels lit, {} with the bare models)", view,
                       lit, bare);
}

Result<Value> finish_far_lights(const std::filesystem::path& out_dir, Value::Object views,
                                const std::vector<std::string>& failures) {
    Value::Array list;
    for (const std::string& f : failures)
        list.push_back(Value(f));
    views.emplace("failures", Value(std::move(list)));
    Value result(std::move(views));
    if (auto w = write_probe_report(out_dir, "far-lights.json", result); !w)
        return fail(std::move(w.error()));
    if (failures.empty()) return result;
    std::string joined;
    for (const std::string& f : failures)
        joined += (joined.empty() ? "" : "; ") + f;
    return fail(joined);
}

Result<Value> run_far_lights_probe(ProbeContext& ctx) {
    if (!ctx.has_gpu()) return fail("The far lights scene needs the GPU context");
    const auto scene_start = std::chrono::steady_clock::now();
    world::World world = fixture_world(ctx, kFarViewRadius);
    const std::array<float, 3> spawn = world.spawn_point();
    const std::array<int32_t, 3> cell{base::floor_to<int32_t>(spawn[0]), base::floor_to<int32_t>(spawn[1]),
                                      base::floor_to<int32_t>(spawn[2])};
    const HeightFn height = [&world](int32_t x, int32_t z) { return world::world_height_at(world, x, z); };
    // Ground and tree crowns, the trees read tile by tile from the seed's layout.
    std::map<std::pair<int32_t, int32_t>, std::vector<world::PlacedTree>> tree_tiles;
    const ObstacleTopFn top = [&](int32_t x, int32_t z) {
        float t = float(height(x, z));
        const int32_t tx = base::floor_div(x, world::kTreeCellSide);
        const int32_t tz = base::floor_div(z, world::kTreeCellSide);
        for (int32_t dz = -1; dz <= 1; ++dz)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                auto [it, fresh] = tree_tiles.try_emplace({tx + dx, tz + dz});
                if (fresh) it->second = world::tree_tile_layout(ctx.seed, tx + dx, tz + dz).trees();
                for (const world::PlacedTree& tree : it->second) {
                    const auto crown = world::tree_crown(tree, {float(x) + 0.5f, 0.0f, float(z) + 0.5f});
                    if (crown && crown->distance2 <= crown->radius * crown->radius)
                        t = std::max(t, crown->top);
                }
            }
        return t;
    };
    FarScene s{fixture_context(ctx, world), {}, drop_all_chunks(*ctx.renderer)};
    gpu::set_sky_override(*ctx.renderer, kFarNightClock, kFarNightWeather);
    auto finish_renderer = [&] {
        ctx.renderer->lamp_light_mode = 0;
        gpu::reset_render_scratch(*ctx.renderer);
        gpu::clear_sky_override(*ctx.renderer);
    };

    Value::Object views;
    std::vector<std::string> failures;
    for (const FarView& v : kFarViews) {
        const FarViewPlan plan = far_lights_view_plan(cell, v.distance, height, top);
        const Hamlet& hamlet = plan.hamlet;
        const std::vector<world::BlockEdit> torches = far_lights_torches(hamlet.centre, height);
        const std::array<float, 3>& eye = plan.eye;
        s.camera = {
            eye,
            {float(hamlet.centre[0]) + 0.5f, float(hamlet.centre[1]) + 1.0f, float(hamlet.centre[2]) + 0.5f},
            kFarFov};
        s.scene_clock = 0.0f;
        auto shots = [&]() -> Result<std::array<FarShot, 3>> {
            auto dark = shoot_far_lights_view(s, {}, 0, std::nullopt);
            if (!dark) return fail(std::move(dark.error()));
            auto bare = shoot_far_lights_view(s, torches, 2, std::nullopt);
            if (!bare) return fail(std::move(bare.error()));
            auto lit = shoot_far_lights_view(s, torches, 0, v.name);
            if (!lit) return fail(std::move(lit.error()));
            return std::array<FarShot, 3>{std::move(*dark), std::move(*bare), std::move(*lit)};
        }();
        ctx.renderer->lamp_light_mode = 0;
        if (!shots) {
            finish_renderer();
            return fail(std::move(shots.error()));
        }
        const FarShot* dark = &(*shots)[0];
        const FarShot* bare = &(*shots)[1];
        const FarShot* lit = &(*shots)[2];
        const Brightening on = brightening(dark->luma, lit->luma);
        const Brightening models = brightening(dark->luma, bare->luma);
        Value::Object o;
        o.emplace("direction", far_triple(hamlet.direction));
        o.emplace("torches", Value(uint64_t(torches.size())));
        o.emplace("hamlet_centre", far_triple(hamlet.centre));
        o.emplace("eye", Value(Value::Array{finite_or_null(eye[0]), finite_or_null(eye[1]),
                                            finite_or_null(eye[2])}));
        o.emplace("far_light_pools", Value(uint64_t{lit->stats.far_lights}));
        o.emplace("near_lamps", Value(uint64_t{lit->stats.active_lanterns}));
        o.emplace("pixels_brightened_over_5", Value(on.pixels));
        o.emplace("pixels_brightened_bare_models", Value(models.pixels));
        o.emplace("summed_luma_gain", finite_or_null(on.gain));
        o.emplace("summed_luma_gain_bare_models", finite_or_null(models.gain));
        o.emplace("far_lights_without_lamps", Value(uint64_t{bare->stats.far_lights}));
        o.emplace("eye_raised_for_sight", finite_or_null(plan.raised));
        base::log("[probe] {}: {}", v.name, base::json::to_compact(Value(o)));
        if (auto f = far_lights_view_failure(v.name, on.pixels, models.pixels, torches.size(),
                                             lit->stats.far_lights))
            failures.push_back(std::move(*f));
        views.emplace(v.name, Value(std::move(o)));
    }
    finish_renderer();
    base::log("[probe] far lights in {:.0f} ms", elapsed_ms(scene_start));
    return finish_far_lights(ctx.out_dir, std::move(views), failures);
}

}  // namespace mf::probe
