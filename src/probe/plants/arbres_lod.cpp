#include "probe/plants/arbres_lod.h"

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <compare>
#include <cstring>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <thread>
#include <utility>

#include "base/num.h"
#include "base/panic.h"
#include "base/report_numbers.h"
#include "base/switches.h"
#include "gpu/frame/renderer.h"
#include "gpu/models/tree_parts.h"
#include "gpu/terrain/far_swap.h"
#include "models/shapes.h"
#include "probe/runner/scenes.h"
#include "probe/shared/settle.h"
#include "probe/shared/shots.h"
#include "probe/shared/view.h"
#include "probe/terrain/geography.h"
#include "world/core/detail_level.h"
#include "world/core/switches.h"
#include "world/gen/structures/settlements.h"
#include "world/stream/feeds/flora_feed.h"
#include "world/stream/feeds/tree_feed.h"
#include "world/stream/scene_view.h"
#include "world/stream/streaming/readiness.h"
#include "world/stream/streaming/streaming.h"
#include "world/stream/world.h"
#include "world/trees/tree_lod.h"

namespace mf::probe {
namespace {

using base::json::finite_or_null;
using base::json::Value;

constexpr float kClock = 2.5f;
constexpr uint8_t kAutomatic = 255;
constexpr std::array<float, 4> kDistances{20.0f, 40.0f, 80.0f, 160.0f};

Value point_of(glm::vec3 p) {
    return Value::Array{finite_or_null(p.x), finite_or_null(p.y), finite_or_null(p.z)};
}

bool tree_surface(uint32_t s) {
    return (s >= 168 && s <= 199) || (s >= 256 && s <= 319) || (s >= 430 && s <= 493);
}

size_t at_fraction(size_t n, double p) {
    return std::min(base::saturating_cast<size_t>(std::round(double(n - 1) * p)), n - 1);
}

// Every point within a million blocks passes this frustum: the trees around a point, unculled.
glm::mat4 everywhere() {
    glm::mat4 m = glm::scale(glm::mat4(1.0f), glm::vec3(1e-6f));
    m[3][2] = 0.5f;
    return m;
}

// The tree parts of the world around `point` at `clock`, with no sway blend, not culled by a view.
std::vector<models::PosedPart> tree_parts_at(const world::World& world, glm::vec3 point, float clock) {
    std::vector<models::PosedPart> parts;
    const world::SceneView view = world::scene_view_of(world);
    if (view.trees.empty() || !view.tree_lod) return parts;
    gpu::TreeFrame f;
    f.viewer = point;
    f.view_projection = everywhere();
    f.time = clock;
    f.reach = view.tree_reach;
    f.detail_scale = world::detail_factor();
    const float angle = world::tree_pixel_angle();
    f.pixel_angle = angle > 0.0f ? angle : world::kDefaultTreePixelAngle;
    f.felled = view.felled_trees;
    f.bend = view.tree_bend;
    f.removed_bones = view.removed_bones;
    gpu::update_tree_models(view.trees, *view.tree_lod, f, parts);
    return parts;
}

std::vector<models::PosedPart> forced_level0_at(const world::World& world, glm::vec3 point, float clock) {
    world::set_tree_lod_override(0);
    std::vector<models::PosedPart> parts = tree_parts_at(world, point, clock);
    world::set_tree_lod_override(kAutomatic);
    return parts;
}

// The part nearest `c`; the first of equally near ones.
glm::vec3 nearest_part(std::span<const models::PosedPart> parts, glm::vec3 c) {
    glm::vec3 best = glm::vec3(parts.front().model[3]);
    float d2 = glm::dot(best - c, best - c);
    for (const models::PosedPart& p : parts) {
        const glm::vec3 at(p.model[3]);
        const float e = glm::dot(at - c, at - c);
        if (e < d2) {
            best = at;
            d2 = e;
        }
    }
    return best;
}

// Loads the world around `centre`, waits for the far terrain and renders `camera` until the
// uploads and the far tiles queued are all in. `pending` is what earlier streaming for this view
// loaded and the renderer has not been given yet: a chunk the world loads once reaches the
// renderer only through that one update, so none may be dropped on the way.
Result<void> settle_and_render(ProbeContext& ctx, glm::vec3 centre, const ProbeCamera& camera,
                               gpu::StreamingUpdate pending = {}) {
    world::World& world = *ctx.world;
    auto settled = settle_habitat_streaming(world, {centre.x, centre.y, centre.z});
    if (!settled) return fail(std::move(settled.error()));
    gpu::StreamingUpdate update = std::move(pending);
    gpu::merge_streaming_update(update, std::move(*settled));
    const auto pump = [&] {
        gpu::merge_streaming_update(
            update, gpu::streaming_update_from(world::stream_world(world, centre.x, centre.y, centre.z)));
    };
    for (int i = 0; i < 12; ++i)
        pump();
    const auto start = std::chrono::steady_clock::now();
    while (!(world::horizon_ready(world) && world::far_voxels_ready(world)) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(300)) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    auto stats = render_probe_frame(ctx, camera, kClock, update);
    if (!stats) return fail(std::move(stats.error()));
    gpu::StreamingUpdate none;
    for (int i = 0; i < 600 && (stats->upload.queued != 0 || stats->far_voxels.queued != 0); ++i) {
        stats = render_probe_frame(ctx, camera, kClock, none);
        if (!stats) return fail(std::move(stats.error()));
    }
    // A far tile swapped in dissolves over the frames after it, each frame a different share of
    // its pixels: the shots wait for the swaps staged and the fades begun to end (two fades'
    // frames at most), or two frames of one view would differ under the trees.
    for (int i = 0; i < 2 * int(gpu::far_fade_frames) &&
                    (stats->far_voxels.staged != 0 || stats->far_voxels.fading != 0);
         ++i) {
        stats = render_probe_frame(ctx, camera, kClock, none);
        if (!stats) return fail(std::move(stats.error()));
    }
    return {};
}

Result<TreeShot> capture_tree_shot(ProbeContext& ctx, const ProbeCamera& camera,
                                   std::span<const models::PosedPart> parts, float clock) {
    gpu::StreamingUpdate none;
    auto stats = render_probe_frame(ctx, camera, clock, none, parts);
    if (!stats) return fail(std::move(stats.error()));
    auto bytes = read_back(ctx, true);
    if (!bytes) return fail(std::move(bytes.error()));
    const size_t n = size_t(ctx.target->width) * ctx.target->height * ctx.target->bytes_per_pixel;
    TreeShot shot;
    shot.colour.assign(bytes->begin(), bytes->begin() + std::ptrdiff_t(n));
    shot.depth.resize(size_t(ctx.target->width) * ctx.target->height);
    std::memcpy(shot.depth.data(), bytes->data() + n, shot.depth.size() * sizeof(float));
    return shot;
}

Result<void> warm_up(ProbeContext& ctx, const ProbeCamera& camera, std::span<const models::PosedPart> parts,
                     int frames) {
    for (int i = 0; i < frames; ++i)
        if (auto shot = capture_tree_shot(ctx, camera, parts, kClock); !shot)
            return fail(std::move(shot.error()));
    return {};
}

// The tree model statistics by distance band around a point, as the tree detail report gives them.
Value bake_tree_lod_samples(const world::World& world, glm::vec3 at) {
    const world::SceneView view = world::scene_view_of(world);
    return gpu::tree_roots_report(view.trees, at, view.tree_reach, world::detail_factor());
}

std::vector<uint8_t> mask_of(const TreeShot& a, const TreeShot& b, const TreeShot& bare) {
    const TreeShot* shots[] = {&a, &b};
    return tree_pixel_mask(shots, bare);
}

// One spot of the image section.
Result<Value> image_spot(ProbeContext& ctx, std::string_view name, std::array<int32_t, 3> spot,
                         const TreeLens& lens) {
    world::World& world = *ctx.world;
    const glm::vec3 c{float(spot[0]), float(spot[1]) + 1.0f, float(spot[2])};
    auto settled = settle_habitat_streaming(world, {c.x, c.y, c.z});
    if (!settled) return fail(std::move(settled.error()));
    gpu::StreamingUpdate pending = std::move(*settled);
    for (int i = 0; i < 8; ++i)
        gpu::merge_streaming_update(pending,
                                    gpu::streaming_update_from(world::stream_world(world, c.x, c.y, c.z)));
    const std::vector<models::PosedPart> around = tree_parts_at(world, c, kClock);
    if (around.empty()) return Value(Value::Object{{"skipped", Value("no tree model near")}});
    const glm::vec3 T = nearest_part(around, c);
    Value::Object out;
    for (const float d : kDistances) {
        const float ex = T.x - 0.8f * d, ez = T.z - 0.6f * d;
        const glm::vec3 e{ex, ground_at(world, ex, ez) + 2.0f + 0.12f * d, ez};
        const ProbeCamera camera{{e.x, e.y, e.z}, {T.x, T.y + 5.0f, T.z}, lens.fov};
        if (auto ok = settle_and_render(ctx, e, camera, std::exchange(pending, {})); !ok)
            return fail(std::move(ok.error()));
        world::reset_tree_lod_state(world);
        const std::vector<models::PosedPart> level0 = forced_level0_at(world, e, kClock);
        // The second update may start a dissolve; the third, later than its start, ends it.
        (void)tree_parts_at(world, e, 2.0f);
        (void)tree_parts_at(world, e, 1.9f);
        const std::vector<models::PosedPart> automatic = tree_parts_at(world, e, kClock);
        if (auto ok = warm_up(ctx, camera, level0, 3); !ok) return fail(std::move(ok.error()));
        auto A = capture_tree_shot(ctx, camera, level0, kClock);
        if (!A) return fail(std::move(A.error()));
        auto B = capture_tree_shot(ctx, camera, automatic, kClock);
        if (!B) return fail(std::move(B.error()));
        auto C = capture_tree_shot(ctx, camera, level0, kClock);
        if (!C) return fail(std::move(C.error()));
        auto D = capture_tree_shot(ctx, camera, {}, kClock);
        if (!D) return fail(std::move(D.error()));
        const std::vector<uint8_t> M = mask_of(*A, *B, *D);
        out[fmt::format("{:.0f}m", d)] =
            Value::Object{{"eye", point_of(e)},
                          {"lod_vs_level0", compare_tree_pixels(*A, *B, M)},
                          {"witness_level0_twice", compare_tree_pixels(*A, *C, M)},
                          {"mean_luma_level0", masked_mean_luma(*A, M)},
                          {"mean_luma_lod", masked_mean_luma(*B, M)},
                          {"level0", summarize_tree_parts(level0)},
                          {"auto", summarize_tree_parts(automatic)},
                          {"roots", bake_tree_lod_samples(world, e)}};
        if (name == "forest" && d == 160.0f) {
            const uint32_t w = ctx.target->width, h = ctx.target->height;
            if (auto ok = write_rgba_png(ctx.out_dir / "arbres_lod_forest160_level0.png", A->colour, w, h);
                !ok)
                return fail(std::move(ok.error()));
            if (auto ok = write_rgba_png(ctx.out_dir / "arbres_lod_forest160_auto.png", B->colour, w, h); !ok)
                return fail(std::move(ok.error()));
        }
    }
    return Value(std::move(out));
}

// One flight of the pop section toward the forest spot.
Result<Value> pop_run(ProbeContext& ctx, glm::vec2 S, float speed, float seconds, const TreeLens& lens) {
    world::World& world = *ctx.world;
    constexpr float kStep = 0.05f;
    const auto frames = uint64_t(seconds / kStep);
    const float d0 = 200.0f + speed * seconds * 0.5f;
    const float x0 = S.x - 0.8f * d0, z0 = S.y - 0.6f * d0;
    const float y = ground_at(world, x0, z0) + 25.0f;
    const glm::vec3 look{80.0f, -18.0f, 60.000004f};
    const auto camera_at = [&](glm::vec3 e) {
        const glm::vec3 t = e + look;
        return ProbeCamera{{e.x, e.y, e.z}, {t.x, t.y, t.z}, lens.fov};
    };
    const glm::vec3 start{x0, y, z0};
    if (auto ok = settle_and_render(ctx, start, camera_at(start)); !ok) return fail(std::move(ok.error()));
    world::reset_tree_lod_state(world);
    std::vector<double> errors, jumps, excesses;
    uint64_t with_dissolve = 0, most = 0;
    std::optional<TreeShot> last_auto, last_level0;
    for (uint64_t i = 0; i < frames; ++i) {
        const float t = float(i) * kStep + 10.0f;
        const float o = t - 10.0f;
        const glm::vec3 e{x0 + speed * 0.8f * o, y, z0 + speed * 0.6f * o};
        const ProbeCamera camera = camera_at(e);
        gpu::StreamingUpdate update = gpu::streaming_update_from(world::stream_world(world, e.x, e.y, e.z));
        if (auto stats = render_probe_frame(ctx, camera, t, update); !stats)
            return fail(std::move(stats.error()));
        const std::vector<models::PosedPart> automatic = tree_parts_at(world, e, t);
        const std::vector<models::PosedPart> level0 = forced_level0_at(world, e, t);
        auto SA = capture_tree_shot(ctx, camera, automatic, t);
        if (!SA) return fail(std::move(SA.error()));
        auto S0 = capture_tree_shot(ctx, camera, level0, t);
        if (!S0) return fail(std::move(S0.error()));
        auto SE = capture_tree_shot(ctx, camera, {}, t);
        if (!SE) return fail(std::move(SE.error()));
        const std::vector<uint8_t> M = mask_of(*S0, *SA, *SE);
        const double err = mean_abs_difference(S0->colour, SA->colour, M);
        const Value parts = summarize_tree_parts(automatic);
        const uint64_t dissolving = std::get<uint64_t>(parts.find("dissolving_parts")->data);
        with_dissolve += dissolving > 0;
        most = std::max(most, dissolving);
        if (last_auto) {
            const std::vector<uint8_t> all(SA->depth.size(), 1);
            excesses.push_back(mean_abs_difference(last_auto->colour, SA->colour, all) -
                               mean_abs_difference(last_level0->colour, S0->colour, all));
            jumps.push_back(std::abs(err - errors.back()));
        }
        errors.push_back(err);
        last_auto = std::move(*SA);
        last_level0 = std::move(*S0);
    }
    return Value(Value::Object{
        {"dissolving_parts_per_frame", Value::Object{{"frames_with_dissolve", Value(with_dissolve)},
                                                     {"max", frames == 0 ? Value(nullptr) : Value(most)}}},
        {"dt", Value(double(kStep))},
        {"error_jump_between_frames", summarize_series(std::move(jumps))},
        {"frame_change_excess_vs_level0", summarize_series(std::move(excesses))},
        {"frames", Value(frames)},
        {"height_m", Value(25.0)},
        {"lod_error_mean_abs_per_frame", summarize_series(std::move(errors))}});
}

// The renderer's lighting control that shades model parts as the far, baked trees are shaded.
constexpr uint8_t kFarBakedShading = 6;

// Puts the renderer's lighting control back however the section ends.
struct NormalShading {
    gpu::Renderer& renderer;
    ~NormalShading() { renderer.lighting_control = 0; }
};

// The near trees around one spot shaded normally and as the far-baked trees; none without trees.
Result<std::optional<Value>> near_far_spot(ProbeContext& ctx, std::array<int32_t, 3> spot) {
    world::World& world = *ctx.world;
    const glm::vec3 c{float(spot[0]), float(spot[1]) + 1.0f, float(spot[2])};
    auto settled = settle_habitat_streaming(world, {c.x, c.y, c.z});
    if (!settled) return fail(std::move(settled.error()));
    const std::vector<models::PosedPart> around = tree_parts_at(world, c, kClock);
    if (around.empty()) return std::optional<Value>{};
    const glm::vec3 T = nearest_part(around, c);
    const float ex = T.x - 6.4f, ez = T.z - 4.8f;
    const glm::vec3 e{ex, ground_at(world, ex, ez) + 1.7f, ez};
    const ProbeCamera camera{{e.x, e.y, e.z}, {T.x, T.y + 3.0f, T.z}, kProbeFov};
    if (auto ok = settle_and_render(ctx, e, camera, std::move(*settled)); !ok)
        return fail(std::move(ok.error()));
    world::reset_tree_lod_state(world);
    std::vector<models::PosedPart> near;
    for (const models::PosedPart& p : tree_parts_at(world, e, kClock)) {
        const float dx = p.model[3].x - e.x, dz = p.model[3].z - e.z;
        if (std::sqrt(dx * dx + dz * dz) < 12.0f) near.push_back(p);
    }
    if (auto ok = warm_up(ctx, camera, near, 4); !ok) return fail(std::move(ok.error()));
    auto normal = capture_tree_shot(ctx, camera, near, kClock);
    if (!normal) return fail(std::move(normal.error()));
    std::optional<TreeShot> far, bare;
    {
        NormalShading restore{*ctx.renderer};
        ctx.renderer->lighting_control = kFarBakedShading;
        if (auto ok = warm_up(ctx, camera, near, 2); !ok) return fail(std::move(ok.error()));
        auto f = capture_tree_shot(ctx, camera, near, kClock);
        if (!f) return fail(std::move(f.error()));
        auto b = capture_tree_shot(ctx, camera, {}, kClock);
        if (!b) return fail(std::move(b.error()));
        far = std::move(*f);
        bare = std::move(*b);
    }
    const std::vector<uint8_t> M = mask_of(*normal, *far, *bare);
    return std::optional<Value>(Value::Object{{"eye", point_of(e)},
                                              {"far_vs_near", compare_tree_pixels(*far, *normal, M)},
                                              {"mean_luma_far_baked", masked_mean_luma(*far, M)},
                                              {"mean_luma_near_field", masked_mean_luma(*normal, M)},
                                              {"tree_parts", Value(uint64_t(near.size()))}});
}

using Spot = std::pair<std::string_view, std::array<int32_t, 3>>;

Result<Value> near_far_shading(ProbeContext& ctx, std::span<const Spot> spots) {
    Value::Object out;
    for (const auto& [name, spot] : spots) {
        auto entry = near_far_spot(ctx, spot);
        if (!entry) return fail(std::move(entry.error()));
        if (*entry) out[std::string(name)] = std::move(**entry);
    }
    return Value(std::move(out));
}

}  // namespace

double round_decimals(double x, int n) {
    const double s = std::pow(10.0, n);
    return std::round(x * s) / s;
}

TreeLens tree_lens(uint32_t height) {
    TreeLens lens;
    lens.fov = 2.0f * std::atan(0.5f * float(height) * world::kDefaultTreePixelAngle);
    lens.pixel_angle =
        height == 0 ? 0.0f : 2.0f * std::tan(lens.fov / 2.0f) / float(std::max<uint32_t>(height, 1));
    return lens;
}

std::array<int32_t, 3> tree_town_spot(const std::optional<std::array<int32_t, 4>>& settlement,
                                      std::array<float, 3> spawn) {
    if (settlement) {
        const auto& [ox, oz, w, d] = *settlement;
        return {ox + w / 2, 0, oz + d / 2};
    }
    return {base::saturating_cast<int32_t>(spawn[0]), base::saturating_cast<int32_t>(spawn[1]),
            base::saturating_cast<int32_t>(spawn[2])};
}

std::vector<uint8_t> tree_pixel_mask(std::span<const TreeShot* const> shots, const TreeShot& bare) {
    std::vector<uint8_t> mask(bare.depth.size(), 0);
    constexpr float kTolerance = 1e-6f;
    for (size_t i = 0; i < mask.size(); ++i)
        for (const TreeShot* s : shots)
            if (i < s->depth.size() &&
                (s->depth[i] > bare.depth[i] + kTolerance || s->depth[i] < bare.depth[i] - kTolerance)) {
                mask[i] = 1;
                break;
            }
    return mask;
}

Value compare_tree_pixels(const TreeShot& a, const TreeShot& b, std::span<const uint8_t> mask) {
    std::vector<uint8_t> D;
    uint64_t sum = 0, over8 = 0, over16 = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] != 1) continue;
        uint8_t d = 0;
        for (size_t k = 0; k < 3; ++k)
            d = std::max<uint8_t>(d, uint8_t(std::abs(int(a.colour[4 * i + k]) - int(b.colour[4 * i + k]))));
        D.push_back(d);
        sum += d;
        over8 += d > 8;
        over16 += d > 16;
    }
    const size_t n = D.size();
    std::sort(D.begin(), D.end());
    const double share = double(std::max<size_t>(n, 1));
    return Value::Object{{"max", Value(n == 0 ? 0u : unsigned(D.back()))},
                         {"mean", finite_or_null(round_decimals(double(sum) / share, 3))},
                         {"p99", Value(n == 0 ? 0u : unsigned(D[at_fraction(n, 0.99)]))},
                         {"p999", Value(n == 0 ? 0u : unsigned(D[at_fraction(n, 0.999)]))},
                         {"share_over_16", finite_or_null(round_decimals(double(over16) / share, 5))},
                         {"share_over_8", finite_or_null(round_decimals(double(over8) / share, 5))},
                         {"tree_pixels", Value(uint64_t(n))}};
}

double mean_abs_difference(std::span<const uint8_t> a, std::span<const uint8_t> b,
                           std::span<const uint8_t> mask) {
    double sum = 0.0;
    uint64_t count = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] != 1) continue;
        double d = 0.0;
        for (size_t k = 0; k < 3; ++k)
            d += std::abs(double(a[4 * i + k]) - double(b[4 * i + k]));
        sum += d / 3.0;
        ++count;
    }
    return sum / double(std::max<uint64_t>(count, 1));
}

Value masked_mean_luma(const TreeShot& shot, std::span<const uint8_t> mask) {
    double sum = 0.0;
    uint64_t count = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] != 1) continue;
        const uint8_t* p = &shot.colour[4 * i];
        sum += 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
        ++count;
    }
    return finite_or_null(round_decimals(sum / double(std::max<uint64_t>(count, 1)), 2));
}

Value summarize_tree_parts(std::span<const models::PosedPart> parts) {
    const auto& shapes = models::shape_atlas().shapes;
    uint64_t counted = 0, triangles = 0, dissolving = 0;
    absl::flat_hash_set<uint16_t> distinct;
    for (const models::PosedPart& p : parts) {
        if (!tree_surface(p.packed_material & 0xFFFFu)) continue;
        if (p.shape == 0 || p.shape > shapes.size())
            panic("a tree part's shape " + std::to_string(p.shape) + " lies outside the shape atlas");
        ++counted;
        triangles += shapes[p.shape - 1u].index_count() / 3;
        distinct.insert(p.shape);
        if (std::abs(p.tint.w) > 1.5f) ++dissolving;
    }
    return Value::Object{{"dissolving_parts", Value(dissolving)},
                         {"distinct_shapes", Value(uint64_t(distinct.size()))},
                         {"tree_parts", Value(counted)},
                         {"tree_triangles", Value(triangles)}};
}

Value summarize_series(std::vector<double> values) {
    std::sort(values.begin(), values.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    double sum = 0.0;
    for (double v : values)
        sum += v;
    const size_t n = values.size();
    return Value::Object{
        {"max", n == 0 ? Value(nullptr) : finite_or_null(round_decimals(values.back(), 3))},
        {"mean", finite_or_null(round_decimals(sum / double(std::max<size_t>(n, 1)), 3))},
        {"p99", n == 0 ? Value(0.0) : finite_or_null(round_decimals(values[at_fraction(n, 0.99)], 3))}};
}

Result<Value> run_arbres_lod_probe(ProbeContext& ctx, const ProbeWorldReport& spots) {
    if (!ctx.has_gpu() || !ctx.world)
        return fail("The tree detail scene needs the GPU context and the probe world");
    const TreeLens lens = tree_lens(ctx.target->height);
    if (lens.pixel_angle > 0.0f && std::isfinite(lens.pixel_angle))
        world::set_tree_pixel_angle(lens.pixel_angle);
    const std::array<int32_t, 3> town =
        tree_town_spot(world::settlement_info(ctx.seed), ctx.world->spawn_point());
    const auto ao_only = base::switch_value(base::Switch::ArbresAoOnly);
    const Spot places[] = {{"forest", spots.wood}, {"town", town}};
    Value doc;
    if (ao_only && base::json::valid_utf8(*ao_only)) {
        const auto ao = base::switch_now(base::Switch::TreeAo);
        auto shading = near_far_shading(ctx, places);
        if (!shading) return fail(std::move(shading.error()));
        doc = Value::Object{{"ao_strength", ao && base::json::valid_utf8(*ao) ? Value(*ao) : Value(nullptr)},
                            {"near_far", std::move(*shading)}};
    } else {
        Value::Object image;
        for (const auto& [name, spot] : places) {
            auto entry = image_spot(ctx, name, spot, lens);
            if (!entry) return fail(std::move(entry.error()));
            image[std::string(name)] = std::move(*entry);
        }
        auto shading = near_far_shading(ctx, places);
        if (!shading) return fail(std::move(shading.error()));
        Value::Object pop;
        const glm::vec2 S{float(spots.wood[0]), float(spots.wood[2])};
        for (const auto& [speed, seconds] : {std::pair{6.0f, 3.0f}, std::pair{40.0f, 2.0f}}) {
            auto run = pop_run(ctx, S, speed, seconds, lens);
            if (!run) return fail(std::move(run.error()));
            pop[fmt::format("{:.0f}mps", speed)] = std::move(*run);
        }
        const float deg = lens.fov * 57.29578f;
        doc =
            Value::Object{{"fade_seconds", Value(double(world::kTreeLodFadeSeconds))},
                          {"image", Value(std::move(image))},
                          {"lens_deg", finite_or_null(double(deg))},
                          {"near_far_shading", std::move(*shading)},
                          {"pixel_equivalent", Value("1080p at 64 deg")},
                          {"pop", Value(std::move(pop))},
                          {"resolution", Value::Array{Value(ctx.target->width), Value(ctx.target->height)}}};
    }
    if (auto ok = write_probe_report(ctx.out_dir, "arbres_lod.json", doc); !ok)
        return fail(std::move(ok.error()));
    return doc;
}

}  // namespace mf::probe
